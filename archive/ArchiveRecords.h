#pragma once

#include "archive/ByteSource.h"
#include "archive/FieldReader.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tallowmere {

// Every field of every record of an archive, exactly as stored: what a writer needs to put the
// archive back together. The loader's entry table names and shows entries; these records carry
// the rest (type hashes, relative data offsets, the two bytes at +18, the whole internal name
// field, the required-archive records and each resource list's own fields).
using NameField = std::array<char, 16>;

struct EntryRecord
{
    std::uint32_t typeHash = 0;
    std::uint32_t nameHash = 0;
    std::uint32_t dataOffset = 0; // relative to the list's data area
    std::uint32_t size = 0;
    std::uint8_t softwareFlag = 0;
    std::uint8_t texturePage = 0;
    std::array<std::uint8_t, 2> unread{}; // +18 and +19, never read by the window

    bool passThrough() const;
    bool operator==(const EntryRecord& other) const;
    bool operator!=(const EntryRecord& other) const { return !(*this == other); }
};

struct RequiredRecord
{
    NameField name{};
    std::uint32_t id = 0;

    bool operator==(const RequiredRecord& other) const { return name == other.name && id == other.id; }
};

struct ResourceListRecord
{
    std::uint32_t nameHash = 0;
    std::uint32_t directoryOffset = 0;
    std::vector<EntryRecord> entries;

    // Where the list's data area begins: behind its directory.
    std::uint64_t dataArea() const;
    // Absolute offset of an entry's data.
    std::uint64_t dataAt(const EntryRecord& entry) const { return dataArea() + entry.dataOffset; }

    bool operator==(const ResourceListRecord& other) const;
};

struct ArchiveRecords
{
    int version = 5;          // 4 or 5
    NameField internalName{}; // WDG5 only
    std::uint32_t internalId = 0;
    std::vector<RequiredRecord> required;
    std::vector<ResourceListRecord> lists;

    std::size_t entryCount() const;
    // Offset of the resource-list table.
    std::uint64_t tableOffset() const;

    bool operator==(const ArchiveRecords& other) const;
    bool operator!=(const ArchiveRecords& other) const { return !(*this == other); }
};

// A name field's text: its bytes up to the first NUL, or all 16 when it holds none.
std::string nameFieldText(const NameField& field);
// A name field holding `text` followed by NULs; `text` must have at most 16 bytes.
NameField nameFieldOf(const std::string& text);

// One record read at a field reader's offset, failing (ArchiveError) on a read past the end or a
// position beyond 32-bit signed range; every byte of it is read, the two at +18 too.
EntryRecord readEntryRecord(FieldReader& reader, std::int64_t offset);

// The header's texts as the archive-information panel shows them: read up to a NUL, so a name
// field without one runs on into the bytes behind it.
struct HeaderTexts
{
    std::string internalName;
    std::vector<std::string> required; // one per required archive, its name only
};

// A resource list's own fields, as the record reader meets them, before its entries.
struct ListHeading
{
    std::size_t index = 0; // in the table
    std::size_t lists = 0; // in the table, all told
    std::uint32_t nameHash = 0;
    std::uint32_t directoryOffset = 0;
    std::size_t entries = 0;
};

// What a reader of the records is told as it goes: each list before its entries, then each
// entry once read. The loader names its rows here, so a load that fails halfway has shown how
// far it came.
struct RecordCallbacks
{
    std::function<void(const ListHeading& list)> list;
    std::function<void(const ListHeading& list, std::size_t entry, const EntryRecord& record)> entry;
};

// The one reading of an archive's records, with the rules the window's loader has always had;
// the loader, the writers' read-back and verify all read through it, so they agree on which files
// are archives. Every count and offset is a 32-bit signed number (larger is "Overflow"); every
// field the loader reads must lie inside the file ("Read past end of file"), while the bytes it
// never looks at (the two at +18, a name field's bytes behind the text) read as 0 past the end;
// the header's texts share the field reader's 4 MiB text budget; more than 5001 entries in all
// fail with "Subscript out of range".
class RecordReader
{
public:
    explicit RecordReader(const ByteSource& source);

    // Reads the header fields of a WDG`version` archive (4 or 5) into `records` and its texts;
    // returns the offset of the resource-list table. `named` is called once the internal ID and
    // name are read, before the required archives.
    std::int32_t readHeader(int version, ArchiveRecords& records, HeaderTexts& texts,
                            const std::function<void()>& named = {});
    // Reads the resource-list table at `table` and every directory into `records`.
    void readLists(std::int32_t table, ArchiveRecords& records, const RecordCallbacks& callbacks = {});

private:
    std::uint8_t looseByte(std::int64_t offset);
    NameField looseNameField(std::int64_t offset);

    FieldReader m_reader;
    BlockCache m_loose;
};

// Reads the magic and every record of an archive with RecordReader, without naming anything. A
// foreign magic is an ArchiveError, like any other failure.
ArchiveRecords readArchiveRecords(const ByteSource& source);

} // namespace tallowmere
