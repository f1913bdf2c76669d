#include "catalogue/RememberedNames.h"

#include "files/SaveFile.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"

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

bool readFile(const std::string& path, std::string& text, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        error = std::strerror(errno);
        return false;
    }
    struct stat info
    {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > kLargestFile) {
        error = !S_ISREG(info.st_mode) ? "not a regular file" : "larger than 256 MiB";
        ::close(fd);
        return false;
    }
    char piece[65536];
    for (;;) {
        const ssize_t got = ::read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        text.append(piece, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return true;
}

void parseText(const std::string& text, RememberedNames& names)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        names.addLine(line);
        start = end + 1;
    }
}

} // namespace

void RememberedNames::clear()
{
    m_rows.clear();
    m_index.clear();
}

bool RememberedNames::addLine(const std::string& line)
{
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
    if (name.empty() || !storable(name) || !storable(type) || !storable(directory))
        return;
    const std::uint32_t hash = fileNameHash(name);
    put(hash, Row{hashKey(hash), name, type, directory});
}

void RememberedNames::put(std::uint32_t hash, Row row)
{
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

std::string RememberedNames::text() const
{
    std::string text;
    for (const Row& row : m_rows)
        text += row[0] + "," + row[1] + "," + row[2] + "," + row[3] + "\n";
    return text;
}

std::string rememberedNamesPath(const std::string& userFolder)
{
    if (userFolder.empty())
        return {};
    return userFolder + "/" + RememberedNames::kFileName;
}

bool loadRememberedNames(const std::string& path, RememberedNames& names, std::string* error)
{
    names.clear();
    std::string text;
    std::string why;
    if (path.empty())
        return true;
    if (!readFile(path, text, why)) {
        if (error)
            *error = "Error loading " + path + ": " + why;
        return false;
    }
    parseText(text, names);
    return true;
}

std::string rememberNames(const std::string& path, const RememberedNames& added)
{
    if (path.empty() || added.empty())
        return {};
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        // The folder and those above it, as far as they are missing.
        const std::string folder = path.substr(0, slash);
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
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (lock < 0)
        return "Couldn't lock " + path + ": " + std::strerror(errno);
    int locked = -1;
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
        for (const RememberedNames::Row& row : added.rows())
            merged.add(row[1], row[2], row[3]);
        const std::string text = merged.text();
        SaveFile file(path, NonRegularTarget::Refuse);
        int failure = file.open();
        if (!failure)
            failure = file.write(text.data(), text.size());
        if (!failure)
            failure = file.commit();
        if (failure)
            result = "Couldn't write " + path + ": " + SaveFile::describe(failure);
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return result;
}

} // namespace tallowmere
