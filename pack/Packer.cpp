#include "pack/Packer.h"

#include "archive/Latin1Text.h"
#include "archive/WdgFormat.h"
#include "catalogue/ResourceList.h"
#include "files/SafePath.h"
#include "gamehash/GameHash.h"
#include "pack/EmbeddedNames.h"
#include "pack/EntryTyping.h"
#include "pack/HashNames.h"
#include "pack/Manifest.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unordered_set>

namespace tallowmere {
namespace {

// The largest data file: one byte less than the pass-through marker.
constexpr std::uint64_t kLargestFile = 0xFFFFFFFEu;
constexpr std::size_t kMissingListed = 20;

bool readWhole(const std::string& path, std::string& text, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        error = std::strerror(errno);
        return false;
    }
    text = buffer.str();
    return true;
}

bool endsWithWrf(const std::string& name)
{
    if (name.size() <= 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return tail == ".wrf";
}

// Every file below `folder`, as paths relative to it with "/" between folders, in path order.
// Hidden files and folders (a name beginning with ".") are no part of a mod's files; a link to
// a folder is not followed.
void filesBelow(const std::string& folder, const std::string& relative, std::vector<std::string>& files)
{
    const std::string path = relative.empty() ? folder : folder + "/" + relative;
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return;
    // Each name with what the folder says it is; a file system that does not say is asked.
    std::vector<std::pair<std::string, unsigned char>> names;
    while (const dirent* item = ::readdir(dir))
        if (item->d_name[0] != '.')
            names.emplace_back(item->d_name, item->d_type);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const auto& [name, type] : names) {
        const std::string inside = relative.empty() ? name : relative + "/" + name;
        bool folderBelow = type == DT_DIR;
        if (type == DT_UNKNOWN) {
            struct stat info
            {};
            if (::lstat((folder + "/" + inside).c_str(), &info) != 0)
                continue;
            folderBelow = S_ISDIR(info.st_mode);
        }
        if (folderBelow)
            filesBelow(folder, inside, files);
        else
            files.push_back(inside);
    }
}

// "a/b/c.png" -> "a\b" (the catalogue's form of a directory), "c.png" -> "".
std::string directoryOfPath(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    std::string directory = path.substr(0, slash);
    std::replace(directory.begin(), directory.end(), '/', '\\');
    return directory;
}

std::string folderName(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string name = folder.substr(folder.find_last_of('/') + 1);
    if (name == "." || name == ".." || name.empty()) {
        // "." names the folder by its real path.
        if (char* real = ::realpath(folder.c_str(), nullptr)) {
            const std::string path = real;
            std::free(real);
            name = path.substr(path.find_last_of('/') + 1);
        }
    }
    return name;
}

std::string lastPart(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

// Why a data file's path, relative to the folder packed, would read a file outside it, or empty.
// Links are looked for on the way: a folder or file that is a link may name anything.
// Why a data file's path must not be packed (it leaves FOLDER, or a link lies on the way unless
// links are followed), or nothing. The folders found to be no link are kept in `plainFolders`, so
// that the files of one folder look at it once; without --follow-links `last` gets what the file
// itself is (no link by then, so what stat() would say).
std::string leavesFolder(const std::string& folder, const std::string& relative, bool followLinks,
                         std::unordered_set<std::string>& plainFolders, struct stat* last)
{
    if (relative.empty() || relative[0] == '/')
        return "an absolute path, outside the folder packed";
    std::string walked = folder;
    std::size_t start = 0;
    bool looked = false;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string part = relative.substr(start, end - start);
        const bool isLast = end == relative.size();
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return "\"..\" leads outside the folder packed";
        // The name must be one extraction writes back where it was found.
        if (!isSafeFileName(part))
            return "\"" + part + "\" is no name a file can take when extracted (a backslash or colon)";
        walked += "/" + part;
        if (followLinks || (!isLast && plainFolders.count(walked) != 0))
            continue;
        struct stat info
        {};
        if (::lstat(walked.c_str(), &info) != 0)
            continue;
        if (S_ISLNK(info.st_mode))
            return walked + " is a symbolic link (--follow-links packs what it names)";
        if (isLast) {
            *last = info;
            looked = true;
        } else {
            plainFolders.insert(walked);
        }
    }
    if (!looked)
        last->st_mode = 0; // not looked at: the caller asks stat()
    return {};
}

// Type names typed in lists and manifests, judged against the type catalogue: one it does not
// know is likely a typing error, as the game would find no loader for the entry.
struct TypeNameJudge
{
    const Catalogues* catalogues = nullptr; // none: nothing is judged
    bool strict = false;
    std::vector<std::string> unknown;

    bool known(std::uint32_t hash) const
    {
        // The type the program gives entries of no known type is always known.
        if (!catalogues || hash == typeNameHash(wdg::kMiscDataType))
            return true;
        const TypeCatalogue& types = catalogues->types;
        for (int row = 0; row < types.rowCount(); ++row)
            if (!types.cell(row, 0).empty() && typeNameHash(types.cell(row, 0)) == hash)
                return true;
        return false;
    }
    void judge(const std::string& typeName, std::uint32_t hash, const std::string& origin, PackPlan& pack)
    {
        if (typeName.empty() || typeName[0] == '$' || typeNameHash(typeName) != hash || known(hash))
            return;
        const std::string text = origin + ": the type \"" + latin1ToUtf8(typeName) +
                                 "\" is not in the type catalogue; it is packed under its hash";
        if (strict)
            unknown.push_back(text);
        else
            pack.notes.push_back(text);
    }
    void finish(PackPlan& pack) const
    {
        if (unknown.empty() || !pack.error.empty())
            return;
        pack.error = std::to_string(unknown.size()) + " type name" + (unknown.size() == 1 ? " is" : "s are") +
                     " unknown (--strict), so nothing was written:";
        for (std::size_t i = 0; i < unknown.size() && i < kMissingListed; ++i)
            pack.error += "\n  " + unknown[i];
        if (unknown.size() > kMissingListed)
            pack.error += "\n  and " + std::to_string(unknown.size() - kMissingListed) + " more";
    }
};

// "./a//b.png" -> "a/b.png": a relative path as the walk of the folder writes it.
std::string plainRelative(const std::string& relative)
{
    if (relative.empty() || relative[0] == '/')
        return relative;
    std::string plain;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (!plain.empty())
            plain += '/';
        plain += part;
    }
    return plain;
}

class Collector
{
public:
    Collector(std::string folder, bool followLinks) : m_folder(std::move(folder)), m_followLinks(followLinks)
    {}

    // Looks at a data file and returns its content; notes what is wrong with it.
    EntryContent content(const std::string& relative, const std::string& origin, std::uint32_t& size)
    {
        // A list's `directory "."` or "a//b" names the same file as the folder's own walk does.
        m_used.insert(plainRelative(relative));
        EntryContent content;
        content.path = !relative.empty() && relative[0] == '/' ? relative : m_folder + "/" + relative;
        struct stat info
        {};
        if (const std::string outside =
                leavesFolder(m_folder, relative, m_followLinks, m_plainFolders, &info);
            !outside.empty()) {
            m_missing.push_back(content.path + " (" + outside + "; " + origin + ")");
        } else if (info.st_mode == 0 && ::stat(content.path.c_str(), &info) != 0) {
            m_missing.push_back(content.path + " (" + std::strerror(errno) + "; " + origin + ")");
        } else if (!S_ISREG(info.st_mode)) {
            m_missing.push_back(content.path + " (not a regular file; " + origin + ")");
        } else if (static_cast<std::uint64_t>(info.st_size) > kLargestFile) {
            m_missing.push_back(content.path + " (" + std::to_string(info.st_size) +
                                " bytes, more than an archive entry can hold; " + origin + ")");
        } else {
            size = static_cast<std::uint32_t>(info.st_size);
        }
        return content;
    }

    std::string error() const
    {
        if (m_missing.empty())
            return {};
        std::string text = std::to_string(m_missing.size()) + " data file" +
                           (m_missing.size() == 1 ? "" : "s") + " cannot be used, so nothing was written:";
        for (std::size_t i = 0; i < m_missing.size() && i < kMissingListed; ++i)
            text += "\n  " + m_missing[i];
        if (m_missing.size() > kMissingListed)
            text += "\n  and " + std::to_string(m_missing.size() - kMissingListed) + " more";
        return text;
    }

    // Whether an entry's data comes from this file (relative to the folder, "/" between folders).
    bool used(const std::string& relative) const { return m_used.count(relative) != 0; }

private:
    std::string m_folder;
    bool m_followLinks;
    std::vector<std::string> m_missing;
    std::set<std::string> m_used;
    std::unordered_set<std::string> m_plainFolders;
};

// The WDG5 internal name a folder gives: its own name, cut to 15 bytes.
void nameAfterFolder(const std::string& folder, PackPlan& pack)
{
    std::string latin1;
    const std::string base = folderName(folder);
    if (!utf8ToLatin1(base, latin1))
        latin1 = base;
    if (latin1.size() > 15) {
        pack.notes.push_back("the internal name is the folder's name cut to 15 bytes: \"" +
                             latin1ToUtf8(latin1.substr(0, 15)) + "\" (change it with set --name)");
        latin1.resize(15);
    }
    pack.plan.records.internalName = nameFieldOf(latin1);
}

// A name the user gave a file, remembered when it is a real name.
void given(PackPlan& pack, const std::string& name, const std::string& type, std::uint32_t typeHash,
           const std::string& directory, std::uint32_t nameHash)
{
    addGivenName(pack.given, name, type, typeHash, directory, nameHash);
}

// A resource list's name, remembered as a file's is, so that the list is shown by it.
void givenList(PackPlan& pack, const std::string& name, std::uint32_t nameHash)
{
    addGivenName(pack.given, name, kEmbeddedNamesType, typeNameHash(kEmbeddedNamesType), "", nameHash);
}

void planFromManifest(const Manifest& manifest, bool wdg4, PackPlan& pack, Collector& collector,
                      TypeNameJudge& types)
{
    ArchiveRecords& records = pack.plan.records;
    records.version = wdg4 ? 4 : manifest.version;
    if (records.version == 5) {
        records.internalName = manifest.internalName;
        records.internalId = manifest.internalId;
        records.required = manifest.required;
    } else if (manifest.version == 5) {
        pack.notes.push_back(
            "--wdg4: the internal ID, name and required archives of the manifest are left out");
    }
    for (const ManifestList& list : manifest.lists) {
        ResourceListRecord record;
        record.nameHash = list.nameHash;
        givenList(pack, list.name, list.nameHash);
        std::vector<EntryContent> contents;
        for (const ManifestEntry& entry : list.entries) {
            EntryRecord made = entry.record;
            types.judge(entry.typeTyped ? entry.typeName : std::string(), made.typeHash,
                        std::string(kManifestFileName) + " line " + std::to_string(entry.line), pack);
            if (entry.passThrough) {
                made.dataOffset = made.size = 0xFFFFFFFFu;
                contents.emplace_back();
            } else {
                made.dataOffset = 0;
                contents.push_back(collector.content(
                    entry.file, std::string(kManifestFileName) + " line " + std::to_string(entry.line),
                    made.size));
                given(pack, entry.name, entry.typeName, made.typeHash, directoryOfPath(entry.file),
                      made.nameHash);
            }
            record.entries.push_back(made);
        }
        records.lists.push_back(std::move(record));
        pack.plan.contents.push_back(std::move(contents));
    }
}

bool readList(const std::string& folder, const std::string& listFile, ParsedResourceList& parsed,
              std::string& error)
{
    std::string text;
    if (!readWhole(folder + "/" + listFile, text, error)) {
        error = "Couldn't read " + folder + "/" + listFile + ": " + error;
        return false;
    }
    parsed = parseResourceList(text);
    if (!parsed.ok) {
        error = folder + "/" + listFile + " line " + std::to_string(parsed.error.line) + ": " +
                parsed.error.message;
        return false;
    }
    return true;
}

// The data file a list's line names, relative to the folder.
std::string linePath(const ResourceListFile& file)
{
    std::string path;
    for (const char c : file.directory)
        path.push_back(c == '\\' ? '/' : c);
    if (!path.empty())
        path += "/";
    return latin1ToUtf8(path + file.name);
}

void planFromLists(const std::string& folder, const std::vector<std::string>& lists, bool wdg4,
                   PackPlan& pack, Collector& collector, TypeNameJudge& types)
{
    ArchiveRecords& records = pack.plan.records;
    records.version = wdg4 ? 4 : 5;
    if (!wdg4)
        nameAfterFolder(folder, pack);
    for (const std::string& listFile : lists) {
        pack.inputs.push_back(folder + "/" + listFile);
        ParsedResourceList parsed;
        if (!readList(folder, listFile, parsed, pack.error))
            return;
        ResourceListRecord record;
        std::string listName;
        if (!utf8ToLatin1(listFile, listName))
            listName = listFile;
        record.nameHash = nameHashOf(listName);
        givenList(pack, listName, record.nameHash);
        std::vector<EntryContent> contents;
        for (const ResourceListFile& file : parsed.files) {
            EntryRecord made;
            made.typeHash = typeHashOf(file.type);
            made.nameHash = nameHashOf(file.name);
            types.judge(file.type, made.typeHash, listFile + " line " + std::to_string(file.line), pack);
            contents.push_back(collector.content(linePath(file),
                                                 listFile + " line " + std::to_string(file.line), made.size));
            given(pack, file.name, file.type, made.typeHash, file.directory, made.nameHash);
            record.entries.push_back(made);
        }
        records.lists.push_back(std::move(record));
        pack.plan.contents.push_back(std::move(contents));
    }
}

// A folder of plain files: each becomes an entry of one list named after the folder.
void planFromFiles(const std::string& folder, const std::vector<std::string>& files,
                   const PackOptions& options, PackPlan& pack, Collector& collector)
{
    ArchiveRecords& records = pack.plan.records;
    records.version = options.wdg4 ? 4 : 5;
    if (!options.wdg4)
        nameAfterFolder(folder, pack);
    if (files.empty()) {
        pack.error = "Couldn't pack " + folder + ": it holds no files (nor a manifest " + kManifestFileName +
                     " or resource lists)";
        return;
    }
    const Catalogues* found = options.catalogues ? options.catalogues() : nullptr;
    if (!found) {
        pack.error =
            "Couldn't pack " + folder +
            ": without the catalogues its files (it holds no manifest nor resource list) have no types";
        return;
    }
    const Catalogues& catalogues = *found;
    ResourceListRecord record;
    std::string listName;
    if (!utf8ToLatin1(folderName(folder) + ".wrf", listName))
        listName = folderName(folder) + ".wrf";
    record.nameHash = fileNameHash(listName);
    std::vector<EntryContent> contents;
    std::vector<std::string> untyped;
    std::vector<std::string> untypedByExtension; // of those, the ones no type fits at all
    std::map<std::uint32_t, std::string> byHash;
    std::vector<std::string> clashes;
    for (const std::string& path : files) {
        std::string name;
        if (!utf8ToLatin1(lastPart(path), name) || name.empty()) {
            untyped.push_back(path + " (its name is not Latin-1 text, which the archive's names are)");
            continue;
        }
        EntryRecord made;
        made.nameHash = nameHashOf(name);
        const auto [earlier, first] = byHash.emplace(made.nameHash, path);
        if (!first) {
            clashes.push_back(path + " and " + earlier->second);
            continue;
        }
        EntryTypeChoice type = typeForNewEntry(name, catalogues);
        const bool noTypeFits = !type.decided() && type.source != EntryTypeChoice::Source::Ambiguous;
        if (noTypeFits && !options.fallbackType.empty()) {
            // The type the user gave for such files: the entry is typed as if its extension had it.
            type.typeName = options.fallbackType;
            type.typeHash = typeNameHash(options.fallbackType);
            type.source = EntryTypeChoice::Source::Extension;
        }
        if (!type.decided()) {
            std::string why =
                type.source == EntryTypeChoice::Source::Ambiguous
                    ? "the extension '" + type.extension + "' has several types:"
                    : "the type catalogue knows no type for its extension '" + type.extension + "'";
            for (const std::string& candidate : type.candidates)
                why += " " + candidate;
            if (noTypeFits)
                untypedByExtension.push_back(path);
            untyped.push_back(path + " (" + why + ")");
            continue;
        }
        made.typeHash = type.typeHash;
        contents.push_back(collector.content(path, "a file of the folder", made.size));
        std::string directory;
        if (!utf8ToLatin1(directoryOfPath(path), directory))
            directory = directoryOfPath(path);
        given(pack, name, type.typeName, made.typeHash, directory, made.nameHash);
        record.entries.push_back(made);
    }
    if (!clashes.empty() || !untyped.empty()) {
        std::string text = "Couldn't pack " + folder + ", so nothing was written:";
        for (const std::string& clash : clashes)
            text += "\n  " + clash + " (one name hash: the game could not tell them apart)";
        for (std::size_t i = 0; i < untyped.size() && i < kMissingListed; ++i)
            text += "\n  " + untyped[i];
        if (untyped.size() > kMissingListed)
            text += "\n  and " + std::to_string(untyped.size() - kMissingListed) + " more without a type";
        text += "\n  (a resource list (.wrf) in the folder names the files and their types instead";
        if (!untypedByExtension.empty() && options.fallbackType.empty())
            text += ", or --type " + std::string(wdg::kMiscDataType) +
                    " gives the files of no known type that type";
        text += ")";
        pack.error = text;
        return;
    }
    records.lists.push_back(std::move(record));
    pack.plan.contents.push_back(std::move(contents));
}

// With a manifest, the folder's lists are a view of it that the user may have edited: every line
// of a list that the manifest's list of that name doesn't hold, and every list it lacks, is
// reported, as the pack would lose that edit.
void compareLists(const std::string& folder, const Manifest& manifest, const std::vector<std::string>& lists,
                  PackPlan& pack)
{
    for (const std::string& listFile : lists) {
        std::string latin1;
        if (!utf8ToLatin1(listFile, latin1))
            latin1 = listFile;
        const std::uint32_t hash = nameHashOf(latin1);
        const auto list = std::find_if(manifest.lists.begin(), manifest.lists.end(),
                                       [hash](const ManifestList& one) { return one.nameHash == hash; });
        if (list == manifest.lists.end()) {
            pack.unreferenced.push_back(listFile + " (a resource list the manifest doesn't hold)");
            continue;
        }
        ParsedResourceList parsed;
        std::string error;
        if (!readList(folder, listFile, parsed, error)) {
            pack.unreferenced.push_back(error + " (the manifest was packed)");
            continue;
        }
        for (const ResourceListFile& file : parsed.files) {
            const std::uint32_t nameHash = nameHashOf(file.name);
            const std::uint32_t typeHash = typeHashOf(file.type);
            const std::string path = linePath(file);
            const bool held =
                std::any_of(list->entries.begin(), list->entries.end(), [&](const ManifestEntry& e) {
                    return e.record.nameHash == nameHash && e.record.typeHash == typeHash && e.file == path;
                });
            if (!held)
                pack.unreferenced.push_back(listFile + " line " + std::to_string(file.line) + " (file " +
                                            latin1ToUtf8(file.type) + " \"" + path +
                                            "\", which the manifest doesn't hold)");
        }
    }
}

} // namespace

PackPlan planFromFolder(const std::string& folder, bool wdg4)
{
    PackOptions options;
    options.wdg4 = wdg4;
    return planFromFolder(folder, options);
}

PackPlan planFromFolder(const std::string& folder, const PackOptions& options)
{
    PackPlan pack;
    struct stat info
    {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        pack.error = "Couldn't pack " + folder + ": it is not an existing folder";
        return pack;
    }
    std::vector<std::string> files;
    filesBelow(folder, {}, files);
    // The resource lists directly in the folder, in name order.
    std::vector<std::string> lists;
    for (const std::string& file : files)
        if (file.find('/') == std::string::npos && endsWithWrf(file))
            lists.push_back(file);

    Collector collector(folder, options.followLinks);
    TypeNameJudge types;
    types.catalogues = options.knownTypes;
    types.strict = options.strict;
    const std::string manifestPath = folder + "/" + kManifestFileName;
    Manifest manifest;
    if (::stat(manifestPath.c_str(), &info) == 0) {
        pack.inputs.push_back(manifestPath);
        std::string text;
        std::string error;
        if (!readWhole(manifestPath, text, error)) {
            pack.error = "Couldn't read " + manifestPath + ": " + error;
            return pack;
        }
        const ManifestParse parsed = parseManifest(text);
        if (!parsed.ok) {
            pack.error = manifestPath + (parsed.line ? " line " + std::to_string(parsed.line) : "") + ": " +
                         parsed.error;
            return pack;
        }
        manifest = parsed.manifest;
        planFromManifest(manifest, options.wdg4, pack, collector, types);
        compareLists(folder, manifest, lists, pack);
    } else if (!lists.empty()) {
        planFromLists(folder, lists, options.wdg4, pack, collector, types);
    } else {
        planFromFiles(folder, files, options, pack, collector);
    }
    if (!pack.error.empty())
        return pack;
    pack.error = collector.error();
    if (!pack.error.empty())
        return pack;
    types.finish(pack);
    if (!pack.error.empty())
        return pack;

    // What the folder holds that the archive won't: a file no list or manifest line names.
    for (const std::string& file : files) {
        const bool list = file.find('/') == std::string::npos && endsWithWrf(file);
        if (!list && file != kManifestFileName && !collector.used(file))
            pack.unreferenced.push_back(file + " (no " +
                                        (pack.fromManifest ? std::string("manifest line") : "resource list") +
                                        " names it)");
    }
    if (options.strict && !pack.unreferenced.empty()) {
        std::string text =
            std::to_string(pack.unreferenced.size()) + " file" + (pack.unreferenced.size() == 1 ? "" : "s") +
            " of the folder would not be packed as they are (--strict), so nothing was written:";
        for (std::size_t i = 0; i < pack.unreferenced.size() && i < kMissingListed; ++i)
            text += "\n  " + pack.unreferenced[i];
        if (pack.unreferenced.size() > kMissingListed)
            text += "\n  and " + std::to_string(pack.unreferenced.size() - kMissingListed) + " more";
        pack.error = text;
        return pack;
    }
    if (options.embedNames)
        embedNames(pack.plan, pack.given);
    return pack;
}

} // namespace tallowmere
