/*
 * Parses a whole map file held in memory into a GameMapResult, checking each claimed size against
 * the bytes present before reading or allocating. The tag, header, version and sides are checked
 * in that order, then the tiles are decoded at three or four bytes each, then the optional gateway
 * block. Every failure returns at once through failure(), with the offset of the field at fault
 * or, for a file cut short, its length.
 */
#include "formats/GameMap.h"

#include <algorithm>

namespace tallowmere {
namespace {

constexpr std::string_view kMapTag = "map ";
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kGatewaySize = 4;

// Assembles the four bytes at offset as a little-endian value, least significant first: bytes 01
// 02 00 00 give 0x0201 = 513. The caller must already have checked that offset + 4 lies within
// bytes.
std::uint32_t read32(std::string_view bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return value;
}

std::uint8_t byteAt(std::string_view bytes, std::size_t offset)
{
    return static_cast<std::uint8_t>(bytes[offset]);
}

// Leaves ok false and map empty, so a caller tests ok before using the map.
GameMapResult failure(std::uint64_t offset, std::string text)
{
    GameMapResult result;
    result.errorOffset = offset;
    result.error = std::move(text);
    return result;
}

} // namespace

bool looksLikeGameMap(std::string_view bytes)
{
    return bytes.substr(0, kMapTag.size()) == kMapTag;
}

GameMapResult readGameMap(std::string_view bytes)
{
    if (!looksLikeGameMap(bytes))
        return failure(0, "not a map: the file does not begin with \"map \"");
    // Only from here on may bytes 4 to 15 be read, and this check also keeps bytes.size() -
    // kHeaderSize below from wrapping.
    if (bytes.size() < kHeaderSize)
        return failure(bytes.size(), "the file ends inside the map's header (" +
                                         std::to_string(bytes.size()) + " of " + std::to_string(kHeaderSize) +
                                         " bytes)");

    GameMapResult result;
    GameMap& map = result.map;
    map.version = read32(bytes, 4);
    map.width = read32(bytes, 8);
    map.height = read32(bytes, 12);
    if (map.version < kOldestMapVersion || map.version > kWideHeightMapVersion)
        return failure(4, "version " + std::to_string(map.version) + " not supported");
    const std::size_t tileSize = map.version >= kWideHeightMapVersion ? 4 : 3;
    if (map.width == 0 || map.height == 0 || map.width > kMostMapSide || map.height > kMostMapSide)
        return failure(8, "the map's size " + std::to_string(map.width) + " x " + std::to_string(map.height) +
                              " is not one of 1 to " + std::to_string(kMostMapSide) + " tiles a side");

    // Both sides are at most kMostMapSide, so the product fits comfortably in 64 bits.
    const std::uint64_t tileCount = static_cast<std::uint64_t>(map.width) * map.height;
    if (tileCount > kMostMapTiles)
        return failure(8, "the map's area " + std::to_string(map.width) + " x " + std::to_string(map.height) +
                              " holds more than " + std::to_string(kMostMapTiles) + " tiles");
    // Example: a 64 x 64 version 40 map needs 4096 x 4 = 16384 tile bytes, so the file must be at
    // least 16400 bytes long; since tileCount is at most 65536, this product stays small.
    const std::uint64_t tileBytes = tileCount * tileSize;
    const std::uint64_t available = bytes.size() - kHeaderSize;
    if (tileBytes > available)
        return failure(bytes.size(), "the map claims " + std::to_string(map.width) + " x " +
                                         std::to_string(map.height) + " tiles (" + std::to_string(tileBytes) +
                                         " bytes from offset 16), but the file holds only " +
                                         std::to_string(available) + " bytes there");

    map.tiles.resize(static_cast<std::size_t>(tileCount));
    std::size_t offset = kHeaderSize;
    for (MapTile& tile : map.tiles) {
        tile.texture = static_cast<std::uint16_t>(byteAt(bytes, offset) | (byteAt(bytes, offset + 1) << 8));
        if (tileSize == 4) {
            const auto wide =
                static_cast<unsigned>(byteAt(bytes, offset + 2) | (byteAt(bytes, offset + 3) << 8));
            // The 16-bit height is clamped to 510 before halving so that it fits the 8-bit field:
            // a stored 300 becomes 150, and 600 becomes 255 rather than wrapping.
            tile.height = static_cast<std::uint8_t>(std::min(wide, 510u) / 2);
        } else {
            tile.height = byteAt(bytes, offset + 2);
        }
        offset += tileSize;
    }

    // The gateways are optional: a map may end right after its tiles.
    const std::size_t rest = bytes.size() - offset;
    if (rest == 0) {
        result.ok = true;
        return result;
    }
    // The tile check above keeps offset within bytes, so rest cannot wrap; the gateway header is
    // two 32-bit words, version then count.
    if (rest < 8)
        return failure(bytes.size(), "the file ends inside the gateways' header at offset " +
                                         std::to_string(offset) + " (" + std::to_string(rest) +
                                         " of 8 bytes)");
    const std::uint32_t gatewayVersion = read32(bytes, offset);
    if (gatewayVersion != kGatewayVersion)
        return failure(offset, "gateway version " + std::to_string(gatewayVersion) + " not supported");
    const std::uint32_t gatewayCount = read32(bytes, offset + 4);
    offset += 8;
    // Widened to 64 bits so that a count near 2^32 times four cannot wrap; the error offset below,
    // offset - 4, points back at the count field.
    const std::uint64_t gatewayBytes = static_cast<std::uint64_t>(gatewayCount) * kGatewaySize;
    if (gatewayBytes > bytes.size() - offset)
        return failure(offset - 4, "the map claims " + std::to_string(gatewayCount) + " gateways (" +
                                       std::to_string(gatewayBytes) + " bytes from offset " +
                                       std::to_string(offset) + "), but the file holds only " +
                                       std::to_string(bytes.size() - offset) + " bytes there");
    // Bytes after the last gateway are left unread and do not make the read fail.
    map.gateways.resize(gatewayCount);
    for (MapGateway& gateway : map.gateways) {
        gateway = {byteAt(bytes, offset), byteAt(bytes, offset + 1), byteAt(bytes, offset + 2),
                   byteAt(bytes, offset + 3)};
        offset += kGatewaySize;
    }
    result.ok = true;
    return result;
}

} // namespace tallowmere
