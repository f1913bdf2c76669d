#include "archive/ArchiveRecords.h"

#include "archive/ArchiveError.h"
#include "archive/WdgFormat.h"

#include <cstring>
#include <limits>

namespace tallowmere {
namespace {

std::int32_t toInt32(std::uint64_t value)
{
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        throw ArchiveError(errors::kOverflow);
    return static_cast<std::int32_t>(value);
}

std::uint32_t number32(FieldReader& reader, std::int64_t offset)
{
    return static_cast<std::uint32_t>(reader.ReadNumber(offset, 4));
}

std::uint8_t number8(FieldReader& reader, std::int64_t offset)
{
    return static_cast<std::uint8_t>(reader.ReadNumber(offset, 1));
}

} // namespace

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

std::string nameFieldText(const NameField& field)
{
    std::size_t length = 0;
    while (length < field.size() && field[length] != '\0')
        ++length;
    return std::string(field.data(), length);
}

NameField nameFieldOf(const std::string& text)
{
    NameField field{};
    std::memcpy(field.data(), text.data(), std::min(text.size(), field.size()));
    return field;
}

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

NameField readNameField(FieldReader& reader, std::int64_t offset)
{
    NameField field{};
    for (std::size_t i = 0; i < field.size(); ++i)
        field[i] = static_cast<char>(number8(reader, offset + static_cast<std::int64_t>(i)));
    return field;
}

RequiredRecord readRequiredRecord(FieldReader& reader, std::int64_t offset)
{
    RequiredRecord record;
    record.name = readNameField(reader, offset);
    record.id = number32(reader, offset + wdg::kRequiredIdField);
    return record;
}

ArchiveRecords readArchiveRecords(const ByteSource& source)
{
    char magic[wdg::kMagicLength] = {};
    if (source.readAt(0, magic, sizeof magic) != sizeof magic)
        throw ArchiveError(errors::kReadPastEnd);
    ArchiveRecords records;
    if (std::memcmp(magic, wdg::kMagic4, sizeof magic) == 0)
        records.version = 4;
    else if (std::memcmp(magic, wdg::kMagic5, sizeof magic) == 0)
        records.version = 5;
    else
        throw ArchiveError("Invalid file format: the file does not begin with WDG4 or WDG5");

    FieldReader reader(source);
    if (records.version == 5) {
        records.internalName = readNameField(reader, wdg::kInternalNameOffset);
        records.internalId = number32(reader, wdg::kInternalIdOffset);
        const std::int32_t required = toInt32(reader.ReadNumber(wdg::kRequiredCountOffset, 4));
        for (std::int32_t i = 0; i < required; ++i)
            records.required.push_back(
                readRequiredRecord(reader, wdg::kRequiredTableOffset + wdg::kRequiredRecordSize * i));
    }
    const std::int64_t table = toInt32(records.tableOffset());
    const std::int32_t lists = toInt32(reader.ReadNumber(wdg::kResourceCountOffset, 4));
    // Every entry record takes 20 bytes of the file; directories claiming more than the file
    // could hold overlap each other, and reading them all could take any amount of memory.
    const std::uint64_t roomForRecords = source.size() / wdg::kEntryRecordSize;
    std::uint64_t recordsRead = 0;
    for (std::int32_t i = 0; i < lists; ++i) {
        const std::int64_t w = toInt32(static_cast<std::uint64_t>(table + wdg::kResourceRecordSize * i));
        ResourceListRecord list;
        list.nameHash = number32(reader, w + wdg::kResourceNameHashField);
        list.directoryOffset = number32(reader, w + wdg::kResourceDirectoryField);
        const std::int32_t entries = toInt32(reader.ReadNumber(w + wdg::kResourceEntryCountField, 4));
        const std::int64_t directory = toInt32(list.directoryOffset);
        recordsRead += static_cast<std::uint64_t>(entries);
        if (recordsRead > roomForRecords)
            throw ArchiveError("The directories hold more entry records than the file has room for");
        list.entries.reserve(static_cast<std::size_t>(entries));
        for (std::int32_t j = 0; j < entries; ++j)
            list.entries.push_back(readEntryRecord(
                reader, toInt32(static_cast<std::uint64_t>(directory + wdg::kEntryRecordSize * j))));
        records.lists.push_back(std::move(list));
    }
    return records;
}

} // namespace tallowmere
