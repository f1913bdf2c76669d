/*
 * Serves a zip package's kept files as one flat, uncompressed byte range. readAt locks once,
 * splits each request at file boundaries and hands each piece to readFile. readFile serves a piece
 * from the one cached whole file, straight from the package for stored files, or through the
 * single shared Cursor, which inflates forward. inflateTo restarts or skips the cursor to a
 * position, inflateInto fills exactly the bytes asked for, and finish checks the CRC once a file
 * has been read in order from its start to its end. All of this state is shared across calls and
 * guarded by the mutex taken in readAt.
 */
#include "archive/zip/ZipSource.h"

#include "archive/ArchiveError.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace tallowmere {

// Where reading left off in one file: the next uncompressed position, the CRC of the bytes before
// it, and for a deflated file the inflater's state with its input.
struct ZipSource::Cursor
{
    // An index of -1 means the cursor is in no file; finish resets it to that.
    std::size_t index = static_cast<std::size_t>(-1);
    std::uint64_t position = 0;
    std::uint32_t crc = 0;
    bool zOpen = false;
    z_stream z{};
    std::uint64_t compressedRead = 0;
    // Compressed input is read in chunks of up to 64 KiB.
    std::vector<unsigned char> input = std::vector<unsigned char>(64 * 1024);

    ~Cursor() { close(); }
    void close()
    {
        // zOpen makes close safe to call twice, and safe on a cursor whose inflater never started.
        if (zOpen)
            inflateEnd(&z);
        zOpen = false;
    }
};

ZipSource::ZipSource(std::shared_ptr<ByteSource> package, std::vector<File> files)
    : m_package(std::move(package)), m_files(std::move(files)), m_cursor(std::make_unique<Cursor>())
{
    // Offsets are running sums: sizes 10, 0 and 5 give offsets 0, 10 and 10, and a total size of
    // 15.
    for (File& file : m_files) {
        file.offset = m_size;
        m_size += file.size;
    }
}

ZipSource::~ZipSource() = default;

std::size_t ZipSource::readAt(std::uint64_t offset, char* buffer, std::size_t length) const
{
    // A single lock covers the whole request, since the cursor and cache are shared by every read.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t done = 0;
    while (done < length) {
        const std::uint64_t at = offset + done;
        // The file holding `at`: the last one beginning at or before it (an empty file begins
        // where the next one does, and holds nothing).
        const auto next =
            std::upper_bound(m_files.begin(), m_files.end(), at,
                             [](std::uint64_t position, const File& file) { return position < file.offset; });
        // This happens only when no file begins at or before `at`, as with an empty file list.
        if (next == m_files.begin())
            break;
        const File& file = *(next - 1);
        // Past the last file's end the loop stops, and the short count is returned.
        if (at >= file.offset + file.size)
            break;
        // The piece never crosses the file's end, so readFile stays within one file.
        const auto piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(length - done, file.offset + file.size - at));
        done += readFile(static_cast<std::size_t>(next - 1 - m_files.begin()), at - file.offset,
                         buffer + done, piece);
    }
    return done;
}

std::size_t ZipSource::readFile(std::size_t index, std::uint64_t from, char* buffer, std::size_t length) const
{
    const File& file = m_files[index];
    // A hit in the cached whole file: from+length lies within it because the piece was capped.
    if (m_wholeIndex == index) {
        std::memcpy(buffer, m_whole.data() + from, length);
        return length;
    }
    Cursor& cursor = *m_cursor;
    // True when this read continues exactly where the cursor stopped.
    const bool inStep = cursor.index == index && cursor.position == from;
    if (!file.deflated) {
        const std::size_t got = m_package->readAt(file.dataOffset + from, buffer, length);
        if (got != length)
            throw ArchiveError(file.name + ": its data lies beyond the end of the package");
        // The CRC is checked for a file read from its start to its end in order.
        if (from == 0 && !inStep) {
            // Starting over drops any inflater open on another file and resets the CRC.
            cursor.close();
            cursor.index = index;
            cursor.position = 0;
            cursor.crc = 0;
        }
        // A stored read out of step leaves the cursor alone, so those bytes never enter a CRC.
        if (cursor.index == index && cursor.position == from) {
            cursor.crc = static_cast<std::uint32_t>(
                crc32_z(cursor.crc, reinterpret_cast<const Bytef*>(buffer), length));
            cursor.position += length;
            if (cursor.position == file.size)
                finish(file);
        }
        return length;
    }
    // Out of order means a read that does not start at 0 and does not continue the cursor. A file
    // over kWholeFileLimit instead re-inflates from its start to `from`.
    if (!inStep && file.size <= kWholeFileLimit && from != 0) {
        // Out of order in a small file: inflate it whole once, and serve it from memory.
        std::string whole(static_cast<std::size_t>(file.size), '\0');
        // Inflating up to file.size triggers finish, so the cached bytes pass the CRC check before
        // they are served. The cache replaces whichever file it held before.
        inflateTo(file, 0);
        inflateInto(file, whole.data(), whole.size());
        m_whole = std::move(whole);
        m_wholeIndex = index;
        std::memcpy(buffer, m_whole.data() + from, length);
        return length;
    }
    // inflateTo restarts or skips forward. A read at 0 that is out of step also restarts there.
    if (!inStep)
        inflateTo(file, from);
    m_cursor->index = index;
    return inflateInto(file, buffer, length);
}

// Puts the cursor at `from` in `file`: from its start again, unless it is already in that file
// before `from`; the bytes between are inflated and dropped.
void ZipSource::inflateTo(const File& file, std::uint64_t from) const
{
    Cursor& cursor = *m_cursor;
    const auto index = static_cast<std::size_t>(&file - m_files.data());
    // Inflation cannot run backward, so the inflater restarts in three cases: a different file, a
    // cursor already past `from`, or no open inflater, as after a stored read or finish.
    if (cursor.index != index || cursor.position > from || !cursor.zOpen) {
        cursor.close();
        cursor.z = z_stream{};
        // A negative window size makes zlib read raw deflate data with no zlib header.
        if (inflateInit2(&cursor.z, -MAX_WBITS) != Z_OK)
            throw ArchiveError(file.name + ": the inflater could not start");
        cursor.zOpen = true;
        cursor.index = index;
        cursor.position = 0;
        cursor.crc = 0;
        cursor.compressedRead = 0;
    }
    char skipped[16 * 1024];
    // Skipped bytes still pass through inflateInto, so the CRC stays complete. Skipping 40000
    // bytes reads 16384, 16384, then 7232.
    while (cursor.position < from)
        inflateInto(
            file, skipped,
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof skipped, from - cursor.position)));
}

std::size_t ZipSource::inflateInto(const File& file, char* buffer, std::size_t length) const
{
    Cursor& cursor = *m_cursor;
    cursor.z.next_out = reinterpret_cast<Bytef*>(buffer);
    cursor.z.avail_out = static_cast<uInt>(length);
    while (cursor.z.avail_out > 0) {
        // Each refill reads at most the compressed bytes still left, so reading never goes past
        // this file's compressed data.
        if (cursor.z.avail_in == 0) {
            const std::uint64_t left = file.compressedSize - cursor.compressedRead;
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(cursor.input.size(), left));
            const std::size_t got =
                want == 0 ? 0
                          : m_package->readAt(file.dataOffset + cursor.compressedRead,
                                              reinterpret_cast<char*>(cursor.input.data()), want);
            if (got != want)
                throw ArchiveError(file.name + ": its data lies beyond the end of the package");
            cursor.compressedRead += got;
            cursor.z.next_in = cursor.input.data();
            cursor.z.avail_in = static_cast<uInt>(got);
        }
        const uInt before = cursor.z.avail_out;
        const int status = inflate(&cursor.z, Z_NO_FLUSH);
        const uInt produced = before - cursor.z.avail_out;
        // The stream ended while output was still wanted, so the data is shorter than the size the
        // directory gives.
        if (status == Z_STREAM_END && cursor.z.avail_out > 0)
            throw ArchiveError(file.name + ": its compressed data ends before its " +
                               std::to_string(file.size) + " bytes (the package is damaged)");
        // Z_BUF_ERROR is accepted only when this call produced bytes.
        if (status != Z_OK && status != Z_STREAM_END && !(status == Z_BUF_ERROR && produced > 0))
            throw ArchiveError(file.name + ": its compressed data is damaged" +
                               (cursor.z.msg ? std::string(" (") + cursor.z.msg + ")" : std::string()));
        // Inflate made no progress, and all of the file's compressed input has already been used.
        if (produced == 0 && cursor.z.avail_in == 0 && cursor.compressedRead == file.compressedSize)
            throw ArchiveError(file.name + ": its compressed data ends before its " +
                               std::to_string(file.size) + " bytes (the package is damaged)");
    }
    // The loop stops when avail_out reaches 0, so exactly `length` bytes go into the CRC.
    cursor.crc =
        static_cast<std::uint32_t>(crc32_z(cursor.crc, reinterpret_cast<const Bytef*>(buffer), length));
    cursor.position += length;
    if (cursor.position == file.size)
        finish(file);
    return length;
}

void ZipSource::finish(const File& file) const
{
    Cursor& cursor = *m_cursor;
    // The CRC is copied before the reset, and the cursor is reset before any throw, so the next
    // read starts over.
    const std::uint32_t crc = cursor.crc;
    cursor.close();
    cursor.index = static_cast<std::size_t>(-1);
    if (crc != file.crc)
        throw ArchiveError(file.name + ": its data does not match its CRC (the package is damaged)");
}

} // namespace tallowmere
