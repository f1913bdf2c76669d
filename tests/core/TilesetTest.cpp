/*
 * Checks the three ways a map's tileset is found: a level file's dataset line matched to the map's
 * game file, the terrain-type table compared with each tileset's, and the highest tile number
 * used. chooseTileset tries them in that order and reports which one decided. The last test checks
 * the names, dataset tags, texture pages and tile counts kept for each tileset.
 */
#include "formats/Tileset.h"
#include "tests/support/MapArchive.h"

#include <gtest/gtest.h>

using namespace tallowmere;

namespace {

// Wraps a hand-written list of terrain types as a table read at version 8, so it can be compared
// the same way as one read from a file.
TerrainTypes types(std::vector<std::uint16_t> values)
{
    TerrainTypes terrain;
    terrain.version = 8;
    terrain.types = std::move(values);
    return terrain;
}

} // namespace

TEST(Tileset, LevelFilesNameTheDatasetOfTheirLevels)
{
    // Two levels, each naming its dataset and its game file.
    const std::string levels = "level   Sk-Rush\nplayers 4\ntype    14\ndataset MULTI_CAM_1\n"
                               "game    \"multiplay/maps/4c-rush.gam\"\n\n"
                               "level Sk-Manhattan\nplayers 8\ntype 14\ndataset MULTI_CAM_2\n"
                               "game \"multiplay/maps/8c-manhattan.gam\"\n";
    struct Case
    {
        std::string text;
        const char* game;
        std::optional<Tileset> expected;
    };
    // The game file matches the level's path by file name alone, ignoring case and folders, even
    // when the folders are separated by backslashes. An empty game name picks the level only when
    // there is just one. A CAM_ dataset, as opposed to MULTI_CAM_, yields no tileset.
    const Case cases[] = {
        {levels, "4c-rush.gam", Tileset::Arizona},
        {levels, "multiplay\\maps\\8C-Manhattan.gam", Tileset::Urban},
        {levels, "9c-other.gam", std::nullopt},
        {levels, "", std::nullopt}, // two levels: which one is meant is not known
        {"level a\ndataset MULTI_CAM_3\ngame \"x.gam\"\n", "", Tileset::Rockies},
        {"level a\ndataset CAM_1\ngame \"x.gam\"\n", "x.gam", std::nullopt},
        {"dataset MULTI_CAM_2\n", "", std::nullopt}, // no level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        EXPECT_EQ(levelFileTileset(c.text, c.game), c.expected);
    }
}

TEST(Tileset, ChoosesTheLevelFileElseTheNearestTerrainElseTheTileNumbers)
{
    // As maps of the game's own data carry them (4c-rush, 8c-manhattan's variant, 2c-highground).
    const TerrainTypes arizona = readTerrainTypes(tallowmere::testing::terrainFile()).value;
    // Urban's and Rockies' types are written out here, while Arizona's come from the test
    // support's terrain file.
    const TerrainTypes urban =
        types({8, 2, 2, 2, 1, 2, 2, 1, 1, 1, 1, 1, 1, 7, 7, 7, 7, 7, 1, 8, 4, 4, 0, 7, 7, 7, 7, 4, 4, 2, 4,
               0, 2, 0, 0, 2, 4, 4, 6, 4, 6, 2, 6, 6, 6, 6, 6, 6, 4, 6, 3, 4, 4, 2, 2, 9, 9, 9, 2, 4, 2, 4,
               9, 9, 9, 9, 9, 8, 8, 8, 4, 4, 2, 0, 4, 4, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0});
    const TerrainTypes rockies =
        types({0,  0,  2,  2,  2,  2, 2,  2, 1, 8, 11, 2, 11, 6, 7, 7, 7, 7, 8,  6,  1,  2,  6,
               11, 11, 0,  11, 1,  1, 8,  8, 7, 7, 7,  0, 0,  1, 8, 0, 4, 5, 11, 8,  5,  8,  8,
               8,  11, 11, 1,  1,  1, 1,  1, 8, 9, 9,  5, 2,  6, 6, 8, 9, 8, 10, 10, 11, 11, 8,
               8,  10, 8,  2,  10, 0, 10, 8, 8, 8, 3,  2, 2,  2, 2, 2, 2, 2, 2,  2,  0});
    struct Case
    {
        const char* what;
        std::optional<Tileset> level;
        const TerrainTypes* terrain;
        int highestTile;
        Tileset tileset;
        TilesetReason reason;
    };
    // A level file beats everything else. Without one, the nearest terrain table decides, among
    // the tilesets whose tile count covers the highest tile. Arizona's 78 tiles end at 77, so tile
    // 78 rules it out even when its own table is given. Without a table only the tile numbers
    // decide, and -1, no tiles at all, falls back to Arizona.
    const Case cases[] = {
        {"the level file wins", Tileset::Rockies, &arizona, 10, Tileset::Rockies, TilesetReason::LevelFile},
        {"arizona's types", std::nullopt, &arizona, 77, Tileset::Arizona, TilesetReason::TerrainTypes},
        {"urban's types", std::nullopt, &urban, 60, Tileset::Urban, TilesetReason::TerrainTypes},
        {"rockies' types", std::nullopt, &rockies, 60, Tileset::Rockies, TilesetReason::TerrainTypes},
        {"tile 79 is urban's only", std::nullopt, &arizona, 79, Tileset::Urban, TilesetReason::TerrainTypes},
        {"tile 78 rules out arizona", std::nullopt, &arizona, 78, Tileset::Urban,
         TilesetReason::TerrainTypes},
        {"no terrain types", std::nullopt, nullptr, 78, Tileset::Urban, TilesetReason::TileNumbers},
        {"nothing at all", std::nullopt, nullptr, -1, Tileset::Arizona, TilesetReason::TileNumbers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TilesetChoice choice = chooseTileset(c.level, c.terrain, c.highestTile);
        EXPECT_EQ(choice.tileset, c.tileset);
        EXPECT_EQ(choice.reason, c.reason);
    }
    // The text names the tileset in lower case, followed by the source that decided it.
    EXPECT_EQ(describeTilesetChoice({Tileset::Urban, TilesetReason::TerrainTypes}),
              "urban, guessed from the map's terrain types");
    EXPECT_EQ(describeTilesetChoice({Tileset::Rockies, TilesetReason::LevelFile}),
              "rockies, from the archive's level file");
}

TEST(Tileset, NamesDatasetsPagesAndCounts)
{
    EXPECT_EQ(tilesetDataset(Tileset::Urban), "MULTI_CAM_2");
    EXPECT_EQ(tilesetPage(Tileset::Rockies), "tertilesc3hw");
    // These counts bound the tile numbers that chooseTileset allows for each tileset.
    EXPECT_EQ(tilesetTileCount(Tileset::Arizona), 78);
    EXPECT_EQ(tilesetTileCount(Tileset::Urban), 81);
    EXPECT_EQ(tilesetTileCount(Tileset::Rockies), 80);
    EXPECT_EQ(tilesetNamed("Rockies"), Tileset::Rockies);
    EXPECT_EQ(tilesetNamed("desert"), std::nullopt);
}
