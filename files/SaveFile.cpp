#include "files/SaveFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallowmere {

SaveFile::SaveFile(std::string path, NonRegularTarget whenNotRegular)
    : m_path(std::move(path)), m_whenNotRegular(whenNotRegular)
{}

SaveFile::~SaveFile()
{
    discard();
}

int SaveFile::open()
{
    m_target = m_path;
    char resolved[PATH_MAX];
    struct stat info
    {};
    if (::stat(m_path.c_str(), &info) == 0) {
        if (::realpath(m_path.c_str(), resolved))
            m_target = resolved;
        if (!S_ISREG(info.st_mode)) {
            if (m_whenNotRegular == NonRegularTarget::Refuse)
                return kNotRegularFile;
            m_fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
            m_direct = true;
            return m_fd < 0 ? errno : 0;
        }
    }
    const std::size_t slash = m_target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : m_target.substr(0, slash + 1);
    std::string pattern = folder + ".tallowmere-XXXXXX";
    m_fd = ::mkstemp(pattern.data());
    if (m_fd < 0)
        return errno;
    m_temporary = pattern;
    return 0;
}

int SaveFile::write(const char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t done = ::write(m_fd, data, length);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += done;
        length -= static_cast<std::size_t>(done);
    }
    return 0;
}

int SaveFile::commit()
{
    if (m_direct) {
        const int result = ::close(m_fd) == 0 ? 0 : errno;
        m_fd = -1;
        return result;
    }
    struct stat info
    {};
    mode_t mode = 0666;
    if (::stat(m_target.c_str(), &info) == 0)
        mode = info.st_mode & 07777;
    else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    int error = ::fchmod(m_fd, mode) == 0 ? 0 : errno;
    if (!error && ::fsync(m_fd) != 0)
        error = errno;
    if (::close(m_fd) != 0 && !error)
        error = errno;
    m_fd = -1;
    if (!error && ::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
        return error;
    }
    m_temporary.clear();
    return 0;
}

void SaveFile::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
}

std::string SaveFile::describe(int error)
{
    if (error == kNotRegularFile)
        return "it exists and is not a regular file (a device, a pipe or a folder), so it is not replaced";
    return std::strerror(error);
}

} // namespace tallowmere
