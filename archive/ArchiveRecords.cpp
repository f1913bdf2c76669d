/*
 * Reads an archive's stored WDG records. RecordReader::readHeader returns the resource-list
 * table's offset, which readLists then takes, so the header is read first. Fields the loader shows
 * go through FieldReader, where a read past the end fails. The bytes that are only kept (the two
 * at +18 and a name field's raw bytes) go through a BlockCache, where past the end reads as 0.
 * Every count and computed offset passes toInt32, so anything beyond 32-bit signed range fails
 * with "Overflow". The structs' helpers locate a list's data and compare records field by field.
 */
#include "archive/ArchiveRecords.h"

#include "archive/ArchiveError.h"
#include "archive/WdgFormat.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tallowmere {
namespace {

// Any value above 2147483647 fails: a stored count of 0x80000000 throws "Overflow" instead of
// becoming negative.
std::int32_t toInt32(std::uint64_t value)
{
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        throw ArchiveError(errors::kOverflow);
    return static_cast<std::int32_t>(value);
}

// The cast narrows ReadNumber's result to the 4-byte field's width; number8 does the same for
// single bytes.
std::uint32_t number32(FieldReader& reader, std::int64_t offset)
{
    return static_cast<std::uint32_t>(reader.ReadNumber(offset, 4));
}

std::uint8_t number8(FieldReader& reader, std::int64_t offset)
{
    return static_cast<std::uint8_t>(reader.ReadNumber(offset, 1));
}

} // namespace

// Both the offset and the size must hold the marker; a record with only one of them is an ordinary
// entry.
bool EntryRecord::passThrough() const
{
    return dataOffset == wdg::kPassThroughMarker && size == wdg::kPassThroughMarker;
}

bool EntryRecord::operator==(const EntryRecord& other) const
{
    return typeHash == other.typeHash && nameHash == other.nameHash && dataOffset == other.dataOffset &&
           size == other.size && softwareFlag == other.softwareFlag && texturePage == other.texturePage &&
           unread == other.unread;
}

// Widened to 64 bits, so a directory near the 4 GiB mark plus its records cannot wrap.
std::uint64_t ResourceListRecord::dataArea() const
{
    return std::uint64_t{directoryOffset} + wdg::kEntryRecordSize * std::uint64_t{entries.size()};
}

bool ResourceListRecord::operator==(const ResourceListRecord& other) const
{
    return nameHash == other.nameHash && directoryOffset == other.directoryOffset && entries == other.entries;
}

std::size_t ArchiveRecords::entryCount() const
{
    std::size_t count = 0;
    for (const ResourceListRecord& list : lists)
        count += list.entries.size();
    return count;
}

// WDG4 has no required-archive table, so its resource-list table sits at a fixed offset. In WDG5
// the table follows the required records: two of them put it at kRequiredTableOffset + 2 ×
// kRequiredRecordSize.
std::uint64_t ArchiveRecords::tableOffset() const
{
    if (version == 4)
        return wdg::kWdg4TableOffset;
    return wdg::kRequiredTableOffset + wdg::kRequiredRecordSize * std::uint64_t{required.size()};
}

bool ArchiveRecords::operator==(const ArchiveRecords& other) const
{
    return version == other.version && internalName == other.internalName && internalId == other.internalId &&
           required == other.required && lists == other.lists;
}

// Stops at the first NUL, or takes all 16 bytes when there is none.
std::string nameFieldText(const NameField& field)
{
    std::size_t length = 0;
    while (length < field.size() && field[length] != '\0')
        ++length;
    return std::string(field.data(), length);
}

// The value-initialised field supplies the NUL padding behind the copied text.
NameField nameFieldOf(const std::string& text)
{
    NameField field{};
    std::memcpy(field.data(), text.data(), std::min(text.size(), field.size()));
    return field;
}

// Unlike readLists, this reads the two bytes at +18 through the field reader, so a record whose
// last bytes lie past the end fails here.
EntryRecord readEntryRecord(FieldReader& reader, std::int64_t offset)
{
    EntryRecord record;
    record.typeHash = number32(reader, offset + wdg::kEntryTypeHashField);
    record.nameHash = number32(reader, offset + wdg::kEntryNameHashField);
    record.dataOffset = number32(reader, offset + wdg::kEntryDataOffsetField);
    record.size = number32(reader, offset + wdg::kEntrySizeField);
    record.softwareFlag = number8(reader, offset + wdg::kEntrySoftwareFlagField);
    record.texturePage = number8(reader, offset + wdg::kEntryTexturePageField);
    record.unread[0] = number8(reader, offset + wdg::kEntryUnreadField);
    record.unread[1] = number8(reader, offset + wdg::kEntryUnreadField + 1);
    return record;
}

RecordReader::RecordReader(const ByteSource& source) : m_reader(source), m_loose(source) {}

// A negative result from the cache reads as 0, so these bytes never fail a read.
std::uint8_t RecordReader::looseByte(std::int64_t offset)
{
    const int byte = m_loose.byteAt(static_cast<std::uint64_t>(offset));
    return byte < 0 ? 0 : static_cast<std::uint8_t>(byte);
}

NameField RecordReader::looseNameField(std::int64_t offset)
{
    NameField field{};
    for (std::size_t i = 0; i < field.size(); ++i)
        field[i] = static_cast<char>(looseByte(offset + static_cast<std::int64_t>(i)));
    return field;
}

// WDG4 returns at once, leaving the internal ID, name and required list in records untouched. For
// WDG5, ReadText reads the shown name up to a NUL, and the raw 16-byte field is kept separately.
// named runs before the required count is read, so the caller has the ID and name even when that
// count is bad.
std::int32_t RecordReader::readHeader(int version, ArchiveRecords& records, HeaderTexts& texts,
                                      const std::function<void()>& named)
{
    records.version = version;
    if (version == 4)
        return static_cast<std::int32_t>(wdg::kWdg4TableOffset);
    records.internalId = number32(m_reader, wdg::kInternalIdOffset);
    texts.internalName = m_reader.ReadText(wdg::kInternalNameOffset);
    records.internalName = looseNameField(wdg::kInternalNameOffset);
    if (named)
        named();
    // The count is read unsigned, so toInt32 is what rejects counts of 2^31 and above.
    const std::int32_t required = toInt32(m_reader.ReadNumber(wdg::kRequiredCountOffset, 4));
    for (std::int32_t i = 0; i < required; ++i) {
        // Each offset is formed in 64 bits and only then checked, so a large index cannot wrap
        // before toInt32 sees it.
        const std::int32_t record = toInt32(static_cast<std::uint64_t>(
            wdg::kRequiredTableOffset + wdg::kRequiredRecordSize * std::int64_t{i}));
        RequiredRecord read;
        read.id = number32(m_reader, record + wdg::kRequiredIdField);
        texts.required.push_back(m_reader.ReadText(record));
        read.name = looseNameField(record);
        records.required.push_back(read);
    }
    // The table begins right behind the last required record; with no required archives it begins
    // at kRequiredTableOffset itself.
    return toInt32(static_cast<std::uint64_t>(wdg::kRequiredTableOffset +
                                              wdg::kRequiredRecordSize * std::int64_t{required}));
}

// For each list, the list callback runs before its entries are read, and each entry callback runs
// right after its record is read. A list joins records.lists only after all its entries are read,
// so a throw midway leaves that list out, while earlier lists stay.
void RecordReader::readLists(std::int32_t table, ArchiveRecords& records, const RecordCallbacks& callbacks)
{
    const std::int32_t lists = toInt32(m_reader.ReadNumber(wdg::kResourceCountOffset, 4));
    std::size_t read = 0;
    for (std::int32_t i = 0; i < lists; ++i) {
        const std::int32_t w =
            toInt32(static_cast<std::uint64_t>(table + wdg::kResourceRecordSize * std::int64_t{i}));
        ResourceListRecord list;
        list.nameHash = number32(m_reader, w + wdg::kResourceNameHashField);
        const std::int32_t entries = toInt32(m_reader.ReadNumber(w + wdg::kResourceEntryCountField, 4));
        const std::int32_t directory = toInt32(m_reader.ReadNumber(w + wdg::kResourceDirectoryField, 4));
        // directory is non-negative after toInt32, so the cast to unsigned keeps its value.
        list.directoryOffset = static_cast<std::uint32_t>(directory);
        ListHeading heading;
        heading.index = static_cast<std::size_t>(i);
        heading.lists = static_cast<std::size_t>(lists);
        heading.nameHash = list.nameHash;
        heading.directoryOffset = list.directoryOffset;
        heading.entries = static_cast<std::size_t>(entries);
        if (callbacks.list)
            callbacks.list(heading);
        // The reservation is capped at what the entry capacity still allows, so a damaged count
        // near two billion reserves no more than that remainder. read never exceeds the capacity,
        // so the cap is never negative.
        list.entries.reserve(static_cast<std::size_t>(std::min<std::int64_t>(
            entries, std::int64_t{wdg::kEntryCapacity} - static_cast<std::int64_t>(read))));
        // The capacity check runs before each record, so exactly kEntryCapacity records across all
        // lists can be read, and the next one throws.
        for (std::int32_t j = 0; j < entries; ++j) {
            // The entry table's capacity bounds what a damaged count can make the reader allocate.
            if (read >= static_cast<std::size_t>(wdg::kEntryCapacity))
                throw ArchiveError(errors::kTooManyEntries);
            const std::int32_t r =
                toInt32(static_cast<std::uint64_t>(directory + wdg::kEntryRecordSize * std::int64_t{j}));
            EntryRecord entry;
            entry.nameHash = number32(m_reader, r + wdg::kEntryNameHashField);
            entry.typeHash = number32(m_reader, r + wdg::kEntryTypeHashField);
            entry.size = number32(m_reader, r + wdg::kEntrySizeField);
            entry.dataOffset = number32(m_reader, r + wdg::kEntryDataOffsetField);
            entry.softwareFlag = number8(m_reader, r + wdg::kEntrySoftwareFlagField);
            entry.texturePage = number8(m_reader, r + wdg::kEntryTexturePageField);
            // Read loosely, unlike in readEntryRecord: these two bytes read as 0 past the end
            // instead of failing.
            entry.unread = {looseByte(r + wdg::kEntryUnreadField), looseByte(r + wdg::kEntryUnreadField + 1)};
            list.entries.push_back(entry);
            ++read;
            if (callbacks.entry)
                callbacks.entry(heading, static_cast<std::size_t>(j), entry);
        }
        records.lists.push_back(std::move(list));
    }
}

// A file shorter than the magic fails with "Read past end of file", and a foreign magic fails too,
// where the loader would ask instead. No callbacks are passed, and the header texts are dropped on
// return.
ArchiveRecords readArchiveRecords(const ByteSource& source)
{
    char magic[wdg::kMagicLength] = {};
    if (source.readAt(0, magic, sizeof magic) != sizeof magic)
        throw ArchiveError(errors::kReadPastEnd);
    int version = 0;
    if (std::memcmp(magic, wdg::kMagic4, sizeof magic) == 0)
        version = 4;
    else if (std::memcmp(magic, wdg::kMagic5, sizeof magic) == 0)
        version = 5;
    else
        throw ArchiveError("Invalid file format: the file does not begin with WDG4 or WDG5");
    ArchiveRecords records;
    HeaderTexts texts;
    RecordReader reader(source);
    reader.readLists(reader.readHeader(version, records, texts), records);
    return records;
}

} // namespace tallowmere
