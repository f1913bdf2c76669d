#pragma once

#include "archive/WdgFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tallowmere {

// One row of the entry table: an entry record of the archive with the names given to it.
struct Entry
{
    bool mapFile = false;        // the name came from a content tag (a map file)
    std::uint32_t nameHash = 0;  // entry record +4
    std::uint32_t typeHash = 0;  // entry record +0
    std::string name;            // display name: column "File"
    std::string type;            // column "Type"
    std::uint32_t size = 0;      // entry record +12, 0xFFFFFFFF in a pass-through entry
    bool passThrough = false;    // data offset and size both 0xFFFFFFFF
    std::int64_t dataOffset = 0; // absolute offset of the data: D + 20 * n + data offset
    std::string directory;       // column "Directory", the sub-folder when extracting
    std::uint8_t softwareFlag = 0;
    std::uint8_t texturePage = 0;
    std::string resourceList; // name of the resource list holding the entry
    bool catalogued = false;  // the name came from the name catalogue
    bool remembered = false;  // the name came from the names the user gave files this program packed
    bool pathNamed = false;   // a package's file: its name and directory are its own path
    int mentionedBy = -1;     // the row whose text gave the name, when the archive named it
};

// The entry table: rows in load order, at most 5001 of them. The row index is the entry's
// number for as long as its archive stays loaded.
class Entries
{
public:
    static constexpr int kCapacity = wdg::kEntryCapacity;

    int count() const { return static_cast<int>(m_rows.size()); }
    bool empty() const { return m_rows.empty(); }
    const Entry& operator[](int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    const Entry& at(int row) const { return m_rows.at(static_cast<std::size_t>(row)); }
    std::vector<Entry>::const_iterator begin() const { return m_rows.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_rows.end(); }

    // Adds the next row; fails with "Subscript out of range" when the table is full.
    void append(Entry entry);
    void clear();
    // Gives a row the name and directory a text of the archive mentions; `mentionedBy` is the row
    // of that text (-1 gives the row back its own name).
    void rename(int row, std::string name, std::string directory, int mentionedBy);
    // Makes room for `more` rows beyond the current count, within the capacity.
    void reserveMore(int more);

    // What makes two rows one file, for the duplicates filter: in a WDG archive the name (the game
    // finds an entry by its name's hash, whatever its directory), in a package the whole path
    // (its folders are part of the name the game asks for).
    enum class Identity
    {
        Name,
        Path,
    };
    Identity identity() const { return m_identity; }
    void setIdentity(Identity identity) { m_identity = identity; }

private:
    std::vector<Entry> m_rows;
    Identity m_identity = Identity::Name;
};

} // namespace tallowmere
