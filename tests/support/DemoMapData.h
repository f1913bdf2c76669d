#pragma once

#include <cstddef>

namespace tallowmere::testing {

// A real map of the game, its files as an old archive holds them, and the tile page of its
// tileset, for the demo archive; see scripts/make-demo-map.py for where they come from.
extern const char kDemoGameMap[];
extern const std::size_t kDemoGameMapSize;
extern const char kDemoTerrainTypes[];
extern const std::size_t kDemoTerrainTypesSize;
extern const char kDemoGameSettings[];
extern const std::size_t kDemoGameSettingsSize;
extern const char kDemoStructures[];
extern const std::size_t kDemoStructuresSize;
extern const char kDemoFeatures[];
extern const std::size_t kDemoFeaturesSize;
extern const char kDemoDroids[];
extern const std::size_t kDemoDroidsSize;
extern const char kDemoTilePage[];
extern const std::size_t kDemoTilePageSize;

} // namespace tallowmere::testing
