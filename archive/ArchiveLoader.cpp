/*
 * Turns a file into a LoadedArchive for the window. loadArchive tries a zip package first;
 * otherwise it reads the WDG magic, asks the caller about a foreign magic, and then drives Loader.
 * Loader's readHeader must run before readResourceLists, because it returns the offset of the
 * resource-list table. Loader gives RecordReader callbacks that fill the header texts, name each
 * entry row and report progress, writing straight into the outcome and the archive it holds by
 * reference. An ArchiveError or std::bad_alloc anywhere in the load becomes a Failed outcome with
 * progress reset to 0, while header texts already copied into the outcome stay set.
 */
#include "archive/ArchiveLoader.h"

#include "archive/ArchiveError.h"
#include "archive/EntryNaming.h"
#include "archive/FieldReader.h"
#include "archive/FileListFilter.h"
#include "archive/WdgFormat.h"
#include "archive/zip/ZipLoader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tallowmere {
namespace {

// The records are read by the one record reader every reader of archives shares; the loader
// adds what the window shows: the header's texts, the lists' names and the entries named.
class Loader
{
public:
    // Keeps references to the catalogues, callbacks, outcome and archive, so all four must outlive
    // the Loader, as they do inside loadArchive.
    Loader(const ByteSource& source, const Catalogues& catalogues, const LoadCallbacks& callbacks,
           LoadOutcome& outcome, LoadedArchive& archive)
        : m_records(source), m_data(source, kTagBlockSize), m_catalogues(catalogues), m_callbacks(callbacks),
          m_outcome(outcome), m_archive(archive)
    {}

    // Copies the ID and name into the outcome as well as the header, so a load that fails later
    // still reports them. For WDG5 the copy happens in the named callback, before the
    // required-archive records are read, so a bad required count does not lose them.
    std::int32_t readHeader(int version)
    {
        ArchiveHeader& header = m_archive.header;
        header.version = version;
        // WDG4 has no header fields to read: the ID and name are fixed texts, set before the
        // record reader returns the fixed table offset.
        if (version == 4) {
            header.internalId = "0";
            m_outcome.internalId = header.internalId;
            header.internalName = "warzone";
            m_outcome.internalName = header.internalName;
            return m_records.readHeader(version, m_archive.records, m_texts);
        }
        const std::int32_t table = m_records.readHeader(version, m_archive.records, m_texts, [&] {
            header.internalId = std::to_string(m_archive.records.internalId);
            m_outcome.internalId = header.internalId;
            header.internalName = m_texts.internalName;
            m_outcome.internalName = header.internalName;
        });
        // readHeader grows records.required and m_texts.required together, so index i means the
        // same record in both; an archive needing ID 12 whose text is "base" gets the row "(12)
        // base".
        for (std::size_t i = 0; i < m_archive.records.required.size(); ++i)
            header.required.push_back("(" + std::to_string(m_archive.records.required[i].id) + ") " +
                                      m_texts.required[i]);
        return table;
    }

    // The list callback runs before each list's entries and leaves listName and dataArea for the
    // entry callback, so the two lambdas share those locals and depend on that order.
    void readResourceLists(std::int32_t table)
    {
        NamingCounters counters;
        int shown = -1;
        std::string listName;
        std::int64_t dataArea = 0;
        RecordCallbacks callbacks;
        callbacks.list = [&](const ListHeading& list) {
            listName = resourceListName(list.nameHash, m_catalogues);
            m_archive.header.resourceLists.push_back(listName + " (" + std::to_string(list.entries) + ")");
            // Entries store data offsets relative to the end of their list's directory, e.g. a
            // directory at 1000 with 3 entries has its data area at 1000 + 3 × kEntryRecordSize;
            // 64-bit arithmetic keeps a large count from wrapping.
            dataArea = std::int64_t{list.directoryOffset} +
                       wdg::kEntryRecordSize * static_cast<std::int64_t>(list.entries);
        };
        callbacks.entry = [&](const ListHeading& list, std::size_t index, const EntryRecord& record) {
            Entry entry;
            entry.mapFile = true;
            entry.nameHash = record.nameHash;
            entry.typeHash = record.typeHash;
            entry.type = wdg::kMiscDataType;
            entry.size = record.size;
            entry.passThrough = record.passThrough();
            // Turns the stored relative offset into an absolute file offset; both parts are
            // widened to 64 bits, so the sum cannot wrap.
            entry.dataOffset = std::int64_t{record.dataOffset} + dataArea;
            entry.softwareFlag = record.softwareFlag;
            entry.texturePage = record.texturePage;
            entry.resourceList = listName;
            nameEntry(entry, record.typeHash, m_data, counters, m_catalogues);
            m_archive.entries.append(std::move(entry));

            // Progress counts whole lists done plus the fraction of the current list. For the list
            // at index 1 of 4, at entry 5 of 10, it is (1/4 + 5/10/4) × 100 = 37.5, rounded to 38.
            // The entry callback only runs for a list with entries, so list.entries is never 0
            // here.
            if (m_callbacks.progress) {
                const double p = (static_cast<double>(list.index) / static_cast<double>(list.lists) +
                                  static_cast<double>(index) / static_cast<double>(list.entries) /
                                      static_cast<double>(list.lists)) *
                                 100;
                const int percent = p > 100 ? 100 : static_cast<int>(std::nearbyint(p));
                // Only a change of the rounded percentage reaches the callback, and since p only
                // grows, each percentage is reported at most once; shown starts at -1, so the
                // first value always is.
                if (percent != shown) {
                    shown = percent;
                    m_callbacks.progress(percent);
                }
            }
        };
        // Can throw midway on a bad count, an offset out of range or too many entries; rows
        // appended before then stay in m_archive, which loadArchive then discards.
        m_records.readLists(table, m_archive.records, callbacks);
    }

private:
    RecordReader m_records;
    HeaderTexts m_texts;
    // Content tags lie in the data areas, away from the directories: a cache of their own.
    BlockCache m_data;
    const Catalogues& m_catalogues;
    const LoadCallbacks& m_callbacks;
    LoadOutcome& m_outcome;
    LoadedArchive& m_archive;
};

// A file shorter than the magic gets the same 0 as an unknown magic, so the caller asks about it
// rather than failing outright.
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

// The end of a load that read the whole archive: the bar back to 0, the archive handed over.
LoadOutcome finishedLoad(std::unique_ptr<LoadedArchive> archive, const LoadCallbacks& callbacks,
                         LoadOutcome outcome = {})
{
    if (callbacks.progress)
        callbacks.progress(0);
    outcome.status = LoadStatus::Loaded;
    outcome.archive = std::move(archive);
    return outcome;
}

} // namespace

// The outcome's default status is Failed, so an open failure needs only the message.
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
        // A zip package is recognised before the WDG magic is read; its read failures land in the
        // same catch clauses below.
        if (looksLikeZip(*source)) {
            if (callbacks.accepted)
                callbacks.accepted();
            readZipPackage(source, catalogues, callbacks, *archive);
            return finishedLoad(std::move(archive), callbacks);
        }
        int version = versionOf(*source);
        if (version == 0) {
            // Without a foreignMagic callback the answer is Abort, and the load is abandoned.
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
            // ReadAsWdg5 reads the file with the WDG5 layout whatever its first four bytes are.
            version = 5;
        }
        if (callbacks.accepted)
            callbacks.accepted();
        // Because Loader writes through references, the internal ID and name it reaches before a
        // failure are already in outcome when a catch clause returns it.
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
    // The existing outcome is passed on instead of a fresh one, so the internal ID and name set
    // during reading are kept.
    return finishedLoad(std::move(archive), callbacks, std::move(outcome));
}

std::string loadFailureMessage(const std::string& description, const std::string& path)
{
    // With description "Overflow" and path "a.wdg" the message is "Error: \rOverflow\ra.wdg".
    return "Error: \r" + description + "\r" + path;
}

std::string entryInformation(const LoadedArchive& archive, int row)
{
    // row must index entries; a zip row beyond zipMembers falls back to the WDG record message.
    const Entry& entry = archive.entries[row];
    if (archive.format == ArchiveFormat::Zip && static_cast<std::size_t>(row) < archive.zipMembers.size())
        return zipMemberInfo(archive.zipMembers[static_cast<std::size_t>(row)], entry.name);
    return entryInfoMessage(entry);
}

std::string archiveCaption(const std::string& path)
{
    // Only '/' separates directories: "maps/base.wdg" gives "base.wdg - Tallowmere", and a path
    // without '/' is used whole.
    std::size_t cut = path.find_last_of('/');
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    return name + " - Tallowmere";
}

} // namespace tallowmere
