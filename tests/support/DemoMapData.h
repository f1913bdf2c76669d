#pragma once

#include <cstddef>

namespace tallowmere::testing {

// A real map of the game and the tile page of its tileset, for the demo archive; see
// scripts/make-demo-map.py for where they come from.
extern const char kDemoGameMap[];
extern const std::size_t kDemoGameMapSize;
extern const char kDemoTilePage[];
extern const std::size_t kDemoTilePageSize;

} // namespace tallowmere::testing
