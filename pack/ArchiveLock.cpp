#include "pack/ArchiveLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tallowmere {

ArchiveLock::~ArchiveLock()
{
    release();
}

ArchiveLock::ArchiveLock(ArchiveLock&& other) noexcept
{
    *this = std::move(other);
}

ArchiveLock& ArchiveLock::operator=(ArchiveLock&& other) noexcept
{
    if (this != &other) {
        release();
        m_ok = other.m_ok;
        m_fd = std::exchange(other.m_fd, -1);
        m_device = other.m_device;
        m_inode = other.m_inode;
        m_size = other.m_size;
        m_seconds = other.m_seconds;
        m_nanoseconds = other.m_nanoseconds;
        other.m_ok = false;
    }
    return *this;
}

void ArchiveLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the last descriptor of the open file lets go of the lock
    m_fd = -1;
}

ArchiveLock ArchiveLock::acquire(const std::string& path, Wait wait, std::string* error,
                                 const std::function<void()>& waiting)
{
    ArchiveLock lock;
    bool toldWaiting = false;
    // The archive may be replaced by the writer this one waits for: the lock is then on a file
    // that no longer has the name, so the name is opened again until the locked file is the one
    // that holds it.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ENOENT) {
                lock.m_ok = true; // nothing there yet
                return lock;
            }
            if (error)
                *error = std::strerror(errno);
            return lock;
        }
        struct stat info
        {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            // A device, a pipe or a folder: not an archive to lock; the save decides about it.
            ::close(fd);
            lock.m_ok = true;
            return lock;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) {
                if (error)
                    *error = std::string("couldn't lock it: ") + std::strerror(errno);
                ::close(fd);
                return lock;
            }
            if (wait == Wait::No) {
                if (error)
                    *error = "another program is writing it (it is locked); try again when it is done";
                ::close(fd);
                return lock;
            }
            if (!toldWaiting && waiting)
                waiting();
            toldWaiting = true;
            int locked = 0;
            do
                locked = ::flock(fd, LOCK_EX);
            while (locked != 0 && errno == EINTR);
            if (locked != 0) {
                if (error)
                    *error = std::string("couldn't lock it: ") + std::strerror(errno);
                ::close(fd);
                return lock;
            }
        }
        struct stat now
        {};
        if (::fstat(fd, &info) == 0 && ::stat(path.c_str(), &now) == 0 && now.st_dev == info.st_dev &&
            now.st_ino == info.st_ino) {
            lock.m_ok = true;
            lock.m_fd = fd;
            lock.m_device = info.st_dev;
            lock.m_inode = info.st_ino;
            lock.m_size = static_cast<std::uint64_t>(info.st_size);
            lock.m_seconds = info.st_mtim.tv_sec;
            lock.m_nanoseconds = info.st_mtim.tv_nsec;
            return lock;
        }
        ::close(fd);
    }
    if (error)
        *error = "couldn't lock it: it is replaced again and again";
    return lock;
}

int ArchiveLock::unchanged(const std::string& path, std::string* what) const
{
    struct stat info
    {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT && m_fd < 0)
            return 0;
        if (what)
            *what = errno == ENOENT ? "it was deleted" : std::strerror(errno);
        return ESTALE;
    }
    if (m_fd < 0) {
        // Nothing was there when the work began: a file there now is another program's, and a
        // device or pipe is written into, never replaced.
        if (!S_ISREG(info.st_mode))
            return 0;
        if (what)
            *what = "another program made it meanwhile";
        return ESTALE;
    }
    if (info.st_dev != m_device || info.st_ino != m_inode) {
        if (what)
            *what = "another program replaced it meanwhile";
        return ESTALE;
    }
    if (static_cast<std::uint64_t>(info.st_size) != m_size || info.st_mtim.tv_sec != m_seconds ||
        info.st_mtim.tv_nsec != m_nanoseconds) {
        if (what)
            *what = "another program changed it meanwhile";
        return ESTALE;
    }
    return 0;
}

} // namespace tallowmere
