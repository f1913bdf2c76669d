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

// A map of an archive. Files are grouped by what the data tells, never by how many there are:
// files a name places in a folder ("multiplay\maps\4c-rush", from a catalogue or from the
// archive's texts) are that folder's map; files known only by their tags are the map of the
// resource list holding them (named "map1", "map2" ... in the order such lists come). A ".gam"
// joins the group of its own name ("multiplay\maps\4c-rush.gam"), else the one map of its own
// list. Files that cannot be paired without guessing (two maps' files in one list without names,
// two files of one kind in a folder) make each map they could belong to refused, with the reason.
struct MapSource
{
    int number = 0;    // 1, 2 ... in the archive's order
    std::string group; // the folder that groups its files
    MapFileRows rows;
    std::vector<std::string> problems; // warnings: a .gam that could not be placed, ...
    std::string refusal;               // why its files cannot be paired; empty when they can
    // What the archive's own texts tell: a level name, players and a dataset from a level file.
    std::string levelName;
    int levelPlayers = 0;
    std::optional<Tileset> levelTileset;
};

// Every map of a loaded archive, in the order their first files come.
std::vector<MapSource> findMapSources(const LoadedArchive& archive);

// The tileset of a map: the archive's level file's dataset when it names one, else the guess
// from the map's terrain types and tile numbers (chooseTileset()).
TilesetChoice mapTileset(const LoadedArchive& archive, const MapSource& source);

// The tileset of the map whose file is at `row` (any of its files): the archive's level file's
// dataset when it names one, else the guess from the map's terrain types and tile numbers.
// Used for drawing a map and for exporting it alike.
TilesetChoice mapRowTileset(const LoadedArchive& archive, int row);

} // namespace tallowmere
