/*
 * Checks a map or mod package, given as path-and-bytes pairs, against what the game reads, and
 * returns one sentence per problem found; an empty list means the package passes. checkMapPackage
 * first finds the single root level file and the single .gam in multiplay/maps/, and takes the map
 * folder from the .gam's name. It then checks the level file, the .gam, game.map, ttypes.ttp and
 * the three object kinds in turn, each check adding to one shared problem list. checkObjects also
 * hands back the parsed binary objects and raises a running count of JSON start positions;
 * together these decide whether the level's player count can be met. checkModPackage is a single
 * pass over paths and model text.
 */
#include "wz/PackageCheck.h"

#include "formats/GameMap.h"
#include "formats/LevelFile.h"
#include "formats/MapFiles.h"
#include "formats/TextParts.h"
#include "formats/Tileset.h"
#include "wz/ObjectFiles.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <sstream>

namespace tallowmere {
namespace {

// True when any byte is an upper-case letter; the cast to unsigned char keeps bytes above 127 out
// of std::isupper's undefined range.
bool hasUpper(const std::string& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
}

// Linear search by exact path, returning the first match or null. The comparison is
// case-sensitive, so a mixed-case path is not found here; hasUpper reports such paths separately.
const PackageFile* fileAt(const PackageFiles& files, const std::string& path)
{
    for (const PackageFile& file : files)
        if (file.path == path)
            return &file;
    return nullptr;
}

// Checks one object kind in `folder`, which may be stored in binary or JSON form. When both forms
// exist, a problem is reported and only the JSON one is examined. JSON is only scanned for start
// positions and never parsed into `read`. A binary file that parses and holds the right kind is
// left in `read` even when its version, trailing bytes or ids were reported.
void checkObjects(const PackageFiles& files, const std::string& folder, ObjectKind kind,
                  std::vector<std::string>& problems, std::optional<MapObjects>& read, int& jsonStarts)
{
    const std::string binaryPath = folder + binaryObjectFileName(kind);
    const std::string jsonPath = folder + jsonObjectFileName(kind);
    const PackageFile* binary = fileAt(files, binaryPath);
    const PackageFile* json = fileAt(files, jsonPath);
    if (binary != nullptr && json != nullptr)
        problems.push_back(binaryPath + " and " + jsonPath + " are both there; the game reads one of them");
    // With neither form there is nothing to read, so `read` stays empty and this kind adds no
    // start positions.
    if (binary == nullptr && json == nullptr) {
        problems.push_back(binaryPath + " (or " + jsonPath + ") is missing");
        return;
    }
    if (json != nullptr) {
        // Start positions named in the JSON form: players 0 to 9 only, read without overflowing.
        std::istringstream lines(json->bytes);
        std::string line;
        while (std::getline(lines, line)) {
            const std::size_t at = line.find("\"startpos\":");
            if (at == std::string::npos)
                continue;
            // 11 is the length of "startpos": so the search starts right after the key, and spaces
            // after the colon are skipped.
            const std::size_t digits = line.find_first_not_of(' ', at + 11);
            const std::size_t end = line.find_first_not_of("0123456789", digits);
            const std::string number =
                digits == std::string::npos ? std::string() : line.substr(digits, end - digits);
            // Only a single digit is accepted. For example, "startpos": 3, gives the number 3,
            // while 12 gives two digits. A quoted or missing value gives an empty number. Both of
            // the last two are reported.
            if (number.empty() || number.size() > 1) {
                problems.push_back(jsonPath + ": startpos " + line.substr(at + 11) +
                                   " is not a player of 0 to 9");
                continue;
            }
            // Start positions count players from 0, so the highest index plus one is kept; e.g.
            // startpos 3 raises jsonStarts to at least 4, across all three object kinds.
            jsonStarts = std::max(jsonStarts, number[0] - '0' + 1);
        }
        return;
    }
    const MapObjectsResult objects = readMapObjects(binary->bytes);
    if (!objects.ok) {
        problems.push_back(binaryPath + ": " + objects.error);
        return;
    }
    // A binary file of another object kind is not checked further and leaves `read` empty.
    if (objects.value.kind != kind) {
        problems.push_back(binaryPath + " holds the wrong kind of objects");
        return;
    }
    // A record size of 0 is taken as a version the game does not read; structure files above
    // version 8 are refused as well.
    if (objectRecordSize(kind, objects.value.version) == 0 ||
        (kind == ObjectKind::Structure && objects.value.version > 8))
        problems.push_back(binaryPath + ": version " + std::to_string(objects.value.version) +
                           " is not one the game reads");
    if (objects.trailingBytes != 0)
        problems.push_back(binaryPath + ": " + std::to_string(objects.trailingBytes) +
                           " bytes after the last record");
    // objectIdProblem gives an empty string when the ids pass; otherwise its text is prefixed with
    // the folder.
    const std::string idProblem = objectIdProblem(objects.value);
    if (!idProblem.empty())
        problems.push_back(folder + idProblem);
    read = objects.value;
}

// A map's side, in tiles, beyond which the game fails.
constexpr std::uint32_t kMostGameMapSide = 256;

} // namespace

// Collects level and game candidates in one pass and stops early unless exactly one of each
// exists, since every later check needs both. After that, problems accumulate and no check stops
// the others.
std::vector<std::string> checkMapPackage(const PackageFiles& files)
{
    std::vector<std::string> problems;
    std::vector<const PackageFile*> levels;
    std::vector<const PackageFile*> games;
    for (const PackageFile& file : files) {
        if (hasUpper(file.path))
            problems.push_back(file.path + ": the game finds only names in lower case");
        // Level files count only at the package root, with no slash in the path.
        if (file.path.find('/') == std::string::npos && endsWith(file.path, ".xplayers.lev"))
            levels.push_back(&file);
        // A .gam counts only directly in multiplay/maps/: 15 is the length of that prefix, and any
        // further slash would put the file in a subfolder.
        if (file.path.rfind("multiplay/maps/", 0) == 0 && endsWith(file.path, ".gam") &&
            file.path.find('/', 15) == std::string::npos)
            games.push_back(&file);
    }
    if (levels.size() != 1 || games.size() != 1) {
        problems.push_back("a map package holds one level file and one .gam; this one holds " +
                           std::to_string(levels.size()) + " and " + std::to_string(games.size()));
        return problems;
    }
    const std::string gamePath = games.front()->path;
    // The folder name is the .gam's name without the prefix and the 4-character extension; e.g.
    // multiplay/maps/4c-rush.gam gives 4c-rush and the folder multiplay/maps/4c-rush/.
    const std::string folderName = gamePath.substr(15, gamePath.size() - 15 - 4);
    const std::string folder = "multiplay/maps/" + folderName + "/";

    // The level file.
    int players = 0;
    int type = 0;
    std::optional<Tileset> tileset;
    std::string gameLine;
    int count = 0;
    {
        const std::vector<LevelFileEntry> parsed = parseLevelFile(levels.front()->bytes);
        count = static_cast<int>(parsed.size());
        // Only the first entry is examined; more than one entry is reported through `count`.
        if (!parsed.empty()) {
            players = parsed.front().players;
            type = parsed.front().type;
            tileset = datasetTileset(parsed.front().dataset);
            gameLine = parsed.front().game;
        }
        const std::string lev = levels.front()->path;
        if (count != 1)
            problems.push_back(lev + ": names " + std::to_string(count) + " levels, not one");
        if (players < 1 || players > 10)
            problems.push_back(lev + ": players " + std::to_string(players) + " is not 1 to 10");
        if (type != 14)
            problems.push_back(lev + ": type " + std::to_string(type) + " is not a skirmish level (14)");
        if (!tileset)
            problems.push_back(lev + ": no dataset MULTI_CAM_1, 2 or 3");
        if (gameLine != gamePath)
            problems.push_back(lev + ": its game line does not name " + gamePath);
        // The level file must be named after the folder; e.g. folder 4c-rush needs
        // 4c-rush.xplayers.lev at the root.
        if (lev != folderName + ".xplayers.lev")
            problems.push_back(lev + ": is not named after its map, " + folderName);
    }
    // A parse failure and a wrong version or size are reported apart. The size must equal
    // kGameSettingsSize exactly, so extra or missing bytes fail even with a good version.
    const GameSettingsResult settings = readGameSettings(games.front()->bytes);
    if (!settings.ok)
        problems.push_back(gamePath + ": " + settings.error);
    else if (settings.value.version < 7 || settings.value.version > 8 ||
             games.front()->bytes.size() != kGameSettingsSize)
        problems.push_back(gamePath + ": not a .gam of version 7 or 8 and 52 bytes");

    // The map.
    const PackageFile* map = fileAt(files, folder + "game.map");
    if (map == nullptr) {
        problems.push_back(folder + "game.map is missing");
    } else {
        const GameMapResult read = readGameMap(map->bytes);
        if (!read.ok) {
            problems.push_back(map->path + ": " + read.error);
        } else {
            // Each bound is tested on its own, so a map with one side below 2 and the other above
            // kMostGameMapSide gets both problems.
            if (read.map.width < 2 || read.map.height < 2)
                problems.push_back(map->path + ": each side must be above 1 tile");
            if (read.map.width > kMostGameMapSide || read.map.height > kMostGameMapSide)
                problems.push_back(map->path + ": " + std::to_string(read.map.width) + " x " +
                                   std::to_string(read.map.height) + " tiles; the game takes at most " +
                                   std::to_string(kMostGameMapSide) + " on each side");
            // Tile numbers are checked only when the level named a known tileset. The highest
            // number over all tiles is compared with the tileset's count, so a count of 80 allows
            // 0 to 79. An empty tile list leaves highest at -1 and passes.
            if (tileset) {
                int highest = -1;
                for (const MapTile& tile : read.map.tiles)
                    highest = std::max(highest, tile.tileNumber());
                if (highest >= tilesetTileCount(*tileset))
                    problems.push_back(map->path + ": tile number " + std::to_string(highest) +
                                       " is beyond the " + std::string(tilesetName(*tileset)) +
                                       " tileset's " + std::to_string(tilesetTileCount(*tileset)) + " tiles");
            }
        }
    }
    const PackageFile* terrain = fileAt(files, folder + "ttypes.ttp");
    if (terrain == nullptr) {
        problems.push_back(folder + "ttypes.ttp is missing");
    } else {
        // The checks stop at the first that fails: parse, then version 7 to 39, then trailing
        // bytes.
        const TerrainTypesResult read = readTerrainTypes(terrain->bytes);
        if (!read.ok)
            problems.push_back(terrain->path + ": " + read.error);
        else if (read.value.version < 7 || read.value.version > 39)
            problems.push_back(terrain->path + ": version " + std::to_string(read.value.version) +
                               " is not one of 7 to 39");
        else if (read.trailingBytes != 0)
            problems.push_back(terrain->path + ": " + std::to_string(read.trailingBytes) +
                               " bytes after the types");
    }
    std::optional<MapObjects> structures;
    std::optional<MapObjects> features;
    std::optional<MapObjects> droids;
    // Shared by all three calls, so it ends as the largest JSON start position plus one over every
    // object kind.
    int jsonStarts = 0;
    checkObjects(files, folder, ObjectKind::Structure, problems, structures, jsonStarts);
    checkObjects(files, folder, ObjectKind::Feature, problems, features, jsonStarts);
    checkObjects(files, folder, ObjectKind::Droid, problems, droids, jsonStarts);
    // The larger of the JSON count and what startPositions derives from the binary structures and
    // droids is used, with null passed for a kind not read. Features never add start positions.
    const int starts = std::max(
        jsonStarts, startPositions(structures ? &*structures : nullptr, droids ? &*droids : nullptr));
    if (players > starts)
        problems.push_back(levels.front()->path + ": " + std::to_string(players) +
                           " players, but the map's objects give " + std::to_string(starts) +
                           " start positions");
    // Owners are checked only for binary structures and droids that were read, with players below
    // 1 raised to 1. A problem is added only when ownerProblems sets `refused`, and only its first
    // line is used.
    for (const std::optional<MapObjects>* objects : {&structures, &droids}) {
        if (!*objects)
            continue;
        bool refused = false;
        const std::vector<std::string> owners = ownerProblems(**objects, std::max(players, 1), refused);
        if (refused)
            problems.push_back(folder + owners.front());
    }
    // Every other file must lie under the map folder. The level and .gam are skipped by pointer,
    // since their own paths lie outside it.
    for (const PackageFile& file : files) {
        if (&file == levels.front() || &file == games.front())
            continue;
        if (file.path.rfind(folder, 0) != 0)
            problems.push_back(file.path + ": not a file of the map " + folderName);
    }
    return problems;
}

// Each file is checked on its own by path, and .pie models also by their text. One file can give
// several problems, and a .pie gives one per offending TEXTURE line.
std::vector<std::string> checkModPackage(const PackageFiles& files)
{
    std::vector<std::string> problems;
    for (const PackageFile& file : files) {
        const std::string path = file.path;
        if (hasUpper(path))
            problems.push_back(path + ": the game finds only names in lower case");
        if (endsWith(path, ".slo") || endsWith(path, ".vlo"))
            problems.push_back(path + ": the game no longer reads such scripts");
        if (path.rfind("stats/", 0) == 0 && endsWith(path, ".txt"))
            problems.push_back(path + ": the game reads stats as JSON only");
        if (endsWith(path, ".wav"))
            problems.push_back(path + ": the game plays Ogg Vorbis sounds only");
        if (endsWith(path, ".pie")) {
            std::istringstream lines(file.bytes);
            std::string line;
            while (std::getline(lines, line))
                if (line.rfind("TEXTURE", 0) == 0 && lower(line).find(".pcx") != std::string::npos)
                    problems.push_back(path + ": its TEXTURE line names a .pcx page");
        }
    }
    return problems;
}

} // namespace tallowmere
