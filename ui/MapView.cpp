/*
 * Shows a game map as one picture, which mapPicture draws at the tile side that mapTileSide picks
 * for kViewSide. The picture goes to a MapCanvas for zooming and panning. A text panel beside it
 * lists the map's size, version, gateway count, the tile side and where the tiles came from.
 */
#include "ui/MapView.h"

#include "formats/GameMap.h"
#include "render/MapPicture.h"
#include "render/MapTilePage.h"
#include "ui/MapCanvas.h"

#include <QHBoxLayout>
#include <QLabel>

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
    mapInfo->setMaximumWidth(220);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The canvas takes all spare width, while the info panel stays between 150 and 220 pixels
    // wide.
    layout->addWidget(mapCanvas, 1);
    layout->addWidget(mapInfo);
}

void MapView::showMap(const GameMap& map, const MapTilePage& tiles)
{
    const int side = mapTileSide(map, kViewSide);
    // The picture is kept in m_picture as well as on the canvas, so that picture() can return it.
    m_picture = mapPicture(map, side, tiles.image);
    mapCanvas->setPicture(m_picture);
    QString text = tr("%1 × %2 tiles\nVersion %3\n%4 gateways\n\nDrawn at %5 pixels a tile.")
                       .arg(map.width)
                       .arg(map.height)
                       .arg(map.version)
                       .arg(map.gateways.size())
                       .arg(side);
    // A null tile image changes the note to say that the map shows only its heights.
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
}

QString MapView::info() const
{
    return mapInfo->text();
}

} // namespace tallowmere
