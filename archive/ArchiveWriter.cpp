/*
 * Turns ArchiveRecords, plus a source for each entry's data, into archive bytes, and checks the
 * result afterwards. layoutProblem rejects records whose counts or offsets the 32-bit fields or
 * the reader's reach cannot hold, and canonicalLayout then assigns every directory and data
 * offset. writeArchive streams the header, then each list's directory followed by that list's
 * data, through one fixed-size buffer, and keeps a digest per entry. confirmWritten reads the
 * output back and compares the records, the total size and each entry's digest. writeArchive
 * writes offsets as they stand in the records, so it must be given records that went through
 * canonicalLayout, or the offsets will not match where the data lands.
 */
#include "archive/ArchiveWriter.h"

#include "archive/ArchiveError.h"
#include "archive/BlockCache.h"
#include "archive/WdgFormat.h"
#include "gamehash/HashText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

// The digest is compiled into this file, inlined: no library to load at run time.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace tallowmere {
namespace {

// Size of the one copy buffer in writeArchive and of the BlockCache blocks in confirmWritten, so
// memory stays fixed however large an entry is.
constexpr std::size_t kPiece = 256 * 1024;
// The reader forms positions of header and directory fields as 32-bit signed numbers.
constexpr std::uint64_t kReachable = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());

// Little-endian, lowest byte first: 0x11223344 is appended as 44 33 22 11.
void put32(std::string& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

std::string headerBytes(const ArchiveRecords& records)
{
    // Any version other than 4 gets the WDG5 magic, but the WDG5-only fields below are written
    // only when the version is exactly 5.
    std::string bytes(records.version == 4 ? wdg::kMagic4 : wdg::kMagic5, wdg::kMagicLength);
    put32(bytes, static_cast<std::uint32_t>(records.lists.size()));
    if (records.version == 5) {
        bytes.append(records.internalName.data(), records.internalName.size());
        put32(bytes, records.internalId);
        put32(bytes, static_cast<std::uint32_t>(records.required.size()));
        for (const RequiredRecord& required : records.required) {
            bytes.append(required.name.data(), required.name.size());
            put32(bytes, required.id);
        }
    }
    // Each table row carries the directory offset stored in the records; it matches the file only
    // if the records are already in the canonical layout.
    for (const ResourceListRecord& list : records.lists) {
        put32(bytes, list.nameHash);
        put32(bytes, list.directoryOffset);
        put32(bytes, static_cast<std::uint32_t>(list.entries.size()));
    }
    return bytes;
}

std::string directoryBytes(const ResourceListRecord& list)
{
    std::string bytes;
    // Four 32-bit fields plus four single bytes come to 20 bytes per entry.
    bytes.reserve(list.entries.size() * wdg::kEntryRecordSize);
    for (const EntryRecord& entry : list.entries) {
        put32(bytes, entry.typeHash);
        put32(bytes, entry.nameHash);
        put32(bytes, entry.dataOffset);
        put32(bytes, entry.size);
        // The flag, the texture page and the two unread bytes are each cut to one byte by the
        // cast.
        bytes.push_back(static_cast<char>(entry.softwareFlag));
        bytes.push_back(static_cast<char>(entry.texturePage));
        bytes.push_back(static_cast<char>(entry.unread[0]));
        bytes.push_back(static_cast<char>(entry.unread[1]));
    }
    return bytes;
}

std::string describeErrno(int error)
{
    return std::strerror(error);
}

// A data file read while it is copied into the archive. Its size and modification time are taken
// when it is opened and again when it has been read: a file that another program changes in
// between (a log that grows, an editor saving) would be packed cut short or half old, half new.
class DataFile final : public ByteSource
{
public:
    ~DataFile() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Empty on success, else why the file cannot be used.
    std::string open(const std::string& path, std::uint64_t expected)
    {
        // O_CLOEXEC keeps the descriptor out of child processes; O_NOCTTY stops a terminal device
        // from becoming the controlling terminal.
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0)
            return "Couldn't read " + path + ": " + describeErrno(errno);
        if (::fstat(m_fd, &m_opened) != 0)
            return "Couldn't read " + path + ": " + describeErrno(errno);
        // Only a regular file has an st_size that counts its bytes; directories, pipes and devices
        // are refused here.
        if (!S_ISREG(m_opened.st_mode))
            return "Couldn't read " + path + ": not a regular file";
        // `expected` is the entry record's size. For example, a record of 1000 bytes and a file
        // that now holds 1200 fails here, before anything is copied.
        if (static_cast<std::uint64_t>(m_opened.st_size) != expected)
            return path + " has changed since it was taken for the archive: it holds " +
                   std::to_string(m_opened.st_size) + " bytes, not the " + std::to_string(expected) +
                   " it held then";
        return {};
    }
    // Empty when the file is still as it was when opened.
    std::string changed(const std::string& path) const
    {
        struct stat now
        {};
        if (::fstat(m_fd, &now) != 0)
            return "Couldn't read " + path + ": " + describeErrno(errno);
        // Size and nanosecond modification time are compared with the snapshot from open(), so a
        // rewrite that keeps the size is still caught by its new time.
        if (now.st_size != m_opened.st_size || now.st_mtim.tv_sec != m_opened.st_mtim.tv_sec ||
            now.st_mtim.tv_nsec != m_opened.st_mtim.tv_nsec)
            return path + " changed while it was read into the archive (another program wrote to it)";
        return {};
    }
    std::uint64_t size() const override { return static_cast<std::uint64_t>(m_opened.st_size); }
    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t length) const override
    {
        return readFileAt(m_fd, offset, buffer, length);
    }

private:
    // -1 marks a file that was never opened, so the destructor closes nothing.
    int m_fd = -1;
    struct stat m_opened
    {};
};

} // namespace

// Each list's contents vector lines up index for index with its entries, as writeArchive expects.
// Pass-through entries get no source because they carry no data; every other entry points at its
// absolute data position in `source`, and its path stays empty.
ArchivePlan ArchivePlan::fromArchive(ArchiveRecords records, std::shared_ptr<ByteSource> source)
{
    ArchivePlan plan;
    for (const ResourceListRecord& list : records.lists) {
        std::vector<EntryContent> contents;
        contents.reserve(list.entries.size());
        for (const EntryRecord& entry : list.entries)
            contents.push_back({entry.passThrough() ? nullptr : source, list.dataAt(entry), {}});
        plan.contents.push_back(std::move(contents));
    }
    // The records are moved only after the loop, because the loop reads them by reference.
    plan.records = std::move(records);
    return plan;
}

std::string layoutProblem(const ArchiveRecords& records)
{
    const std::uint64_t max32 = std::numeric_limits<std::uint32_t>::max();
    // A WDG4 header has no room for these fields, so any value other than the defaults would be
    // lost on writing.
    if (records.version == 4 &&
        (records.internalId != 0 || records.internalName != NameField{} || !records.required.empty()))
        return "a WDG4 archive has no internal ID, name or required archives";
    if (records.required.size() > kReachable)
        return "too many required archives (" + std::to_string(records.required.size()) + ")";
    if (records.lists.size() > kReachable)
        return "too many resource lists (" + std::to_string(records.lists.size()) + ")";
    if (records.entryCount() > static_cast<std::size_t>(wdg::kEntryCapacity))
        return std::to_string(records.entryCount()) + " entries, more than the " +
               std::to_string(wdg::kEntryCapacity) + " the program reads";
    // `position` follows the absolute end of everything laid out so far, starting right behind the
    // resource-list table.
    std::uint64_t position =
        records.tableOffset() + wdg::kResourceRecordSize * std::uint64_t{records.lists.size()};
    if (position > kReachable)
        return "the resource-list table would end past 2 GiB, where the reader cannot reach it";
    for (std::size_t i = 0; i < records.lists.size(); ++i) {
        const ResourceListRecord& list = records.lists[i];
        const std::string which = "resource list " + std::to_string(i + 1);
        if (list.entries.size() > kReachable)
            return which + " holds too many entries (" + std::to_string(list.entries.size()) + ")";
        // The directory must end within reach, because the reader locates its records through
        // 32-bit signed positions.
        position += wdg::kEntryRecordSize * std::uint64_t{list.entries.size()};
        if (position > kReachable)
            return "the directory of " + which + " would lie past 2 GiB, where the reader cannot reach it";
        // `relative` is the data offset the next entry would get, counted from the start of this
        // list's data area; only data offsets are limited to 32 bits, not absolute positions.
        std::uint64_t relative = 0;
        for (std::size_t j = 0; j < list.entries.size(); ++j) {
            const EntryRecord& entry = list.entries[j];
            if (entry.passThrough())
                continue;
            // An offset past 32 bits fails. So does the pair offset 0xFFFFFFFF with size
            // 0xFFFFFFFF, which is how a pass-through entry is written. For example, relative
            // 0xFFFFFFFE with size 5 still passes, but the next entry's offset 0x100000003 fails.
            if (relative > max32 || (relative == max32 && entry.size == max32))
                return "the data of entry " + std::to_string(j + 1) + " of " + which +
                       " would begin more than 4 GiB behind its directory (a 32-bit offset)";
            relative += entry.size;
        }
        // Data may run past 2 GiB; if it does, the next list's directory check rejects the layout.
        position += relative;
    }
    return {};
}

ArchiveRecords canonicalLayout(const ArchiveRecords& records)
{
    ArchiveRecords canonical = records;
    std::uint64_t position =
        canonical.tableOffset() + wdg::kResourceRecordSize * std::uint64_t{canonical.lists.size()};
    for (ResourceListRecord& list : canonical.lists) {
        // layoutProblem kept every directory end within kReachable, so this cast loses no bits.
        list.directoryOffset = static_cast<std::uint32_t>(position);
        std::uint64_t relative = 0;
        for (EntryRecord& entry : list.entries) {
            if (entry.passThrough())
                continue;
            // A zero-size entry gets the current relative offset, the spot where the next entry's
            // data begins, and adds nothing to it.
            entry.dataOffset = static_cast<std::uint32_t>(relative);
            relative += entry.size;
        }
        // The next directory starts right behind this list's last data byte, which leaves no gaps.
        position = list.dataArea() + relative;
    }
    return canonical;
}

std::uint64_t canonicalSize(const ArchiveRecords& canonical)
{
    std::uint64_t end =
        canonical.tableOffset() + wdg::kResourceRecordSize * std::uint64_t{canonical.lists.size()};
    for (const ResourceListRecord& list : canonical.lists) {
        // The end is taken as a maximum, not a sum, so pass-through entries add nothing. A list
        // with no data still counts up to the end of its directory through its dataArea().
        end = std::max(end, list.dataArea());
        for (const EntryRecord& entry : list.entries)
            if (!entry.passThrough())
                end = std::max(end, list.dataAt(entry) + entry.size);
    }
    return end;
}

// The XXH3 streaming state is kept out of the header and held behind a pointer.
struct DataDigest::State
{
    XXH3_state_t xxh3;
};

DataDigest::DataDigest() : m_state(std::make_unique<State>())
{
    // Starts a 64-bit XXH3 hash with the library's default seed.
    XXH3_64bits_reset(&m_state->xxh3);
}

DataDigest::~DataDigest() = default;

void DataDigest::add(const char* data, std::size_t length)
{
    XXH3_64bits_update(&m_state->xxh3, data, length);
}

std::uint64_t DataDigest::value() const
{
    // Reading the digest does not end the stream, so more bytes could still be added after it.
    return XXH3_64bits_digest(&m_state->xxh3);
}

WriteResult writeArchive(const ArchivePlan& plan, ArchiveSink& sink, const WriteCallbacks& callbacks)
{
    WriteResult result;
    const ArchiveRecords& records = plan.records;
    // The total of all copied data, which is the second argument every progress call receives.
    std::uint64_t total = 0;
    for (const ResourceListRecord& list : records.lists)
        for (const EntryRecord& entry : list.entries)
            if (!entry.passThrough())
                total += entry.size;

    // Records the error with the system's message and returns false, so each caller just returns
    // the partial result.
    const auto put = [&](const std::string& bytes) {
        if (const int error = sink.write(bytes.data(), bytes.size())) {
            result.error = "Couldn't write the archive: " + describeErrno(error);
            return false;
        }
        return true;
    };
    if (!put(headerBytes(records)))
        return result;

    // One buffer is reused for every piece of every entry.
    std::vector<char> buffer(kPiece);
    std::uint64_t done = 0;
    result.digests.reserve(records.entryCount());
    for (std::size_t i = 0; i < records.lists.size(); ++i) {
        const ResourceListRecord& list = records.lists[i];
        if (!put(directoryBytes(list)))
            return result;
        for (std::size_t j = 0; j < list.entries.size(); ++j) {
            const EntryRecord& entry = list.entries[j];
            DataDigest digest;
            // A zero-size entry with no path skips all reading. One with a path still opens the
            // file, so a file that has since grown is caught by the size check in open().
            if (!entry.passThrough() && (entry.size > 0 || !plan.contents.at(i).at(j).path.empty())) {
                const EntryContent& content = plan.contents.at(i).at(j);
                std::shared_ptr<ByteSource> source = content.source;
                std::shared_ptr<DataFile> file;
                if (!content.path.empty()) {
                    file = std::make_shared<DataFile>();
                    if (std::string error = file->open(content.path, entry.size); !error.empty()) {
                        result.error = std::move(error);
                        return result;
                    }
                    source = file;
                }
                std::uint64_t copied = 0;
                while (copied < entry.size) {
                    // The last piece is the remainder. For example, a 600 KiB entry is copied as
                    // 256, 256 and 88 KiB.
                    const std::size_t piece =
                        static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, entry.size - copied));
                    std::size_t got = 0;
                    try {
                        got = source->readAt(content.offset + copied, buffer.data(), piece);
                    } catch (const ArchiveError& failure) {
                        result.error = "Couldn't read the data of " +
                                       (content.path.empty() ? "an entry" : content.path) + ": " +
                                       failure.what();
                        return result;
                    }
                    // A short read is not retried: it ends the write.
                    if (got != piece) {
                        // The message says all there is to know: the archive may have been cut
                        // after it was read, and then nothing else would find the cut.
                        result.error =
                            content.path.empty()
                                ? "The archive being read ends inside the data of the entry with name hash " +
                                      hashText(entry.nameHash) + " (in resource list " +
                                      std::to_string(i + 1) + "): its " + std::to_string(entry.size) +
                                      " bytes at byte " + std::to_string(content.offset) + " end at byte " +
                                      std::to_string(content.offset + entry.size) + ", but only " +
                                      std::to_string(content.offset + copied + got) +
                                      " could be read; the archive was cut short, or cut while it was read"
                                : content.path + " is shorter than " + std::to_string(entry.size) +
                                      " bytes; it changed while the archive was written";
                        return result;
                    }
                    // The digest covers the bytes as read from the source, before they are handed
                    // to the sink.
                    digest.add(buffer.data(), piece);
                    if (const int error = sink.write(buffer.data(), piece)) {
                        result.error = "Couldn't write the archive: " + describeErrno(error);
                        return result;
                    }
                    copied += piece;
                    done += piece;
                    if (callbacks.progress)
                        callbacks.progress(done, total);
                }
                // The file is checked again only after its last piece, so a change made during the
                // copy fails the whole write.
                if (file) {
                    if (std::string error = file->changed(content.path); !error.empty()) {
                        result.error = std::move(error);
                        return result;
                    }
                }
            }
            // Each entry record pushes exactly one value, so the digests follow the load order of
            // the records. An entry that read no bytes gets the digest of empty input, and a
            // pass-through entry gets 0.
            result.digests.push_back(entry.passThrough() ? 0 : digest.value());
        }
    }
    return result;
}

std::string confirmWritten(const ByteSource& written, const ArchiveRecords& canonical,
                           const std::vector<std::uint64_t>& digests)
{
    ArchiveRecords readBack;
    try {
        readBack = readArchiveRecords(written);
    } catch (const ArchiveError& failure) {
        return std::string("the written archive cannot be read back: ") + failure.what();
    }
    // The comparison is against the canonical records, so both the offsets and every other field
    // must come back equal.
    if (readBack != canonical)
        return "the records read back differ from the records meant to be written";
    // The records alone cannot show bytes past the last data, so the file length is compared with
    // the canonical size.
    if (written.size() != canonicalSize(canonical))
        return "the written archive is " + std::to_string(written.size()) + " bytes long instead of " +
               std::to_string(canonicalSize(canonical));
    // The entries' data lie one after another: read in whole pieces, not an entry at a time.
    BlockCache data(written, kPiece);
    // `index` walks the digests in the same list-then-entry order that writeArchive pushed them.
    std::size_t index = 0;
    for (const ResourceListRecord& list : readBack.lists) {
        for (const EntryRecord& entry : list.entries) {
            DataDigest digest;
            if (!entry.passThrough()) {
                std::uint64_t checked = 0;
                while (checked < entry.size) {
                    const char* bytes = nullptr;
                    std::size_t piece = 0;
                    try {
                        // span() gives a pointer into the cached block and how many bytes follow
                        // it; 0 means the file ends there.
                        piece = data.span(list.dataAt(entry) + checked, &bytes);
                    } catch (const ArchiveError& failure) {
                        return std::string("the written archive cannot be read back: ") + failure.what();
                    }
                    if (piece == 0)
                        return "the written archive ends inside an entry's data";
                    // A block can run on into the next entry's data, so the piece is clamped to
                    // what remains of this entry.
                    piece = static_cast<std::size_t>(std::min<std::uint64_t>(piece, entry.size - checked));
                    digest.add(bytes, piece);
                    checked += piece;
                }
            }
            // The bounds check also catches a digests vector that is shorter than the number of
            // entries read back.
            if (index >= digests.size() || digests[index] != (entry.passThrough() ? 0 : digest.value()))
                return "the data of entry " + std::to_string(index) +
                       " read back differs from what was written";
            ++index;
        }
    }
    return {};
}

} // namespace tallowmere
