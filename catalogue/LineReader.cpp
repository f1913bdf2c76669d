#include "catalogue/LineReader.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace tallowmere {

LineReader::~LineReader()
{
    if (m_file)
        std::fclose(m_file);
}

bool LineReader::open(const std::string& path, std::string* error)
{
    m_file = std::fopen(path.c_str(), "rb");
    struct stat info
    {};
    if (m_file && (::fstat(fileno(m_file), &info) != 0 || S_ISDIR(info.st_mode))) {
        const int code = S_ISDIR(info.st_mode) ? EISDIR : errno;
        std::fclose(m_file);
        m_file = nullptr;
        errno = code;
    }
    if (!m_file) {
        if (error)
            *error = std::strerror(errno);
        return false;
    }
    m_size = static_cast<std::uint64_t>(info.st_size);
    return true;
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
    m_buffer.append(chunk, got);
    return got > 0;
}

bool LineReader::readLine(std::string& line)
{
    line.clear();
    for (;;) {
        const std::size_t end = m_buffer.find_first_of("\r\n", m_position);
        if (end != std::string::npos) {
            // A CR at the very end of the buffer may be the first half of CR LF.
            if (m_buffer[end] == '\r' && end + 1 == m_buffer.size() && fill())
                continue;
            line.assign(m_buffer, m_position, end - m_position);
            m_position = end + 1;
            if (m_buffer[end] == '\r' && m_position < m_buffer.size() && m_buffer[m_position] == '\n')
                ++m_position;
            return true;
        }
        if (!fill()) {
            if (m_failed || m_position >= m_buffer.size())
                return false;
            line.assign(m_buffer, m_position, std::string::npos);
            m_position = m_buffer.size();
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
