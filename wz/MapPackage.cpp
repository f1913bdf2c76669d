/*
 * Turns one map found in an archive into the files of a game map package. describeMap reads the
 * map's entries once through readFiles and parses them. It settles a name, player count, tileset
 * and the earliest error, and keeps the bytes and parsed objects in a shared MapContents.
 * buildMapPackage then applies the user's MapExportChoice: it writes the level file and .gam,
 * carries game.map and ttypes.ttp, copies or converts the three object files and runs
 * checkMapPackage over the result. The PackageReport lists every file and warning, and a non-empty
 * error means no files are handed back.
 */
#include "wz/MapPackage.h"

#include "archive/ArchiveLoader.h"
#include "archive/EntryLookup.h"
#include "formats/MapFiles.h"
#include "formats/TextParts.h"
#include "wz/LevelFiles.h"
#include "wz/ObjectFiles.h"
#include "wz/PackageCheck.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace tallowmere {
namespace {

// A map's files are read whole when at most this long (a 256 x 256 map of version 40 is 256 KiB).
constexpr std::uint64_t kMostMapFile = 16 << 20;

// Reads what a source names; a file that is there but cannot be read is an error.
std::string readFiles(const LoadedArchive& archive, const MapSource& source, MapContents& files)
{
    // Reads one entry into its slot. A row below zero means the archive has no such file; that is
    // no error and leaves the slot empty. An entry that entryBytes cannot give becomes an error
    // naming its row.
    auto read = [&](int row, std::optional<std::string>& into, const char* what) -> std::string {
        if (row < 0)
            return {};
        into = entryBytes(archive, row, kMostMapFile);
        if (!into)
            return std::string("its ") + what + " (row " + std::to_string(row) +
                   ") cannot be read: its data is not all in the archive";
        return {};
    };
    // All six reads run while the braced list is built, left to right, before any error is looked
    // at, so every readable file is held. The first error in the order map, terrain, structures,
    // features, droids, .gam is returned.
    for (const std::string& error :
         {read(source.rows.map, files.map, "map"), read(source.rows.terrain, files.terrain, "terrain types"),
          read(source.rows.structures, files.objects[0], "structures"),
          read(source.rows.features, files.objects[1], "features"),
          read(source.rows.droids, files.objects[2], "droids"), read(source.rows.game, files.game, ".gam")})
        if (!error.empty())
            return error;
    return {};
}

} // namespace

// Keeps ASCII letters and digits, lowered, plus '-' and '_'. Each run of other bytes becomes one
// '-', and none is added at the start: "Rush Hour (2)" gives "rush-hour-2". Text with nothing
// allowed gives an empty string.
std::string packageName(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) && byte < 0x80)
            out += static_cast<char>(std::tolower(byte));
        else if (c == '-' || c == '_')
            out += c;
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    // Dashes at either end are trimmed last, including ones that were in the text itself.
    while (!out.empty() && out.back() == '-')
        out.pop_back();
    while (!out.empty() && out.front() == '-')
        out.erase(out.begin());
    return out;
}

// Strips a leading run of digits followed by 'c' or 'C' and '-': "4c-rush" gives "rush". The name
// stays whole when there are no digits, or when nothing would follow the dash, as in "4c-".
std::string withoutPlayerPrefix(const std::string& name)
{
    std::size_t digits = 0;
    while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits])))
        ++digits;
    if (digits > 0 && name.size() > digits + 2 && (name[digits] == 'c' || name[digits] == 'C') &&
        name[digits + 1] == '-')
        return name.substr(digits + 2);
    return name;
}

std::string bareLevelName(std::string name)
{
    // Only these three spellings of the prefix are removed.
    if (name.rfind("Sk-", 0) == 0 || name.rfind("sk-", 0) == 0 || name.rfind("SK-", 0) == 0)
        name = name.substr(3);
    // "Sk-Rush-T1" becomes "Rush". A name that is only a suffix, such as "-T1", is kept, because
    // the size must exceed three.
    for (const char* suffix : {"-T1", "-T2", "-T3", "-t1", "-t2", "-t3"})
        if (name.size() > 3 && name.compare(name.size() - 3, 3, suffix) == 0)
            name.resize(name.size() - 3);
    return name;
}

MapDescription describeMap(const LoadedArchive& archive, const MapSource& source)
{
    MapDescription description;
    auto contents = std::make_shared<MapContents>();
    MapContents& files = *contents;
    // A refusal given by the source stands as the error, and then no file is read. Every later
    // check sets the error only while it is still empty, so the description carries the earliest
    // reason.
    description.error = source.refusal.empty() ? readFiles(archive, source, files) : source.refusal;

    // The name.
    auto take = [&](const std::string& candidate, const char* from) {
        // Each candidate goes through bareLevelName, withoutPlayerPrefix and packageName in turn.
        // The first one left non-empty wins, and later calls do nothing.
        const std::string name = packageName(withoutPlayerPrefix(bareLevelName(candidate)));
        if (!description.name.empty() || name.empty())
            return;
        description.name = name;
        description.nameFrom = from;
    };
    if (files.game) {
        const GameSettingsResult settings = readGameSettings(*files.game);
        if (settings.ok)
            take(settings.value.levelName, "the .gam's level name");
    }
    take(source.levelName, "the archive's level file");
    // Groups whose name starts with "map", such as the ones formed from tags, give no folder name.
    if (source.group.rfind("map", 0) != 0)
        take(lastPart(source.group), "the map's folder");
    // When no candidate gave a name, the archive's internal name plus the map's number is used.
    // The second map of an archive whose name has no letter or digit gets "map-2", so the
    // description's name is never empty.
    if (description.name.empty()) {
        std::string base = packageName(archive.header.internalName);
        description.name = (base.empty() ? std::string("map") : base) + "-" + std::to_string(source.number);
        description.nameFrom = "the archive's name and the map's number";
    }

    // The map and its tiles.
    int highestTile = -1;
    // highestTile stays -1 when the map is absent or unreadable, and chooseTileset then also gets
    // null terrain if the terrain types failed too.
    if (files.map) {
        GameMapResult read = readGameMap(*files.map);
        if (read.ok) {
            for (const MapTile& tile : read.map.tiles)
                highestTile = std::max(highestTile, tile.tileNumber());
            description.map = std::move(read.map);
        } else if (description.error.empty()) {
            description.error = "its map: " + read.error;
        }
    } else if (description.error.empty()) {
        description.error = "it has no map (game.map)";
    }
    if (files.terrain) {
        const TerrainTypesResult read = readTerrainTypes(*files.terrain);
        if (read.ok)
            description.terrain = read.value;
        else if (description.error.empty())
            description.error = "its terrain types: " + read.error;
    } else if (description.error.empty()) {
        description.error = "it has no terrain types (ttypes.ttp)";
    }
    description.tileset = chooseTileset(source.levelTileset,
                                        description.terrain ? &*description.terrain : nullptr, highestTile);

    // readable[i] is true only for an object file that is present and parsed; absent files stay
    // false with no error.
    bool readable[3] = {false, false, false};
    for (int i = 0; i < 3; ++i) {
        if (!files.objects[i])
            continue;
        files.read[i] = readMapObjects(*files.objects[i]);
        readable[i] = files.read[i].ok;
        if (!files.read[i].ok && description.error.empty())
            description.error = "its objects: " + files.read[i].error;
    }
    // Start positions come from the structures (0) and droids (2) files only; features are not
    // passed.
    description.startPositions = startPositions(readable[0] ? &files.read[0].value : nullptr,
                                                readable[2] ? &files.read[2].value : nullptr);
    // The level file's player count is used when it is within 1..kPlayerSlots. Otherwise, for
    // example 0 or too many, the start positions decide.
    if (source.levelPlayers >= 1 && source.levelPlayers <= static_cast<int>(kPlayerSlots)) {
        description.players = source.levelPlayers;
        description.playersFrom = "the archive's level file";
    } else {
        description.players = description.startPositions;
        description.playersFrom = "its objects";
    }
    for (int i = 0; i < 3; ++i) {
        if (!readable[i])
            continue;
        // Object ids are checked file by file here, and only for files that parsed.
        const std::string idProblem = objectIdProblem(files.read[i].value);
        if (!idProblem.empty() && description.error.empty())
            description.error = idProblem;
    }
    // Zero players is an error only when nothing earlier went wrong.
    if (description.players < 1 && description.error.empty())
        description.error = "its objects give no player a start position";
    // The shared contents keep the bytes and parsed objects, so buildMapPackage uses them without
    // reading the archive again.
    description.contents = std::move(contents);
    return description;
}

int packagePlayers(const MapDescription& description, const MapExportChoice& choice)
{
    return choice.players > 0 ? choice.players : description.players;
}

TilesetChoice packageTileset(const MapDescription& description, const MapExportChoice& choice,
                             std::string& contradiction)
{
    // A chosen tileset replaces the described one only when it differs, so choosing the same one
    // keeps the original reason.
    TilesetChoice tileset = description.tileset;
    if (choice.tileset && *choice.tileset != tileset.tileset)
        tileset = {*choice.tileset, TilesetReason::Chosen};
    contradiction.clear();
    // Runs only for a tileset that is not a guess and when there are terrain types to compare. The
    // guess from terrain and tile numbers alone, with no level dataset, is set against it, and a
    // difference becomes the warning text.
    if (!tileset.guessed() && description.terrain && !description.terrain->types.empty()) {
        int highestTile = -1;
        if (description.map)
            for (const MapTile& tile : description.map->tiles)
                highestTile = std::max(highestTile, tile.tileNumber());
        const TilesetChoice nearest = chooseTileset(std::nullopt, &*description.terrain, highestTile);
        if (nearest.tileset != tileset.tileset)
            contradiction = "the map's terrain types are nearest the " +
                            std::string(tilesetName(nearest.tileset)) + " tileset's, not the " +
                            std::string(tilesetName(tileset.tileset)) +
                            " it is written with: its ground may look and play wrongly";
    }
    return tileset;
}

BuiltPackage buildMapPackage(const LoadedArchive& archive, const MapSource& source,
                             const MapExportChoice& choice)
{
    // Describes the map first; a caller that already holds a description uses the second form and
    // skips the reads.
    return buildMapPackage(source, describeMap(archive, source), choice);
}

BuiltPackage buildMapPackage(const MapSource& source, const MapDescription& description,
                             const MapExportChoice& choice)
{
    BuiltPackage built;
    PackageReport& report = built.report;
    report.subject = "map " + std::to_string(source.number) + " (" + source.group + ")";
    // A user's name goes through packageName here; the described name already has.
    const std::string name = choice.name.empty() ? description.name : packageName(choice.name);
    const int players = packagePlayers(description, choice);
    std::string contradiction;
    const TilesetChoice tileset = packageTileset(description, choice, contradiction);
    // With 4 players and the name "rush", the folder is "4c-rush", the file "4c-rush.wz" and the
    // level "rush-T1".
    const std::string folder = std::to_string(players) + "c-" + name;
    built.fileName = folder + ".wz";
    // Package, level, players and tileset are filled in before any error check, so a failed export
    // still says what it would have made.
    report.package = built.fileName;
    report.level = name + "-T1";
    report.players = players;
    report.tileset = describeTilesetChoice(tileset);
    for (const std::string& problem : source.problems)
        report.warnings.push_back(problem);
    if (!description.error.empty()) {
        report.error = description.error;
        return built;
    }
    // The description's name is never empty, so this catches only a chosen name with no letter or
    // digit, such as "!!!".
    if (name.empty()) {
        report.error = "the name \"" + choice.name + "\" holds no letter or digit";
        return built;
    }
    if (!contradiction.empty())
        report.warnings.push_back(contradiction);
    // With 2 players and 4 start positions, the warning names players 2 to 3.
    if (players < description.startPositions)
        report.warnings.push_back(std::to_string(players) + " players, but the map's objects give " +
                                  std::to_string(description.startPositions) +
                                  " start positions: the game drops the structures and droids of players " +
                                  std::to_string(players) + " to " +
                                  std::to_string(description.startPositions - 1));

    // An empty error at this point means describeMap read and parsed the map and the terrain
    // types. So files.map, files.terrain and description.map are all set for the dereferences
    // below.
    const MapContents& files = *description.contents;
    const std::string mapFolder = "multiplay/maps/" + folder + "/";
    PackageFiles out;
    out.push_back({folder + ".xplayers.lev", writeLevelFile(report.level, players, tileset.tileset, folder)});
    report.created.push_back(folder + ".xplayers.lev: for the level " + report.level);

    // Scroll limits default to a maximum of the map's width and height. The .gam's own limits are
    // kept only when each minimum is below its maximum and both maxima fit in the map.
    GameSettings settings;
    settings.scrollMaxX = description.map->width;
    settings.scrollMaxY = description.map->height;
    if (files.game) {
        const GameSettingsResult read = readGameSettings(*files.game);
        if (read.ok && read.value.scrollMinX < read.value.scrollMaxX &&
            read.value.scrollMinY < read.value.scrollMaxY &&
            read.value.scrollMaxX <= description.map->width &&
            read.value.scrollMaxY <= description.map->height) {
            settings.scrollMinX = read.value.scrollMinX;
            settings.scrollMinY = read.value.scrollMinY;
            settings.scrollMaxX = read.value.scrollMaxX;
            settings.scrollMaxY = read.value.scrollMaxY;
        }
    }
    // The .gam's level name is the package name, cut to 19 bytes by writeGameSettings.
    settings.levelName = name;
    out.push_back({"multiplay/maps/" + folder + ".gam", writeGameSettings(settings)});
    (files.game ? report.converted : report.created)
        .push_back("multiplay/maps/" + folder + ".gam" +
                   (files.game ? ": rewritten as version 8" : ": the archive has none"));
    out.push_back({mapFolder + "game.map", *files.map});
    report.carried.push_back(mapFolder + "game.map (version " + std::to_string(description.map->version) +
                             ")");
    out.push_back({mapFolder + "ttypes.ttp", *files.terrain});
    report.carried.push_back(mapFolder + "ttypes.ttp");

    // A missing object file stands as an empty list of its kind at version 8, so owner checks and
    // conversion treat all three kinds alike.
    const ObjectKind kinds[] = {ObjectKind::Structure, ObjectKind::Feature, ObjectKind::Droid};
    MapObjectsResult read[3];
    for (int i = 0; i < 3; ++i) {
        read[i].value.kind = kinds[i];
        read[i].value.version = 8;
        if (files.objects[i])
            read[i] = files.read[i];
        bool refused = false;
        // A refusal ends the export with the first message as the error; otherwise every message
        // becomes a warning.
        const std::vector<std::string> owners = ownerProblems(read[i].value, players, refused);
        if (refused) {
            report.error = owners.front();
            return built;
        }
        report.warnings.insert(report.warnings.end(), owners.begin(), owners.end());
    }
    // Object ids are one space across the three files; the JSON form gives new ones where needed.
    std::set<std::uint32_t> takenIds;
    // takenIds and nextId are shared by the three JSON writes so ids stay unique across the files.
    // nextId starts from the first id free in all three lists.
    std::uint32_t nextId = firstFreeObjectId({&read[0].value, &read[1].value, &read[2].value});
    for (int i = 0; i < 3; ++i) {
        const MapObjects& objects = read[i].value;
        bool copied = false;
        if (files.objects[i]) {
            // A file is copied byte for byte only in the Binary form, and only when its kind and
            // version have a known record size, it is not a structure file above version 8, and
            // nothing trails its records. Any other file is rewritten.
            const bool readable = objectRecordSize(objects.kind, objects.version) != 0 &&
                                  !(objects.kind == ObjectKind::Structure && objects.version > 8);
            if (choice.objects == ObjectForm::Binary && readable && read[i].trailingBytes == 0) {
                out.push_back({mapFolder + binaryObjectFileName(kinds[i]), *files.objects[i]});
                report.carried.push_back(mapFolder + binaryObjectFileName(kinds[i]) + " (version " +
                                         std::to_string(objects.version) + ")");
                copied = true;
            } else if (read[i].trailingBytes != 0) {
                report.warnings.push_back(binaryObjectFileName(kinds[i]) + ": " +
                                          std::to_string(read[i].trailingBytes) +
                                          " bytes after the last record are left out");
            }
        }
        if (copied)
            continue;
        const std::string from =
            files.objects[i] ? "version " + std::to_string(objects.version) : "none in the archive";
        // A missing file still gets an empty one of its kind in the chosen form.
        if (!files.objects[i])
            report.warnings.push_back("the map has no " + binaryObjectFileName(kinds[i]) +
                                      " of its own: the package's is empty");
        if (choice.objects == ObjectForm::Json) {
            out.push_back({mapFolder + jsonObjectFileName(kinds[i]),
                           writeObjectsJson(objects, players, takenIds, nextId)});
            report.converted.push_back(mapFolder + jsonObjectFileName(kinds[i]) + ": from " + from);
        } else {
            out.push_back({mapFolder + binaryObjectFileName(kinds[i]), writeObjectsBinary(objects)});
            report.converted.push_back(mapFolder + binaryObjectFileName(kinds[i]) + ": version 8 from " +
                                       from);
        }
    }
    // A tag list found in the archive is only reported, never written.
    if (source.rows.tags >= 0)
        report.leftOut.push_back("taglist.tag: the game no longer reads tag lists");

    // The whole package is checked: the first problem becomes the error and the rest become
    // warnings, and built.files stays empty.
    const std::vector<std::string> problems = checkMapPackage(out);
    if (!problems.empty()) {
        report.error = problems.front();
        for (std::size_t i = 1; i < problems.size(); ++i)
            report.warnings.push_back(problems[i]);
        return built;
    }
    built.files = std::move(out);
    return built;
}

} // namespace tallowmere
