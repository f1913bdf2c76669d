#pragma once

#include "wz/PackageFiles.h"

#include <string>
#include <vector>

namespace tallowmere {

// What the current game would refuse, or accept silently and then play wrongly, in a map package.
// Every problem is a sentence naming the file. A package passes when none is found:
// - one level file "<folder>.xplayers.lev" at the root and one "multiplay/maps/<folder>.gam"
//   (the game refuses map packs), and every path in lower case (it looks names up as the level
//   file spells them);
// - the level file's players, type 14, a dataset MULTI_CAM_1 to 3 and its game line naming the
//   ".gam";
// - "game.map" of version 10 to 40, each side above 1 tile, at most 65536 tiles, gateway version
//   1 and every tile number below the tileset's count (what follows the gateways, the zones of
//   older maps, the game skips);
// - "ttypes.ttp" of version 7 to 39 with nothing after its types;
// - one of each pair of object files, binary ones of a version and record size the game reads,
//   with nothing after the last record;
// - no more players than the objects give start positions.
std::vector<std::string> checkMapPackage(const PackageFiles& files);

// The same for a mod: every path in lower case, no ".pcx" page named by a model's TEXTURE line,
// no comma-separated stats or old scripts, sounds in Ogg.
std::vector<std::string> checkModPackage(const PackageFiles& files);

} // namespace tallowmere
