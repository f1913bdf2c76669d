/*
 * Assembles WDG archives in memory from settings chained onto an ArchiveWriter, laying out every
 * offset in one pass in build, and holds little-endian put32/get32, a self-removing temporary
 * folder and file helpers for tests. The setters only record values, so they may come in any order
 * before build, except that the last of wdg4, wdg5 and magic decides the magic.
 */
#include "tests/support/ArchiveWriter.h"

#include "files/TemporaryCleanup.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tallowmere::testing {

ArchiveWriter& ArchiveWriter::wdg4()
{
    // Any internal id, name or required records set earlier are kept but not written, since build
    // checks m_v5.
    m_magic = "WDG4";
    m_v5 = false;
    return *this;
}

ArchiveWriter& ArchiveWriter::wdg5(std::uint32_t internalId, const std::string& internalName)
{
    m_magic = "WDG5";
    m_v5 = true;
    m_internalId = internalId;
    m_internalName = internalName;
    return *this;
}

ArchiveWriter& ArchiveWriter::magic(const std::string& fourBytes)
{
    // Only the four magic bytes change, not the layout flag; build cuts longer text to four bytes
    // and pads shorter with NULs.
    m_magic = fourBytes;
    return *this;
}

ArchiveWriter& ArchiveWriter::required(std::uint32_t id, const std::string& name)
{
    m_required.emplace_back(id, name);
    return *this;
}

ArchiveWriter& ArchiveWriter::list(std::uint32_t nameHash, std::vector<EntrySpec> entries)
{
    m_lists.push_back({nameHash, std::move(entries)});
    return *this;
}

ArchiveWriter& ArchiveWriter::entry(EntrySpec entry)
{
    // An entry added before any list opens a list of name hash 0.
    if (m_lists.empty())
        list(0);
    m_lists.back().entries.push_back(std::move(entry));
    return *this;
}

ArchiveWriter& ArchiveWriter::entry(std::uint32_t nameHash, std::string data)
{
    EntrySpec made;
    made.nameHash = nameHash;
    made.data = std::move(data);
    return entry(std::move(made));
}

std::size_t ArchiveWriter::tableOffset() const
{
    // The WDG5 header is 32 bytes (magic, list count, 16-byte name, id, required count) plus 20
    // per required record (16 name bytes and an id), so two records put the table at 72; WDG4
    // holds only magic and count, 8 bytes.
    return m_v5 ? 32 + 20 * m_required.size() : 8;
}

void put32(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    // Grows the string with NULs first, so a write past the end extends it.
    if (bytes.size() < offset + 4)
        bytes.resize(offset + 4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFFu);
}

std::uint32_t get32(const std::string& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    // Reads from the highest byte down, so the byte at offset ends least significant; at() throws
    // std::out_of_range past the end.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + static_cast<std::size_t>(i)));
    return value;
}

namespace {

void putText(std::string& bytes, std::size_t offset, const std::string& text, std::size_t width)
{
    if (bytes.size() < offset + width)
        bytes.resize(offset + width, '\0');
    // At most width bytes are copied: shorter text leaves NUL padding, longer text is cut.
    bytes.replace(offset, std::min(text.size(), width), text.substr(0, width));
}

} // namespace

std::string ArchiveWriter::build() const
{
    std::string bytes;
    bytes.append(m_magic.substr(0, 4));
    bytes.resize(4, '\0');
    put32(bytes, 4, static_cast<std::uint32_t>(m_lists.size()));
    if (m_v5) {
        putText(bytes, 8, m_internalName, 16);
        put32(bytes, 24, m_internalId);
        put32(bytes, 28, static_cast<std::uint32_t>(m_required.size()));
        for (std::size_t i = 0; i < m_required.size(); ++i) {
            putText(bytes, 32 + 20 * i, m_required[i].second, 16);
            put32(bytes, 32 + 20 * i + 16, m_required[i].first);
        }
    }
    const std::size_t table = tableOffset();
    // The whole table is reserved first, so each list's directory starts at the current size; each
    // 12-byte row holds name hash, directory offset and entry count.
    bytes.resize(table + 12 * m_lists.size(), '\0');
    for (std::size_t i = 0; i < m_lists.size(); ++i) {
        const ListSpec& made = m_lists[i];
        const std::size_t directory = bytes.size();
        put32(bytes, table + 12 * i, made.nameHash);
        put32(bytes, table + 12 * i + 4, static_cast<std::uint32_t>(directory));
        put32(bytes, table + 12 * i + 8, static_cast<std::uint32_t>(made.entries.size()));
        // The 20-byte records are reserved before the data is appended, so the data area follows
        // them; the offsets at +8 count from its start, e.g. entries of 5 and 3 bytes get 0 and 5.
        bytes.resize(directory + 20 * made.entries.size(), '\0');
        std::string data;
        for (std::size_t j = 0; j < made.entries.size(); ++j) {
            const EntrySpec& e = made.entries[j];
            const std::size_t r = directory + 20 * j;
            put32(bytes, r, e.typeHash);
            put32(bytes, r + 4, e.nameHash);
            if (e.passThrough) {
                // Pass-through entries add nothing to the data area, so the next entry's offset is
                // unchanged.
                put32(bytes, r + 8, 0xFFFFFFFFu);
                put32(bytes, r + 12, 0xFFFFFFFFu);
            } else {
                put32(bytes, r + 8, static_cast<std::uint32_t>(data.size()));
                put32(bytes, r + 12, static_cast<std::uint32_t>(e.data.size()));
                data += e.data;
            }
            bytes[r + 16] = static_cast<char>(e.softwareFlag);
            bytes[r + 17] = static_cast<char>(e.texturePage);
            // The two unread bytes are stored little-endian, low byte at +18.
            bytes[r + 18] = static_cast<char>(e.unread & 0xFFu);
            bytes[r + 19] = static_cast<char>(e.unread >> 8);
        }
        bytes += data;
    }
    return bytes;
}

TempDir::TempDir()
{
    // mkdtemp replaces the XXXXXX in the buffer itself, so the string's own data is passed.
    std::string pattern = (std::filesystem::temp_directory_path() / "tallowmere-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // The error_code overloads keep the destructor from throwing; owner permissions are added so
    // remove_all can delete inside read-only folders.
    std::error_code ignored;
    // Tests may leave read-only files and folders behind.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const
{
    // Parent folders are created so names with subfolders work, and trunc replaces an existing
    // file.
    const std::string target = file(name);
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + target);
    return target;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened yields an empty string rather than an error.
    text << in.rdbuf();
    return text.str();
}

bool leftoverTemporaries(const std::string& folder)
{
    // rfind with position 0 is a starts-with test; directory_iterator throws if the folder does
    // not exist.
    for (const auto& item : std::filesystem::directory_iterator(folder))
        if (item.path().filename().string().rfind(kTemporaryPrefix, 0) == 0)
            return true;
    return false;
}

} // namespace tallowmere::testing
