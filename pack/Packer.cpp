#include "pack/Packer.h"

#include "archive/Latin1Text.h"
#include "catalogue/ResourceList.h"
#include "gamehash/GameHash.h"
#include "pack/Manifest.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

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

class Collector
{
public:
    explicit Collector(std::string folder) : m_folder(std::move(folder)) {}

    // Looks at a data file and returns its content; notes what is wrong with it.
    EntryContent content(const std::string& relative, const std::string& origin, std::uint32_t& size)
    {
        EntryContent content;
        content.path = !relative.empty() && relative[0] == '/' ? relative : m_folder + "/" + relative;
        struct stat info
        {};
        if (::stat(content.path.c_str(), &info) != 0) {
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

private:
    std::string m_folder;
    std::vector<std::string> m_missing;
};

void planFromManifest(const std::string& folder, const Manifest& manifest, bool wdg4, PackPlan& pack)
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
    Collector collector(folder);
    for (const ManifestList& list : manifest.lists) {
        ResourceListRecord record;
        record.nameHash = list.nameHash;
        std::vector<EntryContent> contents;
        for (const ManifestEntry& entry : list.entries) {
            EntryRecord made = entry.record;
            if (entry.passThrough) {
                made.dataOffset = made.size = 0xFFFFFFFFu;
                contents.emplace_back();
            } else {
                made.dataOffset = 0;
                contents.push_back(collector.content(
                    entry.file, std::string(kManifestFileName) + " line " + std::to_string(entry.line),
                    made.size));
            }
            record.entries.push_back(made);
        }
        records.lists.push_back(std::move(record));
        pack.plan.contents.push_back(std::move(contents));
    }
    pack.error = collector.error();
}

void planFromLists(const std::string& folder, bool wdg4, PackPlan& pack)
{
    std::vector<std::string> lists;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        pack.error = "Couldn't read the folder " + folder + ": " + std::strerror(errno);
        return;
    }
    while (const dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        if (name.size() > 4 && name[0] != '.') {
            std::string tail = name.substr(name.size() - 4);
            std::transform(tail.begin(), tail.end(), tail.begin(), [](char c) {
                return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            });
            if (tail == ".wrf")
                lists.push_back(name);
        }
    }
    ::closedir(dir);
    if (lists.empty()) {
        pack.error = "Couldn't pack " + folder + ": it holds neither a manifest (" + kManifestFileName +
                     ") nor resource lists (.wrf files)";
        return;
    }
    std::sort(lists.begin(), lists.end());

    ArchiveRecords& records = pack.plan.records;
    records.version = wdg4 ? 4 : 5;
    if (!wdg4) {
        std::string base = folder;
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
        base = base.substr(base.find_last_of('/') + 1);
        std::string latin1;
        if (!utf8ToLatin1(base, latin1))
            latin1 = base;
        if (latin1.size() > 15) {
            pack.notes.push_back("the internal name is the folder's name cut to 15 bytes: \"" +
                                 latin1ToUtf8(latin1.substr(0, 15)) + "\" (change it with set --name)");
            latin1.resize(15);
        }
        records.internalName = nameFieldOf(latin1);
    }
    Collector collector(folder);
    for (const std::string& listFile : lists) {
        std::string text;
        std::string error;
        if (!readWhole(folder + "/" + listFile, text, error)) {
            pack.error = "Couldn't read " + folder + "/" + listFile + ": " + error;
            return;
        }
        const ParsedResourceList parsed = parseResourceList(text);
        if (!parsed.ok) {
            pack.error = folder + "/" + listFile + " line " + std::to_string(parsed.error.line) + ": " +
                         parsed.error.message;
            return;
        }
        ResourceListRecord record;
        record.nameHash = fileNameHash(listFile);
        std::vector<EntryContent> contents;
        for (const ResourceListFile& file : parsed.files) {
            EntryRecord made;
            made.typeHash = typeNameHash(file.type);
            made.nameHash = fileNameHash(file.name);
            std::string path;
            for (const char c : file.directory)
                path.push_back(c == '\\' ? '/' : c);
            if (!path.empty())
                path += "/";
            path = latin1ToUtf8(path + file.name);
            contents.push_back(
                collector.content(path, listFile + " line " + std::to_string(file.line), made.size));
            record.entries.push_back(made);
        }
        records.lists.push_back(std::move(record));
        pack.plan.contents.push_back(std::move(contents));
    }
    pack.error = collector.error();
}

} // namespace

PackPlan planFromFolder(const std::string& folder, bool wdg4)
{
    PackPlan pack;
    struct stat info
    {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        pack.error = "Couldn't pack " + folder + ": it is not an existing folder";
        return pack;
    }
    const std::string manifestPath = folder + "/" + kManifestFileName;
    if (::stat(manifestPath.c_str(), &info) == 0) {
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
        planFromManifest(folder, parsed.manifest, wdg4, pack);
        return pack;
    }
    planFromLists(folder, wdg4, pack);
    return pack;
}

} // namespace tallowmere
