/*
 * Checks readGameMap on bytes built by MapWriter: a 16-byte header holding a tag, a version at
 * offset 4, a width at 8 and a height at 12, then the tiles row by row, then an optional gateway
 * section. The gateway section holds a gateway version, a count and 4 bytes per gateway. The
 * result carries ok, the map, and on failure an error text with the offset it names. MapTile
 * decodes its 16-bit texture word into a tile number, a triangle flip, a rotation and two mirror
 * flags.
 */
#include "formats/GameMap.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/MapWriter.h"

#include <gtest/gtest.h>

#include <string>

using namespace tallowmere;
using tallowmere::testing::MapWriter;
using tallowmere::testing::put32;

TEST(GameMap, ReadsSizeVersionTilesAndGateways)
{
    // A 3 x 2 map of version 39. tile takes x, y, texture word and height, and gateway takes x1,
    // y1, x2, y2.
    const std::string bytes = MapWriter(3, 2, 39)
                                  .tile(0, 0, 0x0007, 10)
                                  .tile(2, 0, 0x01FF, 255)
                                  .tile(1, 1, 0x8123, 128)
                                  .gateway(1, 2, 1, 5)
                                  .gateway(7, 3, 9, 3)
                                  .build();
    const GameMapResult read = readGameMap(bytes);
    ASSERT_TRUE(read.ok) << read.error;
    const GameMap& map = read.map;
    EXPECT_EQ(map.version, 39u);
    EXPECT_EQ(map.width, 3u);
    EXPECT_EQ(map.height, 2u);
    ASSERT_EQ(map.tiles.size(), 6u);
    EXPECT_EQ(map.at(0, 0).tileNumber(), 7);
    EXPECT_EQ(map.at(0, 0).height, 10);
    // 0x01FF keeps all nine low bits, so the tile number is 511.
    EXPECT_EQ(map.at(2, 0).tileNumber(), 511);
    EXPECT_EQ(map.at(2, 0).height, 255);
    EXPECT_EQ(map.at(1, 1).texture, 0x8123);
    EXPECT_EQ(map.at(1, 1).height, 128);
    // A tile that was never set reads back as zero.
    EXPECT_EQ(map.at(0, 1).texture, 0);
    ASSERT_EQ(map.gateways.size(), 2u);
    EXPECT_EQ(map.gateways[0].x1, 1);
    EXPECT_EQ(map.gateways[0].y2, 5);
    EXPECT_EQ(map.gateways[1].x2, 9);
}

TEST(GameMap, TextureWordBits)
{
    struct Case
    {
        std::uint16_t texture;
        int tile;
        bool triangleFlip;
        int rotation;
        bool yFlip;
        bool xFlip;
    };
    // Bits 0 to 8 give the tile number and bit 11 the triangle flip. Bits 12 and 13 give the
    // rotation, so 0x3005 gives 3. Bit 14 is yFlip and bit 15 xFlip. 0xF9FF sets every one of
    // these and leaves bits 9 and 10 clear.
    const Case cases[] = {
        // texture  tile  triangle rotation yFlip  xFlip
        {0x0000, 0, false, 0, false, false}, {0x01FF, 511, false, 0, false, false},
        {0x0200, 0, false, 0, false, false}, // bits 9 and 10 are not part of the tile number
        {0x0800, 0, true, 0, false, false},  {0x1005, 5, false, 1, false, false},
        {0x2005, 5, false, 2, false, false}, {0x3005, 5, false, 3, false, false},
        {0x4010, 16, false, 0, true, false}, {0x8010, 16, false, 0, false, true},
        {0xF9FF, 511, true, 3, true, true},
    };
    for (const Case& c : cases) {
        const GameMapResult read = readGameMap(MapWriter(1, 1).tile(0, 0, c.texture, 0).build());
        ASSERT_TRUE(read.ok) << read.error;
        const MapTile& tile = read.map.at(0, 0);
        SCOPED_TRACE(c.texture);
        EXPECT_EQ(tile.tileNumber(), c.tile);
        EXPECT_EQ(tile.triangleFlip(), c.triangleFlip);
        EXPECT_EQ(tile.rotation(), c.rotation);
        EXPECT_EQ(tile.yFlip(), c.yFlip);
        EXPECT_EQ(tile.xFlip(), c.xFlip);
    }
}

TEST(GameMap, EndsAfterTilesOrIgnoresWhatFollowsGateways)
{
    const std::string plain = MapWriter(2, 2).build();
    // With no gateways, a 2 x 2 map is the 16-byte header plus four 3-byte tiles, and data that
    // ends right there still reads.
    ASSERT_EQ(plain.size(), 16u + 4 * 3);
    EXPECT_TRUE(readGameMap(plain).ok);
    EXPECT_TRUE(readGameMap(plain).map.gateways.empty());
    // Older maps keep more data after the gateways; it is not read.
    const std::string more = MapWriter(2, 2).gateway(0, 0, 1, 0).build() + std::string(530, '\x07');
    const GameMapResult read = readGameMap(more);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.map.gateways.size(), 1u);
}

TEST(GameMap, ReadsTheTilesOfEveryVersionItKnows)
{
    struct Case
    {
        std::uint32_t version;
        std::size_t bytes; // header + 2 x 2 tiles + gateways
    };
    // Versions 10 and 39 use 3 bytes per tile and version 40 uses 4. Each map adds 12 bytes: an
    // 8-byte gateway header and one 4-byte gateway.
    const Case cases[] = {{10, 16 + 4 * 3 + 12}, {39, 16 + 4 * 3 + 12}, {40, 16 + 4 * 4 + 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string bytes =
            MapWriter(2, 2, c.version).tile(1, 1, 0x3005, 200).tile(0, 1, 7, 1).gateway(0, 0, 1, 0).build();
        ASSERT_EQ(bytes.size(), c.bytes);
        const GameMapResult read = readGameMap(bytes);
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.map.version, c.version);
        EXPECT_EQ(read.map.at(1, 1).texture, 0x3005);
        EXPECT_EQ(read.map.at(1, 1).height, 200);
        EXPECT_EQ(read.map.at(0, 1).height, 1);
        ASSERT_EQ(read.map.gateways.size(), 1u);
        EXPECT_EQ(read.map.gateways[0].x2, 1);
    }
}

TEST(GameMap, BadInputIsAnErrorNamingWhere)
{
    // A 4 x 3 map with one gateway: 12 tiles of 3 bytes give 36, and the whole is 64 bytes.
    const std::string good = MapWriter(4, 3).gateway(0, 0, 3, 0).build(); // 16 + 36 + 8 + 4 bytes
    auto withSize = [&](std::uint32_t width, std::uint32_t height) {
        std::string bytes = good;
        put32(bytes, 8, width);
        put32(bytes, 12, height);
        return bytes;
    };
    auto withGateways = [&](std::uint32_t count) {
        std::string bytes = good;
        // Overwrites the gateway count, 4 bytes into the gateway header.
        put32(bytes, 16 + 36 + 4, count);
        return bytes;
    };
    struct Case
    {
        const char* what;
        std::string bytes;
        std::uint64_t offset;
        const char* says;
    };
    // Offsets: size errors point at the width, 8, and version errors at 4. 257 x 256 is 65792
    // tiles, so it fails although each side is under 4096. Versions 9 and 41 fall just outside the
    // 10 to 40 that read. Data cut inside the header, the tiles or the gateway header reports the
    // end of the data, but too many gateways, whether huge or one short, reports the count at 16 +
    // 36 + 4.
    const Case cases[] = {
        {"empty", "", 0, "does not begin with"},
        {"another tag", "feat" + good.substr(4), 0, "does not begin with"},
        {"header cut short", good.substr(0, 11), 11, "inside the map's header"},
        {"zero width", withSize(0, 3), 8, "size 0 x 3"},
        {"zero height", withSize(4, 0), 8, "size 4 x 0"},
        {"too wide to be a map", withSize(0xFFFFFFFF, 0xFFFFFFFF), 8, "is not one of 1 to 4096"},
        {"an area over 65536 tiles", withSize(257, 256), 8, "holds more than 65536 tiles"},
        {"version 9", MapWriter(4, 3, 9).build(), 4, "version 9 not supported"},
        {"version 41", MapWriter(4, 3, 41).build(), 4, "version 41 not supported"},
        {"gateway version 2",
         [&] {
             std::string bytes = good;
             put32(bytes, 16 + 36, 2);
             return bytes;
         }(),
         16 + 36, "gateway version 2 not supported"},
        {"more tiles than the file holds", withSize(64, 64), good.size(), "claims 64 x 64 tiles"},
        {"tiles cut short", good.substr(0, 16 + 35), 16 + 35, "claims 4 x 3 tiles"},
        {"gateway header cut short", good.substr(0, 16 + 36 + 5), 16 + 36 + 5, "inside the gateways' header"},
        {"more gateways than the file holds", withGateways(0x40000000), 16 + 36 + 4,
         "claims 1073741824 gateways"},
        {"gateways cut short", good.substr(0, good.size() - 1), 16 + 36 + 4, "claims 1 gateways"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GameMapResult read = readGameMap(c.bytes);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.errorOffset, c.offset);
        EXPECT_NE(read.error.find(c.says), std::string::npos) << read.error;
        EXPECT_TRUE(read.map.tiles.empty() || !read.ok);
    }
}
