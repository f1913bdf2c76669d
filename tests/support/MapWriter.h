#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tallowmere::testing {

// Builds map files ("Game.map") in memory: the tag, version, width and height, the tiles row by
// row, then the gateways when there are any. Version 40 writes each height as 16 bits, doubled.
class MapWriter
{
public:
    MapWriter(std::uint32_t width, std::uint32_t height, std::uint32_t version = 10);

    // Sets one tile's texture word and height.
    MapWriter& tile(std::uint32_t x, std::uint32_t y, std::uint16_t texture, std::uint8_t height);
    // Every tile's height from a function of its place.
    template <typename Function>
    MapWriter& heights(Function heightAt)
    {
        for (std::uint32_t y = 0; y < m_height; ++y)
            for (std::uint32_t x = 0; x < m_width; ++x)
                m_tiles[y * m_width + x].height = static_cast<std::uint8_t>(heightAt(x, y));
        return *this;
    }
    MapWriter& gateway(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);

    std::string build() const;

private:
    struct Tile
    {
        std::uint16_t texture = 0;
        std::uint8_t height = 0;
    };
    std::uint32_t m_width;
    std::uint32_t m_height;
    std::uint32_t m_version;
    std::vector<Tile> m_tiles;
    std::vector<std::uint8_t> m_gateways;
};

} // namespace tallowmere::testing
