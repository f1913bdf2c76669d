#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tallowmere {

// One tile of a map: a texture word and a height.
//
// The height is kept on the scale of 0-255 the older maps store; a version 40 map stores twice
// that (0-510), which is halved here, so pictures shade every version alike.
//
// The texture word packs the tile's picture and how it is laid down:
//   bits 0-8   (0x01FF) tile number in the tileset's page
//   bit 11     (0x0800) which diagonal splits the tile into its two triangles
//   bits 12-13 (0x3000) rotation in clockwise quarter turns
//   bit 14     (0x4000) flipped top to bottom
//   bit 15     (0x8000) flipped left to right
struct MapTile
{
    std::uint16_t texture = 0;
    std::uint8_t height = 0;

    int tileNumber() const { return texture & 0x01FF; }
    bool triangleFlip() const { return (texture & 0x0800) != 0; }
    int rotation() const { return (texture & 0x3000) >> 12; }
    bool yFlip() const { return (texture & 0x4000) != 0; }
    bool xFlip() const { return (texture & 0x8000) != 0; }
};

// A gateway: a line of tiles from (x1, y1) to (x2, y2) that the path finder treats as a door.
struct MapGateway
{
    std::uint8_t x1 = 0;
    std::uint8_t y1 = 0;
    std::uint8_t x2 = 0;
    std::uint8_t y2 = 0;
};

struct GameMap
{
    std::uint32_t version = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<MapTile> tiles; // row by row, width * height of them
    std::vector<MapGateway> gateways;

    const MapTile& at(std::uint32_t x, std::uint32_t y) const
    {
        return tiles[static_cast<std::size_t>(y) * width + x];
    }
};

// What reading a map gave: the map, or an error naming the byte offset where reading stopped.
struct GameMapResult
{
    bool ok = false;
    GameMap map;
    std::uint64_t errorOffset = 0;
    std::string error;
};

// The largest side a map may claim; the game's own maps are at most 256 tiles a side.
inline constexpr std::uint32_t kMostMapSide = 4096;
// The most tiles a map may hold in all: the game refuses a larger area.
inline constexpr std::uint64_t kMostMapTiles = 65536;
// The versions read: 10 to 39 store a tile as a 16-bit texture word and an 8-bit height, 40
// stores a 16-bit height (0-510) instead.
inline constexpr std::uint32_t kOldestMapVersion = 10;
inline constexpr std::uint32_t kWideHeightMapVersion = 40;
// The only gateway version there is.
inline constexpr std::uint32_t kGatewayVersion = 1;

// Reads a map file ("Game.map"). All numbers are little-endian:
//   offset 0   the tag "map "
//   offset 4   32-bit version (10 to 40; others are "version N not supported"), width and
//              height (tiles; at most kMostMapTiles in all)
//   offset 16  width * height tiles, row by row, each a 16-bit texture word and a height: 8 bits
//              up to version 39, 16 bits in version 40
//   then       optionally the gateways: 32-bit version (always 1), 32-bit count, count * 4
//              bytes (x1, y1, x2, y2); whatever follows them is not read.
// Every size is checked against the bytes there are before anything is allocated: a map that
// claims more tiles or gateways than the file holds is an error, as is a file cut short.
GameMapResult readGameMap(std::string_view bytes);

// Whether `bytes` begin with the map tag.
bool looksLikeGameMap(std::string_view bytes);

} // namespace tallowmere
