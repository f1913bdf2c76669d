#pragma once

#include "formats/MapFiles.h"
#include "formats/Tileset.h"

#include <string>

namespace tallowmere {

// The files that make a map a level of the current game.

// A ".gam" of version 8 (52 bytes; see readGameSettings()): no game time, game type 0, the
// scroll limits and the level's name cut to 19 bytes and padded with zeros.
std::string writeGameSettings(const GameSettings& settings);

// A ".xplayers.lev" naming one skirmish level (type 14):
//   level <level>
//   players <players>
//   type 14
//   dataset MULTI_CAM_<n>
//   game "multiplay/maps/<folder>.gam"
std::string writeLevelFile(const std::string& level, int players, Tileset tileset, const std::string& folder);

} // namespace tallowmere
