#pragma once

// Writing an archive, the other half of reading one: the writer takes the records the reader
// produces (ArchiveRecords) and the place each entry's data comes from, so reading an archive and
// writing it again is a round trip by construction.
//
// The canonical layout. The writer lays out every archive the same way, with no gaps:
//
//   1. the header: WDG4, 8 bytes; WDG5, 32 bytes and one 20-byte record per required archive;
//   2. the resource-list table, 12 bytes per list, right behind the header;
//   3. for each list, in table order: its directory (20 bytes per entry record), then its data
//      area, holding the entries' data in record order, each right behind the one before.
//
// A pass-through entry keeps 0xFFFFFFFF as data offset and size and takes no data. An entry of
// size 0 takes no bytes; its data offset is where its data would begin. Every other field
// (hashes, flags, texture pages, the two bytes at +18, all 16 bytes of the internal name and of
// each required archive's name, the internal ID) is written as it is in the records.
//
// An archive already laid out this way is written back byte for byte identical; any other layout
// (gaps, data shared by entries, directories out of order, bytes behind the last data) comes out
// in this one, with every record field and every byte of data equal.
//
// Data is copied in pieces, one entry at a time, from the archive being rewritten or from files
// opened one at a time: the memory used does not grow with the size of the data.

#include "archive/ArchiveRecords.h"
#include "archive/ByteSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tallowmere {

// Where the bytes go. write() returns 0 or the system's error number.
class ArchiveSink
{
public:
    virtual ~ArchiveSink() = default;
    virtual int write(const char* data, std::size_t length) = 0;
};

// Where one entry's data comes from: `size` bytes (the record's) at `offset` of an open source,
// or, when `path` is set, the whole file at `path`, opened only while it is copied.
struct EntryContent
{
    std::shared_ptr<ByteSource> source;
    std::uint64_t offset = 0;
    std::string path;
};

// An archive to write: its records, and for each entry record (same lists, same order) the place
// its data comes from. Pass-through entries take no content.
struct ArchivePlan
{
    ArchiveRecords records;
    std::vector<std::vector<EntryContent>> contents;

    // The plan of an archive read from `source`: its records and, for each entry, its data there.
    static ArchivePlan fromArchive(ArchiveRecords records, std::shared_ptr<ByteSource> source);
};

// Why the format cannot hold these records (a count, offset or size past 32 bits, a resource-list
// table or directory past the 2 GiB the reader reaches), or empty when it can. Checked before
// anything is written. Entries' data may lie past 2 GiB, and the archive may be larger: data
// offsets count from their list's directory, in 32 bits.
std::string layoutProblem(const ArchiveRecords& records);

// The records with every list's directory offset and every entry's data offset set to the
// canonical layout. The records must have passed layoutProblem().
ArchiveRecords canonicalLayout(const ArchiveRecords& records);

// The size of the archive that canonical records describe.
std::uint64_t canonicalSize(const ArchiveRecords& canonical);

// A digest of one entry's data, to compare what was written with what was meant to be.
class DataDigest
{
public:
    // The same bytes give the same value however they are split between calls.
    void add(const char* data, std::size_t length);
    std::uint64_t value() const;

private:
    void addWord(std::uint64_t word);

    std::uint64_t m_value = 14695981039346656037ull;
    unsigned char m_pending[8] = {};
    std::size_t m_pendingCount = 0;
    std::uint64_t m_length = 0;
};

struct WriteCallbacks
{
    // Bytes of data copied so far and in all, after each piece.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
};

struct WriteResult
{
    std::string error;                  // empty on success
    std::vector<std::uint64_t> digests; // one per entry record in load order (0 for pass-through)
    bool ok() const { return error.empty(); }
};

// Writes a plan whose records are in the canonical layout into `sink`.
WriteResult writeArchive(const ArchivePlan& plan, ArchiveSink& sink, const WriteCallbacks& callbacks = {});

// Reads a written archive back with the reader's own record reads and compares it with what was
// meant: the same records, every entry's data with the same digest, nothing behind the end.
// Returns what differs, or empty when it all matches.
std::string confirmWritten(const ByteSource& written, const ArchiveRecords& canonical,
                           const std::vector<std::uint64_t>& digests);

} // namespace tallowmere
