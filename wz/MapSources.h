#pragma once

#include "formats/Tileset.h"

#include <optional>
#include <string>
#include <vector>

namespace tallowmere {

struct LoadedArchive;

// The files of one map in an archive, found by their data's tags whatever the list names them:
// the rows of "map " (the map), "ttyp" (terrain types), "stru", "feat", "dint" (objects), "tagl"
// (tag list) and "game" (the level's settings); -1 where the archive has none.
struct MapFileRows
{
    int map = -1;
    int terrain = -1;
    int structures = -1;
    int features = -1;
    int droids = -1;
    int tags = -1;
    int game = -1;
};

// A map of an archive. Files are grouped by the folder their names give ("multiplay\maps\4c-rush"
// from a catalogue or from the archive's texts, "Map1", "Map2" ... from the tags); a ".gam" joins
// the group of its own name ("multiplay\maps\4c-rush.gam") or of its number ("(2) $1234.gam").
struct MapSource
{
    int number = 0;    // 1, 2 ... in the archive's order
    std::string group; // the folder that groups its files
    MapFileRows rows;
    std::vector<std::string> problems; // a second file of one kind in the group, ...
    // What the archive's own texts tell: a level name and a dataset from a level file.
    std::string levelName;
    std::optional<Tileset> levelTileset;
};

// Every map of a loaded archive, in the order their first files come.
std::vector<MapSource> findMapSources(const LoadedArchive& archive);

// The tileset of the map whose file is at `row` (any of its files): the archive's level file's
// dataset when it names one, else the guess from the map's terrain types and tile numbers.
// Used for drawing a map and for exporting it alike.
TilesetChoice mapRowTileset(const LoadedArchive& archive, int row);

} // namespace tallowmere
