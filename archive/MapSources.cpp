#include "archive/MapSources.h"

#include "archive/ArchiveLoader.h"
#include "archive/EntryLookup.h"
#include "formats/GameMap.h"
#include "formats/LevelFile.h"
#include "formats/MapFiles.h"
#include "formats/TextParts.h"
#include "gamehash/GameHash.h"

#include <algorithm>
#include <map>

namespace tallowmere {
namespace {

// A level file is read whole when it is at most this long.
constexpr std::uint64_t kMostLevelFile = 4 << 20;
// An entry without a name is looked into as a level file when it is at most this long.
constexpr std::uint64_t kMostUnnamedLevelFile = 64 << 10;
// A map's files are read whole when at most this long (a 256 x 256 map of version 40 is 256 KiB).
constexpr std::uint64_t kMostMapFile = 16 << 20;

std::string withoutExtension(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool tagOf(const LoadedArchive& archive, const Entry& entry, char (&tag)[4])
{
    if (entry.passThrough || entry.dataOffset < 0 || entry.size < 4 || !archive.source)
        return false;
    const auto start = static_cast<std::uint64_t>(entry.dataOffset);
    if (start > archive.source->size() || archive.source->size() - start < 4)
        return false;
    try {
        return archive.source->readAt(start, tag, 4) == 4;
    } catch (const std::exception&) {
        return false;
    }
}

int* rowOf(MapFileRows& rows, const std::string& tag)
{
    if (tag == "map ")
        return &rows.map;
    if (tag == "ttyp")
        return &rows.terrain;
    if (tag == "stru")
        return &rows.structures;
    if (tag == "feat")
        return &rows.features;
    if (tag == "dint")
        return &rows.droids;
    if (tag == "tagl")
        return &rows.tags;
    if (tag == "game")
        return &rows.game;
    return nullptr;
}

// Whether the entry's name and folder come from its data's tag alone ("Map1\Game.map",
// "(1) $ABC.gam"): such a name tells nothing about which map the file belongs to.
bool namedByTagOnly(const Entry& entry)
{
    return entry.mapFile && entry.mentionedBy < 0;
}

// The folder of the map a named ".gam" belongs to: "folder\name.gam" to "folder\name".
std::string gameGroup(const Entry& entry)
{
    const std::string stem = withoutExtension(entry.name);
    return lower(entry.directory.empty() ? stem : entry.directory + "\\" + stem);
}

struct LevelLine
{
    std::string level;
    int players = 0;
    std::string game; // the last part of the game line's path, in lower case
    std::optional<Tileset> tileset;
};

// Every level of the archive's level files, each file read and parsed once.
std::vector<LevelLine> levelLines(const LoadedArchive& archive)
{
    std::vector<LevelLine> levels;
    for (int row = 0; row < archive.entries.count(); ++row) {
        const std::string name = lower(archive.entries[row].name);
        const bool named = endsWith(name, ".lev");
        // An entry without a name is a level file when its text begins with a level.
        const bool unnamed = !name.empty() && name.front() == '$';
        if (!named && !unnamed)
            continue;
        const std::optional<std::string> text =
            entryBytes(archive, row, named ? kMostLevelFile : kMostUnnamedLevelFile);
        if (!text || (!named && !beginsWithLevel(*text)))
            continue;
        for (const LevelFileEntry& level : parseLevelFile(*text))
            if (!level.gameFile.empty())
                levels.push_back({level.name, level.players, level.gameFile, datasetTileset(level.dataset)});
    }
    return levels;
}

// One group of map files while they are gathered: every row of each kind.
struct Group
{
    std::string label;
    std::vector<std::pair<std::string, int>> files; // tag, row
    std::vector<std::string> problems;
};

std::string rowList(const std::vector<int>& rows)
{
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i)
        out += (i == 0 ? "" : i + 1 == rows.size() ? " and " : ", ") + std::to_string(rows[i]);
    return out;
}

const char* fileOfTag(const std::string& tag)
{
    if (tag == "map ")
        return "game.map";
    if (tag == "ttyp")
        return "ttypes.ttp";
    if (tag == "stru")
        return "struct.bjo";
    if (tag == "feat")
        return "feat.bjo";
    if (tag == "dint")
        return "dinit.bjo";
    if (tag == "tagl")
        return "taglist.tag";
    return ".gam";
}

// The maps of one group: one when each kind of file is there at most once; otherwise one refused
// map for each game.map (or one when there is none), since pairing them would be a guess.
void addSources(const Group& group, bool unnamed, std::vector<MapSource>& sources)
{
    std::map<std::string, std::vector<int>> byTag;
    for (const auto& [tag, row] : group.files)
        byTag[tag].push_back(row);
    std::string refusal;
    for (const auto& [tag, rows] : byTag) {
        if (rows.size() < 2)
            continue;
        refusal = unnamed ? "its resource list holds " + std::to_string(rows.size()) + " " + fileOfTag(tag) +
                                " files without names (rows " + rowList(rows) +
                                "); which files go with which map cannot be told without guessing"
                          : "its folder holds " + std::to_string(rows.size()) + " " + fileOfTag(tag) +
                                " files (rows " + rowList(rows) +
                                "); which of them is the map's cannot be told without guessing";
        break;
    }
    if (refusal.empty()) {
        MapSource source;
        source.group = group.label;
        for (const auto& [tag, row] : group.files)
            *rowOf(source.rows, tag) = row;
        source.problems = group.problems;
        sources.push_back(std::move(source));
        return;
    }
    const auto maps = byTag.find("map ");
    const std::vector<int> mapRows = maps == byTag.end() ? std::vector<int>{-1} : maps->second;
    for (const int row : mapRows) {
        MapSource source;
        source.group = group.label;
        source.rows.map = row;
        source.refusal = refusal;
        sources.push_back(std::move(source));
    }
}

} // namespace

std::vector<MapSource> findMapSources(const LoadedArchive& archive)
{
    std::vector<Group> groups;
    std::vector<bool> unnamedGroup;
    std::map<std::string, std::size_t> byKey;
    std::map<int, std::vector<std::size_t>> groupsOfList; // list run -> its groups
    std::vector<std::pair<int, int>> games;               // row, list run
    int unnamedLists = 0;
    int list = -1;
    const std::string* lastList = nullptr;
    for (int row = 0; row < archive.entries.count(); ++row) {
        const Entry& entry = archive.entries[row];
        // Rows of one resource list come together: a new list name starts the next list.
        if (lastList == nullptr || *lastList != entry.resourceList) {
            ++list;
            lastList = &entry.resourceList;
        }
        char tag[4];
        if (!tagOf(archive, entry, tag))
            continue;
        const std::string tagText(tag, 4);
        MapFileRows probe;
        if (rowOf(probe, tagText) == nullptr)
            continue;
        if (tagText == "game") {
            games.emplace_back(row, list);
            continue;
        }
        const bool unnamed = namedByTagOnly(entry) || entry.directory.empty();
        const std::string key = unnamed ? "list " + std::to_string(list) : "folder " + lower(entry.directory);
        auto found = byKey.find(key);
        if (found == byKey.end()) {
            Group group;
            group.label = unnamed ? "map" + std::to_string(++unnamedLists) : lower(entry.directory);
            found = byKey.emplace(key, groups.size()).first;
            groups.push_back(group);
            unnamedGroup.push_back(unnamed);
        }
        groups[found->second].files.emplace_back(tagText, row);
        std::vector<std::size_t>& ofList = groupsOfList[list];
        if (std::find(ofList.begin(), ofList.end(), found->second) == ofList.end())
            ofList.push_back(found->second);
    }
    // A .gam goes with the map of its own name, else with the one map of its own list.
    for (const auto& [row, gameList] : games) {
        const Entry& entry = archive.entries[row];
        auto found = namedByTagOnly(entry) ? byKey.end() : byKey.find("folder " + gameGroup(entry));
        if (found != byKey.end()) {
            groups[found->second].files.emplace_back("game", row);
            continue;
        }
        const auto ofList = groupsOfList.find(gameList);
        if (ofList == groupsOfList.end())
            continue; // a .gam without a map: nothing to export
        if (ofList->second.size() == 1) {
            groups[ofList->second.front()].files.emplace_back("game", row);
            continue;
        }
        for (const std::size_t group : ofList->second)
            groups[group].problems.push_back(entry.name + " (row " + std::to_string(row) +
                                             ") is left out: its list holds several maps");
    }
    std::vector<MapSource> sources;
    for (std::size_t i = 0; i < groups.size(); ++i)
        addSources(groups[i], unnamedGroup[i], sources);

    const std::vector<LevelLine> levels = levelLines(archive);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        MapSource& source = sources[i];
        source.number = static_cast<int>(i) + 1;
        std::string gameName;
        if (source.rows.game >= 0 && !namedByTagOnly(archive.entries[source.rows.game]))
            gameName = lower(lastPart(archive.entries[source.rows.game].name));
        if (gameName.empty())
            gameName = lower(lastPart(source.group)) + ".gam";
        // A level names its .gam; the archive holds it under that name's hash, whatever the list
        // calls it.
        for (const LevelLine& level : levels) {
            const bool byHash = source.rows.game >= 0 &&
                                fileNameHash(level.game) == archive.entries[source.rows.game].nameHash;
            if (level.game == gameName || byHash) {
                source.levelName = level.level;
                source.levelPlayers = level.players;
                source.levelTileset = level.tileset;
                break;
            }
        }
    }
    return sources;
}

TilesetChoice mapTileset(const LoadedArchive& archive, const MapSource& source)
{
    int highestTile = -1;
    if (source.rows.map >= 0)
        if (const std::optional<std::string> bytes = entryBytes(archive, source.rows.map, kMostMapFile)) {
            const GameMapResult read = readGameMap(*bytes);
            if (read.ok)
                for (const MapTile& tile : read.map.tiles)
                    highestTile = std::max(highestTile, tile.tileNumber());
        }
    std::optional<TerrainTypes> terrain;
    if (source.rows.terrain >= 0)
        if (const std::optional<std::string> bytes = entryBytes(archive, source.rows.terrain, kMostMapFile)) {
            const TerrainTypesResult read = readTerrainTypes(*bytes);
            if (read.ok)
                terrain = read.value;
        }
    return chooseTileset(source.levelTileset, terrain ? &*terrain : nullptr, highestTile);
}

TilesetChoice mapRowTileset(const LoadedArchive& archive, int row)
{
    for (const MapSource& source : findMapSources(archive)) {
        const MapFileRows& rows = source.rows;
        for (const int member :
             {rows.map, rows.terrain, rows.structures, rows.features, rows.droids, rows.tags, rows.game})
            if (member == row && row >= 0)
                return mapTileset(archive, source);
    }
    return chooseTileset(std::nullopt, nullptr, -1);
}

} // namespace tallowmere
