#pragma once

#include "formats/MapFiles.h"

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>

namespace tallowmere {

// Writing a map's objects in the forms the current game reads.

// The scavengers' player number on a map of `players` players: 7, or the player after the last
// on maps of more than seven.
int scavengerPlayer(int players);

// The start positions a map's objects give: the players below the scavengers' that own a
// structure or a droid (the highest of them plus one). With more than seven, the eighth is a
// player too.
int startPositions(const MapObjects* structures, const MapObjects* droids);

// The binary form the game reads as it is: structures of version 8 (120-byte records: the common
// part, three zero fire fields, status 1 "built" and ten zero numbers), features and droids of
// version 8 (76-byte records: the common part and three zero fire fields). Records read from a
// file of that very layout keep their own bytes.
std::string writeObjectsBinary(const MapObjects& objects);

// The JSON form ("struct.json", "feature.json", "droid.json"): an object of objects keyed
// "structure_<id>" and so on, each with "name" ("template" for droids), "id", "position" [x, y, z],
// "rotation" [degrees * 8192 / 45, 0, 0] and "startpos" n, or "player": "scavenger" for the
// scavengers. Module structures (power, factory and research modules) are not objects of their
// own there: each adds one to the "modules" of the structure on its tile. The game refuses an id
// of 0 there, and ids are one space across the three files: an object whose id is 0 or taken
// gets `nextId`, which counts on; `taken` holds the ids given so far.
std::string writeObjectsJson(const MapObjects& objects, int players, std::set<std::uint32_t>& taken,
                             std::uint32_t& nextId);
// The first id above every object's of the files given (nulls are skipped).
std::uint32_t firstFreeObjectId(std::initializer_list<const MapObjects*> files);

// The file names of each form.
std::string binaryObjectFileName(ObjectKind kind);
std::string jsonObjectFileName(ObjectKind kind);

} // namespace tallowmere
