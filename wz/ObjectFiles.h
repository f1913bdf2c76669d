#pragma once

#include "formats/MapFiles.h"

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace tallowmere {

// Writing a map's objects in the forms the current game reads.

// The scavengers' player number on a map of `players` players: 7, or the player after the last
// on maps of more than seven.
int scavengerPlayer(int players);

// The game's player slots: players 0 to 9; the scavengers take slot scavengerPlayer(), which is
// 10 on a map of ten.
inline constexpr std::uint32_t kPlayerSlots = 10;
// An id the game cannot count on from: the next would wrap to 0, which it refuses.
inline constexpr std::uint32_t kLastObjectId = 0xFFFFFFFFu;

// Whether an object's name is one of the scavengers' ("A0BaBaFactory", "BaBaPeople",
// "BarbarianBuggy").
bool scavengerObjectName(const std::string& name);

// The start positions a map's objects give: the highest player owning a structure or a droid,
// plus one. The scavengers' slot comes after the last player, and is 7 on maps of up to seven:
// players 8 and 9 count when they own something that is not a scavenger's, and so does player 7
// when player 6 is there too; otherwise 7 is the scavengers'. Owners above 9 are not players.
int startPositions(const MapObjects* structures, const MapObjects* droids);

// What the game makes of the owners of structures or droids on a map of `players`: an owner
// beyond every slot (above 10) is refused (`refused` set, the first sentence); owners between the
// players and the scavengers' slot, or above it, are dropped by the game (a sentence each).
std::vector<std::string> ownerProblems(const MapObjects& objects, int players, bool& refused);
// Why the objects' ids would make the game refuse the map, or empty.
std::string objectIdProblem(const MapObjects& objects);
// A direction in degrees as the JSON form's rotation, in 65536ths of a turn.
std::uint32_t jsonRotation(std::uint32_t direction);

// The binary form the game reads as it is: structures of version 8 (120-byte records: the common
// part, three zero fire fields, status 1 "built" and ten zero numbers), features and droids of
// version 8 (76-byte records: the common part and three zero fire fields). Records read from a
// file of that very layout keep their own bytes.
std::string writeObjectsBinary(const MapObjects& objects);

// The JSON form ("struct.json", "feature.json", "droid.json"): an object of objects keyed
// "structure_<id>" and so on, each with "name" ("template" for droids), "id", "position" [x, y, z],
// "rotation" [degrees * 8192 / 45, rounded, 0, 0] and "startpos" n, or "player": "scavenger" for the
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
