/*
 * Lays out the map's canvas beside a column holding facts about the map and a tileset chooser.
 * showMap draws the whole map once into m_picture, at a tile side chosen for kViewSide, and hands
 * it to the canvas, which scales and pans it without drawing it again. showTileset only shows a
 * choice made elsewhere, and a tileset the user picks is only reported through tilesetPicked.
 */
#include "ui/viewers/MapView.h"

#include "formats/GameMap.h"
#include "formats/Tileset.h"
#include "render/MapPicture.h"
#include "render/MapTilePage.h"
#include "ui/viewers/MapCanvas.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tallowmere {

MapView::MapView(QWidget* parent) : QWidget(parent)
{
    mapCanvas = new MapCanvas(this);
    mapCanvas->setObjectName(QStringLiteral("mapCanvas"));
    mapCanvas->setToolTip(tr("Use the wheel to zoom, drag to move, double-click to fit"));

    mapInfo = new QLabel(this);
    mapInfo->setObjectName(QStringLiteral("mapInfo"));
    mapInfo->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    mapInfo->setWordWrap(true);
    mapInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mapInfo->setMinimumWidth(150);
    // The column is held between 150 and 220 pixels wide, so the canvas, with stretch 1, takes the
    // rest of the width.
    mapInfo->setMaximumWidth(220);

    // The tileset the tiles are drawn from, why, and the choice of another.
    mapTilesetWhy = new QLabel(this);
    mapTilesetWhy->setObjectName(QStringLiteral("mapTilesetWhy"));
    mapTilesetWhy->setWordWrap(true);
    mapTilesetWhy->setMaximumWidth(220);
    mapTileset = new QComboBox(this);
    mapTileset->setObjectName(QStringLiteral("mapTileset"));
    // Each item's data is the tileset as an int. The name is built from the view's data and size,
    // so it needs no terminating null.
    for (const Tileset tileset : kTilesets)
        mapTileset->addItem(
            QString::fromLatin1(tilesetName(tileset).data(), static_cast<int>(tilesetName(tileset).size())),
            static_cast<int>(tileset));
    mapTileset->setToolTip(tr("Draw the map with another tileset"));
    // activated fires on the user's choice only, so the setCurrentIndex in showTileset does not
    // come back as tilesetPicked.
    connect(mapTileset, &QComboBox::activated, this,
            [this](int index) { emit tilesetPicked(mapTileset->itemData(index).toInt()); });
    auto* side = new QVBoxLayout;
    side->addWidget(mapInfo, 1);
    side->addWidget(mapTilesetWhy);
    side->addWidget(mapTileset);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mapCanvas, 1);
    layout->addLayout(side);
}

void MapView::showTileset(const TilesetChoice& choice)
{
    mapTilesetWhy->setText(tr("Tileset: %1.").arg(QString::fromStdString(describeTilesetChoice(choice))));
    // findData gives −1 for a tileset that has no item, which leaves the combo showing none.
    mapTileset->setCurrentIndex(mapTileset->findData(static_cast<int>(choice.tileset)));
}

void MapView::showMap(const GameMap& map, const MapTilePage& tiles)
{
    // The tile side depends on the map and kViewSide, and the same side is reported in the text
    // below.
    const int side = mapTileSide(map, kViewSide);
    // The picture is also kept here, for picture().
    m_picture = mapPicture(map, side, tiles.image);
    mapCanvas->setPicture(m_picture);
    QString text = tr("%1 × %2 tiles\nVersion %3\n%4 gateways\n\nDrawn at %5 pixels a tile.")
                       .arg(map.width)
                       .arg(map.height)
                       .arg(map.version)
                       .arg(map.gateways.size())
                       .arg(side);
    // A null tile page means the picture was drawn from heights alone, and the note says so.
    if (tiles.image.isNull())
        text += tr("\n\nThe archive holds no tile page, so the map shows its heights only.");
    else
        text += tr("\n\nTiles from %1.").arg(tiles.name);
    mapInfo->setText(text);
}

void MapView::clear()
{
    m_picture = QImage();
    mapCanvas->clear();
    mapInfo->clear();
    mapTilesetWhy->clear();
}

QString MapView::info() const
{
    return mapInfo->text();
}

} // namespace tallowmere
