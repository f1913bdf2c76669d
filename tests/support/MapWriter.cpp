/*
 * Lays out a map file from a row-major grid of tiles and a flat list of gateway bytes. The setters
 * fill both in any order before build() writes them.
 */
#include "tests/support/MapWriter.h"

namespace tallowmere::testing {
namespace {

void append32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

MapWriter::MapWriter(std::uint32_t width, std::uint32_t height, std::uint32_t version)
    : m_width(width), m_height(height), m_version(version), m_tiles(static_cast<std::size_t>(width) * height)
{}

MapWriter& MapWriter::tile(std::uint32_t x, std::uint32_t y, std::uint16_t texture, std::uint8_t height)
{
    // Tile (x, y) lives at y * width + x, the same order in which build() writes the tiles.
    m_tiles[static_cast<std::size_t>(y) * m_width + x] = {texture, height};
    return *this;
}

MapWriter& MapWriter::gateway(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2)
{
    // Each gateway adds four bytes, so build() gets the count by dividing by four.
    m_gateways.insert(m_gateways.end(), {x1, y1, x2, y2});
    return *this;
}

std::string MapWriter::build() const
{
    std::string out = "map ";
    append32(out, m_version);
    append32(out, m_width);
    append32(out, m_height);
    for (const Tile& tile : m_tiles) {
        out.push_back(static_cast<char>(tile.texture & 0xFF));
        out.push_back(static_cast<char>(tile.texture >> 8));
        // Version 40 stores a 16-bit height on twice the scale.
        if (m_version >= 40) {
            // A height of 200 becomes 400, written as 0x90 0x01.
            const unsigned wide = tile.height * 2u;
            out.push_back(static_cast<char>(wide & 0xFF));
            out.push_back(static_cast<char>(wide >> 8));
        } else {
            out.push_back(static_cast<char>(tile.height));
        }
    }
    if (!m_gateways.empty()) {
        // The gateway block is a 32-bit 1, the count, then each gateway's four single-byte
        // coordinates; with no gateways nothing follows the tiles.
        append32(out, 1);
        append32(out, static_cast<std::uint32_t>(m_gateways.size() / 4));
        out.append(m_gateways.begin(), m_gateways.end());
    }
    return out;
}

} // namespace tallowmere::testing
