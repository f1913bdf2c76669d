#pragma once

#include "formats/GameMap.h"
#include "formats/Tileset.h"
#include "wz/MapSources.h"
#include "wz/PackageFiles.h"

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

// What an archive's map is, as far as its files tell: what the export takes unless told otherwise.
struct MapDescription
{
    std::string name;     // lower case letters, digits, '-' and '_'
    std::string nameFrom; // "the .gam's level name", ...
    int players = 0;      // start positions its objects give
    TilesetChoice tileset;
    std::optional<GameMap> map; // read when it could be
    std::string error;          // why it cannot be exported; empty when it can
};

MapDescription describeMap(const LoadedArchive& archive, const MapSource& source);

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
// exported gives no files and the report's error.
BuiltPackage buildMapPackage(const LoadedArchive& archive, const MapSource& source,
                             const MapExportChoice& choice);

// A name as the game's file names take it: lower case letters, digits, '-' and '_'.
std::string packageName(const std::string& text);

} // namespace tallowmere
