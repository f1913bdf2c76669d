#include "wz/MapSources.h"

#include "archive/ArchiveLoader.h"
#include "archive/EntryLookup.h"
#include "gamehash/GameHash.h"
#include "wz/MapPackage.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace tallowmere {
namespace {

// A level file is read whole when it is at most this long.
constexpr std::uint64_t kMostLevelFile = 4 << 20;
// An entry without a name is looked into as a level file when it is at most this long.
constexpr std::uint64_t kMostUnnamedLevelFile = 64 << 10;

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string lastPart(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

// The group a ".gam" belongs to: "(3) $ABC.gam" to Map3, "folder\name.gam" to "folder\name".
std::string gameGroup(const Entry& entry)
{
    if (!entry.name.empty() && entry.name.front() == '(') {
        const std::size_t close = entry.name.find(')');
        if (close != std::string::npos)
            return "map" + entry.name.substr(1, close - 1);
    }
    const std::string stem = withoutExtension(entry.name);
    return lower(entry.directory.empty() ? stem : entry.directory + "\\" + stem);
}

// Whether a text's first word, after blank lines and comments, starts a level ("level" or
// "campaign"), as in a level file.
bool beginsWithLevel(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key;
        if (!(words >> key) || key.rfind("//", 0) == 0)
            continue;
        key = lower(key);
        return key == "level" || key == "campaign";
    }
    return false;
}

struct LevelLine
{
    std::string level;
    std::string game; // the last part of the game line's path, in lower case
    std::optional<Tileset> tileset;
};

std::vector<LevelLine> levelLines(const LoadedArchive& archive)
{
    std::vector<LevelLine> levels;
    for (int row = 0; row < archive.entries.count(); ++row) {
        const std::string name = lower(archive.entries[row].name);
        const bool named = name.size() >= 4 && name.compare(name.size() - 4, 4, ".lev") == 0;
        // An entry without a name is a level file when its text begins with a level.
        const bool unnamed = !name.empty() && name.front() == '$';
        if (!named && !unnamed)
            continue;
        const std::optional<std::string> text =
            entryBytes(archive, row, named ? kMostLevelFile : kMostUnnamedLevelFile);
        if (!text || (!named && !beginsWithLevel(*text)))
            continue;
        std::istringstream lines(*text);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string key;
            std::string value;
            words >> key >> value;
            key = lower(key);
            if (key == "level")
                levels.push_back({value, {}, {}});
            else if (!levels.empty() && key == "game") {
                if (value.size() >= 2 && value.front() == '"')
                    value = value.substr(1, value.find('"', 1) - 1);
                levels.back().game = lower(lastPart(value));
                levels.back().tileset = levelFileTileset(*text, levels.back().game);
            }
        }
    }
    return levels;
}

} // namespace

std::vector<MapSource> findMapSources(const LoadedArchive& archive)
{
    std::vector<MapSource> sources;
    std::map<std::string, std::size_t> byGroup;
    std::vector<int> games;
    auto sourceFor = [&](const std::string& group) -> MapSource& {
        const auto found = byGroup.find(group);
        if (found != byGroup.end())
            return sources[found->second];
        byGroup.emplace(group, sources.size());
        MapSource source;
        source.group = group;
        sources.push_back(source);
        return sources.back();
    };
    for (int row = 0; row < archive.entries.count(); ++row) {
        const Entry& entry = archive.entries[row];
        char tag[4];
        if (!tagOf(archive, entry, tag))
            continue;
        if (std::string(tag, 4) == "game")
            games.push_back(row);
    }
    // The map files, grouped by folder in the order they come.
    for (int row = 0; row < archive.entries.count(); ++row) {
        const Entry& entry = archive.entries[row];
        char tag[4];
        if (!tagOf(archive, entry, tag))
            continue;
        const std::string tagText(tag, 4);
        if (tagText == "game")
            continue;
        MapFileRows probe;
        if (rowOf(probe, tagText) == nullptr)
            continue;
        const std::string group = lower(entry.directory.empty() ? "map" : entry.directory);
        MapSource& source = sourceFor(group);
        int* slot = rowOf(source.rows, tagText);
        if (*slot >= 0)
            source.problems.push_back("a second " + entry.name + " (row " + std::to_string(row) +
                                      ") is left out");
        else
            *slot = row;
    }
    // A .gam joins the group of its own name, else (named by the archive's texts, say) the
    // list's group of its number: the second .gam goes with Map2.
    int number = 0;
    for (const int row : games) {
        ++number;
        auto found = byGroup.find(gameGroup(archive.entries[row]));
        if (found == byGroup.end())
            found = byGroup.find("map" + std::to_string(number));
        if (found == byGroup.end())
            continue;
        MapSource& source = sources[found->second];
        if (source.rows.game < 0)
            source.rows.game = row;
    }
    const std::vector<LevelLine> levels = levelLines(archive);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        MapSource& source = sources[i];
        source.number = static_cast<int>(i) + 1;
        std::string gameName;
        if (source.rows.game >= 0) {
            const Entry& game = archive.entries[source.rows.game];
            if (game.name.empty() || game.name.front() != '(')
                gameName = lower(lastPart(game.name));
        }
        if (gameName.empty())
            gameName = lower(lastPart(source.group)) + ".gam";
        // A level names its .gam; the archive holds it under that name's hash, whatever the list
        // calls it.
        for (const LevelLine& level : levels) {
            const bool byHash = source.rows.game >= 0 && !level.game.empty() &&
                                fileNameHash(level.game) == archive.entries[source.rows.game].nameHash;
            if (level.game == gameName || byHash) {
                source.levelName = level.level;
                source.levelTileset = level.tileset;
                break;
            }
        }
    }
    return sources;
}

TilesetChoice mapRowTileset(const LoadedArchive& archive, int row)
{
    for (const MapSource& source : findMapSources(archive)) {
        const MapFileRows& rows = source.rows;
        for (const int member :
             {rows.map, rows.terrain, rows.structures, rows.features, rows.droids, rows.tags, rows.game})
            if (member == row && row >= 0)
                return describeMap(archive, source).tileset;
    }
    return chooseTileset(std::nullopt, nullptr, -1);
}

} // namespace tallowmere
