/*
 * Chooses unique map package names for one export run and finds the game's own map names, which
 * these must avoid. gameMapNames reads map names from a game data zip, falling back to a fixed
 * list. PackageNames keeps those names, the names held by packages already in the output folder,
 * and every name and file name reserved so far. reserveMap applies the naming rules and numbers a
 * name until taken() clears it, so results depend on call order: the first map to ask keeps the
 * plain name. planMap and buildPlannedMap carry the reserved name and its notes into the built
 * package.
 */
#include "wz/PackageNames.h"

#include "formats/LevelFile.h"
#include "formats/TextParts.h"

#include <zip.h>

#include <cctype>
#include <filesystem>
#include <memory>

namespace tallowmere {
namespace {

// Where the game's data is installed by Debian and by the game's own installer.
const char* const kInstalledMpWz[] = {
    "/usr/share/games/warzone2100/mp.wz",
    "/usr/share/warzone2100/mp.wz",
    "/usr/local/share/warzone2100/mp.wz",
};

// The game's own skirmish maps (version 4.3): folders and levels, as bare names.
const char* const kBuiltInMaps[] = {
    "bananas",        "basingstoke",   "beggarskanyon",
    "bloat",          "clover",        "cockate",
    "cockpit",        "concrete",      "concreteplayground",
    "dustymaze",      "dustymaze-2v2", "dustymaze-ffa",
    "emergence",      "entropy",       "fishnet",
    "fishnets",       "gamma",         "greatrift",
    "gridlock",       "hidensneak",    "highground",
    "littleegypt",    "manhattan",     "melting",
    "mizamaze",       "monocot",       "monocot_i",
    "mountain",       "pyramidal",     "rollinghills",
    "roughness",      "rush",          "rush2",
    "sandcastles",    "startup",       "thales",
    "thepit",         "urban-chaos",   "urbanchasm",
    "urbanduel",      "valley",        "valleyofdeath",
    "vision",         "waterloop",     "wheel",
    "wheeloffortune", "windfury",      "yinyang",
    "ziggurat",
};

// A name as the names of the game's maps are compared: bare, lower case.
std::string bare(const std::string& name)
{
    // Lower case is applied last, after bareLevelName and withoutPlayerPrefix, and every
    // comparison with the game's or the folder's names goes through this form.
    return lower(withoutPlayerPrefix(bareLevelName(name)));
}

// The names of the maps in a zip of the game's data, or nothing when it cannot be read.
std::optional<std::set<std::string>> namesInData(const std::string& path)
{
    int error = 0;
    // The zip is closed through zip_close as the deleter on every return path; an open failure
    // leaves the pointer null.
    std::unique_ptr<zip_t, int (*)(zip_t*)> zip(zip_open(path.c_str(), ZIP_RDONLY, &error), zip_close);
    if (!zip)
        return std::nullopt;
    std::set<std::string> names;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    // Names come from two kinds of entries: .gam files directly in multiplay/maps/ give their
    // folder name, and .lev files at the root give every level they list. Entry names are lowered
    // first, so upper-case entries still match.
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* entryName = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), 0);
        if (entryName == nullptr)
            continue;
        const std::string name = lower(entryName);
        if (name.rfind("multiplay/maps/", 0) == 0 && endsWith(name, ".gam") &&
            name.find('/', 15) == std::string::npos) {
            // 19 is the prefix length 15 plus the 4 of .gam; e.g. multiplay/maps/4c-rush.gam
            // yields 4c-rush before bare().
            names.insert(bare(name.substr(15, name.size() - 19)));
            continue;
        }
        if (!endsWith(name, ".lev") || name.find('/') != std::string::npos)
            continue;
        zip_stat_t info;
        // A level file with no known size, or one above 4 MiB, is skipped and not read into
        // memory.
        if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(i), 0, &info) != 0 ||
            (info.valid & ZIP_STAT_SIZE) == 0 || info.size > (4u << 20))
            continue;
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(
            zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(i), 0), zip_fclose);
        if (!file)
            continue;
        std::string text(static_cast<std::size_t>(info.size), '\0');
        // A short read skips the file, so a partly read level list adds no names.
        if (zip_fread(file.get(), text.data(), info.size) != static_cast<zip_int64_t>(info.size))
            continue;
        for (const LevelFileEntry& level : parseLevelFile(text))
            names.insert(bare(level.name));
    }
    // A zip that yields no map names counts as unreadable, so callers move on to their next
    // source.
    if (names.empty())
        return std::nullopt;
    return names;
}

bool beginsWithDigit(const std::string& name)
{
    return !name.empty() && std::isdigit(static_cast<unsigned char>(name.front()));
}

// The name cut to `length`, without a '-' or '_' left at its end.
std::string cut(std::string name, std::size_t length)
{
    if (name.size() > length)
        name.resize(length);
    // Trailing separators are dropped after cutting; e.g. cutting "big-map" to 4 gives "big-" and
    // then "big".
    while (!name.empty() && (name.back() == '-' || name.back() == '_'))
        name.pop_back();
    return name;
}

// For example, the name rush with 4 players gives 4c-rush.wz.
std::string fileName(const std::string& name, int players)
{
    return std::to_string(players) + "c-" + name + ".wz";
}

} // namespace

// A given mpWz is the only source tried; an empty one tries each installed path in order and keeps
// the first that yields names. Any failure falls back to kBuiltInMaps, and `from` records the
// source used.
GameMapNames gameMapNames(const std::string& mpWz)
{
    GameMapNames out;
    if (!mpWz.empty()) {
        if (auto names = namesInData(mpWz)) {
            out.names = std::move(*names);
            out.from = mpWz;
            return out;
        }
    } else {
        for (const char* path : kInstalledMpWz)
            if (auto names = namesInData(path)) {
                out.names = std::move(*names);
                out.from = path;
                return out;
            }
    }
    out.names.insert(std::begin(kBuiltInMaps), std::end(kBuiltInMaps));
    out.from = "the built-in list";
    return out;
}

PackageNames::PackageNames(GameMapNames gameMaps) : m_gameMaps(std::move(gameMaps)) {}

// set::insert's second member is false when the name was already there, so a duplicate is refused
// and nothing changes.
bool PackageNames::reserveFile(const std::string& file)
{
    return m_files.insert(file).second;
}

void PackageNames::holdFolder(const std::string& folder)
{
    std::error_code error;
    // The error_code overloads make a missing or unreadable folder yield no entries instead of
    // throwing. An empty folder string means the current directory.
    for (const auto& item : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
        const std::string file = item.path().filename().string();
        std::error_code kind;
        // Only regular files ending in .wz, in any case, are read; each map name found is recorded
        // with the file holding it.
        if (!endsWith(lower(file), ".wz") || !item.is_regular_file(kind))
            continue;
        if (const auto names = namesInData(item.path().string()))
            for (const std::string& name : *names)
                m_inFolder[name].insert(file);
    }
}

// A folder package holds a name against this export unless it is the only holder and has exactly
// the file name this package would get. For example, if only 4c-rush.wz holds rush, rush for 4
// players is free, but for 2 players (2c-rush.wz) it is taken.
bool PackageNames::taken(const std::string& name, int players) const
{
    const auto held = m_inFolder.find(bare(name));
    const bool heldInFolder = held != m_inFolder.end() &&
                              (held->second.size() > 1 || held->second.count(fileName(name, players)) == 0);
    // Names reserved in this run are compared as given; the game's names and folder names are
    // compared in bare form.
    return m_names.count(name) != 0 || m_gameMaps.names.count(bare(name)) != 0 ||
           m_files.count(fileName(name, players)) != 0 || heldInFolder;
}

// The rules apply in order: a name with no letter or digit fails, a leading digit is refused or
// prefixed with map-, an overlong name is refused or cut, and then a number is added while the
// name is taken. A given name is refused by the first rule it breaks; an archive name is changed
// and a note added.
PackageNames::Reserved PackageNames::reserveMap(const std::string& wanted, bool given, int players)
{
    Reserved out;
    std::string name = packageName(wanted);
    if (name.empty()) {
        out.error = "the name \"" + wanted + "\" holds no letter or digit";
        return out;
    }
    if (beginsWithDigit(name)) {
        if (given) {
            out.error = "the name " + name +
                        " begins with a digit: the game's level parser stops at such a level name and "
                        "drops the map; give a name beginning with a letter";
            return out;
        }
        out.notes.push_back("named map-" + name + ", not " + name +
                            ": the game's level parser stops at a level name beginning with a digit");
        name = "map-" + name;
    }
    if (name.size() > kMostNameLength) {
        if (given) {
            out.error = "the name " + name + " has " + std::to_string(name.size()) +
                        " characters: the game saves no level name of 20 characters or more, so with "
                        "its \"-T1\" a name takes at most " +
                        std::to_string(kMostNameLength);
            return out;
        }
        const std::string shorter = cut(name, kMostNameLength);
        out.notes.push_back("named " + shorter + ", not " + name +
                            ": the game saves no level name of 20 characters or more");
        name = shorter;
    }
    std::string candidate = name;
    // Numbering starts at 2, and the base is cut so the name plus its suffix stays within
    // kMostNameLength. For example, a taken 16-character name becomes its first 14 characters plus
    // -2.
    for (int number = 2; taken(candidate, players); ++number) {
        const std::string suffix = "-" + std::to_string(number);
        candidate = cut(name, kMostNameLength - suffix.size()) + suffix;
    }
    if (candidate != name) {
        // Only the game's names are tested for the reason; any other clash gets the second text.
        const bool theGames = m_gameMaps.names.count(bare(name)) != 0;
        out.notes.push_back("named " + candidate + ", not " + name + ": " +
                            (theGames ? "the game has a map of that name (" + m_gameMaps.from +
                                            "), whose level or folder the game would take instead"
                                      : std::string("another package of this export has that name")));
    }
    // Both the name and its file name are recorded, so later calls find them taken.
    m_names.insert(candidate);
    m_files.insert(fileName(candidate, players));
    out.name = candidate;
    return out;
}

// A map whose description has an error returns before reserving, so it takes no name and leaves
// later maps' numbering alone. A non-empty choice.name wins over the archive's name.
PlannedMap planMap(PackageNames& names, const LoadedArchive& archive, const MapSource& source,
                   const MapExportChoice& choice)
{
    PlannedMap plan;
    plan.description = describeMap(archive, source);
    plan.choice = choice;
    if (!plan.description.error.empty())
        return plan;
    const bool given = !choice.name.empty();
    PackageNames::Reserved reserved = names.reserveMap(given ? choice.name : plan.description.name, given,
                                                       packagePlayers(plan.description, choice));
    plan.choice.name = reserved.name;
    plan.nameNotes = std::move(reserved.notes);
    plan.nameError = std::move(reserved.error);
    return plan;
}

BuiltPackage buildPlannedMap(const MapSource& source, const PlannedMap& plan)
{
    BuiltPackage built = buildMapPackage(source, plan.description, plan.choice);
    // Name notes come first among the warnings. A name error takes over the report only when
    // building itself gave no error, and the files are cleared with it.
    built.report.warnings.insert(built.report.warnings.begin(), plan.nameNotes.begin(), plan.nameNotes.end());
    if (!plan.nameError.empty() && built.report.error.empty()) {
        built.report.error = plan.nameError;
        built.files.clear();
    }
    return built;
}

} // namespace tallowmere
