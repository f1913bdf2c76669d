#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tallowmere {

// The smaller files that go with a map ("Game.map"): its terrain types, its objects and its game
// settings. Every reader is a pure function from bytes; all numbers are little-endian, and every
// count is checked against the bytes there are before anything is allocated.

// "TTypes.ttp": the terrain type of each tile of the tileset.
//   offset 0   the tag "ttyp"
//   offset 4   32-bit version, 32-bit count
//   offset 12  count 16-bit terrain types (0 sand, 1 sandy brush, ... 11 slush)
struct TerrainTypes
{
    std::uint32_t version = 0;
    std::vector<std::uint16_t> types;
};

struct TerrainTypesResult
{
    bool ok = false;
    TerrainTypes value;
    std::size_t trailingBytes = 0; // bytes after the last type, which nothing reads
    std::string error;
};

TerrainTypesResult readTerrainTypes(std::string_view bytes);

// The three object files: structures ("Struct.bjo", tag "stru"), features ("Feat.bjo", "feat")
// and droids ("DInit.bjo", "dint").
enum class ObjectKind
{
    Structure,
    Feature,
    Droid,
};

// One object as every version stores it: a name (40 bytes up to version 19, 60 from version 20),
// then 32-bit id, x, y, z (world units, 128 a tile), direction (degrees) and player. What follows
// in a record differs by kind and version and is kept as it is.
struct MapObject
{
    std::string name;
    std::uint32_t id = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t z = 0;
    std::uint32_t direction = 0;
    std::uint32_t player = 0;
    std::string rest; // the record's bytes after the player
};

// An object file:
//   offset 0   the tag
//   offset 4   32-bit version, 32-bit count
//   offset 12  count records of one size
// The record size is the known one for the versions the game reads as they are (see
// objectRecordSize()); for other versions it is what the file holds divided by the count.
struct MapObjects
{
    ObjectKind kind = ObjectKind::Structure;
    std::uint32_t version = 0;
    std::size_t recordSize = 0;
    std::vector<MapObject> objects;
};

struct MapObjectsResult
{
    bool ok = false;
    MapObjects value;
    std::size_t trailingBytes = 0; // bytes after the last record of a known size
    std::string error;
};

MapObjectsResult readMapObjects(std::string_view bytes);

// The tag of a kind's file ("stru", "feat", "dint").
std::string_view objectTag(ObjectKind kind);
// The record size of `version` in the layouts the current game reads as they are, 0 for others:
// structures 120 bytes (versions 7-8), features 76 (7-13) or 84 (14-19, 8 visibility bytes more),
// droids 76 (7-19) or 96 (20-39, the 60-byte name).
std::size_t objectRecordSize(ObjectKind kind, std::uint32_t version);
// The length of the name field in `version`.
std::size_t objectNameSize(std::uint32_t version);

// A level's game settings (".gam"), 52 bytes:
//   offset 0   the tag "game"
//   offset 4   32-bit version, game time, game type
//   offset 16  32-bit scroll limits: min x, min y, max x, max y (tiles)
//   offset 32  the level's name, 20 bytes padded with zeros
struct GameSettings
{
    std::uint32_t version = 0;
    std::uint32_t gameTime = 0;
    std::uint32_t gameType = 0;
    std::uint32_t scrollMinX = 0;
    std::uint32_t scrollMinY = 0;
    std::uint32_t scrollMaxX = 0;
    std::uint32_t scrollMaxY = 0;
    std::string levelName;
};

struct GameSettingsResult
{
    bool ok = false;
    GameSettings value;
    std::string error;
};

inline constexpr std::size_t kGameSettingsSize = 52;

GameSettingsResult readGameSettings(std::string_view bytes);

} // namespace tallowmere
