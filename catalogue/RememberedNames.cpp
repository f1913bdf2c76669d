/*
 * Keeps the names the user gave files, one row per name hash, and merges new ones into a file of
 * such rows under a lock. Rows keep insertion order, with a map from hash to position, and put
 * replaces a row of the same hash where it stands. Lines that do not parse as rows are held as
 * kept lines, tagged with the number of rows before them, and text() writes them back in that
 * place. rememberNames locks a side file, reloads the file, moves the given names to the end,
 * drops the oldest rows until the text fits, and saves it through SaveFile.
 */
#include "catalogue/RememberedNames.h"

#include "files/SaveFile.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallowmere {
namespace {

// No file of remembered names comes near this; a larger one is no such file.
constexpr std::uint64_t kLargestFile = 256ull * 1024 * 1024;

// Accepts 1 to 8 hex digits in either case, so the value fits 32 bits. "00ff" gives 255, while a
// ninth digit or any other character gives false.
bool parseKey(const std::string& key, std::uint32_t& hash)
{
    if (key.empty() || key.size() > 8)
        return false;
    hash = 0;
    for (const char c : key) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return false;
        hash = hash * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
}

// A cell cannot hold the comma that separates cells, nor a line end.
bool storable(const std::string& text)
{
    return text.find_first_of(",\r\n") == std::string::npos;
}

// Calls `line` for every line of the file (without its line end), reading it piece by piece so
// that no copy of the whole file is held. A missing file has no lines.
template <typename LineHandler>
bool readLines(const std::string& path, std::string& error, LineHandler line)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO before its type is checked. A missing file
    // counts as an empty one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        error = std::strerror(errno);
        return false;
    }
    struct stat info
    {};
    // Anything but a regular file of at most 256 MiB is refused before a byte is read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > kLargestFile) {
        error = !S_ISREG(info.st_mode) ? "not a regular file" : "larger than 256 MiB";
        ::close(fd);
        return false;
    }
    std::string pending;
    std::vector<char> piece(1 << 16);
    // Lines end at LF. A CR just before it is dropped, so CR LF files read the same, but a lone CR
    // elsewhere stays in the line.
    const auto take = [&line](std::string& text) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        line(text);
    };
    for (;;) {
        const ssize_t got = ::read(fd, piece.data(), piece.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        const char* begin = piece.data();
        const char* const end = begin + got;
        while (begin < end) {
            const char* const newline =
                static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
            // Text after the last LF of a piece waits in pending for the next piece.
            if (!newline) {
                pending.append(begin, end);
                break;
            }
            pending.append(begin, newline);
            take(pending);
            pending.clear();
            begin = newline + 1;
        }
    }
    ::close(fd);
    // A last line without LF still counts. After a final LF, pending is empty and no extra line
    // appears.
    if (!pending.empty())
        take(pending);
    return true;
}

} // namespace

void RememberedNames::clear()
{
    m_rows.clear();
    m_index.clear();
    m_kept.clear();
}

bool RememberedNames::addLine(const std::string& line)
{
    // Splits the line into four cells as splitCatalogueLine does. The line is refused unless the
    // key parses and the name is non-empty and hashes to the key. The key is then rewritten by
    // hashKey, so equal hashes get equal text. A refused line is left to the caller, which may
    // keep it verbatim.
    Row row;
    std::size_t start = 0;
    for (std::size_t k = 0; k < row.size(); ++k) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string::npos) {
            row[k] = line.substr(start);
            start = line.size();
            break;
        }
        row[k] = line.substr(start, comma - start);
        start = comma + 1;
    }
    std::uint32_t hash = 0;
    if (!parseKey(row[0], hash) || row[1].empty() || fileNameHash(row[1]) != hash)
        return false;
    row[0] = hashKey(hash);
    put(hash, std::move(row));
    return true;
}

void RememberedNames::add(const std::string& name, const std::string& type, const std::string& directory)
{
    // A name with a comma or line end in any of its cells is dropped silently, since text() joins
    // cells with commas and rows with LF.
    if (name.empty() || !storable(name) || !storable(type) || !storable(directory))
        return;
    const std::uint32_t hash = fileNameHash(name);
    put(hash, Row{hashKey(hash), name, type, directory});
}

void RememberedNames::put(std::uint32_t hash, Row row)
{
    // A hash already present keeps its position and takes the new cells, so the index needs no
    // change.
    const auto found = m_index.find(hash);
    if (found != m_index.end()) {
        m_rows[found->second] = std::move(row);
        return;
    }
    m_index.emplace(hash, m_rows.size());
    m_rows.push_back(std::move(row));
}

const RememberedNames::Row* RememberedNames::find(std::uint32_t nameHash) const
{
    const auto found = m_index.find(nameHash);
    return found == m_index.end() ? nullptr : &m_rows[found->second];
}

void RememberedNames::keepLine(std::string line)
{
    // The tag is the row count now, so the line is written before the row that is added next.
    m_kept.emplace_back(m_rows.size(), std::move(line));
}

std::string RememberedNames::text() const
{
    std::string text;
    auto kept = m_kept.begin();
    // The loop goes one past the last row so that lines tagged at or beyond the row count come out
    // after every row. Example: kept "#" at 0, rows A and B, and kept "x" at 2 give "#", A, B,
    // "x". It relies on tags never decreasing, which holds because rows only grow while lines are
    // kept and keepRows maps tags in order.
    for (std::size_t i = 0; i <= m_rows.size(); ++i) {
        for (; kept != m_kept.end() && (kept->first <= i || i == m_rows.size()); ++kept)
            text += kept->second + "\n";
        if (i < m_rows.size()) {
            const Row& row = m_rows[i];
            text += row[0] + "," + row[1] + "," + row[2] + "," + row[3] + "\n";
        }
    }
    return text;
}

void RememberedNames::reindex()
{
    m_index.clear();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        std::uint32_t hash = 0;
        parseKey(m_rows[i][0], hash);
        m_index.emplace(hash, i);
    }
}

void RememberedNames::keepRows(const std::vector<bool>& stays)
{
    // before[i]: the rows that stay among the first i.
    std::vector<std::size_t> before(m_rows.size() + 1, 0);
    std::vector<Row> rows;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        before[i + 1] = before[i] + (stays[i] ? 1 : 0);
        if (stays[i])
            rows.push_back(std::move(m_rows[i]));
    }
    // Example: stays is true, false, true, true. A line kept at 2 moves to 1, since one staying
    // row precedes it. Tags past the row count are clamped first, and `stays` needs one entry per
    // row.
    for (auto& kept : m_kept)
        kept.first = before[std::min(kept.first, m_rows.size())];
    m_rows = std::move(rows);
    reindex();
}

void RememberedNames::moveToEnd(const RememberedNames& names)
{
    // Rows whose hash is in `names` are taken out and re-appended after all others, in the order
    // of `names`. Hashes not held are skipped, and a repeated hash is moved once.
    std::vector<bool> stays(m_rows.size(), true);
    std::vector<Row> moved;
    for (const Row& row : names.rows()) {
        std::uint32_t hash = 0;
        parseKey(row[0], hash);
        const auto found = m_index.find(hash);
        if (found == m_index.end() || !stays[found->second])
            continue;
        stays[found->second] = false;
        moved.push_back(m_rows[found->second]);
    }
    keepRows(stays);
    for (Row& row : moved) {
        std::uint32_t hash = 0;
        parseKey(row[0], hash);
        // keepRows dropped these hashes from the index, so put appends rather than replaces.
        put(hash, std::move(row));
    }
}

bool RememberedNames::keepWithin(std::size_t bytes)
{
    // Kept lines always stay. When they alone exceed `bytes`, the rows are left untouched and
    // false is returned.
    std::size_t size = 0;
    for (const auto& kept : m_kept)
        size += kept.second.size() + 1;
    if (size > bytes)
        return false;
    std::vector<std::size_t> lengths;
    lengths.reserve(m_rows.size());
    for (const Row& row : m_rows) {
        // Three commas and the LF add four bytes to the cell text, matching what text() writes.
        lengths.push_back(row[0].size() + row[1].size() + row[2].size() + row[3].size() + 4);
        size += lengths.back();
    }
    std::vector<bool> stays(m_rows.size(), true);
    // Oldest rows go first. Example: with a limit of 100, kept lines of 10 bytes and rows of 50,
    // 40 and 30, the total is 130; dropping the first row leaves 80.
    for (std::size_t i = 0; i < m_rows.size() && size > bytes; ++i) {
        stays[i] = false;
        size -= lengths[i];
    }
    keepRows(stays);
    return true;
}

std::string rememberedNamesPath(const std::string& userFolder)
{
    // An empty folder gives an empty path, which loading treats as no file and rememberNames as
    // nothing to do.
    if (userFolder.empty())
        return {};
    return userFolder + "/" + RememberedNames::kFileName;
}

bool loadRememberedNames(const std::string& path, RememberedNames& names, std::string* error,
                         const std::unordered_set<std::uint32_t>* wanted)
{
    // The table is cleared first, so a failed load or an empty path leaves it empty.
    names.clear();
    std::string why;
    if (path.empty())
        return true;
    const bool read = readLines(path, why, [&names, wanted](const std::string& line) {
        // With a filter, lines of other names and unparsed lines are dropped rather than kept, so
        // such a load serves lookups, not a rewrite of the file.
        if (wanted) {
            // Only the key is looked at on the lines of other names.
            std::uint32_t hash = 0;
            if (!parseKey(line.substr(0, std::min(line.find(','), line.size())), hash) ||
                !wanted->count(hash))
                return;
            names.addLine(line);
        } else if (!names.addLine(line)) {
            names.keepLine(line);
        }
    });
    if (!read) {
        names.clear();
        if (error)
            *error = "Error loading " + path + ": " + why;
        return false;
    }
    return true;
}

bool RememberedNamesStamp::operator==(const RememberedNamesStamp& other) const
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           modifiedNs == other.modifiedNs;
}

RememberedNamesStamp rememberedNamesStamp(const std::string& path)
{
    RememberedNamesStamp stamp;
    struct stat info
    {};
    // Only a successful stat sets exists and fills the other fields.
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

std::string rememberNames(const std::string& path, const RememberedNames& added, std::size_t largest)
{
    if (path.empty() || added.empty())
        return {};
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        // The folder and those above it, as far as they are missing.
        const std::string folder = path.substr(0, slash);
        // Each prefix up to a slash is created in turn, so "a/b/n" creates "a" and then "a/b".
        // Starting the search at 1 skips the root of an absolute path, and folders that already
        // exist are passed over.
        for (std::size_t next = folder.find('/', 1);; next = folder.find('/', next + 1)) {
            const std::string part = folder.substr(0, next);
            if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
                return "Couldn't create the folder " + part + ": " + std::strerror(errno);
            if (next == std::string::npos)
                break;
        }
    }
    // The lock is a file of its own: the names file itself is replaced by every save, and a lock
    // on a replaced file would guard nothing.
    const std::string lockPath = path + ".lock";
    // O_NOFOLLOW refuses a lock path that is a symbolic link. The lock is held from reload to
    // commit, so two saves cannot drop each other's names.
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (lock < 0)
        return "Couldn't lock " + path + ": " + std::strerror(errno);
    int locked = -1;
    // flock waits for the lock, and a wait interrupted by a signal is retried.
    do
        locked = ::flock(lock, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const std::string why = std::strerror(errno);
        ::close(lock);
        return "Couldn't lock " + path + ": " + why;
    }
    RememberedNames merged;
    std::string error;
    std::string result;
    struct stat info
    {};
    // A names file the user made read-only is one the user wants left as it is.
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), W_OK) != 0) {
        result = "Couldn't write " + path + ": it is write-protected; the names were not remembered";
    } else if (!loadRememberedNames(path, merged, &error)) {
        result = error + "; the names were not remembered";
    } else {
        // The names given now are the newest: a file at its size gives up older ones for them.
        merged.moveToEnd(added);
        for (const RememberedNames::Row& row : added.rows())
            merged.add(row[1], row[2], row[3]);
        if (!merged.keepWithin(largest)) {
            result = "Couldn't write " + path + ": its lines that name nothing take more than " +
                     std::to_string(largest) + " bytes; the names were not remembered";
        } else {
            const std::string text = merged.text();
            SaveFile file(path, NonRegularTarget::Refuse);
            // Each step runs only when the one before it returned zero.
            int failure = file.open();
            if (!failure)
                failure = file.write(text.data(), text.size());
            if (!failure)
                failure = file.commit();
            if (failure)
                result = "Couldn't write " + path + ": " + SaveFile::describe(failure);
        }
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    // The result is empty on success or when there is nothing to write, and otherwise holds the
    // message. Once taken, the lock is released on every path.
    return result;
}

} // namespace tallowmere
