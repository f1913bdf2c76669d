#include "extract/OutputFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallowmere {
namespace {

class DiskOutputFile final : public OutputFile
{
public:
    explicit DiskOutputFile(int fd) : m_fd(fd) {}
    ~DiskOutputFile() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DiskOutputFile(const DiskOutputFile&) = delete;
    DiskOutputFile& operator=(const DiskOutputFile&) = delete;

    int write(const char* data, std::size_t length) override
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

    int close() override
    {
        const int fd = m_fd;
        m_fd = -1;
        // Some file systems report a full disk only when the file is closed.
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

} // namespace

int DiskOutputFiles::removeExisting(const std::string& path)
{
    struct stat info
    {};
    if (::lstat(path.c_str(), &info) != 0)
        return errno;
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    // The read-only attribute: a file nobody may write to is protected from being replaced.
    if (S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return EACCES;
    // A symbolic link is removed itself; whatever it points to is left alone.
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

std::unique_ptr<OutputFile> DiskOutputFiles::create(const std::string& path, int* error)
{
    // O_EXCL: the file was deleted just before, so anything found now (a link planted meanwhile
    // included) is not written through.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        if (error)
            *error = errno;
        return nullptr;
    }
    return std::make_unique<DiskOutputFile>(fd);
}

int DiskOutputFiles::discard(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

} // namespace tallowmere
