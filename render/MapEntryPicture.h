#pragma once

#include "render/MapPicture.h"

#include <QImage>

#include <string>

namespace tallowmere {

struct LoadedArchive;

// The picture of a map entry, drawn as the viewer's "Map" form draws it: the tile side that fits
// `pictureSide`, the tiles from the first tileset page the archive holds.
struct MapEntryPicture
{
    bool isMap = false; // the entry's data begins with the map tag
    QImage picture;     // null on an error
    std::string error;  // why there is no picture
};

MapEntryPicture mapEntryPicture(const LoadedArchive& archive, int row, int pictureSide = kMapPictureSide);

} // namespace tallowmere
