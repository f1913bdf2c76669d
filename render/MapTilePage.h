#pragma once

#include <QImage>
#include <QString>

namespace tallowmere {

struct LoadedArchive;

// A tileset's tile page found in an archive.
struct MapTilePage
{
    QImage image; // null when the archive holds none
    QString name; // the name it was found under
};

// The names a tileset's tile page goes by, in the order they are tried: the three tilesets
// (arizona, urban, rockies) each as the game's resource lists name it, "tertilesc1hw", then
// "tertilesc1hw.png", "tertilesc1hw.pcx", "tertilesc1.png" and "tertilesc1.pcx".
QStringList mapTilePageNames();

// The first of those pages the archive holds that decodes as a picture. A map file does not name
// its tileset, so an archive with pages of several tilesets gives the first tileset's.
MapTilePage findMapTilePage(const LoadedArchive& archive);
// The page of one tileset (1 arizona, 2 urban, 3 rockies) when the archive holds it.
MapTilePage findMapTilePage(const LoadedArchive& archive, int tileset);

} // namespace tallowmere
