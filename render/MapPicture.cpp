#include "render/MapPicture.h"

#include "formats/GameMap.h"

#include <QHash>
#include <QTransform>

#include <algorithm>

namespace tallowmere {
namespace {

// How much brighter a tile is for each step it rises above its north-western neighbour.
constexpr double kSlopeLight = 1.0 / 96.0;

double tileLight(const GameMap& map, std::uint32_t x, std::uint32_t y)
{
    const int here = map.at(x, y).height;
    const int before = map.at(x > 0 ? x - 1 : 0, y > 0 ? y - 1 : 0).height;
    const double light = 0.55 + 0.45 * here / 255.0 + (here - before) * kSlopeLight;
    return std::clamp(light, 0.25, 1.35);
}

QRgb shaded(QRgb colour, double light)
{
    auto channel = [light](int value) { return std::clamp(static_cast<int>(value * light + 0.5), 0, 255); };
    return qRgb(channel(qRed(colour)), channel(qGreen(colour)), channel(qBlue(colour)));
}

// The tiles of one page, cut, scaled to the picture's tile side and laid down once per texture word.
class TileCache
{
public:
    TileCache(const QImage& page, int tileSide) : m_tileSide(tileSide)
    {
        if (page.isNull() || page.width() < kTilePageColumns)
            return;
        m_page = page.convertToFormat(QImage::Format_RGB32);
        m_pageSide = m_page.width() / kTilePageColumns;
        m_tileCount = kTilePageColumns * (m_page.height() / m_pageSide);
    }

    // The tile as the texture word lays it down; null when the page has no such tile.
    const QImage* tile(const MapTile& tile)
    {
        if (tile.tileNumber() >= m_tileCount)
            return nullptr;
        const int key = tile.texture & 0xF1FF; // the triangle direction does not change the picture
        auto found = m_tiles.find(key);
        if (found == m_tiles.end()) {
            const int number = tile.tileNumber();
            QImage cut = m_page.copy((number % kTilePageColumns) * m_pageSide,
                                     (number / kTilePageColumns) * m_pageSide, m_pageSide, m_pageSide);
            // Mirrored first, then turned: in the other order a tile that is both mirrored once and
            // turned a quarter shows half a turn off, and the edges of neighbouring tiles stop meeting.
            cut = cut.mirrored(tile.xFlip(), tile.yFlip());
            if (tile.rotation() != 0)
                cut = cut.transformed(QTransform().rotate(90.0 * tile.rotation()));
            if (m_pageSide != m_tileSide)
                cut = cut.scaled(m_tileSide, m_tileSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            found = m_tiles.insert(key, cut.convertToFormat(QImage::Format_RGB32));
        }
        return &found.value();
    }

private:
    int m_tileSide;
    QImage m_page;
    int m_pageSide = 0;
    int m_tileCount = 0;
    QHash<int, QImage> m_tiles;
};

} // namespace

int mapTileSide(const GameMap& map, int pictureSide)
{
    const auto longer = static_cast<int>(std::max({map.width, map.height, 1u}));
    return std::clamp(pictureSide / longer, 1, kMostMapTileSide);
}

QImage mapPicture(const GameMap& map, int tileSide, const QImage& tilePage)
{
    tileSide = std::clamp(tileSide, 1, kMostMapTileSide);
    if (map.width == 0 || map.height == 0 ||
        map.tiles.size() != static_cast<std::size_t>(map.width) * map.height)
        return QImage();
    QImage picture(static_cast<int>(map.width) * tileSide, static_cast<int>(map.height) * tileSide,
                   QImage::Format_RGB32);
    TileCache tiles(tilePage, tileSide);
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const MapTile& tile = map.at(x, y);
            const double light = tileLight(map, x, y);
            const QImage* picturePart = tiles.tile(tile);
            const int grey = 48 + tile.height * 3 / 4;
            const QRgb plain = shaded(qRgb(grey, grey, grey), light);
            for (int row = 0; row < tileSide; ++row) {
                auto* line = reinterpret_cast<QRgb*>(picture.scanLine(static_cast<int>(y) * tileSide + row)) +
                             static_cast<int>(x) * tileSide;
                if (picturePart) {
                    const auto* source = reinterpret_cast<const QRgb*>(picturePart->constScanLine(row));
                    for (int column = 0; column < tileSide; ++column)
                        line[column] = shaded(source[column], light);
                } else {
                    std::fill(line, line + tileSide, plain);
                }
            }
        }
    }
    return picture;
}

} // namespace tallowmere
