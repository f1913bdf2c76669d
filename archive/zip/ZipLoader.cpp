/*
 * Turns a zip package's central directory into the entry table and the ZipSource that serves its
 * bytes. readZipPackage screens each member with unsafeName, toLatin1 and checks on method and
 * sizes, and keeps the members that pass in three vectors sharing one index: ZipSource files,
 * Latin-1 names and ZipMembers. It then adds notes for names stored twice or equal but for case,
 * and for a package wrapped in one extra folder. Last, it builds one Entry per kept file, typed by
 * packageFileType, with offsets summed in the same order ZipSource lays the files end to end, so
 * both agree on where each file's bytes lie.
 */
#include "archive/zip/ZipLoader.h"

#include "archive/ArchiveError.h"
#include "archive/zip/ZipDirectory.h"
#include "archive/zip/ZipSource.h"
#include "formats/TextParts.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <unordered_map>

namespace tallowmere {

namespace {

// Deflate gives at most 1032 bytes for each compressed one (258 bytes from every two bits of a
// stream of the shortest codes); a file claiming more is lying about its size.
constexpr std::uint64_t kDeflateMostRatio = 1032;

// The folders the game reads at a package's top level (those of its own base.wz and mp.wz).
const std::set<std::string>& gameFolders()
{
    // Every name here is lowercase and is looked up with lower(), so the test ignores case.
    static const std::set<std::string> folders = {
        "anims",    "audio",  "campaigns",     "challenges", "components", "effects",
        "features", "fonts",  "images",        "messages",   "misc",       "multiplay",
        "music",    "script", "sequenceaudio", "sequences",  "shaders",    "stats",
        "structs",  "tests",  "texpages",      "tileset",    "wrf"};
    return folders;
}

// Why a stored name must not become a file, or "" when it may.
std::string unsafeName(const std::string& path)
{
    // The checks run in this order and the first match is returned, so its text becomes the note.
    if (path.empty())
        return "an empty name";
    if (path.find('\0') != std::string::npos)
        return "a name holding a NUL byte";
    if (path.find('\\') != std::string::npos)
        return "a name with a backslash, which the game does not read as a folder";
    if (path.front() == '/')
        return "an absolute path";
    // Only a letter followed by ':' counts, as in "C:x"; a colon elsewhere in the name passes.
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
        return "a name with a drive letter";
    std::size_t start = 0;
    // Splits the path at each '/'. The loop runs until start passes the end, so the part after the
    // last slash is checked too. "a/../b" fails on "..", "a//b" fails on its empty part, and a
    // trailing slash such as "mods/" yields an empty last part.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..")
            return "a name that leaves the package's folder";
        if (part.empty() || part == ".")
            return "a name with an empty or \".\" folder, which the game does not find";
        start = end + 1;
    }
    return {};
}

// A stored name in the entry table's 8-bit characters: UTF-8 names (flag bit 11, or valid UTF-8
// anyway) decoded, when every character fits; false when one does not.
bool toLatin1(const std::string& stored, std::string& latin1)
{
    // Only one- and two-byte UTF-8 sequences are decoded. For example C3 A9 gives 0xE9. A lone
    // byte of 0x80 or above, or any three- or four-byte sequence, makes the name fail.
    latin1.clear();
    for (std::size_t i = 0; i < stored.size();) {
        const auto c = static_cast<unsigned char>(stored[i]);
        if (c < 0x80) {
            latin1 += static_cast<char>(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < stored.size() &&
                   (static_cast<unsigned char>(stored[i + 1]) & 0xC0) == 0x80) {
            const unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(stored[i + 1]) & 0x3Fu);
            // Two-byte sequences reach up to 0x7FF; anything above 0xFF, such as C4 80 giving
            // 0x100, has no 8-bit form.
            if (code > 0xFF)
                return false;
            latin1 += static_cast<char>(code);
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

std::string packageFileType(const std::string& path, const Catalogues& catalogues)
{
    // For "Texpages/Page-9.PNG" this gives name "Page-9.PNG", folder "texpages", top "texpages"
    // and extension "png". When the folder has no slash, find returns npos and top is the whole
    // folder.
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = lower(slash == std::string::npos ? std::string() : path.substr(0, slash));
    const std::string top = folder.substr(0, folder.find('/'));
    const std::size_t dot = name.find_last_of('.');
    const std::string extension = dot == std::string::npos ? std::string() : lower(name.substr(dot + 1));

    // The name catalogue: a row for this name (the hash folds case; the name must match too).
    if (const NameCatalogue::Row* row = catalogues.names.FindFileName(hashKey(fileNameHash(name))))
        if (!(*row)[2].empty() && lower((*row)[1]) == lower(name))
            return (*row)[2];

    // The extension, when the type catalogue gives it exactly one type.
    std::string only;
    // Rows with an empty type are skipped. Rows repeating the type already found are also skipped,
    // so duplicates of one type do not count as several. Rows A(png), A(png), B(png) set only to
    // A, skip the second row, then set several, so png falls through to the folder rules.
    bool several = false;
    if (!extension.empty()) {
        for (int row = 0; row < catalogues.types.rowCount(); ++row) {
            const std::string& type = catalogues.types.cell(row, 0);
            if (type.empty() || lower(catalogues.types.cell(row, 2)) != extension || type == only)
                continue;
            several = several || !only.empty();
            only = type;
        }
        if (!only.empty() && !several)
            return only;
    }

    // The folder: where the game keeps files of a kind whose extension is shared.
    if (top == "texpages" && (extension == "png" || extension == "pcx" || extension == "ktx2"))
        return "TEXPAGE";
    // Checked before the wider messages rule below, or .txt files under messages/strings would be
    // typed SMSG.
    if (folder == "messages/strings" && extension == "txt")
        return "STR_RES";
    if (top == "messages" && extension == "txt")
        return "SMSG";
    if (top == "messages" && extension == "json")
        return "RESEARCHMSG";
    if (top == "audio" && (extension == "ogg" || extension == "wav" || extension == "opus"))
        return "WAV";
    if (extension == "wrf")
        return "WRF";
    // An empty type later gives the entry a typeHash of 0.
    return {};
}

void readZipPackage(const std::shared_ptr<ByteSource>& source, const Catalogues& catalogues,
                    const LoadCallbacks& callbacks, LoadedArchive& archive)
{
    archive.format = ArchiveFormat::Zip;
    ZipDirectory directory = readZipDirectory(*source);
    archive.packageComment = directory.comment;
    // The package comment serves both as the kept comment and as the header's internal name.
    archive.header.internalName = directory.comment;

    std::vector<ZipSource::File> files;
    std::vector<ZipMember> kept;
    std::vector<std::string> keptNames; // Latin-1
    files.reserve(directory.members.size());
    int lastPercent = -1;
    for (std::size_t index = 0; index < directory.members.size(); ++index) {
        ZipMember& member = directory.members[index];
        // The percent is index*100/count and is reported only when it changes. That gives at most
        // 100 calls, with values 0 to 99. For example, with 250 members, index 3 reports 1.
        if (callbacks.progress && !directory.members.empty()) {
            const int percent = static_cast<int>(index * 100 / directory.members.size());
            if (percent != lastPercent)
                callbacks.progress(lastPercent = percent);
        }
        // Folder records without data are dropped without a note. A name ending in '/' that does
        // hold data goes on to unsafeName and fails there on its empty last part.
        if (member.folder() && member.size == 0)
            continue;
        std::string latin1;
        // Each later check runs only while why is still empty, so a member gets exactly one
        // reason: the first that applies.
        std::string why = unsafeName(member.path);
        if (why.empty() && !toLatin1(member.path, latin1))
            why = "a name with characters this program cannot show";
        if (why.empty() && member.symbolicLink())
            why = "a symbolic link";
        if (why.empty() && member.encrypted())
            why = "encrypted, which the game cannot read";
        if (why.empty() && member.method != 0 && member.method != 8)
            why = "compressed with method " + std::to_string(member.method) +
                  ", which the game cannot read (only stored and deflated)";
        // Stored bytes are copied from the package as they lie, so both sizes must describe the
        // same bytes.
        if (why.empty() && member.method == 0 && member.size != member.compressedSize)
            why = "stored, but its sizes differ (" + std::to_string(member.compressedSize) + " and " +
                  std::to_string(member.size) + " bytes)";
        // kMaxPackageFileSize >> 20 shows the cap as 1024 MiB.
        if (why.empty() && member.size > kMaxPackageFileSize)
            why = "it claims " + std::to_string(member.size) + " bytes, more than the " +
                  std::to_string(kMaxPackageFileSize >> 20) + " MiB a file may have here";
        // With compressedSize 1000 the limit is 1000*1032+64 = 1,032,064 bytes. A claim of
        // 2,000,000 bytes is left out.
        if (why.empty() && member.method == 8 && member.size > member.compressedSize * kDeflateMostRatio + 64)
            why = "it claims " + std::to_string(member.size) + " bytes from " +
                  std::to_string(member.compressedSize) +
                  " compressed, more than deflate can give: a "
                  "compression bomb or a damaged record";
        if (!why.empty()) {
            // The note uses the stored path, because latin1 may not have been filled when an
            // earlier check failed.
            archive.notes.push_back("left out " + member.path + ": " + why);
            continue;
        }
        // file.offset stays 0 here; the ZipSource constructor sets it.
        ZipSource::File file;
        file.name = latin1;
        file.size = member.size;
        file.dataOffset = member.dataOffset;
        file.compressedSize = member.compressedSize;
        file.crc = member.crc;
        file.deflated = member.method == 8;
        files.push_back(std::move(file));
        keptNames.push_back(std::move(latin1));
        kept.push_back(std::move(member));
    }
    // Only kept files count toward the capacity, and exceeding it throws rather than listing part
    // of the package.
    if (kept.size() > static_cast<std::size_t>(Entries::kCapacity))
        throw ArchiveError("the package holds " + std::to_string(kept.size()) + " files; at most " +
                           std::to_string(Entries::kCapacity) + " can be listed");

    // Names stored twice, and names equal but for case: the game reads names exactly, so
    // one of each pair is never read, or read in place of the other.
    std::map<std::string, std::vector<std::size_t>> byLower;
    // Groups row indices by lowercased name. std::map and std::set keep notes and lists in sorted
    // order.
    for (std::size_t i = 0; i < keptNames.size(); ++i)
        byLower[lower(keptNames[i])].push_back(i);
    for (const auto& [lower, rows] : byLower) {
        if (rows.size() < 2)
            continue;
        std::set<std::string> distinct;
        for (std::size_t row : rows)
            distinct.insert(keptNames[row]);
        std::string list;
        for (const std::string& name : distinct)
            list += (list.empty() ? "" : ", ") + name;
        // For "A.txt", "a.txt", "a.txt" there are 3 rows but 2 distinct names, so both notes are
        // added.
        if (distinct.size() < rows.size())
            archive.notes.push_back("stored " + std::to_string(rows.size()) + " times: " + list +
                                    " (the game reads only one)");
        if (distinct.size() > 1)
            archive.notes.push_back("names equal but for case: " + list +
                                    " (the game reads names as they are written, so a text naming "
                                    "one never finds the other)");
    }

    // Files all under one folder the game never looks in: the package was zipped a folder
    // too high.
    std::set<std::string> tops;
    bool atRoot = false;
    for (const std::string& name : keptNames) {
        const std::size_t slash = name.find('/');
        if (slash == std::string::npos)
            atRoot = true;
        else
            tops.insert(name.substr(0, slash));
    }
    // "mymod/stats/x.json" alone gives tops {"mymod"}, not a game folder, so the note is added.
    // Any file at the root, or an empty package, adds no note.
    if (!atRoot && tops.size() == 1 && gameFolders().count(lower(*tops.begin())) == 0)
        archive.notes.push_back("every file sits under \"" + *tops.begin() +
                                "/\", where the game finds none of them: zip the folder's contents, "
                                "not the folder");

    // Each file's place in the ZipSource: the files laid end to end in this order.
    std::uint64_t offset = 0;
    archive.entries.setIdentity(Entries::Identity::Path);
    for (std::size_t i = 0; i < keptNames.size(); ++i) {
        const std::string& name = keptNames[i];
        const std::size_t slash = name.find_last_of('/');
        Entry entry;
        // "multiplay/maps/x.gam" gives name "x.gam" and directory "multiplay\maps".
        entry.name = slash == std::string::npos ? name : name.substr(slash + 1);
        entry.directory = slash == std::string::npos ? std::string() : name.substr(0, slash);
        std::replace(entry.directory.begin(), entry.directory.end(), '/', '\\');
        entry.nameHash = fileNameHash(entry.name);
        entry.type = packageFileType(name, catalogues);
        entry.typeHash = entry.type.empty() ? 0 : typeNameHash(entry.type);
        // This fits in 32 bits because every kept size is at most kMaxPackageFileSize, which is 1
        // GiB.
        entry.size = static_cast<std::uint32_t>(kept[i].size);
        // Running total in kept order, matching the offsets the ZipSource constructor computes
        // from the same list.
        entry.dataOffset = static_cast<std::int64_t>(offset);
        offset += kept[i].size;
        // rfind with position 0 can match only at the start, so this tests the lowercased path's
        // prefix.
        entry.mapFile = lower(name).rfind("multiplay/maps/", 0) == 0;
        entry.pathNamed = true;
        archive.entries.append(std::move(entry));
    }
    // kept stays parallel to the entries just appended.
    archive.zipMembers = std::move(kept);
    archive.source = std::make_shared<ZipSource>(source, std::move(files));
}

} // namespace tallowmere
