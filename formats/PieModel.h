#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tallowmere {

// A 3D model of the game (a ".pie" file), as far as a viewer needs it.
//
// The file is text: keyword lines, each followed by the data lines it announces (indented with a
// tab in the game's files; any spaces or tabs are accepted here, and "\r\n" line ends too):
//
//     PIE 3                                  version 2, 3 or 4 ("IMD 2" is an old spelling)
//     TYPE 200                               flags in hex; 0x10000: team colour mask texture
//     TEXTURE 0 page-2-crane.png 256 256     the texture page; the name may hold spaces; the
//                                            width and height are given in versions 2 and 3 only
//     LEVELS 1                               then that many LEVEL blocks, numbered from 1
//     LEVEL 1
//     POINTS 3                               x y z lines, Y up (integers in version 2)
//         0 0 0
//     NORMALS 1                              optional, one line per polygon, skipped
//     POLYGONS 1                             flags count i0 i1 i2 ... [frames rate w h] u0 v0 ...
//         200 3 0 1 2 0 0 1 0 0 1            flags in hex: 0x200 textured, 0x4000 animated
//     CONNECTORS 1                           x y z lines, Z up: weapon mounts
//
// Texture coordinates are 0..256 integers in version 2 (the animation's frame width and height
// too) and 0..1 decimals later; v runs down the picture. "#" starts a comment line. NORMALMAP,
// SPECULARMAP, TCMASK, EVENT, INTERPOLATE, MATERIALS, ANIMOBJECT, SHADOWPOINTS and SHADOWPOLYGONS
// lines, and the number lines after them, are skipped.

// Texture coordinates and frame sizes are refused beyond this many page widths.
inline constexpr float kMaxPageCoordinate = 4096.0f;

struct PiePoint
{
    float x = 0;
    float y = 0;
    float z = 0;
};

struct PieTexCoord
{
    float u = 0; // 0..1 across the page
    float v = 0; // 0..1 down the page
};

struct PiePolygon
{
    static constexpr std::uint32_t kTextured = 0x200;
    static constexpr std::uint32_t kAnimated = 0x4000;

    std::uint32_t flags = 0;
    std::vector<int> indices;           // three or more points of the level; more are a fan
    std::vector<PieTexCoord> texCoords; // one per index when textured, else empty
    int frames = 1;                     // animation frames (team colour: 8), laid out in rows
    float frameWidth = 0;               // one frame's step across the page, 0..1
    float frameHeight = 0;              // one row's step down the page, 0..1
};

struct PieLevel
{
    std::vector<PiePoint> points;
    std::vector<PiePolygon> polygons;
    std::vector<PiePoint> connectors; // as written: Z up
};

struct PieModel
{
    static constexpr std::uint32_t kTeamColourMask = 0x10000;

    int version = 0;
    std::uint32_t type = 0;
    std::string texture;   // the page's name as written (Latin-1 bytes)
    int textureWidth = 0;  // as written in versions 2 and 3, else 0
    int textureHeight = 0; // as written in versions 2 and 3, else 0
    std::vector<PieLevel> levels;
};

struct PieReadResult
{
    bool ok = false;
    PieModel model;
    int line = 0;      // the line at fault, from 1; 0 when the whole file is at fault
    std::string error; // "line 12: ..." when not ok
};

// Reads a whole model. Any line it cannot read, a count that does not match the lines that follow,
// or a point index out of range makes it fail with a message naming the line.
PieReadResult readPieModel(std::string_view bytes);

// Whether any polygon has animation frames (the old models' way of showing team colour).
bool hasAnimatedPolygons(const PieModel& model);

// The texture page name with ".pcx" swapped for ".png" or back; empty when it ends in neither.
std::string pieTextureAlternative(const std::string& name);

} // namespace tallowmere
