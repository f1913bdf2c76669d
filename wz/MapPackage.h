#pragma once

#include "archive/MapSources.h"
#include "formats/GameMap.h"
#include "formats/MapFiles.h"
#include "formats/Tileset.h"
#include "wz/PackageFiles.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tallowmere {

struct LoadedArchive;

enum class ObjectForm
{
    Binary, // copy the object files the game reads as they are, convert the others to version 8
    Json,   // convert all of them to struct.json, feature.json and droid.json
};

// What the user decides for one map; empty or 0 takes what the archive gives.
struct MapExportChoice
{
    std::string name;
    int players = 0;
    std::optional<Tileset> tileset;
    ObjectForm objects = ObjectForm::Binary;
};

// The files of a map as read from the archive, each read and parsed once.
struct MapContents
{
    std::optional<std::string> map;
    std::optional<std::string> terrain;
    std::optional<std::string> objects[3]; // structures, features, droids
    std::optional<std::string> game;
    MapObjectsResult read[3]; // what `objects` hold, when they were read
};

// What an archive's map is, as far as its files tell: what the export takes unless told otherwise.
struct MapDescription
{
    std::string name;        // lower case letters, digits, '-' and '_'
    std::string nameFrom;    // "the .gam's level name", ...
    int players = 0;         // the archive's level file's players, else the start positions
    std::string playersFrom; // "the archive's level file" or "its objects"
    int startPositions = 0;  // what its objects give (startPositions())
    TilesetChoice tileset;
    std::optional<GameMap> map; // read when it could be
    std::optional<TerrainTypes> terrain;
    std::vector<std::string> warnings; // a tileset its terrain types contradict, ...
    std::string error;                 // why it cannot be exported; empty when it can
    std::shared_ptr<const MapContents> contents;
};

MapDescription describeMap(const LoadedArchive& archive, const MapSource& source);

// The players a package of the map takes: the user's choice, else the description's.
int packagePlayers(const MapDescription& description, const MapExportChoice& choice);
// The tileset a package of the map takes, and a warning when the map's terrain types are nearest
// another tileset's (empty otherwise).
TilesetChoice packageTileset(const MapDescription& description, const MapExportChoice& choice,
                             std::string& contradiction);

// What went into a package and what did not, in sentences for a user.
struct PackageReport
{
    std::string package; // the file written: "4c-rush.wz"
    std::string subject; // "map 2 (multiplay\maps\4c-rush)", or "mod"
    std::string level;   // the level's name, for a map
    int players = 0;
    std::string tileset;                // the tileset and why
    std::vector<std::string> carried;   // files copied as they are
    std::vector<std::string> converted; // files converted, and to what
    std::vector<std::string> created;   // files written from scratch, and what from
    std::vector<std::string> leftOut;   // what could not be carried over, and why
    std::vector<std::string> warnings;
    std::string error; // why nothing was written; empty when the package was
    bool written = false;
};

struct BuiltPackage
{
    std::string fileName; // "<players>c-<name>.wz"
    PackageFiles files;   // empty when the map cannot be exported
    PackageReport report;
};

// The package of one map: its level file, .gam and map folder, with the object files in the
// chosen form, checked as the game would read it (checkMapPackage()). A map that cannot be
// exported gives no files and the report's error. The choice's name is taken as it is (after
// packageName()): an export of several packages first reserves it (PackageNames).
BuiltPackage buildMapPackage(const LoadedArchive& archive, const MapSource& source,
                             const MapExportChoice& choice);
BuiltPackage buildMapPackage(const MapSource& source, const MapDescription& description,
                             const MapExportChoice& choice);

// A name as the game's file names take it: lower case letters, digits, '-' and '_'.
std::string packageName(const std::string& text);
// A level's name without the game's "Sk-" and "-T1" decorations.
std::string bareLevelName(std::string name);
// A folder's name without the "4c-" of the game's map folders.
std::string withoutPlayerPrefix(const std::string& name);

} // namespace tallowmere
