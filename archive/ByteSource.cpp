/*
 * Implements the two byte sources. A FileSource is made only by open, which keeps a read-only
 * descriptor and the file's size as fstat reported it then, and its destructor closes that
 * descriptor. File reads go through readFileAt, a pread loop, and readAt clamps each request to
 * the recorded size. MemorySource copies from its string with the same clamp.
 */
#include "archive/ByteSource.h"

#include "archive/ArchiveError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallowmere {

std::shared_ptr<FileSource> FileSource::open(const std::string& path, std::string* error)
{
    // O_CLOEXEC keeps the descriptor out of any child process this program starts.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = std::strerror(errno);
        return nullptr;
    }
    struct stat info
    {};
    // Opening a directory read-only succeeds on POSIX systems, so it is refused here with the
    // EISDIR message.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        if (error)
            *error = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<FileSource>(new FileSource(fd, static_cast<std::uint64_t>(info.st_size)));
}

FileSource::~FileSource()
{
    ::close(m_fd);
}

std::size_t readFileAt(int fd, std::uint64_t offset, char* buffer, std::size_t length)
{
    std::size_t done = 0;
    while (done < length) {
        // pread takes an absolute offset and leaves the descriptor's position alone. A short read
        // only advances `done` and asks for the rest.
        const ssize_t got = ::pread(fd, buffer + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw ArchiveError(std::strerror(errno));
        }
        // Zero bytes means the file has ended, so the count so far is returned.
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t FileSource::readAt(std::uint64_t offset, char* buffer, std::size_t length) const
{
    // Never past the size the file had when it was opened.
    if (offset >= m_size)
        return 0;
    return readFileAt(m_fd, offset, buffer,
                      static_cast<std::size_t>(std::min<std::uint64_t>(length, m_size - offset)));
}

std::size_t MemorySource::readAt(std::uint64_t offset, char* buffer, std::size_t length) const
{
    if (offset >= m_bytes.size())
        return 0;
    const std::size_t available = m_bytes.size() - static_cast<std::size_t>(offset);
    const std::size_t count = length < available ? length : available;
    std::memcpy(buffer, m_bytes.data() + offset, count);
    return count;
}

} // namespace tallowmere
