#pragma once

#include "formats/MapFiles.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallowmere {

// The game's three map tilesets. A level file names one by its dataset line (MULTI_CAM_1,
// MULTI_CAM_2, MULTI_CAM_3); the tile pages are tertilesc1hw, tertilesc2hw and tertilesc3hw.
enum class Tileset
{
    Arizona = 1,
    Urban = 2,
    Rockies = 3,
};

inline constexpr Tileset kTilesets[] = {Tileset::Arizona, Tileset::Urban, Tileset::Rockies};

// "arizona", "urban", "rockies".
std::string_view tilesetName(Tileset tileset);
// The tileset a name given by a user names (any case), if any.
std::optional<Tileset> tilesetNamed(std::string_view name);
// "MULTI_CAM_1" and so on.
std::string tilesetDataset(Tileset tileset);
// The tileset a level file's dataset line names (any case), if any.
std::optional<Tileset> datasetTileset(std::string_view dataset);
// The tile page's name, "tertilesc1hw" and so on.
std::string tilesetPage(Tileset tileset);
// How many tiles the tileset has (78, 81 and 80): a map's tile numbers must stay below it.
int tilesetTileCount(Tileset tileset);

// Why a tileset was chosen.
enum class TilesetReason
{
    LevelFile,    // an archive's level file names it in a dataset line
    TerrainTypes, // the nearest to the map's terrain types: a guess
    TileNumbers,  // no terrain types: the first tileset with all the map's tile numbers: a guess
    Chosen,       // given by the user
};

struct TilesetChoice
{
    Tileset tileset = Tileset::Arizona;
    TilesetReason reason = TilesetReason::TerrainTypes;

    bool guessed() const
    {
        return reason == TilesetReason::TerrainTypes || reason == TilesetReason::TileNumbers;
    }
};

// The dataset a level file's text names for the level whose "game" line names `gameFile`
// (compared by its last part, without regard to case), or for its only level when `gameFile` is
// empty; nothing when there is no such line. A level file is lines of "key value": a "level"
// line starts each level, "dataset MULTI_CAM_n" and "game \"path.gam\"" describe it.
std::optional<Tileset> levelFileTileset(std::string_view levelText, std::string_view gameFile);

// Chooses the tileset of a map: the level file's dataset when there is one; otherwise the tileset
// whose own terrain types are nearest to `terrain` (counted over the tiles all three have), among
// those with as many tiles as the map uses (`highestTile`, the highest tile number; -1 for none).
TilesetChoice chooseTileset(std::optional<Tileset> fromLevelFile, const TerrainTypes* terrain,
                            int highestTile);

// A sentence for a user: "urban, from the archive's level file",
// "rockies, guessed from the map's terrain types", ...
std::string describeTilesetChoice(const TilesetChoice& choice);

} // namespace tallowmere
