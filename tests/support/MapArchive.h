#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tallowmere::testing {

// The files of one map as an archive holds them, built in memory.
struct MapFilesSpec
{
    std::string map;                                               // "map " ...
    std::string terrain;                                           // "ttyp" ...
    std::string structures;                                        // "stru" ...
    std::string features;                                          // "feat" ...
    std::string droids;                                            // "dint" ...
    std::string tags = std::string("tagl") + std::string(8, '\0'); // empty: none
    std::string game;                                              // "game" ...; empty: none
};

// One object record: the name in a field of `nameSize` bytes, the six numbers, then zeros up to
// `size` bytes.
std::string objectRecord(const std::string& name, std::uint32_t id, std::uint32_t x, std::uint32_t y,
                         std::uint32_t player, std::size_t size, std::uint32_t direction = 0,
                         std::size_t nameSize = 40);
// An object file: tag, version, count, then the records as given.
std::string objectFile(const char* tag, std::uint32_t version, const std::vector<std::string>& records);
// A terrain type file of the arizona tileset's 96 types (as the game's own maps have them).
std::string terrainFile(std::uint32_t version = 8, std::size_t count = 96);
// A .gam of version 8 naming the level.
std::string gameFile(const std::string& levelName, std::uint32_t width, std::uint32_t height);

// A map of `players` players (up to 10) that today's game loads: 16 x 16 tiles of arizona tiles,
// an HQ and a truck for each player at its own place, a scavenger factory (player 7, or the slot
// after the last player on maps of more than seven), two oil resources.
MapFilesSpec playableMap(int players, const std::string& levelName, std::uint32_t mapVersion = 10);

// An archive ("WDG5", named "maps") holding the maps, each in a resource list of its own with
// unnamed entries, which the list names by their tags (Map1, Map2 ...), .gam files included, and
// then a list of `others`: entries by file name (their hash) and data, for a mod.
std::string mapArchive(const std::vector<MapFilesSpec>& maps,
                       const std::vector<std::pair<std::string, std::string>>& others = {});

} // namespace tallowmere::testing
