/*
 * Checks readPieModel on small models written inline: one in each of versions 2, 3 and 4, and an
 * old-style one with the IMD header and loose spacing. A table of broken inputs must each fail
 * with a line number and a message naming the fault. Every test reads text straight from memory,
 * so a failure points at one exact string. The last test covers pieTextureAlternative, which swaps
 * a texture name's .pcx and .png endings.
 */
#include "formats/PieModel.h"

#include <gtest/gtest.h>

using namespace tallowmere;

namespace {

// A small model in each version: a square of four points, one quad (version 2) or two triangles.
const char kVersion2[] = "PIE 2\n"
                         "TYPE 10200\n"
                         "TEXTURE 0 page-9-player buildings-bases.pcx 256 256\n"
                         "LEVELS 1\n"
                         "LEVEL 1\n"
                         "POINTS 4\n"
                         "\t0 0 0\n\t10 0 0\n\t10 10 0\n\t0 10 0\n"
                         "POLYGONS 1\n"
                         "\t4200 4 0 1 2 3 8 1 32 16 0 0 128 0 128 256 0 256\n"
                         "CONNECTORS 1\n"
                         "\t1 2 3\n";

// Version 3 with CRLF line ends and two levels. The second level is indented with spaces, and its
// polygon has flags 0 and corners listed 2 1 0, so it has no texture coordinates. The first
// level's polygon gives its coordinates as page fractions (0.5 0.25) rather than 256ths.
const char kVersion3[] = "PIE 3\r\n"
                         "TYPE 200\r\n"
                         "TEXTURE 0 page-2-crane.png 0 0\r\n"
                         "LEVELS 2\r\n"
                         "LEVEL 1\r\n"
                         "POINTS 3\r\n"
                         "\t-1.5 0.25 2\r\n\t1 0 0\r\n\t0 1 0\r\n"
                         "POLYGONS 1\r\n"
                         "\t200 3 0 1 2 0.5 0.25 1 0 0 1\r\n"
                         "LEVEL 2\r\n"
                         "POINTS 3\r\n"
                         "  0 0 0\r\n  1 0 0\r\n  0 1 0\r\n"
                         "POLYGONS 1\r\n"
                         "  0 3 2 1 0\r\n";

// Version 4 with a comment line and a texture name that holds spaces but no size. It also has
// keywords whose results are never checked: NORMALMAP, SPECULARMAP, EVENT, MATERIALS, NORMALS,
// ANIMOBJECT with its frame lines, and SHADOWPOINTS. Reading must get past all of them and still
// find the one polygon.
const char kVersion4[] = "PIE 4\n"
                         "# a comment\n"
                         "TYPE 10200\n"
                         "TEXTURE 0 Page 7 Arizona.png\n"
                         "NORMALMAP 0 page-7_nm.png\n"
                         "SPECULARMAP 0 page-7_sm.png\n"
                         "EVENT 1 run.pie\n"
                         "LEVELS 1\n"
                         "LEVEL 1\n"
                         "MATERIALS 1 1 1 1 1 1 1 1 1 10\n"
                         "POINTS 3\n"
                         "\t0 0 0\n\t1 0 0\n\t0 1 0\n"
                         "NORMALS 1\n"
                         "\t0 0 1 0 0 1 0 0 1\n"
                         "POLYGONS 1\n"
                         "\t200 3 0 1 2 0 0 1 0 0 1\n"
                         "CONNECTORS 0\n"
                         "ANIMOBJECT 250 1 2\n"
                         "\t0 0 0 0 0 0 0 1 1 1\n"
                         "\t1 0 0 0 0 0 0 1 1 1\n"
                         "SHADOWPOINTS 1\n"
                         "\t0 0 0\n";

} // namespace

TEST(PieModel, ReadsEachVersion)
{
    const PieReadResult v2 = readPieModel(kVersion2);
    ASSERT_TRUE(v2.ok) << v2.error;
    EXPECT_EQ(v2.model.version, 2);
    // The TYPE number is taken as hexadecimal: the text 10200 gives 0x10200.
    EXPECT_EQ(v2.model.type, 0x10200u);
    EXPECT_EQ(v2.model.texture, "page-9-player buildings-bases.pcx");
    EXPECT_EQ(v2.model.textureWidth, 256);
    ASSERT_EQ(v2.model.levels.size(), 1u);
    const PiePolygon& quad = v2.model.levels[0].polygons.at(0);
    EXPECT_EQ(quad.indices, (std::vector<int>{0, 1, 2, 3}));
    // Version 2 counts the page in 256ths, the animation's frame size too.
    EXPECT_EQ(quad.frames, 8);
    // The polygon line's 32 and 16 become 32/256 = 0.125 and 16/256 = 0.0625 of the page.
    EXPECT_FLOAT_EQ(quad.frameWidth, 0.125f);
    EXPECT_FLOAT_EQ(quad.frameHeight, 0.0625f);
    ASSERT_EQ(quad.texCoords.size(), 4u);
    // The third corner's pair is 128 256, so u = 128/256 = 0.5 and v = 256/256 = 1.
    EXPECT_FLOAT_EQ(quad.texCoords[2].u, 0.5f);
    EXPECT_FLOAT_EQ(quad.texCoords[2].v, 1.0f);
    ASSERT_EQ(v2.model.levels[0].connectors.size(), 1u);
    EXPECT_FLOAT_EQ(v2.model.levels[0].connectors[0].z, 3.0f);

    const PieReadResult v3 = readPieModel(kVersion3);
    ASSERT_TRUE(v3.ok) << v3.error;
    EXPECT_EQ(v3.model.texture, "page-2-crane.png");
    ASSERT_EQ(v3.model.levels.size(), 2u);
    EXPECT_FLOAT_EQ(v3.model.levels[0].points[0].x, -1.5f);
    // Version 3 takes the coordinates as written: 0.5 and 0.25 are not divided by 256.
    EXPECT_FLOAT_EQ(v3.model.levels[0].polygons[0].texCoords[0].u, 0.5f);
    EXPECT_FLOAT_EQ(v3.model.levels[0].polygons[0].texCoords[0].v, 0.25f);
    EXPECT_TRUE(v3.model.levels[1].polygons[0].texCoords.empty()); // flags 0: untextured
    // Corners keep the order the file lists them in.
    EXPECT_EQ(v3.model.levels[1].polygons[0].indices, (std::vector<int>{2, 1, 0}));

    const PieReadResult v4 = readPieModel(kVersion4);
    ASSERT_TRUE(v4.ok) << v4.error;
    EXPECT_EQ(v4.model.texture, "Page 7 Arizona.png"); // no size in version 4: all of it is the name
    EXPECT_EQ(v4.model.textureWidth, 0);
    EXPECT_EQ(v4.model.levels.at(0).polygons.size(), 1u);
}

TEST(PieModel, OldSpellingAndSpacing)
{
    // The reader must accept the IMD header, extra spaces and tabs around fields, a blank line, a
    // trailing space after a point, and no line end on the last line. The first polygon's flags
    // c00 are hexadecimal and carry no texture coordinates. The second polygon's flags 200 carry
    // six coordinates in 256ths.
    const PieReadResult read = readPieModel("IMD 2\nTYPE 200\n  TEXTURE   0   a b.pcx  256 256\n\nLEVELS 1\n"
                                            "LEVEL 1\nPOINTS 3\n0 0 0\n 1 0 0 \n\t0\t1\t0\nPOLYGONS 2\n"
                                            "c00 3 0 1 2\n200 3 0 1 2 0 0 256 0 0 256");
    ASSERT_TRUE(read.ok) << read.error;
    // The name keeps its inner space; only the two sizes after it are taken off.
    EXPECT_EQ(read.model.texture, "a b.pcx");
    EXPECT_EQ(read.model.levels.at(0).polygons.at(0).flags, 0xC00u); // flags may start with a letter
}

// Each broken model fails with the line at fault named; nothing is half read.
TEST(PieModel, BadInputNamesTheLine)
{
    const std::string head = "PIE 3\nTYPE 200\nTEXTURE 0 p.png 0 0\nLEVELS 1\nLEVEL 1\n";
    const std::string points = "POINTS 3\n0 0 0\n1 0 0\n0 1 0\n";
    const struct
    {
        const char* what;
        std::string text;
        // This is 0 when the fault belongs to no line, as for empty text or a file with no TEXTURE
        // line.
        int line;
        const char* message;
    } cases[] = {
        {"empty", "", 0, "empty"},
        {"not a model", "hello\n", 1, "not a model"},
        {"version", "PIE 5\n", 1, "version 5"},
        {"points short", head + "POINTS 3\n0 0 0\n1 0 0\nPOLYGONS 0\n", 6, "POINTS 3 is followed by 2 lines"},
        {"points over", head + "POINTS 1\n0 0 0\n1 0 0\n", 8, "no keyword announced"},
        {"point of two", head + "POINTS 1\n0 0\n", 7, "3 numbers"},
        {"not a number", head + "POINTS 1\n0 x 0\n", 7, "\"x\" is not a number"},
        {"index out of range", head + points + "POLYGONS 1\n200 3 0 1 3 0 0 1 0 0 1\n", 11, "point index 3"},
        {"negative index", head + points + "POLYGONS 1\n0 3 0 -1 2\n", 11, "point index -1"},
        {"polygon short", head + points + "POLYGONS 1\n200 3 0 1 2 0 0 1 0 0\n", 11,
         "has 11 numbers, not 10"},
        {"two corners", head + points + "POLYGONS 1\n0 2 0 1\n", 11, "point count"},
        {"flags over 32 bits", head + points + "POLYGONS 1\n1FFFFFFFF 3 0 1 2\n", 11, "flags"},
        {"polygons short", head + points + "POLYGONS 2\n0 3 0 1 2\nCONNECTORS 0\n", 10,
         "POLYGONS 2 is followed by 1 line"},
        {"levels over", head + points + "LEVEL 2\n", 10, "LEVEL"},
        {"levels short", "PIE 3\nTYPE 200\nTEXTURE 0 p.png 0 0\nLEVELS 2\nLEVEL 1\n", 4, "LEVELS 2 but 1"},
        {"no texture", "PIE 3\nLEVELS 0\n", 0, "TEXTURE"},
        {"points first", "PIE 3\nTEXTURE 0 p.png\nPOINTS 1\n0 0 0\n", 3, "before LEVEL"},
        {"unknown", head + "BOGUS 1\n", 6, "unknown keyword"},
        {"huge count", head + "POINTS 4000000000\n0 0 0\n", 6, "more than the file"},
        {"not finite", head + "POINTS 1\n0 nan 0\n", 7, "not a number"},
        {"texture coordinate far off the page", head + points + "POLYGONS 1\n200 3 0 1 2 0 0 1e30 0 0 1\n",
         11, "\"1e30\" is out of range"},
        {"frame width far off the page", head + points + "POLYGONS 1\n4200 3 0 1 2 8 1 1e30 1 0 0 1 0 0 1\n",
         11, "\"1e30\" is out of range"},
        {"negative frame height", head + points + "POLYGONS 1\n4200 3 0 1 2 8 1 0.125 -1 0 0 1 0 0 1\n", 11,
         "negative animation frame size"},
    };
    for (const auto& c : cases) {
        const PieReadResult read = readPieModel(c.text);
        EXPECT_FALSE(read.ok) << c.what;
        EXPECT_EQ(read.line, c.line) << c.what << ": " << read.error;
        EXPECT_NE(read.error.find(c.message), std::string::npos) << c.what << ": " << read.error;
        if (c.line > 0) {
            // rfind at position 0 tests only the start of the message, which must begin with "line
            // N: ".
            EXPECT_EQ(read.error.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << read.error;
        }
    }
}

TEST(PieModel, TextureNameAlternatives)
{
    // The ending is matched in any case and the rest of the name is kept: .pcx becomes .png and
    // .PNG becomes .pcx. Any other ending, or a name that is only the letters with no dot, gives
    // an empty text.
    EXPECT_EQ(pieTextureAlternative("page-7.pcx"), "page-7.png");
    EXPECT_EQ(pieTextureAlternative("Page 7.PNG"), "Page 7.pcx");
    EXPECT_EQ(pieTextureAlternative("page.bmp"), "");
    EXPECT_EQ(pieTextureAlternative("png"), "");
}
