#pragma once

#include <QImage>

namespace tallowmere {

struct GameMap;

// A tileset's tile page is a grid of square tiles, kTilePageColumns across, numbered row by row
// from the top left: tile n is in column n % 8, row n / 8, and the tile side is the page's width
// divided by 8.
inline constexpr int kTilePageColumns = 8;

// The largest tile side the map picture uses, and the side the whole picture aims at.
inline constexpr int kMostMapTileSide = 16;
inline constexpr int kMapPictureSide = 512;

// Pixels per tile for a picture of the map about `pictureSide` pixels across its longer side: at
// least 1, at most kMostMapTileSide.
int mapTileSide(const GameMap& map, int pictureSide = kMapPictureSide);

// Draws the map seen from above, north up, `tileSide` pixels per tile. Each tile is shaded by its
// height and lit from the north-west, so that slopes facing the light are brighter. Without a tile
// page the tiles are grey by height; with one, each tile shows its picture from the page, laid
// down as its texture word says (mirrored left to right, then top to bottom, then turned
// clockwise by its rotation, as the game lays it) and shaded the same way. A tile number past the page's end
// is drawn grey.
QImage mapPicture(const GameMap& map, int tileSide, const QImage& tilePage = QImage());

} // namespace tallowmere
