#include "catalogue/LineReader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallowmere {

LineReader::~LineReader()
{
    if (m_file)
        std::fclose(m_file);
}

bool LineReader::open(const std::string& path, std::string* error)
{
    return open(path, LineReaderLimits{}, error) == OpenStatus::Opened;
}

LineReader::OpenStatus LineReader::open(const std::string& path, const LineReaderLimits& limits,
                                        std::string* error)
{
    const auto fail = [error](int code, OpenStatus status) {
        if (error)
            *error = std::strerror(code);
        return status;
    };
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before the type could be checked.
    const int descriptor =
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (limits.regularFileOnly ? O_NONBLOCK : 0));
    if (descriptor < 0)
        return fail(errno, OpenStatus::Failed);
    struct stat info
    {};
    if (::fstat(descriptor, &info) != 0) {
        const int code = errno;
        ::close(descriptor);
        return fail(code, OpenStatus::Failed);
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(descriptor);
        return fail(EISDIR, OpenStatus::Failed);
    }
    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    if (limits.regularFileOnly && !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        if (error)
            *error = "not a regular file";
        return OpenStatus::NotRegularFile;
    }
    if (limits.maximumSize != 0 && size > limits.maximumSize) {
        ::close(descriptor);
        if (error)
            *error = "larger than " + std::to_string(limits.maximumSize / (1024 * 1024)) + " MiB";
        return OpenStatus::TooLarge;
    }
    if (limits.regularFileOnly) {
        const int flags = ::fcntl(descriptor, F_GETFL);
        if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            const int code = errno;
            ::close(descriptor);
            return fail(code, OpenStatus::Failed);
        }
    }
    m_file = ::fdopen(descriptor, "rb");
    if (!m_file) {
        const int code = errno;
        ::close(descriptor);
        return fail(code, OpenStatus::Failed);
    }
    m_size = size;
    m_maximumSize = limits.maximumSize;
    return OpenStatus::Opened;
}

bool LineReader::fill()
{
    if (m_eof || m_failed || !m_file)
        return false;
    m_buffer.erase(0, m_position);
    m_position = 0;
    char chunk[64 * 1024];
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, m_file);
    if (got < sizeof chunk) {
        if (std::ferror(m_file))
            m_failed = true;
        m_eof = true;
    }
    m_bytesRead += got;
    // A file that grew past the limit after it was opened is read no further.
    if (m_maximumSize != 0 && m_bytesRead > m_maximumSize) {
        m_failed = true;
        return false;
    }
    // A line longer than the buffer: room for the rest of the file at once, rather than a
    // doubling of the buffer, and a copy of it, for each power of two.
    if (m_buffer.size() >= sizeof chunk && m_buffer.size() + got > m_buffer.capacity() &&
        m_size > m_bytesRead)
        m_buffer.reserve(m_buffer.size() + got + static_cast<std::size_t>(m_size - m_bytesRead));
    m_buffer.append(chunk, got);
    return got > 0;
}

bool LineReader::readLine(std::string& line)
{
    line.clear();
    // How many bytes after m_position are known to hold no line end. It counts from m_position,
    // which fill() moves together with the text, so each byte is searched once.
    std::size_t searched = 0;
    for (;;) {
        const auto found = std::find_if(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_position + searched),
                                        m_buffer.end(), [](char c) { return c == '\r' || c == '\n'; });
        const std::size_t end =
            found == m_buffer.end() ? std::string::npos : static_cast<std::size_t>(found - m_buffer.begin());
        if (end != std::string::npos) {
            // A CR at the very end of the buffer may be the first half of CR LF.
            if (m_buffer[end] == '\r' && end + 1 == m_buffer.size() && !m_eof && !m_failed) {
                searched = end - m_position;
                fill();
                continue;
            }
            line.assign(m_buffer, m_position, end - m_position);
            m_position = end + 1;
            if (m_buffer[end] == '\r' && m_position < m_buffer.size() && m_buffer[m_position] == '\n')
                ++m_position;
            return true;
        }
        searched = m_buffer.size() - m_position;
        if (!fill()) {
            if (m_failed || m_position >= m_buffer.size())
                return false;
            if (m_position == 0)
                line.swap(m_buffer); // the whole buffer: no copy
            else
                line.assign(m_buffer, m_position, std::string::npos);
            m_buffer.clear();
            m_position = 0;
            return true;
        }
    }
}

int progressPercent(double percent)
{
    if (!(percent > 0))
        return 0;
    if (percent > 100)
        return 100;
    return static_cast<int>(std::nearbyint(percent));
}

} // namespace tallowmere
