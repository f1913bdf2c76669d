/*
 * Builds a mod package from the archive's entries that belong to no exported map. PCX pages become
 * PNG and WAV sounds become Ogg Vorbis. Models' TEXTURE lines are made to name PNG pages, and
 * resource lists are made to name only what the mod holds. buildModPackage sorts entries into
 * candidates, leaving out unnamed, unsafe or obsolete ones, and takes folders for folderless files
 * from the archive's resource lists. Each file is made once to check it. The returned StreamedFile
 * records carry make functions that rebuild the bytes from the archive when written. Resource
 * lists are finished last because they need the complete map of renamed files, which all make
 * functions share through one shared_ptr.
 */
#include "wz/ModPackage.h"

#include "archive/ArchiveLoader.h"
#include "archive/EntryLookup.h"
#include "files/SafePath.h"
#include "formats/TextParts.h"
#include "imageformats/ImageFormats.h"
#include "pack/EmbeddedNames.h"
#include "wz/PackageCheck.h"
#include "wz/SoundConversion.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <sstream>

namespace tallowmere {
namespace {

// Entries larger than this are left out of a mod (none of the game's is near it).
constexpr std::uint64_t kMostModFile = 256 << 20;

// Where the game's data is installed, by the common packages.
const char* const kGameDataFolders[] = {"/usr/share/games/warzone2100", "/usr/share/warzone2100",
                                        "/usr/local/share/warzone2100"};

// Replaces what follows the last dot, or appends when there is none: "tank.pcx" with ".png" gives
// "tank.png", and "readme" gives "readme.png".
std::string withExtension(const std::string& name, const std::string& extension)
{
    const std::size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

// A folder text as a path inside the package ("components\bodies" -> "components/bodies/"),
// judged by the one safe-path rule; nothing when a part of it is refused.
std::optional<std::string> packageFolder(const std::string& directory, const std::string& separators)
{
    // The folder is lowered before the check, so "Components\Bodies" gives "components/bodies/".
    std::vector<std::string> parts;
    if (!safePathParts(lower(directory), separators, parts))
        return std::nullopt;
    std::string path;
    for (const std::string& part : parts)
        path += part + "/";
    return path;
}

// Decodes through QImage's PCX reader after registerImageFormats and encodes PNG into memory; a
// failure at either step gives nothing.
std::optional<std::string> pngFromPcx(const std::string& pcx)
{
    registerImageFormats();
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(pcx.data()), static_cast<int>(pcx.size()), "PCX"))
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return png.toStdString();
}

// The quoted text of a resource list's line, and the line's first word.
bool quoted(const std::string& line, std::string& key, std::size_t& open, std::size_t& close)
{
    // close stays npos when there is no opening quote or no closing one, so true means a full
    // quoted span lies between open and close. The key is the line's first word, lowered, whether
    // or not any quote is found.
    open = line.find('"');
    close = open == std::string::npos ? open : line.find('"', open + 1);
    std::istringstream words(line);
    words >> key;
    key = lower(key);
    return close != std::string::npos;
}

// What becomes of an entry in the mod.
enum class Kind
{
    Carried, // as it is
    Page,    // PCX to PNG
    Sound,   // WAV to Ogg Vorbis
    Model,   // TEXTURE lines naming the PNG pages
    List,    // resource list naming what the mod holds
};

// A resource list naming only what the mod holds, by the names it holds them under.
std::string listNamingHeld(const std::string& text, const std::map<std::string, std::string>& renamed,
                           int& dropped)
{
    // Only FILE lines (in any case) with a quoted name are touched. Each name is looked up by its
    // last path part, lowered; with no separator the whole name is used, because npos + 1 is 0. A
    // found name goes between the original quotes, so "Tank.PCX" becomes "tank.png". A line naming
    // something not held is dropped and counted, and every kept line ends with a newline.
    std::istringstream lines(text);
    std::string line;
    std::string out;
    dropped = 0;
    while (std::getline(lines, line)) {
        std::string key;
        std::size_t open = 0;
        std::size_t close = 0;
        if (quoted(line, key, open, close) && key == "file") {
            const std::string named = lower(line.substr(open + 1, close - open - 1));
            const auto found = renamed.find(named.substr(named.find_last_of("/\\") + 1));
            if (found == renamed.end()) {
                ++dropped;
                continue;
            }
            line = line.substr(0, open + 1) + found->second + line.substr(close);
        }
        out += line + "\n";
    }
    return out;
}

// An entry's bytes as the mod holds them; nothing with `error` set when they cannot be made.
// `changed`, when given, tells whether they differ from the entry's.
std::optional<std::string> madeFile(const LoadedArchive& archive, int row, Kind kind,
                                    const std::map<std::string, std::string>& renamed, std::string& error,
                                    bool* changed = nullptr)
{
    // The entry is read whole up to kMostModFile, and the loader's reason is added in parentheses
    // when it gives one.
    std::optional<std::string> bytes = entryBytes(archive, row, kMostModFile, &error);
    if (!bytes) {
        error = "its data is not all in the archive" + (error.empty() ? "" : " (" + error + ")");
        return std::nullopt;
    }
    switch (kind) {
    case Kind::Carried:
        return bytes;
    case Kind::Page: {
        std::optional<std::string> png = pngFromPcx(*bytes);
        if (!png)
            error = "a PCX page that cannot be decoded";
        return png;
    }
    case Kind::Sound: {
        std::string why;
        std::optional<std::string> ogg = oggFromWav(*bytes, why);
        if (!ogg)
            error = "a WAV sound that cannot be read (" + why + ")";
        return ogg;
    }
    case Kind::Model: {
        std::string model = modelWithPngPages(*bytes);
        // Only models report whether their bytes changed; the other kinds leave `changed`
        // untouched.
        if (changed != nullptr)
            *changed = model != *bytes;
        return model;
    }
    // The list is built from whatever `renamed` holds when this runs, which is why list slots get
    // their make functions only after every other entry is placed.
    case Kind::List: {
        int dropped = 0;
        return listNamingHeld(*bytes, renamed, dropped);
    }
    }
    // Reached only for a value outside the listed kinds.
    return std::nullopt;
}

// The pages a model's TEXTURE lines name, in lower case.
std::vector<std::string> texturePages(const std::string& model)
{
    std::vector<std::string> pages;
    std::istringstream lines(model);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key;
        std::string flags;
        std::string page;
        // The third word is the page: "TEXTURE 0 page-7.png 256 256" gives "page-7.png". Only the
        // exact upper-case key counts.
        if (words >> key >> flags >> page && key == "TEXTURE")
            pages.push_back(lower(page));
    }
    return pages;
}

// The folders the archive's resource lists give the files they name: file name in lower case ->
// each folder ("components/bodies/") a list puts it in.
std::map<std::string, std::set<std::string>> listedFolders(const LoadedArchive& archive,
                                                           const std::vector<int>& lists)
{
    std::map<std::string, std::set<std::string>> folders;
    for (const int row : lists) {
        // A list that cannot be read is skipped here; the lists loop in buildModPackage reports
        // it.
        const std::optional<std::string> text = entryBytes(archive, row, kMostModFile);
        if (!text)
            continue;
        std::istringstream lines(*text);
        std::string line;
        std::optional<std::string> folder;
        while (std::getline(lines, line)) {
            std::string key;
            std::size_t open = 0;
            std::size_t close = 0;
            if (!quoted(line, key, open, close))
                continue;
            const std::string named = line.substr(open + 1, close - open - 1);
            // A DIRECTORY line sets the folder for the FILE lines after it. A refused or empty
            // folder keeps those files unrecorded until the next DIRECTORY line.
            if (key == "directory")
                folder = packageFolder(named, "/\\");
            else if (key == "file" && folder && !folder->empty())
                folders[lower(named.substr(named.find_last_of("/\\") + 1))].insert(*folder);
        }
    }
    return folders;
}

} // namespace

// Scans base.wz and mp.wz in each known data folder for entries under texpages/. It keeps the
// lowered path after that nine-character prefix; folder entries and absent packages add nothing.
std::set<std::string> installedGamePages()
{
    std::set<std::string> pages;
    for (const char* folder : kGameDataFolders)
        for (const char* package : {"/base.wz", "/mp.wz"})
            if (const auto paths = zipPaths(std::string(folder) + package))
                for (const std::string& path : *paths)
                    if (path.rfind("texpages/", 0) == 0 && path.size() > 9 && path.back() != '/')
                        pages.insert(lower(path.substr(9)));
    return pages;
}

// Only lines starting with upper-case TEXTURE have their first ".pcx", matched in any case, turned
// into ".png". Lowering keeps the length, so the position found in the lowered copy fits the line.
// Lines are joined by '\n', and a final newline is kept only when the model had one.
std::string modelWithPngPages(const std::string& model)
{
    std::string out;
    std::istringstream lines(model);
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
        if (!first)
            out += '\n';
        first = false;
        if (line.rfind("TEXTURE", 0) == 0) {
            const std::string lowered = lower(line);
            std::size_t at = lowered.find(".pcx");
            if (at != std::string::npos)
                line.replace(at, 4, ".png");
        }
        out += line;
    }
    if (!model.empty() && model.back() == '\n')
        out += '\n';
    return out;
}

BuiltMod buildModPackage(const LoadedArchive& archive, const std::string& name, const std::set<int>& mapRows,
                         const std::optional<std::set<std::string>>& gamePages)
{
    BuiltMod built;
    PackageReport& report = built.report;
    // The report names the package before any entry is looked at, so even an empty result says
    // what would have been written.
    built.fileName = name + ".wz";
    report.package = built.fileName;
    report.subject = "mod";

    // What each entry is, and where it could go.
    struct Candidate
    {
        int row = -1;
        std::string shown;    // for the report
        std::string fileName; // lower case
        std::string folder;   // "" when its texts give none
    };
    std::vector<Candidate> candidates;
    std::vector<int> listRows;
    for (int row = 0; row < archive.entries.count(); ++row) {
        // Entries of the maps being exported go into map packages, not the mod.
        if (mapRows.count(row) != 0)
            continue;
        const Entry& entry = archive.entries[row];
        const std::string shown = entry.name + " (row " + std::to_string(row) + ")";
        if (entry.passThrough)
            continue; // holds no data; the game takes it from another archive
        // Names starting with '$' or '(' are treated as no name at all.
        if (entry.name.empty() || entry.name.front() == '$' || entry.name.front() == '(') {
            report.leftOut.push_back(shown +
                                     ": it has no name, so nothing tells where the game would look for it");
            continue;
        }
        const std::string fileName = lower(entry.name);
        if (fileName == kEmbeddedNamesFile) {
            report.leftOut.push_back(shown + ": the names this program keeps in the archive, not game data");
            continue;
        }
        // An entry's folder is split on '\\' only, while resource lists' folders also accept '/'.
        const std::optional<std::string> folder = packageFolder(entry.directory, "\\");
        if (!isSafeFileName(entry.name) || !folder) {
            report.leftOut.push_back(shown + " in \"" + entry.directory +
                                     "\": its name or folder would lead outside the package (a \"..\", "
                                     "\".\", separator, colon or NUL), so it is refused as extraction "
                                     "refuses it");
            continue;
        }
        // Resource lists are gathered before any folder is settled, since they give folders to
        // entries that have none.
        if (endsWith(fileName, ".wrf"))
            listRows.push_back(row);
        candidates.push_back({row, shown, fileName, *folder});
    }
    const std::map<std::string, std::set<std::string>> listed = listedFolders(archive, listRows);

    // renamed is shared with the make functions, which run later when the package is written and
    // must see the final map. The archive is captured by reference, so it must outlive
    // built.files.
    auto renamed =
        std::make_shared<std::map<std::string, std::string>>(); // lower-case name -> name in the mod
    std::map<std::string, std::string> byPath;                  // path -> who gave it
    std::set<std::string> held;
    std::vector<std::pair<std::string, std::vector<std::string>>> models; // path, pages
    std::vector<std::pair<std::size_t, Candidate>> lists;                 // index in files, entry
    std::vector<std::string> problems;
    for (Candidate& candidate : candidates) {
        const std::string& fileName = candidate.fileName;
        const std::string& shown = candidate.shown;
        // An entry without a folder takes the single folder the resource lists give its name; no
        // folder or several folders leave it out.
        if (candidate.folder.empty()) {
            // The game reads nothing at a package's root: a resource list must tell the folder.
            const auto found = listed.find(fileName);
            if (found == listed.end()) {
                report.leftOut.push_back(shown + ": no folder is known for it (no resource list of the "
                                                 "archive names it), and the game reads nothing at a "
                                                 "package's root");
                continue;
            }
            if (found->second.size() > 1) {
                report.leftOut.push_back(shown + ": the archive's resource lists put it in " +
                                         std::to_string(found->second.size()) +
                                         " folders, so where the game looks for it is not known");
                continue;
            }
            candidate.folder = *found->second.begin();
            report.warnings.push_back(shown + ": it has no folder; placed in " + candidate.folder +
                                      ", where a resource list of the archive names it");
        }
        const std::string& folder = candidate.folder;
        // Scripts, comma-separated stats under stats/ and level files are left out, each with its
        // reason; the stats rule also looks at the folder.
        if (endsWith(fileName, ".slo") || endsWith(fileName, ".vlo")) {
            report.leftOut.push_back(shown + ": the game no longer reads these scripts");
            continue;
        }
        if (endsWith(fileName, ".txt") && folder.rfind("stats/", 0) == 0) {
            report.leftOut.push_back(shown + ": comma-separated stats; the game reads JSON stats only");
            continue;
        }
        if (endsWith(fileName, ".lev") || endsWith(fileName, ".gam")) {
            report.leftOut.push_back(shown + ": levels go into map packages");
            continue;
        }
        Kind kind = Kind::Carried;
        std::string path = folder + fileName;
        if (endsWith(fileName, ".pcx")) {
            kind = Kind::Page;
            path = folder + withExtension(fileName, ".png");
        } else if (endsWith(fileName, ".wav")) {
            kind = Kind::Sound;
            path = folder + withExtension(fileName, ".ogg");
        } else if (endsWith(fileName, ".pie")) {
            kind = Kind::Model;
        } else if (endsWith(fileName, ".wrf")) {
            kind = Kind::List;
        }
        // One file per path: the first entry that gives it is kept.
        const auto [earlier, first] = byPath.emplace(path, shown);
        if (!first) {
            report.leftOut.push_back(shown + ": " + earlier->second + " already gives " + path +
                                     ", which the mod holds once");
            continue;
        }
        // A list's slot is reserved with size 0 and no make function; both are filled once every
        // other file is known.
        if (kind == Kind::List) {
            lists.emplace_back(built.files.size(), candidate);
            built.files.push_back({path, 0, {}});
            continue;
        }
        // Made once here, to know it can be and how large it is, and again when written.
        std::string error;
        bool rewritten = false;
        const std::optional<std::string> bytes =
            madeFile(archive, candidate.row, kind, *renamed, error, &rewritten);
        if (!bytes) {
            // The path is freed so that a later entry may give it.
            byPath.erase(path);
            report.leftOut.push_back(shown + ": " + error);
            continue;
        }
        // Each file is checked alone. Problems are gathered, and only the first becomes the error
        // at the end.
        for (const std::string& problem : checkModPackage({{path, *bytes}}))
            problems.push_back(problem);
        const int row = candidate.row;
        built.files.push_back({path, bytes->size(), [&archive, row, kind, renamed](std::string& why) {
                                   return madeFile(archive, row, kind, *renamed, why);
                               }});
        held.insert(path);
        (*renamed)[fileName] = lastPart(path);
        // A model whose TEXTURE lines were unchanged is reported as carried, and its pages are not
        // checked.
        if (kind == Kind::Page)
            report.converted.push_back(path + ": PNG from " + archive.entries[row].name);
        else if (kind == Kind::Sound)
            report.converted.push_back(path + ": Ogg Vorbis from " + archive.entries[row].name);
        else if (kind == Kind::Model && rewritten)
            models.emplace_back(path, texturePages(*bytes));
        else
            report.carried.push_back(path);
    }

    // A model names its page by file name in texpages/: the mod or the game must hold it.
    const std::set<std::string> game = models.empty() ? std::set<std::string>()
                                       : gamePages    ? *gamePages
                                                      : installedGamePages();
    // A page counts as present when the mod holds texpages/<page>, or when the game holds it or a
    // .ktx2 of the same name. The installed pages are scanned only when a model needs checking,
    // and a given gamePages replaces the scan.
    for (const auto& [path, pages] : models) {
        std::vector<std::string> missing;
        for (const std::string& page : pages)
            if (held.count("texpages/" + page) == 0 && game.count(page) == 0 &&
                game.count(withExtension(page, ".ktx2")) == 0)
                missing.push_back(page);
        if (missing.empty()) {
            report.converted.push_back(path + ": its TEXTURE line names the .png page");
            continue;
        }
        std::string names;
        for (const std::string& page : missing)
            names += (names.empty() ? "" : ", ") + page;
        report.warnings.push_back(path + ": its TEXTURE line names " + names +
                                  ", which neither the mod nor the game holds, so the model shows no "
                                  "texture");
    }

    // The resource lists, naming only what the mod holds, by the names it holds them under.
    for (auto& [index, list] : lists) {
        StreamedFile& file = built.files[index];
        const std::optional<std::string> text = entryBytes(archive, list.row, kMostModFile);
        if (!text) {
            report.leftOut.push_back(list.shown + ": its data is not all in the archive");
            // A cleared path marks the slot for removal below.
            file.path.clear();
            continue;
        }
        int dropped = 0;
        const std::string out = listNamingHeld(*text, *renamed, dropped);
        // The size is that of the list rewritten now, with renamed complete, which is what the
        // make function reproduces.
        file.size = out.size();
        const int row = list.row;
        file.make = [&archive, row, renamed](std::string& why) {
            return madeFile(archive, row, Kind::List, *renamed, why);
        };
        if (out == *text)
            report.carried.push_back(file.path);
        else
            report.converted.push_back(file.path + (dropped > 0
                                                        ? ": " + std::to_string(dropped) +
                                                              " lines naming files the mod does not "
                                                              "hold left out"
                                                        : ": names the files by their names in the mod"));
    }
    // Drops the list slots whose data could not be read.
    built.files.erase(std::remove_if(built.files.begin(), built.files.end(),
                                     [](const StreamedFile& file) { return file.path.empty(); }),
                      built.files.end());
    // An empty package is reported before any per-file problem.
    if (built.files.empty()) {
        report.error = "the archive holds nothing a mod could carry";
        return built;
    }
    // Any per-file problem fails the whole mod: its first message is the error and no file is
    // returned, while the report keeps what was found.
    if (!problems.empty()) {
        report.error = problems.front();
        built.files.clear();
    }
    return built;
}

} // namespace tallowmere
