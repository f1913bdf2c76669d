/*
 * Checks a WDG archive's layout, reporting what is wrong as problems and what is only unusual as
 * notes. readAll works in stages: the header and resource-list table, then each directory, then
 * each entry's data, then overlaps and bytes no record covers. Each stage records half-open byte
 * ranges whose owner indexes m_owners; m_covered holds the header and readable directories that
 * data is checked against. A stage that finds the layout unusable returns early, and a FieldReader
 * failure ends readAll through run's catch. Only when readAll found no problems does run repeat
 * the loader's reading through readArchiveRecords.
 */
#include "archive/ArchiveVerifier.h"

#include "archive/ArchiveError.h"
#include "archive/ArchiveRecords.h"
#include "archive/FieldReader.h"
#include "archive/WdgFormat.h"
#include "gamehash/HashText.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <new>

namespace tallowmere {
namespace {

// The largest offset RecordReader's toInt32 accepts; a structure ending beyond it is a problem
// even when the file holds it.
constexpr std::uint64_t kReachable = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
// At most this many gaps are noted one by one; the rest share one note giving their count.
constexpr std::size_t kGapsListed = 10;

// Half-open: begin is the first byte and end the byte after the last.
struct Range
{
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::size_t owner = 0; // index into the owners' names
};

// Prints the range inclusively: begin 32 and end 52 give "bytes 32 to 51". It is only called with
// end above begin.
std::string rangeText(std::uint64_t begin, std::uint64_t end)
{
    return "bytes " + std::to_string(begin) + " to " + std::to_string(end - 1);
}

class Verifier
{
public:
    // The size is taken once, and every end-of-file check compares against it.
    explicit Verifier(const ByteSource& source) : m_source(source), m_reader(source), m_size(source.size()) {}

    // Any ArchiveError from readAll becomes one problem for the whole archive and stops the layout
    // checks where they were.
    VerifyReport run()
    {
        try {
            readAll();
        } catch (const ArchiveError& failure) {
            problem("archive", std::string("reading stopped: ") + failure.what());
        }
        // The layout may be sound and the archive still one the program cannot read (too many
        // entries, header texts that run on): the same reading the loader does must succeed too.
        if (m_report.problems.empty()) {
            try {
                // Runs only after a clean layout, so a failure here is what the loader's own
                // reading would report.
                readArchiveRecords(m_source);
            } catch (const ArchiveError& failure) {
                const std::string what = failure.what();
                // Only "Subscript out of range" gets an explanation naming the entry capacity,
                // since that message alone does not say what was out of range.
                problem("archive", "the program cannot read it: " + what +
                                       (what == errors::kTooManyEntries
                                            ? " (it holds more than " + std::to_string(wdg::kEntryCapacity) +
                                                  " entries, the most the entry table takes)"
                                            : std::string()));
            } catch (const std::bad_alloc&) {
                problem("archive", "the program cannot read it: out of memory");
            }
        }
        return std::move(m_report);
    }

private:
    void problem(std::string where, std::string what)
    {
        m_report.problems.push_back({std::move(where), std::move(what)});
    }
    void note(std::string where, std::string what)
    {
        m_report.notes.push_back({std::move(where), std::move(what)});
    }

    // Each early return below skips the later stages, which rely on the ranges checked before
    // them.
    void readAll()
    {
        char magic[wdg::kMagicLength] = {};
        // A file too short for the magic and a foreign magic are the same problem.
        if (m_source.readAt(0, magic, sizeof magic) != sizeof magic ||
            (std::memcmp(magic, wdg::kMagic4, 4) != 0 && std::memcmp(magic, wdg::kMagic5, 4) != 0)) {
            problem("header", "the file does not begin with WDG4 or WDG5");
            return;
        }
        // The magic matched one of the two, so its fourth character tells them apart.
        m_report.version = magic[3] == '4' ? 4 : 5;
        std::uint64_t table = wdg::kWdg4TableOffset;
        if (m_report.version == 5) {
            if (m_size < static_cast<std::uint64_t>(wdg::kRequiredTableOffset)) {
                problem("header", "the file is shorter than the 32-byte WDG5 header");
                return;
            }
            const std::uint64_t required = m_reader.ReadNumber(wdg::kRequiredCountOffset, 4);
            // In 64 bits, the largest stored count times the record size cannot wrap, so the
            // comparison with the file size is exact.
            table = wdg::kRequiredTableOffset + wdg::kRequiredRecordSize * required;
            if (table > m_size) {
                problem("header", std::to_string(required) + " required-archive records would end at byte " +
                                      std::to_string(table) + ", past the end of the file (" +
                                      std::to_string(m_size) + " bytes)");
                return;
            }
        } else if (m_size < static_cast<std::uint64_t>(wdg::kWdg4TableOffset)) {
            problem("header", "the file is shorter than the 8-byte WDG4 header");
            return;
        }
        const std::uint64_t lists = m_reader.ReadNumber(wdg::kResourceCountOffset, 4);
        const std::uint64_t tableEnd = table + wdg::kResourceRecordSize * lists;
        if (tableEnd > m_size) {
            problem("header", "the table of " + std::to_string(lists) + " resource lists would end at byte " +
                                  std::to_string(tableEnd) + ", past the end of the file (" +
                                  std::to_string(m_size) + " bytes)");
            return;
        }
        // Since tableEnd is at most the file size here, only a file over 2 GiB can reach this
        // check.
        if (tableEnd > kReachable) {
            problem("header", "the resource-list table lies past 2 GiB, where the reader cannot reach it");
            return;
        }
        m_report.lists = static_cast<std::size_t>(lists);
        // Owner 0 is the header and table, which begin at byte 0.
        m_owners.push_back("the header and resource-list table");
        m_covered.push_back({0, tableEnd, 0});

        // Directories first: where each lies, and whether it fits.
        struct ListInfo
        {
            std::uint32_t hash = 0;
            std::uint64_t directory = 0;
            std::uint64_t count = 0;
            bool readable = false;
        };
        std::vector<ListInfo> infos;
        std::vector<Range> directories;
        std::uint64_t records = 0;
        // The table lies inside the file, so reading the three fields of every list cannot fail,
        // even for a list whose directory later proves unusable.
        for (std::uint64_t i = 0; i < lists; ++i) {
            const auto w = static_cast<std::int64_t>(table + wdg::kResourceRecordSize * i);
            ListInfo info;
            info.hash = static_cast<std::uint32_t>(m_reader.ReadNumber(w + wdg::kResourceNameHashField, 4));
            info.directory = m_reader.ReadNumber(w + wdg::kResourceDirectoryField, 4);
            info.count = m_reader.ReadNumber(w + wdg::kResourceEntryCountField, 4);
            const std::string where = listName(static_cast<std::size_t>(i), info.hash);
            const std::uint64_t end = info.directory + wdg::kEntryRecordSize * info.count;
            // Counts the entries of every list, readable or not, against the capacity the program
            // reads in all.
            records += info.count;
            if (info.count == 0) {
                // An empty list's directory offset is never used to read anything.
                infos.push_back(info);
                continue;
            }
            // The checks run in order, and a list is reported for the first one it fails; only a
            // list that passes them all is marked readable and has its entries examined below.
            if (end > m_size) {
                problem(where, "its directory of " + std::to_string(info.count) + " entries at byte " +
                                   std::to_string(info.directory) + " ends at byte " + std::to_string(end) +
                                   ", past the end of the file (" + std::to_string(m_size) + " bytes)");
            } else if (end > kReachable) {
                problem(where, "its directory lies past 2 GiB, where the reader cannot reach it");
            } else if (info.count > 0 && info.directory < tableEnd) {
                problem(where, "its directory (" + rangeText(info.directory, end) +
                                   ") overlaps the header or the resource-list table (bytes 0 to " +
                                   std::to_string(tableEnd - 1) + ")");
            } else {
                info.readable = true;
                if (info.count > 0) {
                    m_owners.push_back("the directory of " + where);
                    directories.push_back({info.directory, end, m_owners.size() - 1});
                }
            }
            infos.push_back(info);
        }
        // Checked only after every list record is read, so each list's own problems are reported
        // alongside the total.
        if (records > static_cast<std::uint64_t>(wdg::kEntryCapacity)) {
            // The program reads no more (and reading more could take any time and memory).
            problem("archive", "the lists count " + std::to_string(records) +
                                   " entry records, more than the " + std::to_string(wdg::kEntryCapacity) +
                                   " the program reads");
            return;
        }

        // Sorting by start and keeping the range that reaches furthest finds each overlap in one
        // pass. With A at [100,200), B at [150,180) and C at [190,250), B is reported against A as
        // bytes 150 to 179, and C against A as bytes 190 to 199, because A's end is still the
        // furthest when C is met.
        std::sort(directories.begin(), directories.end(),
                  [](const Range& a, const Range& b) { return a.begin < b.begin; });
        std::uint64_t furthest = 0;
        std::size_t furthestOwner = 0;
        for (const Range& range : directories) {
            if (range.begin < furthest)
                problem(m_owners[range.owner], "it overlaps " + m_owners[furthestOwner] + " (" +
                                                   rangeText(range.begin, std::min(furthest, range.end)) +
                                                   ")");
            if (range.end > furthest) {
                furthest = range.end;
                furthestOwner = range.owner;
            }
        }
        // A directory that overlaps another is read anyway: each entry record is still a record.
        m_covered.insert(m_covered.end(), directories.begin(), directories.end());

        // Then every entry's data.
        std::vector<Range> data;
        std::size_t row = 0;
        for (std::size_t i = 0; i < infos.size(); ++i) {
            const ListInfo& info = infos[i];
            // A skipped list still advances row by its count, capped at the file size, so later
            // lists' rows are numbered as if every record had been read.
            if (!info.readable) {
                row += static_cast<std::size_t>(std::min<std::uint64_t>(info.count, m_size));
                continue;
            }
            // As in ResourceListRecord::dataArea, data offsets count from the end of the
            // directory.
            const std::uint64_t dataArea = info.directory + wdg::kEntryRecordSize * info.count;
            // Kept per list, so equal name hashes in different lists are not noted.
            std::map<std::uint32_t, std::size_t> firstOfHash;
            for (std::uint64_t j = 0; j < info.count; ++j, ++row) {
                const EntryRecord entry = readEntryRecord(
                    m_reader, static_cast<std::int64_t>(info.directory + wdg::kEntryRecordSize * j));
                ++m_report.entries;
                const std::string where = entryName(i, static_cast<std::size_t>(j), row, entry.nameHash);
                // emplace keeps the first row for a hash, so every later duplicate is reported
                // against that first row.
                const auto [first, fresh] = firstOfHash.emplace(entry.nameHash, row);
                if (!fresh)
                    note(where, "has the same name hash as row " + std::to_string(first->second) +
                                    " of the same list; the game sees only one of them");
                // Pass-through and empty entries occupy no bytes, so they take no part in the
                // overlap or gap checks.
                if (entry.passThrough() || entry.size == 0)
                    continue;
                const std::uint64_t begin = dataArea + entry.dataOffset;
                const std::uint64_t end = begin + entry.size;
                // Data running past the end is a problem and gets no range, so it is neither
                // checked for overlap nor counted as covering bytes.
                if (end > m_size) {
                    problem(where, "its data (" + std::to_string(entry.size) + " bytes at byte " +
                                       std::to_string(begin) + ") runs past the end of the file (" +
                                       std::to_string(m_size) + " bytes)");
                    continue;
                }
                m_owners.push_back(where);
                data.push_back({begin, end, m_owners.size() - 1});
            }
        }

        // Data against the directories and the header.
        std::vector<Range> fixed(m_covered.begin(), m_covered.end());
        // fixed holds the header, the table and the readable directories; m_covered itself stays
        // unsorted, and the gap sweep sorts its own copy.
        std::sort(fixed.begin(), fixed.end(),
                  [](const Range& a, const Range& b) { return a.begin < b.begin; });
        for (const Range& range : data) {
            // The last fixed range starting before the data's end is the only one that can
            // overlap it unless fixed ranges overlap each other, which is reported above.
            auto after =
                std::lower_bound(fixed.begin(), fixed.end(), range.end,
                                 [](const Range& a, std::uint64_t value) { return a.begin < value; });
            // lower_bound found the first fixed range beginning at or after the data's end; the
            // loop steps back to the last range beginning before it and checks only that one. With
            // fixed ranges [0,40) and [100,160) and data at [150,170), it meets [100,160), whose
            // end 160 lies past 150, and reports the overlap.
            for (auto it = after; it != fixed.begin();) {
                --it;
                if (it->end <= range.begin)
                    break;
                problem(m_owners[range.owner], "its data (" + rangeText(range.begin, range.end) +
                                                   ") overlaps " + m_owners[it->owner]);
                break;
            }
        }

        // Data against data: legal, but worth a note.
        std::sort(data.begin(), data.end(), [](const Range& a, const Range& b) {
            // Equal starts are ordered by end, so the sweep below reports each shared range
            // against the range that reaches furthest before it.
            return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
        });
        furthest = 0;
        furthestOwner = 0;
        for (const Range& range : data) {
            if (range.begin < furthest) {
                // Unlike the directory sweep, sharing between data ranges is only noted.
                note(m_owners[range.owner], "its data (" + rangeText(range.begin, range.end) +
                                                ") is shared with " + m_owners[furthestOwner]);
            }
            if (range.end > furthest) {
                furthest = range.end;
                furthestOwner = range.owner;
            }
        }

        // Bytes nothing accounts for.
        std::vector<Range> all = m_covered;
        all.insert(all.end(), data.begin(), data.end());
        std::sort(all.begin(), all.end(), [](const Range& a, const Range& b) { return a.begin < b.begin; });
        // reached is the end of everything seen so far, and a range beginning past it leaves a
        // gap. With the header at [0,40), data at [60,100) and a 120-byte file, the gaps are bytes
        // 40 to 59 and 100 to 119, and the second is marked as lying behind the last data.
        std::uint64_t reached = 0;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> gaps;
        for (const Range& range : all) {
            if (range.begin > reached)
                gaps.emplace_back(reached, range.begin);
            reached = std::max(reached, range.end);
        }
        if (reached < m_size)
            gaps.emplace_back(reached, m_size);
        for (std::size_t g = 0; g < gaps.size() && g < kGapsListed; ++g)
            note("archive", rangeText(gaps[g].first, gaps[g].second) + " (" +
                                std::to_string(gaps[g].second - gaps[g].first) +
                                " bytes) belong to no record" +
                                (gaps[g].second == m_size ? " (behind the last data)" : ""));
        // Gaps beyond the first kGapsListed are only counted, e.g. 13 gaps give ten notes and "3
        // more gaps".
        if (gaps.size() > kGapsListed)
            note("archive", std::to_string(gaps.size() - kGapsListed) + " more gaps");
    }

    // Lists and entries are numbered from 1 in messages, while rows count from 0, as in the entry
    // table.
    static std::string listName(std::size_t index, std::uint32_t hash)
    {
        return "resource list " + std::to_string(index + 1) + " (hash " + hashText(hash) + ")";
    }

    static std::string entryName(std::size_t list, std::size_t entry, std::size_t row, std::uint32_t hash)
    {
        return "list " + std::to_string(list + 1) + " entry " + std::to_string(entry + 1) + " (row " +
               std::to_string(row) + ", hash " + hashText(hash) + ")";
    }

    // Held by reference, so the source must outlive the Verifier; in verifyArchive the Verifier is
    // a temporary.
    const ByteSource& m_source;
    FieldReader m_reader;
    std::uint64_t m_size;
    VerifyReport m_report;
    // Indexed by Range::owner; each owner's name is pushed just before its range, so the range's
    // index is size() - 1.
    std::vector<std::string> m_owners;
    // The header and table, then the readable directories, but never entry data.
    std::vector<Range> m_covered;
};

} // namespace

// Builds and runs one Verifier; run moves the report out, so each Verifier is run only once.
VerifyReport verifyArchive(const ByteSource& source)
{
    return Verifier(source).run();
}

} // namespace tallowmere
