/*
 * Checks the readers for map object files, terrain types and game settings, each fed bytes made by
 * the MapArchive test helpers. Each result carries ok, an error text, the value read and a count
 * of trailing bytes that follow the data it used.
 */
#include "formats/MapFiles.h"
#include "tests/support/MapArchive.h"

#include <gtest/gtest.h>

using namespace tallowmere;
using tallowmere::testing::objectFile;
using tallowmere::testing::objectRecord;

TEST(MapFiles, ObjectFilesOfEveryVersionGiveTheirCommonFields)
{
    struct Case
    {
        const char* tag;
        std::uint32_t version;
        std::size_t recordSize;
        std::size_t nameSize;
        ObjectKind kind;
    };
    // Record size follows the tag and the version: stru gives 100, 120 or 180 bytes for versions
    // 5, 8 and 20. feat gives 76 or 84 for 8 and 14, and dint gives 76 or 96 for 8 and 20. Version
    // 20 also uses 60-byte names.
    const Case cases[] = {
        {"stru", 8, 120, 40, ObjectKind::Structure},  {"stru", 5, 100, 40, ObjectKind::Structure},
        {"stru", 20, 180, 60, ObjectKind::Structure}, {"feat", 8, 76, 40, ObjectKind::Feature},
        {"feat", 14, 84, 40, ObjectKind::Feature},    {"dint", 8, 76, 40, ObjectKind::Droid},
        {"dint", 20, 96, 60, ObjectKind::Droid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " version " + std::to_string(c.version));
        // objectRecord takes name, id, x, y, player, record size, direction and name size, which
        // is why 3 comes back as the player and 90 as the direction.
        const std::string bytes =
            objectFile(c.tag, c.version,
                       {objectRecord("A0LightFactory", 17, 640, 1280, 3, c.recordSize, 90, c.nameSize),
                        objectRecord("A0PowMod1", 18, 64, 64, 7, c.recordSize, 0, c.nameSize)});
        const MapObjectsResult read = readMapObjects(bytes);
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.value.kind, c.kind);
        EXPECT_EQ(read.value.recordSize, c.recordSize);
        ASSERT_EQ(read.value.objects.size(), 2u);
        const MapObject& first = read.value.objects[0];
        EXPECT_EQ(first.name, "A0LightFactory");
        EXPECT_EQ(first.id, 17u);
        EXPECT_EQ(first.x, 640u);
        EXPECT_EQ(first.y, 1280u);
        EXPECT_EQ(first.direction, 90u);
        EXPECT_EQ(first.player, 3u);
        EXPECT_EQ(read.value.objects[1].player, 7u);
        // The two records fill the data exactly, so nothing trails.
        EXPECT_EQ(read.trailingBytes, 0u);
    }
}

TEST(MapFiles, BadObjectFilesAreErrorsOrCountTheirTrailingBytes)
{
    // One 120-byte stru record of version 8, the base that the failing cases cut or retag.
    const std::string good = objectFile("stru", 8, {objectRecord("A", 1, 0, 0, 0, 120)});
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* says; // empty: read, with trailing bytes
        std::size_t trailing;
    };
    // An empty says means the read must succeed with the given number of trailing bytes. The
    // version 5 and 3 files here hold raw records: 70 and 71 bytes side by side fail as uneven,
    // and one 30-byte record fails as too short.
    const Case cases[] = {
        {"another tag", "ttyp" + good.substr(4), "not an object file", 0},
        {"cut inside the header", good.substr(0, 10), "inside its header", 0},
        {"a record cut short", good.substr(0, good.size() - 1), "claims 1 records of 120 bytes", 0},
        {"bytes after the records", good + "xyz", "", 3},
        {"old records of uneven size", objectFile("stru", 5, {std::string(70, 'a'), std::string(71, 'b')}),
         "not 2 records of one size", 0},
        {"old records too short", objectFile("feat", 3, {std::string(30, 'a')}), "too short", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MapObjectsResult read = readMapObjects(c.bytes);
        // The first character of says picks the success branch, so an empty text checks only
        // trailingBytes.
        if (*c.says == '\0') {
            ASSERT_TRUE(read.ok) << read.error;
            EXPECT_EQ(read.trailingBytes, c.trailing);
        } else {
            EXPECT_FALSE(read.ok);
            EXPECT_NE(read.error.find(c.says), std::string::npos) << read.error;
        }
    }
}

TEST(MapFiles, TerrainTypesAndGameSettings)
{
    // The two extra characters after 96 terrain entries are counted as trailing bytes, not
    // rejected.
    const TerrainTypesResult terrain = readTerrainTypes(tallowmere::testing::terrainFile(8, 96) + "zz");
    ASSERT_TRUE(terrain.ok) << terrain.error;
    EXPECT_EQ(terrain.value.version, 8u);
    ASSERT_EQ(terrain.value.types.size(), 96u);
    EXPECT_EQ(terrain.value.types[13], 7); // water
    EXPECT_EQ(terrain.trailingBytes, 2u);
    // The same file cut to 100 bytes cannot hold its 96 entries and fails.
    EXPECT_FALSE(readTerrainTypes(tallowmere::testing::terrainFile(8, 96).substr(0, 100)).ok);

    const GameSettingsResult settings = readGameSettings(tallowmere::testing::gameFile("Rush", 92, 64));
    ASSERT_TRUE(settings.ok) << settings.error;
    EXPECT_EQ(settings.value.version, 8u);
    EXPECT_EQ(settings.value.scrollMaxX, 92u);
    EXPECT_EQ(settings.value.scrollMaxY, 64u);
    EXPECT_EQ(settings.value.levelName, "Rush");
    // Settings data cut to 51 bytes fails to read.
    EXPECT_FALSE(readGameSettings(tallowmere::testing::gameFile("Rush", 1, 1).substr(0, 51)).ok);
}
