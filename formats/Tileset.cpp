/*
 * Maps the three tilesets to their names, dataset lines, tile pages and tile counts through one
 * fact table indexed by the enum's value, and picks a map's tileset. chooseTileset takes the level
 * file's answer when there is one. Otherwise it keeps the tilesets with more tiles than the map's
 * highest tile number and, given terrain types, picks the one whose own types differ from them
 * least.
 */
#include "formats/Tileset.h"

#include "formats/LevelFile.h"
#include "formats/TextParts.h"

#include <algorithm>
#include <cstdint>

namespace tallowmere {
namespace {

// The terrain types of each tileset's tiles, as the game's own maps of that tileset give them
// (sand 0, sandy brush 1, baked earth 2, green mud 3, red brush 4, pink rock 5, road 6, water 7,
// cliff face 8, rubble 9, sheet ice 10, slush 11).
constexpr std::uint16_t kArizonaTypes[] = {1, 0, 2, 2, 0, 2, 2, 2, 2, 1, 1, 1, 0, 7, 7, 7, 7, 7, 8, 6,
                                           4, 4, 6, 3, 3, 3, 2, 4, 1, 4, 7, 7, 7, 7, 4, 4, 2, 2, 2, 2,
                                           1, 4, 0, 4, 4, 8, 8, 2, 4, 4, 4, 4, 4, 4, 4, 9, 9, 6, 9, 6,
                                           4, 4, 9, 9, 9, 9, 9, 9, 9, 9, 9, 8, 4, 4, 4, 8, 5, 6};
constexpr std::uint16_t kUrbanTypes[] = {2, 2, 2, 2, 1, 2, 2, 1, 1, 1, 1, 1, 1, 7, 7, 7, 7, 7, 1, 8, 4,
                                         4, 0, 7, 7, 7, 7, 4, 4, 2, 4, 0, 2, 0, 0, 2, 4, 4, 0, 4, 6, 2,
                                         6, 6, 6, 6, 6, 6, 4, 6, 3, 4, 4, 2, 2, 9, 9, 9, 2, 4, 2, 4, 9,
                                         9, 9, 9, 9, 8, 8, 8, 8, 4, 2, 0, 4, 4, 2, 2, 2, 3, 2};
constexpr std::uint16_t kRockiesTypes[] = {
    0, 0, 2, 2, 2, 2, 2, 2, 1, 8, 11, 2,  11, 6,  7,  7, 7,  7, 8, 6,  1,  2,  6, 11, 11, 0, 11,
    1, 1, 8, 8, 7, 7, 7, 0, 0, 1, 6,  0,  4,  5,  11, 8, 5,  8, 8, 8,  11, 11, 1, 1,  1,  1, 1,
    8, 9, 9, 5, 2, 6, 6, 8, 9, 8, 10, 10, 11, 11, 8,  8, 10, 8, 1, 10, 0,  10, 8, 8,  8,  6};

// One row of kFacts: a tileset's name, its tile count and the terrain type of each of its tiles.
struct TilesetFacts
{
    Tileset tileset;
    const char* name;
    int tileCount;
    const std::uint16_t* types;
    std::size_t typeCount;
};

// Kept in enum order, Arizona first, so facts() can index it by the enum's value minus one.
constexpr TilesetFacts kFacts[] = {
    {Tileset::Arizona, "arizona", 78, kArizonaTypes, std::size(kArizonaTypes)},
    {Tileset::Urban, "urban", 81, kUrbanTypes, std::size(kUrbanTypes)},
    {Tileset::Rockies, "rockies", 80, kRockiesTypes, std::size(kRockiesTypes)},
};

const TilesetFacts& facts(Tileset tileset)
{
    // Arizona (1) lands on index 0 and Rockies (3) on index 2.
    return kFacts[static_cast<int>(tileset) - 1];
}

} // namespace

std::optional<Tileset> datasetTileset(std::string_view value)
{
    // Both sides are lowered, so "multi_cam_2" gives Urban.
    for (const TilesetFacts& known : kFacts)
        if (lower(value) == lower(tilesetDataset(known.tileset)))
            return known.tileset;
    return std::nullopt;
}

std::string_view tilesetName(Tileset tileset)
{
    return facts(tileset).name;
}

std::optional<Tileset> tilesetNamed(std::string_view name)
{
    for (const TilesetFacts& known : kFacts)
        if (lower(name) == known.name)
            return known.tileset;
    return std::nullopt;
}

std::string tilesetDataset(Tileset tileset)
{
    return "MULTI_CAM_" + std::to_string(static_cast<int>(tileset));
}

std::string tilesetPage(Tileset tileset)
{
    return "tertilesc" + std::to_string(static_cast<int>(tileset)) + "hw";
}

int tilesetTileCount(Tileset tileset)
{
    return facts(tileset).tileCount;
}

std::optional<Tileset> levelFileTileset(std::string_view levelText, std::string_view gameFile)
{
    const std::vector<LevelFileEntry> levels = parseLevelFile(levelText);
    // With no game file named, a file of two or more levels is ambiguous and gives nothing.
    if (gameFile.empty())
        return levels.size() == 1 ? datasetTileset(levels.front().dataset) : std::nullopt;
    const std::string wanted = lower(lastPart(gameFile));
    // The first level naming this game file whose dataset is a known tileset wins; levels with
    // unknown datasets are passed over.
    for (const LevelFileEntry& level : levels)
        if (level.gameFile == wanted)
            if (const std::optional<Tileset> tileset = datasetTileset(level.dataset))
                return tileset;
    return std::nullopt;
}

TilesetChoice chooseTileset(std::optional<Tileset> fromLevelFile, const TerrainTypes* terrain,
                            int highestTile)
{
    if (fromLevelFile)
        return {*fromLevelFile, TilesetReason::LevelFile};
    std::vector<const TilesetFacts*> fitting;
    for (const TilesetFacts& known : kFacts)
        if (highestTile < known.tileCount)
            fitting.push_back(&known);
    if (fitting.empty()) // no tileset has that many tiles: the one with the most is nearest
        fitting.push_back(&kFacts[1]);
    if (terrain == nullptr || terrain->types.empty())
        return {fitting.front()->tileset, TilesetReason::TileNumbers};
    const TilesetFacts* nearest = fitting.front();
    std::size_t fewest = SIZE_MAX;
    for (const TilesetFacts* known : fitting) {
        std::size_t differ = 0;
        const std::size_t compared = std::min(known->typeCount, terrain->types.size());
        for (std::size_t i = 0; i < compared; ++i)
            differ += terrain->types[i] != known->types[i];
        // Tiles the tileset has beyond the map's types count as differences, while map types
        // beyond the tileset's count are ignored. A map with 70 types compared with Arizona's 78
        // therefore starts at 8.
        differ += known->typeCount - compared;
        // The test is strictly fewer, so on a tie the earlier tileset in enum order stays.
        if (differ < fewest) {
            nearest = known;
            fewest = differ;
        }
    }
    return {nearest->tileset, TilesetReason::TerrainTypes};
}

std::string describeTilesetChoice(const TilesetChoice& choice)
{
    std::string text(tilesetName(choice.tileset));
    switch (choice.reason) {
    case TilesetReason::LevelFile:
        return text + ", from the archive's level file";
    case TilesetReason::TerrainTypes:
        return text + ", guessed from the map's terrain types";
    case TilesetReason::TileNumbers:
        return text + ", guessed from the map's tile numbers (no terrain types)";
    case TilesetReason::Chosen:
        return text + ", chosen";
    }
    // Reached only for a reason outside the enumerators.
    return text;
}

} // namespace tallowmere
