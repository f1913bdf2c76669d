#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tallowmere::testing {

// Builds WDG archives in memory, so every test shows the bytes it reads.
//
// Layout written: header, required-archive records, resource-list table, then for each list its
// entry directory directly followed by its data area, entries' data back to back.
struct EntrySpec
{
    std::uint32_t typeHash = 0x0E778391u;
    std::uint32_t nameHash = 0;
    std::string data;
    std::uint8_t softwareFlag = 0;
    std::uint8_t texturePage = 0;
    bool passThrough = false; // data offset and size both 0xFFFFFFFF, no data written
    std::uint16_t unread = 0; // the record's two bytes at +18, little-endian
};

struct ListSpec
{
    std::uint32_t nameHash = 0;
    std::vector<EntrySpec> entries;
};

class ArchiveWriter
{
public:
    ArchiveWriter& wdg4();
    ArchiveWriter& wdg5(std::uint32_t internalId, const std::string& internalName);
    ArchiveWriter& magic(const std::string& fourBytes);
    ArchiveWriter& required(std::uint32_t id, const std::string& name);
    ArchiveWriter& list(std::uint32_t nameHash, std::vector<EntrySpec> entries = {});
    ArchiveWriter& entry(EntrySpec entry); // into the last list
    // A MISCDATA entry of that name and data, the kind most tests need, into the last list.
    ArchiveWriter& entry(std::uint32_t nameHash, std::string data);

    std::string build() const;

    // Offset of the resource-list table in the built archive.
    std::size_t tableOffset() const;

private:
    std::string m_magic = "WDG5";
    bool m_v5 = true;
    std::uint32_t m_internalId = 0;
    std::string m_internalName;
    std::vector<std::pair<std::uint32_t, std::string>> m_required;
    std::vector<ListSpec> m_lists;
};

// Little-endian helpers for tests that damage built archives.
void put32(std::string& bytes, std::size_t offset, std::uint32_t value);
std::uint32_t get32(const std::string& bytes, std::size_t offset);

// A temporary folder removed with everything in it when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    // Writes `bytes` to `name` inside the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::string m_path;
};

std::string readFile(const std::string& path);

// Whether `folder` holds a temporary of the program's (a name beginning with its prefix).
bool leftoverTemporaries(const std::string& folder);

} // namespace tallowmere::testing
