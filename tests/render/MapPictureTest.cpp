#include "render/MapPicture.h"
#include "archive/ArchiveLoader.h"
#include "archive/ByteSource.h"
#include "formats/GameMap.h"
#include "render/EntryPicture.h"
#include "tests/support/DemoArchives.h"
#include "tests/support/DemoMapData.h"
#include "tests/support/MapWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tallowmere;
using tallowmere::testing::MapWriter;

namespace {

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kWhite = qRgb(255, 255, 255);

// A page of eight 4-pixel tiles in one row. Tile 1 has a colour in each quarter, red top left,
// green top right, blue bottom left, white bottom right, so that every way of laying it down shows;
// the others are dark grey.
QImage quarterPage()
{
    QImage page(kTilePageColumns * 4, 4, QImage::Format_RGB32);
    page.fill(qRgb(40, 40, 40));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            page.setPixel(4 + x, y, y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kWhite));
    return page;
}

GameMap readMap(const std::string& bytes)
{
    GameMapResult read = readGameMap(bytes);
    EXPECT_TRUE(read.ok) << read.error;
    return read.map;
}

bool near(QRgb a, QRgb b, int tolerance = 2)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

int brightness(QRgb colour)
{
    return qRed(colour) + qGreen(colour) + qBlue(colour);
}

// The summed brightness of a part of a picture.
int brightnessOf(const QImage& picture, const QRect& part)
{
    int sum = 0;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            sum += brightness(picture.pixel(x, y));
    return sum;
}

QImage demoTilePage()
{
    return QImage::fromData(QByteArray(tallowmere::testing::kDemoTilePage,
                                       static_cast<qsizetype>(tallowmere::testing::kDemoTilePageSize)))
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace

// One tile at full height (drawn at full brightness) laid down every way its texture word allows:
// mirrored first, then turned clockwise.
TEST(MapPicture, TilesMirroredThenTurnedAsTheirTextureWordSays)
{
    struct Case
    {
        const char* what;
        std::uint16_t texture;
        QRgb topLeft, topRight, bottomLeft, bottomRight;
    };
    const Case cases[] = {
        {"as on the page", 0x0001, kRed, kGreen, kBlue, kWhite},
        {"a quarter turn", 0x1001, kBlue, kRed, kWhite, kGreen},
        {"half a turn", 0x2001, kWhite, kBlue, kGreen, kRed},
        {"three quarters", 0x3001, kGreen, kWhite, kRed, kBlue},
        {"mirrored left to right", 0x8001, kGreen, kRed, kWhite, kBlue},
        {"mirrored top to bottom", 0x4001, kBlue, kWhite, kRed, kGreen},
        {"mirrored both ways", 0xC001, kWhite, kBlue, kGreen, kRed},
        {"left to right, then a quarter turn", 0x9001, kWhite, kGreen, kBlue, kRed},
        {"top to bottom, then a quarter turn", 0x5001, kRed, kBlue, kGreen, kWhite},
        {"top to bottom, then three quarters", 0x7001, kWhite, kGreen, kBlue, kRed},
        {"left to right, then three quarters", 0xB001, kRed, kBlue, kGreen, kWhite},
        {"both ways, then a quarter turn", 0xD001, kGreen, kWhite, kRed, kBlue},
        {"the triangle bit changes nothing", 0x0801, kRed, kGreen, kBlue, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage picture =
            mapPicture(readMap(MapWriter(1, 1).tile(0, 0, c.texture, 255).build()), 4, quarterPage());
        ASSERT_EQ(picture.size(), QSize(4, 4));
        EXPECT_TRUE(near(picture.pixel(0, 0), c.topLeft));
        EXPECT_TRUE(near(picture.pixel(3, 0), c.topRight));
        EXPECT_TRUE(near(picture.pixel(0, 3), c.bottomLeft));
        EXPECT_TRUE(near(picture.pixel(3, 3), c.bottomRight));
    }
}

TEST(MapPicture, HeightsShadeTheTiles)
{
    // A ridge running north to south: column 1 rises from column 0 and faces the north-western
    // light; column 2 is as high as column 1 but flat; column 3 falls away from the light.
    const GameMap map = readMap(MapWriter(4, 2)
                                    .heights([](std::uint32_t x, std::uint32_t) {
                                        static const int heights[] = {40, 160, 160, 40};
                                        return heights[x];
                                    })
                                    .build());
    const QImage grey = mapPicture(map, 2);
    ASSERT_EQ(grey.size(), QSize(8, 4));
    auto at = [&](const QImage& image, int tileX) { return image.pixel(tileX * 2, 2); };
    EXPECT_EQ(qRed(at(grey, 1)), qGreen(at(grey, 1))); // grey without a page
    EXPECT_GT(brightness(at(grey, 1)), brightness(at(grey, 2)));
    EXPECT_GT(brightness(at(grey, 2)), brightness(at(grey, 0)));
    EXPECT_LT(brightness(at(grey, 3)), brightness(at(grey, 0)));

    // The tiles' own colours are shaded the same way; a tile past the page's end is grey.
    GameMap paged = map;
    for (MapTile& tile : paged.tiles)
        tile.texture = 1;
    paged.tiles[4 + 3].texture = 9; // the row the checks look at
    const QImage tiled = mapPicture(paged, 2, quarterPage());
    EXPECT_GT(qRed(at(tiled, 1)), qRed(at(tiled, 2)));
    EXPECT_EQ(qGreen(at(tiled, 1)), 0);
    EXPECT_EQ(qRed(at(tiled, 3)), qBlue(at(tiled, 3)));
}

TEST(MapPicture, TileSideFitsThePicture)
{
    struct Case
    {
        std::uint32_t width, height;
        int side;
    };
    const Case cases[] = {{1, 1, kMostMapTileSide}, {64, 64, 8}, {64, 256, 2}, {256, 256, 2}, {1000, 3, 1}};
    for (const Case& c : cases) {
        GameMap map;
        map.width = c.width;
        map.height = c.height;
        EXPECT_EQ(mapTileSide(map), c.side) << c.width << " x " << c.height;
    }
    const GameMap small = readMap(MapWriter(3, 2).build());
    EXPECT_EQ(mapPicture(small, 5).size(), QSize(15, 10));
    EXPECT_EQ(mapPicture(small, 500).size(), QSize(3 * kMostMapTileSide, 2 * kMostMapTileSide));
}

// The demo's real map has a grey border all round, one tile wide. The ring of tiles inside it is
// laid with the border's edge tile (tile 6 of the urban page: grey on its right half, dark on its
// left), turned and mirrored so that its grey half always faces out of the map. Among them are
// tiles mirrored one way and turned a quarter or three quarters: laid down turned first and then
// mirrored, each of those shows half a turn off, its grey half facing in, and the map's edge
// becomes a saw-tooth.
TEST(MapPicture, TheBorderOfARealMapRunsOnFromTileToTile)
{
    constexpr int kSide = 8;     // the demo page's own tile side: no scaling
    constexpr int kEdgeTile = 6; // the border's edge
    constexpr int kHalf = kSide / 2;
    const QImage page = demoTilePage();
    ASSERT_GT(brightnessOf(page, QRect(kEdgeTile * kSide + kHalf, 0, kHalf, kSide)),
              brightnessOf(page, QRect(kEdgeTile * kSide, 0, kHalf, kSide)) * 5 / 4)
        << "the edge tile's grey half is its right half";

    const GameMap map =
        readMap(std::string(tallowmere::testing::kDemoGameMap, tallowmere::testing::kDemoGameMapSize));
    const QImage picture = mapPicture(map, kSide, page);
    ASSERT_EQ(picture.size(), QSize(64 * kSide, 64 * kSide));
    const auto last = map.width - 2;
    int edgeTiles = 0, turnedAndMirroredOnce = 0;
    for (std::uint32_t y = 1; y <= last; ++y) {
        for (std::uint32_t x = 1; x <= last; ++x) {
            const MapTile& tile = map.at(x, y);
            const bool ring = x == 1 || y == 1 || x == last || y == last;
            const bool corner = (x == 1 || x == last) && (y == 1 || y == last);
            if (!ring || corner || tile.tileNumber() != kEdgeTile)
                continue;
            ++edgeTiles;
            turnedAndMirroredOnce += tile.xFlip() != tile.yFlip() && tile.rotation() % 2 == 1 ? 1 : 0;
            // The half of the tile towards the map's edge, and the half away from it.
            const int left = static_cast<int>(x) * kSide, top = static_cast<int>(y) * kSide;
            QRect outside(left, top, kSide, kHalf), inside(left, top + kHalf, kSide, kHalf); // y == 1
            if (y == last)
                std::swap(outside, inside);
            if (x == 1 || x == last) {
                outside = QRect(left, top, kHalf, kSide);
                inside = QRect(left + kHalf, top, kHalf, kSide);
                if (x == last)
                    std::swap(outside, inside);
            }
            EXPECT_GT(brightnessOf(picture, outside), brightnessOf(picture, inside))
                << "tile (" << x << ", " << y << "), texture word 0x" << std::hex << tile.texture
                << ": its grey half faces into the map";
        }
    }
    EXPECT_EQ(edgeTiles, 74);
    EXPECT_EQ(turnedAndMirroredOnce, 19);
}

// The demo archive's real map, as the viewer and the CLI draw it.
TEST(MapPicture, TheDemoMapFromItsArchive)
{
    auto source = std::make_shared<MemorySource>(tallowmere::testing::demoArchive());
    const LoadOutcome loaded = loadArchive(source, "demo.wdg", Catalogues(), {});
    ASSERT_EQ(loaded.status, LoadStatus::Loaded) << loaded.error;
    const LoadedArchive& archive = *loaded.archive;
    ASSERT_EQ(archive.entries[24].name, "Game.map");

    const EntryPicture drawn = renderEntryPicture(archive, 24, ModelRenderOptions());
    ASSERT_EQ(drawn.image.size(), QSize(512, 512)) << drawn.error;
    EXPECT_TRUE(drawn.note.empty()) << drawn.note;
    // The top left tile is tile 8 of the page as it lies there, at full height: full brightness.
    const GameMapResult read =
        readGameMap(std::string(tallowmere::testing::kDemoGameMap, tallowmere::testing::kDemoGameMapSize));
    ASSERT_TRUE(read.ok);
    ASSERT_EQ(read.map.at(0, 0).texture, 0x0008);
    ASSERT_EQ(read.map.at(0, 0).height, 255);
    const QImage page = demoTilePage();
    ASSERT_EQ(page.width(), kTilePageColumns * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_TRUE(near(drawn.image.pixel(x, y), page.pixel(x, 8 + y))) << x << ", " << y;

    // A size asked for: the map fits its longer side in whole pixels a tile.
    ModelRenderOptions sized;
    sized.size = QSize(200, 100);
    EXPECT_EQ(renderEntryPicture(archive, 24, sized).image.size(), QSize(192, 192));

    const EntryPicture fake = renderEntryPicture(archive, 12, ModelRenderOptions()); // "map " and 28 bytes
    EXPECT_TRUE(fake.image.isNull());
    EXPECT_EQ(fake.error, "Row 12 is not a readable map: version 50529027 not supported (at offset 4).");
}
