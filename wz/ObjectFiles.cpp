/*
 * Turns a map's structures, features and droids into the two file forms the game reads: a
 * version-8 binary form with fixed-size records, and a JSON form keyed by kind and id. Alongside
 * the writers, startPositions, ownerProblems and objectIdProblem read the same objects to count
 * players and to report owners and ids the game would drop or refuse. Each call to
 * writeObjectsJson handles one of the three files, but ids must not clash across all three. So
 * callers seed `nextId` with firstFreeObjectId over every file and pass the same `taken` set and
 * `nextId` to each call.
 */
#include "wz/ObjectFiles.h"

#include "formats/TextParts.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace tallowmere {
namespace {

// Every binary file is written at this version; record and name sizes come from objectRecordSize
// and objectNameSize at it.
constexpr std::uint32_t kWrittenVersion = 8;
// Status byte given to structures whose record has to be rebuilt rather than copied.
constexpr std::uint32_t kBuilt = 1;
// Positions divided by this give the tile used to pair modules with the structure they sit on.
constexpr std::uint32_t kTileUnits = 128;
const std::set<std::string> kModules = {"A0PowMod1", "A0FacMod1", "A0ResearchModule1"};

std::string jsonText(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (byte < 0x20 || byte >= 0x7F) {
            static const char digits[] = "0123456789abcdef";
            out += "\\u00";
            out += digits[byte >> 4];
            out += digits[byte & 15];
        } else
            out += c;
    }
    return out + "\"";
}

// Left-pads with zeros to four characters: "7" gives "0007", while "12345" stays as it is.
std::string padded(const std::string& id)
{
    return id.size() >= 4 ? id : std::string(4 - id.size(), '0') + id;
}

} // namespace

// A map of 4 players gives 7, of 8 gives 8, of 10 gives 10.
int scavengerPlayer(int players)
{
    return std::max(players, 7);
}

// Lowers the name, then rfind from position 0 tests each prefix.
bool scavengerObjectName(const std::string& name)
{
    const std::string named = lower(name);
    return named.rfind("a0ba", 0) == 0 || named.rfind("baba", 0) == 0 || named.rfind("barbarian", 0) == 0;
}

namespace {

// What any side may hold, the scavengers too (their bases hold oil derricks): it tells no player.
bool heldByAnySide(const std::string& name)
{
    return lower(name) == "a0resourceextractor";
}

} // namespace

// Example: owners 0 and 1, plus player 7 owning a non-scavenger structure without player 6.
// highestPlayer is 7 but 6 is absent, so the owner scan below gives 1 and the result is 2. With no
// owned objects the result is 0.
int startPositions(const MapObjects* structures, const MapObjects* droids)
{
    std::set<std::uint32_t> owners;
    int highestPlayer = -1; // the highest owner of something that is not a scavenger's
    for (const MapObjects* objects : {structures, droids})
        if (objects != nullptr)
            for (const MapObject& object : objects->objects)
                if (object.player < kPlayerSlots) {
                    owners.insert(object.player);
                    if (!scavengerObjectName(object.name) && !heldByAnySide(object.name))
                        highestPlayer = std::max(highestPlayer, static_cast<int>(object.player));
                }
    // Players above 7 exist only on maps of more than eight: the scavengers come after them.
    if (highestPlayer >= 8)
        return highestPlayer + 1;
    // Player 7 is the scavengers' on maps of up to seven, a player of its own on maps of eight.
    if (highestPlayer == 7 && owners.count(6) != 0)
        return 8;
    // std::set iterates in ascending order, so `highest` ends at the largest owner below 7.
    int highest = -1;
    for (const std::uint32_t owner : owners)
        if (owner < 7)
            highest = static_cast<int>(owner);
    return highest + 1;
}

// Example with 4 players, so the scavengers' slot is 7: owner 5 or 8 is counted as dropped, 7 is
// not, and 11 sets `refused`. Owner 10 is not refused, only dropped unless it is the scavengers'
// slot. Features return no problems.
std::vector<std::string> ownerProblems(const MapObjects& objects, int players, bool& refused)
{
    std::vector<std::string> problems;
    refused = false;
    if (objects.kind == ObjectKind::Feature)
        return problems;
    const auto scavengers = static_cast<std::uint32_t>(scavengerPlayer(players));
    std::map<std::uint32_t, int> dropped;
    for (const MapObject& object : objects.objects) {
        if (object.player > kPlayerSlots) {
            // The refusal sentence is added once and put first, ahead of the dropped counts added
            // after the loop.
            if (!refused)
                problems.insert(problems.begin(),
                                binaryObjectFileName(objects.kind) + ": " + object.name + " (id " +
                                    std::to_string(object.id) + ") is owned by player " +
                                    std::to_string(object.player) +
                                    "; the game has players 0 to 9 and the scavengers' slot");
            refused = true;
        } else if (object.player >= static_cast<std::uint32_t>(players) && object.player != scavengers) {
            ++dropped[object.player];
        }
    }
    // std::map yields the dropped players in ascending order.
    for (const auto& [player, count] : dropped)
        problems.push_back(binaryObjectFileName(objects.kind) + ": " + std::to_string(count) +
                           " objects of player " + std::to_string(player) + " on a map of " +
                           std::to_string(players) + " players: the game drops them");
    return problems;
}

std::string objectIdProblem(const MapObjects& objects)
{
    for (const MapObject& object : objects.objects)
        if (object.id == kLastObjectId)
            return binaryObjectFileName(objects.kind) + ": " + object.name + " has the id " +
                   std::to_string(kLastObjectId) + "; the game's next id would wrap to 0, which it refuses";
    return {};
}

std::uint32_t jsonRotation(std::uint32_t direction)
{
    // Degrees to the game's 65536ths of a turn, rounded to the nearest as the game rounds.
    const std::uint64_t degrees = direction % 360;
    // degrees * 16384 / 90 equals degrees * 65536 / 360, and the +45 rounds half up. 1 degree
    // gives 16429 / 90 = 182; 90 degrees gives 16384; 360 wraps to 0.
    return static_cast<std::uint32_t>((degrees * 8192 * 2 + 45) / 90);
}

std::string binaryObjectFileName(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Structure:
        return "struct.bjo";
    case ObjectKind::Feature:
        return "feat.bjo";
    case ObjectKind::Droid:
        return "dinit.bjo";
    }
    return {};
}

std::string jsonObjectFileName(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Structure:
        return "struct.json";
    case ObjectKind::Feature:
        return "feature.json";
    case ObjectKind::Droid:
        return "droid.json";
    }
    return {};
}

std::string writeObjectsBinary(const MapObjects& objects)
{
    // Each record must come out exactly `size` bytes long.
    const std::size_t size = objectRecordSize(objects.kind, kWrittenVersion);
    // Only when the source version has the same record and name sizes as version 8 can the bytes
    // after the common part be copied.
    const bool sameLayout = objectRecordSize(objects.kind, objects.version) == size &&
                            objectNameSize(objects.version) == objectNameSize(kWrittenVersion);
    // The header holds the kind's tag, the version and the object count.
    std::string out(objectTag(objects.kind));
    append32(out, kWrittenVersion);
    append32(out, static_cast<std::uint32_t>(objects.objects.size()));
    for (const MapObject& object : objects.objects) {
        const std::size_t start = out.size();
        // Cut to one byte under the field so at least one NUL ends the name, then padded with
        // NULs.
        std::string name = object.name.substr(0, objectNameSize(kWrittenVersion) - 1);
        name.resize(objectNameSize(kWrittenVersion), '\0');
        out += name;
        for (const std::uint32_t value :
             {object.id, object.x, object.y, object.z, object.direction % 360, object.player})
            append32(out, value);
        if (sameLayout) {
            out += object.rest;
        } else {
            for (int i = 0; i < 3; ++i) // on fire, burn start, burn damage
                append32(out, 0);
            if (objects.kind == ObjectKind::Structure) {
                out.push_back(static_cast<char>(kBuilt));
                out.append(3, '\0');
                for (int i = 0; i < 10; ++i)
                    append32(out, 0);
            }
        }
        // Pads a short record or cuts a long one, so one record's length never shifts the next.
        out.resize(start + size, '\0');
    }
    return out;
}

std::uint32_t firstFreeObjectId(std::initializer_list<const MapObjects*> files)
{
    std::uint32_t highest = 0;
    for (const MapObjects* file : files)
        if (file != nullptr)
            for (const MapObject& object : file->objects)
                highest = std::max(highest, object.id);
    // Gives 1 when no file holds objects, so the id 0 is not handed out.
    return highest + 1;
}

std::string writeObjectsJson(const MapObjects& objects, int players, std::set<std::uint32_t>& taken,
                             std::uint32_t& nextId)
{
    const auto scavengers = static_cast<std::uint32_t>(scavengerPlayer(players));
    const char* prefix = objects.kind == ObjectKind::Structure ? "structure_"
                         : objects.kind == ObjectKind::Feature ? "feature_"
                                                               : "droid_";
    // Modules count toward the structure on their tile.
    std::map<std::tuple<std::uint32_t, std::uint32_t>, int> modules;
    // Counts modules per tile. Every non-module structure whose position falls on that tile later
    // gets the count.
    if (objects.kind == ObjectKind::Structure)
        for (const MapObject& object : objects.objects)
            if (kModules.count(object.name) != 0)
                ++modules[{object.x / kTileUnits, object.y / kTileUnits}];

    std::string out = "{";
    bool first = true;
    for (const MapObject& object : objects.objects) {
        // Modules are left out and take no id.
        if (objects.kind == ObjectKind::Structure && kModules.count(object.name) != 0)
            continue;
        std::uint32_t id = object.id;
        // The original id is kept if it is non-zero and not yet taken. Otherwise nextId moves past
        // taken ids: with `taken` {1, 2, 3} and nextId 1, the object gets 4 and nextId becomes 5.
        if (id == 0 || !taken.insert(id).second) {
            while (taken.count(nextId) != 0)
                ++nextId;
            id = nextId++;
            taken.insert(id);
        }
        // For id 42 the key is "structure_0042".
        const std::string key = prefix + padded(std::to_string(id));
        out += first ? "\n" : ",\n";
        first = false;
        out += "    " + jsonText(key) + ": {\n";
        if (objects.kind == ObjectKind::Droid)
            out += "        \"template\": " + jsonText(object.name) + ",\n";
        else
            out += "        \"name\": " + jsonText(object.name) + ",\n";
        out += "        \"id\": " + std::to_string(id) + ",\n";
        out += "        \"position\": [" + std::to_string(object.x) + ", " + std::to_string(object.y) + ", " +
               std::to_string(object.z) + "],\n";
        const std::uint32_t rotation = jsonRotation(object.direction);
        out += "        \"rotation\": [" + std::to_string(rotation) + ", 0, 0]";
        if (objects.kind == ObjectKind::Structure) {
            const auto found = modules.find({object.x / kTileUnits, object.y / kTileUnits});
            if (found != modules.end())
                out += ",\n        \"modules\": " + std::to_string(found->second);
        }
        // Features carry no owner. The scavengers' slot is named, and every other owner is written
        // as its number in "startpos".
        if (objects.kind != ObjectKind::Feature) {
            if (object.player == scavengers)
                out += ",\n        \"player\": \"scavenger\"";
            else
                out += ",\n        \"startpos\": " + std::to_string(object.player);
        }
        out += "\n    }";
    }
    // With no objects written, the result is "{}" and a newline.
    out += first ? "}\n" : "\n}\n";
    return out;
}

} // namespace tallowmere
