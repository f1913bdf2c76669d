#include "archive/ArchiveLoader.h"

#include "archive/ArchiveError.h"
#include "archive/EntryNaming.h"
#include "archive/FieldReader.h"
#include "archive/WdgFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tallowmere {
namespace {

// Counts and offsets of the header and directories are 32-bit signed numbers; anything that
// does not fit, read or computed, is an overflow.
std::int32_t toInt32(std::int64_t value)
{
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw ArchiveError(errors::kOverflow);
    return static_cast<std::int32_t>(value);
}

std::int32_t toInt32(std::uint64_t value)
{
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        throw ArchiveError(errors::kOverflow);
    return static_cast<std::int32_t>(value);
}

class Loader
{
public:
    Loader(const ByteSource& source, const Catalogues& catalogues, const LoadCallbacks& callbacks,
           LoadOutcome& outcome, LoadedArchive& archive)
        : m_reader(source), m_data(source, kTagBlockSize), m_raw(source), m_catalogues(catalogues),
          m_callbacks(callbacks), m_outcome(outcome), m_archive(archive)
    {}

    std::uint32_t number32(std::int64_t offset)
    {
        return static_cast<std::uint32_t>(m_reader.ReadNumber(offset, 4));
    }
    std::uint8_t number8(std::int64_t offset)
    {
        return static_cast<std::uint8_t>(m_reader.ReadNumber(offset, 1));
    }

    std::int32_t readHeader(int version)
    {
        ArchiveHeader& header = m_archive.header;
        header.version = version;
        m_archive.records.version = version;
        if (version == 4) {
            header.internalId = "0";
            m_outcome.internalId = header.internalId;
            header.internalName = "warzone";
            m_outcome.internalName = header.internalName;
            return static_cast<std::int32_t>(wdg::kWdg4TableOffset);
        }
        m_archive.records.internalId = number32(wdg::kInternalIdOffset);
        header.internalId = std::to_string(m_archive.records.internalId);
        m_outcome.internalId = header.internalId;
        header.internalName = m_reader.ReadText(wdg::kInternalNameOffset);
        m_archive.records.internalName = rawNameField(wdg::kInternalNameOffset);
        m_outcome.internalName = header.internalName;
        const std::int32_t required = toInt32(m_reader.ReadNumber(wdg::kRequiredCountOffset, 4));
        for (std::int32_t i = 0; i < required; ++i) {
            const std::int32_t record = toInt32(wdg::kRequiredTableOffset + wdg::kRequiredRecordSize * i);
            const std::uint32_t id = number32(record + wdg::kRequiredIdField);
            header.required.push_back("(" + std::to_string(id) + ") " + m_reader.ReadText(record));
            m_archive.records.required.push_back({rawNameField(record), id});
        }
        return toInt32(wdg::kRequiredTableOffset + wdg::kRequiredRecordSize * std::int64_t{required});
    }

    void readResourceLists(std::int32_t table)
    {
        const std::int32_t lists = toInt32(m_reader.ReadNumber(wdg::kResourceCountOffset, 4));
        NamingCounters counters;
        int shown = -1;
        for (std::int32_t i = 0; i < lists; ++i) {
            const std::int32_t w = toInt32(table + wdg::kResourceRecordSize * std::int64_t{i});
            const std::string listName =
                resourceListName(number32(w + wdg::kResourceNameHashField), m_catalogues);
            const std::int32_t entries = toInt32(m_reader.ReadNumber(w + wdg::kResourceEntryCountField, 4));
            m_archive.header.resourceLists.push_back(listName + " (" + std::to_string(entries) + ")");
            const std::int32_t directory = toInt32(m_reader.ReadNumber(w + wdg::kResourceDirectoryField, 4));
            const std::int64_t dataArea =
                std::int64_t{directory} + wdg::kEntryRecordSize * std::int64_t{entries};
            ResourceListRecord listRecord;
            listRecord.nameHash = number32(w + wdg::kResourceNameHashField);
            listRecord.directoryOffset = static_cast<std::uint32_t>(directory);

            for (std::int32_t j = 0; j < entries; ++j) {
                if (m_archive.entries.count() >= Entries::kCapacity)
                    throw ArchiveError(errors::kTooManyEntries);
                const std::int32_t r = toInt32(directory + wdg::kEntryRecordSize * std::int64_t{j});
                Entry entry;
                entry.mapFile = true;
                entry.nameHash = number32(r + wdg::kEntryNameHashField);
                const std::uint32_t typeHash = number32(r + wdg::kEntryTypeHashField);
                entry.typeHash = typeHash;
                entry.type = wdg::kMiscDataType;
                entry.size = number32(r + wdg::kEntrySizeField);
                const std::uint32_t dataOffset = number32(r + wdg::kEntryDataOffsetField);
                entry.passThrough =
                    dataOffset == wdg::kPassThroughMarker && entry.size == wdg::kPassThroughMarker;
                entry.dataOffset = std::int64_t{dataOffset} + dataArea;
                entry.softwareFlag = number8(r + wdg::kEntrySoftwareFlagField);
                entry.texturePage = number8(r + wdg::kEntryTexturePageField);
                entry.resourceList = listName;
                EntryRecord record;
                record.typeHash = typeHash;
                record.nameHash = entry.nameHash;
                record.dataOffset = dataOffset;
                record.size = entry.size;
                record.softwareFlag = entry.softwareFlag;
                record.texturePage = entry.texturePage;
                record.unread = {rawByte(r + wdg::kEntryUnreadField),
                                 rawByte(r + wdg::kEntryUnreadField + 1)};
                listRecord.entries.push_back(record);
                nameEntry(entry, typeHash, m_data, counters, m_catalogues);
                m_archive.entries.append(std::move(entry));

                if (m_callbacks.progress) {
                    const double p = (static_cast<double>(i) / lists +
                                      static_cast<double>(j) / entries / static_cast<double>(lists)) *
                                     100;
                    const int percent = p > 100 ? 100 : static_cast<int>(std::nearbyint(p));
                    if (percent != shown) {
                        shown = percent;
                        m_callbacks.progress(percent);
                    }
                }
            }
            m_archive.records.lists.push_back(std::move(listRecord));
        }
    }

    // Bytes the window never reads are kept for writing only; where the file ends before them
    // they are 0, and the load goes on as if they had not been looked at.
    std::uint8_t rawByte(std::int64_t offset)
    {
        const int byte = m_raw.byteAt(static_cast<std::uint64_t>(offset));
        return byte < 0 ? 0 : static_cast<std::uint8_t>(byte);
    }
    NameField rawNameField(std::int64_t offset)
    {
        NameField field{};
        for (std::size_t i = 0; i < field.size(); ++i)
            field[i] = static_cast<char>(rawByte(offset + static_cast<std::int64_t>(i)));
        return field;
    }

private:
    FieldReader m_reader;
    // Content tags lie in the data areas, away from the directories: a cache of their own.
    BlockCache m_data;
    // The record bytes the field reader never reads, beside the directories.
    BlockCache m_raw;
    const Catalogues& m_catalogues;
    const LoadCallbacks& m_callbacks;
    LoadOutcome& m_outcome;
    LoadedArchive& m_archive;
};

int versionOf(const ByteSource& source)
{
    char magic[wdg::kMagicLength] = {};
    if (source.readAt(0, magic, sizeof magic) != sizeof magic)
        return 0;
    if (std::memcmp(magic, wdg::kMagic4, sizeof magic) == 0)
        return 4;
    if (std::memcmp(magic, wdg::kMagic5, sizeof magic) == 0)
        return 5;
    return 0;
}

} // namespace

LoadOutcome loadArchive(const std::string& path, const Catalogues& catalogues, const LoadCallbacks& callbacks)
{
    std::string error;
    std::shared_ptr<ByteSource> source = FileSource::open(path, &error);
    if (!source) {
        LoadOutcome outcome;
        outcome.error = error;
        return outcome;
    }
    return loadArchive(std::move(source), path, catalogues, callbacks);
}

LoadOutcome loadArchive(std::shared_ptr<ByteSource> source, const std::string& path,
                        const Catalogues& catalogues, const LoadCallbacks& callbacks)
{
    LoadOutcome outcome;
    auto archive = std::make_unique<LoadedArchive>();
    archive->path = path;
    archive->source = source;
    try {
        int version = versionOf(*source);
        if (version == 0) {
            const ForeignMagicAnswer answer =
                callbacks.foreignMagic ? callbacks.foreignMagic() : ForeignMagicAnswer::Abort;
            if (answer == ForeignMagicAnswer::Abort) {
                outcome.status = LoadStatus::Abandoned;
                return outcome;
            }
            if (answer == ForeignMagicAnswer::Retry) {
                outcome.status = LoadStatus::RetryRequested;
                return outcome;
            }
            version = 5;
        }
        if (callbacks.accepted)
            callbacks.accepted();
        Loader loader(*source, catalogues, callbacks, outcome, *archive);
        loader.readResourceLists(loader.readHeader(version));
    } catch (const ArchiveError& failure) {
        outcome.status = LoadStatus::Failed;
        outcome.error = failure.what();
        if (callbacks.progress)
            callbacks.progress(0);
        return outcome;
    } catch (const std::bad_alloc&) {
        outcome.status = LoadStatus::Failed;
        outcome.error = "Out of memory";
        if (callbacks.progress)
            callbacks.progress(0);
        return outcome;
    }
    if (callbacks.progress)
        callbacks.progress(0);
    outcome.status = LoadStatus::Loaded;
    outcome.archive = std::move(archive);
    return outcome;
}

std::string loadFailureMessage(const std::string& description, const std::string& path)
{
    return "Error: \r" + description + "\r" + path;
}

std::string archiveCaption(const std::string& path)
{
    std::size_t cut = path.find_last_of('/');
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    return name + " - Tallowmere";
}

} // namespace tallowmere
