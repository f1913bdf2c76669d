/*
 * Unpacks an archive into a folder that is new or empty. It reads the archive's records first,
 * then names every entry and gives each one a unique relative path through a PathBook. Next it
 * copies each entry's bytes in fixed pieces through the extraction's output files, writes one
 * ".wrf" resource list per archive list, and writes the manifest last. The entries from
 * nameEntries are indexed in list-then-record order, the same order as `named`, which is what
 * keeps an entry paired with its record. Any failure returns at once with `result.error` set, and
 * the files already written stay where they are.
 */
#include "pack/Unpacker.h"

#include "archive/ArchiveError.h"
#include "archive/ArchiveRecords.h"
#include "archive/EntryNaming.h"
#include "archive/Latin1Text.h"
#include "archive/WdgFormat.h"
#include "extract/ExtractEngine.h"
#include "extract/Folders.h"
#include "extract/OutputFiles.h"
#include "files/SafePath.h"
#include "files/SaveFile.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"
#include "pack/HashNames.h"
#include "pack/Manifest.h"
#include "references/ContentIndex.h"
#include "references/ContentScan.h"
#include "references/NameMentions.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <set>
#include <sys/stat.h>

namespace tallowmere {
namespace {

// The size of the copy buffer and the most read at once: a 600 KiB entry is read as 256, 256 and
// then 88 KiB.
constexpr std::size_t kPiece = 256 * 1024;

// Whether `folder` is missing (and then made) or an empty folder; otherwise why not.
std::string prepareFolder(const std::string& folder)
{
    // lstat does not follow a symbolic link, so a link at `folder` fails S_ISDIR below and is
    // refused as not being a folder.
    struct stat info
    {};
    if (::lstat(folder.c_str(), &info) != 0) {
        // Only ENOENT means the folder is missing and may be made; any other error, such as a
        // denied permission, is reported instead.
        if (errno != ENOENT)
            return "Couldn't use the folder " + folder + ": " + std::strerror(errno);
        std::string error;
        if (!makeFolder(folder, &error))
            return "Couldn't create the folder " + folder + ": " + error;
        return {};
    }
    if (!S_ISDIR(info.st_mode))
        return "Couldn't unpack into " + folder + ": it exists and is not a folder";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return "Couldn't read the folder " + folder + ": " + std::strerror(errno);
    bool empty = true;
    // Stops at the first item other than "." and "..", since one is enough to refuse the folder.
    while (const dirent* item = ::readdir(dir)) {
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    if (!empty)
        return "Couldn't unpack into " + folder +
               ": the folder is not empty (unpack writes into a new or empty folder, so that nothing there "
               "is "
               "replaced or mixed in)";
    return {};
}

// Numbers below 2 leave the name unchanged. Otherwise "~N" goes before the last dot: "a.png" with
// 3 gives "a~3.png", while "readme" and ".hidden" (dot at 0) get it at the end, as "readme~2" and
// ".hidden~2".
std::string withSuffix(const std::string& name, int number)
{
    if (number < 2)
        return name;
    const std::size_t dot = name.find_last_of('.');
    const std::string tail = "~" + std::to_string(number);
    if (dot == std::string::npos || dot == 0)
        return name + tail;
    return name.substr(0, dot) + tail + name.substr(dot);
}

// Paths inside the folder, relative, with "/" between folders; a path is never both a file and
// the folder of another file.
class PathBook
{
public:
    // Refuses a path already held as a file or as a folder, and any path one of whose prefixes is
    // a held file. On success it records the file and every prefix as a folder. After "a/b.png",
    // both "a" and "a/b.png/c" are refused.
    bool take(const std::string& path)
    {
        if (m_files.count(path) || m_folders.count(path))
            return false;
        for (std::size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            if (m_files.count(path.substr(0, slash)))
                return false;
        m_files.insert(path);
        for (std::size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            m_folders.insert(path.substr(0, slash));
        return true;
    }
    // `name` itself when free, else name~2, name~3...
    std::string takeFree(const std::string& name)
    {
        // Number 1 tries `name` itself, because withSuffix leaves it unchanged; the loop ends
        // because only finitely many paths are held.
        for (int number = 1;; ++number) {
            const std::string candidate = withSuffix(name, number);
            if (take(candidate))
                return candidate;
        }
    }

private:
    std::set<std::string> m_files;
    std::set<std::string> m_folders;
};

std::string saveError(const std::string& path, int error)
{
    return "Couldn't write " + path + ": " + SaveFile::describe(error);
}

std::string saveText(const std::string& path, const std::string& text)
{
    // Open, write and commit run in turn; the first nonzero error skips the later steps and is the
    // one described.
    SaveFile file(path, NonRegularTarget::Refuse);
    int error = file.open();
    if (!error)
        error = file.write(text.data(), text.size());
    if (!error)
        error = file.commit();
    return error ? saveError(path, error) : std::string();
}

// A resource-list line can hold neither a double quote nor a line end.
bool listable(const std::string& text)
{
    // Empty text is not listable either, so an empty name or type never becomes a list line.
    return !text.empty() && text.find_first_of("\"\r\n") == std::string::npos;
}

// Whether the name an entry is shown with is its own: the name the game hashes to its hash.
bool realName(const Entry& entry, const EntryRecord& record)
{
    // A made-up or tag name fails this test because it does not hash to the record's name hash;
    // callers then use "$" plus the hash so that packing gives the same hash again.
    return !entry.name.empty() && fileNameHash(entry.name) == record.nameHash;
}

// ".png" of "a.png"; empty without a dot, or when the extension is no plain word.
std::string extensionOf(const std::string& name)
{
    const std::size_t dot = name.find_last_of('.');
    // "a." and names without a dot give nothing, and so does "a.p-g", whose extension has a
    // character that is not a letter or digit. The result includes the dot.
    if (dot == std::string::npos || dot + 1 >= name.size())
        return {};
    const std::string extension = name.substr(dot);
    for (std::size_t i = 1; i < extension.size(); ++i) {
        const char c = extension[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return {};
    }
    return extension;
}

// The type name that gives `hash`: the entry's shown type when it does, else the type
// catalogue's; empty when no name is known.
std::string typeLabel(const Entry& entry, std::uint32_t hash, const Catalogues& catalogues)
{
    // Each source is taken only when its name hashes back to `hash`, the catalogue row's first
    // cell included, so the label always names that exact hash.
    if (!entry.type.empty() && typeNameHash(entry.type) == hash)
        return entry.type;
    if (hash == wdg::kMiscDataTypeHash)
        return wdg::kMiscDataType;
    const int row = catalogues.types.FindType(hashKey(hash));
    if (row >= 0 && typeNameHash(catalogues.types.cell(row, 0)) == hash)
        return catalogues.types.cell(row, 0);
    return {};
}

// One archive record together with its shown naming and the path its data is written to.
struct Named
{
    Entry entry;
    EntryRecord record;
    std::string path; // relative, empty for pass-through entries
};

} // namespace

UnpackResult unpackArchive(const std::string& archivePath, const std::string& folder,
                           const Catalogues& catalogues, const UnpackCallbacks& callbacks)
{
    std::string error;
    // Opens the file as a byte source and hands everything else to the overload below.
    const std::shared_ptr<FileSource> source = FileSource::open(archivePath, &error);
    if (!source) {
        UnpackResult result;
        result.error = "Couldn't open " + archivePath + ": " + error;
        return result;
    }
    return unpackArchive(*source, archivePath, folder, catalogues, callbacks);
}

UnpackResult unpackArchive(const ByteSource& source, const std::string& archivePath,
                           const std::string& folder, const Catalogues& catalogues,
                           const UnpackCallbacks& callbacks)
{
    UnpackResult result;
    ArchiveRecords records;
    try {
        // The records are read before the folder is prepared, so an unreadable archive leaves no
        // new folder behind.
        records = readArchiveRecords(source);
    } catch (const ArchiveError& failure) {
        result.error = "Couldn't read " + archivePath + ": " + failure.what();
        return result;
    }
    if (std::string why = prepareFolder(folder); !why.empty()) {
        result.error = why;
        return result;
    }

    // Names, as the window gives them, and a path inside the folder for each.
    PathBook book;
    // The manifest's name is reserved first, so no list or data file can take it.
    book.take(kManifestFileName);
    std::vector<std::string> listNames;
    std::vector<std::string> listFiles;
    for (const ResourceListRecord& list : records.lists) {
        listNames.push_back(resourceListName(list.nameHash, catalogues));
        std::string file = latin1ToUtf8(listNames.back());
        // A list name that cannot be a file name becomes "$" plus its hash. ".wrf" is added unless
        // the name already ends in it, and a taken name gets "~2" before the ".wrf".
        if (!isSafeFileName(file))
            file = "$" + hashText(list.nameHash);
        if (file.size() < 4 || file.compare(file.size() - 4, 4, ".wrf") != 0)
            file += ".wrf";
        listFiles.push_back(book.takeFree(file));
    }
    std::vector<std::vector<Named>> named(records.lists.size());
    std::vector<Entry> entries = nameEntries(records, source, catalogues);
    // Names from the archive's own texts are applied only when asked for and only when the entries
    // fit an Entries table. The copy back by index relies on the table keeping append order.
    if (callbacks.contentNames && entries.size() <= static_cast<std::size_t>(Entries::kCapacity)) {
        Entries table;
        for (const Entry& entry : entries)
            table.append(entry);
        const ContentIndex contents(table, scanContents(table, source, fileNameExtensions(catalogues.types)));
        contents.applyNames(table);
        for (std::size_t i = 0; i < entries.size(); ++i)
            entries[i] = table[static_cast<int>(i)];
    }
    std::uint64_t total = 0;
    std::size_t row = 0;
    for (std::size_t i = 0; i < records.lists.size(); ++i) {
        const ResourceListRecord& list = records.lists[i];
        for (const EntryRecord& record : list.entries) {
            Named item;
            item.record = record;
            item.entry = entries[row++];
            if (!item.entry.passThrough) {
                total += record.size;
                std::vector<std::string> components;
                std::string path;
                // A directory is split into sub-folders only when it is longer than two
                // characters; otherwise the file goes at the top of the folder.
                const bool useDirectory = item.entry.directory.size() > 2;
                // A shown name that is not the entry's own gives way to its hash, with the name's
                // extension, so that the folder packs back to the same hash.
                std::string fileName = item.entry.name;
                if (!realName(item.entry, record))
                    fileName = "$" + hashText(record.nameHash) + extensionOf(item.entry.name);
                // An unsafe file name, or a directory that cannot be split into components, leaves
                // `path` empty, which sends the entry to the hash name below.
                if (isSafeFileName(fileName) &&
                    (!useDirectory || directoryComponents(item.entry.directory, components))) {
                    for (const std::string& component : components)
                        path += latin1ToUtf8(component) + "/";
                    path += latin1ToUtf8(fileName);
                }
                // The fallback is "$" plus the hash with no extension, made unique through
                // takeFree; `renamed` records the path or name that was wanted.
                if (path.empty() || !book.take(path)) {
                    const std::string wanted = path.empty() ? latin1ToUtf8(item.entry.name) : path;
                    path = book.takeFree("$" + hashText(record.nameHash));
                    result.renamed.push_back(wanted + ": written as " + path);
                }
                item.path = path;
            }
            named[i].push_back(std::move(item));
        }
    }

    // The data files, through the extraction's own output: each under a temporary renamed into
    // place, sub-folders made one level at a time and never through a symbolic link.
    DiskOutputFiles disk;
    // The last opened sub-folder is kept, and it is reopened only when an entry's components
    // differ from those of the entry before it.
    std::unique_ptr<OutputFolder> openFolder;
    std::vector<std::string> openComponents;
    bool folderOpen = false;
    std::vector<char> buffer(kPiece);
    std::uint64_t done = 0;
    for (std::size_t i = 0; i < named.size(); ++i) {
        for (const Named& item : named[i]) {
            if (item.entry.passThrough) {
                ++result.passThrough;
                continue;
            }
            const std::string path = folder + "/" + item.path;
            std::vector<std::string> components;
            // Every part of the relative path before the last slash is one folder component.
            // Below, find_last_of returning npos plus 1 gives 0, so a path without a slash is the
            // whole name.
            for (std::size_t start = 0, slash = item.path.find('/'); slash != std::string::npos;
                 start = slash + 1, slash = item.path.find('/', start))
                components.push_back(item.path.substr(start, slash - start));
            const std::string name = item.path.substr(item.path.find_last_of('/') + 1);
            if (!folderOpen || components != openComponents) {
                FolderOpening opening = disk.openFolder(folder, components);
                if (!opening.folder) {
                    result.error =
                        opening.link.empty()
                            ? "Couldn't create the folder for " + path + ": " + std::strerror(opening.error)
                            : "Couldn't write " + path + ": " + opening.link + " is a symbolic link";
                    return result;
                }
                openFolder = std::move(opening.folder);
                openComponents = components;
                folderOpen = true;
            }
            int failure = 0;
            std::unique_ptr<OutputFile> file = openFolder->create(name, &failure);
            std::uint64_t copied = 0;
            // An entry of size 0 is never read, but it is still created, closed and committed as
            // an empty file. Progress is reported after each piece.
            while (file && !failure && copied < item.record.size) {
                const auto piece =
                    static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, item.record.size - copied));
                std::size_t got = 0;
                try {
                    got = source.readAt(static_cast<std::uint64_t>(item.entry.dataOffset) + copied,
                                        buffer.data(), piece);
                } catch (const ArchiveError& readFailure) {
                    result.error =
                        "Couldn't read the data of " + item.path + " from the archive: " + readFailure.what();
                    return result;
                }
                // A short read means the archive ends inside this entry's data.
                if (got != piece) {
                    result.error =
                        "Couldn't unpack " + item.path + ": the archive ends before the entry's data does";
                    return result;
                }
                failure = file->write(buffer.data(), piece);
                copied += piece;
                done += piece;
                if (callbacks.progress)
                    callbacks.progress(done, total);
            }
            if (file && !failure)
                failure = file->close();
            if (file && !failure)
                failure = file->commit();
            // Errors from create, write, close or commit are reported through strerror as error
            // numbers.
            if (failure) {
                result.error = "Couldn't write " + path + ": " + std::strerror(failure);
                return result;
            }
            ++result.dataFiles;
        }
    }

    // The resource lists, in the syntax they are compiled from.
    const std::string archiveName = archivePath.substr(archivePath.find_last_of('/') + 1);
    for (std::size_t i = 0; i < named.size(); ++i) {
        // Texts are the archive's own 8-bit bytes, as in the lists the game compiles.
        std::string text = "// Resource list " + listNames[i] + " (name hash " +
                           hashText(records.lists[i].nameHash) + ") of " + archiveName +
                           ", as tallowmere-cli unpack found it.\n";
        std::string currentDirectory;
        bool first = true;
        for (const Named& item : named[i]) {
            const Entry& entry = item.entry;
            // The line's name is the file's name: the entry's own, or "$HASH" that packs back to its
            // hash; its type a name of the record's type hash, or "$HASH" of it.
            std::string type = typeLabel(entry, item.record.typeHash, catalogues);
            // An unknown type, one a list line cannot hold, or one containing a space or tab is
            // written as "$" plus its hash.
            if (type.empty() || !listable(type) || type.find_first_of(" \t") != std::string::npos)
                type = "$" + hashText(item.record.typeHash);
            const std::size_t slash = item.path.find_last_of('/');
            std::string fileName;
            std::string directory;
            if (!item.path.empty()) {
                // The path is converted back to the archive's 8-bit text and split at its last
                // slash into the file name and the directory.
                utf8ToLatin1(item.path.substr(slash == std::string::npos ? 0 : slash + 1), fileName);
                if (slash != std::string::npos)
                    utf8ToLatin1(item.path.substr(0, slash), directory);
            }
            // An entry becomes a "file" line only when its file name hashes to the record's name
            // hash, so compiling the list gives the same hash again. Pass-through and unhashed
            // entries become comments instead.
            const bool hashed = !fileName.empty() && nameHashOf(fileName) == item.record.nameHash;
            if (entry.passThrough || !hashed || !listable(fileName) ||
                (!directory.empty() && !listable(directory))) {
                text += "// " + std::string(entry.passThrough ? "pass-through entry" : "entry") + " " +
                        entry.name + ", type " + entry.type + ", name hash " + hashText(entry.nameHash) +
                        (item.path.empty() ? "" : ", data in " + item.path) + "\n";
                continue;
            }
            // A "directory" line is written before the first file line, even for an empty
            // directory, and again only when the directory changes.
            if (first || directory != currentDirectory) {
                text += "directory \"" + directory + "\"\n";
                currentDirectory = directory;
                first = false;
            }
            text += "file " + type + " \"" + fileName + "\"\n";
        }
        if (std::string why = saveText(folder + "/" + listFiles[i], text); !why.empty()) {
            result.error = why;
            return result;
        }
        result.lists.push_back(listFiles[i]);
    }

    // The manifest, last: a folder with one is complete.
    Manifest manifest;
    // The manifest keeps the header fields, and for every entry its record, its pass-through flag,
    // a verified type label, its real name if any, and its data path.
    manifest.version = records.version;
    manifest.internalName = records.internalName;
    manifest.internalId = records.internalId;
    manifest.required = records.required;
    for (std::size_t i = 0; i < named.size(); ++i) {
        ManifestList list;
        list.nameHash = records.lists[i].nameHash;
        list.name = listNames[i];
        for (const Named& item : named[i]) {
            ManifestEntry entry;
            entry.record = item.record;
            entry.passThrough = item.entry.passThrough;
            // Each label names the hash beside it, so that a line copied elsewhere means the same.
            entry.typeName = typeLabel(item.entry, item.record.typeHash, catalogues);
            // Only a real name is recorded, so a tag name or a made-up name never stands beside a
            // hash it does not give.
            entry.name = realName(item.entry, item.record) ? item.entry.name : std::string();
            entry.file = item.path;
            list.entries.push_back(std::move(entry));
        }
        manifest.lists.push_back(std::move(list));
    }
    // A failure here sets the error after all data and lists are written; the folder is then left
    // without a manifest.
    if (std::string why = saveText(folder + "/" + kManifestFileName, writeManifest(manifest)); !why.empty())
        result.error = why;
    return result;
}

} // namespace tallowmere
