/*
 * Saves a file by writing a temporary beside its target and renaming it over the target on commit,
 * so a failed save leaves the old file in place. open follows a link to the file it names and
 * refuses folders; for a device, pipe or socket it refuses or writes into the file directly, as
 * NonRegularTarget says. commit gives the temporary the old file's owner and mode, then syncs,
 * closes and renames it within the folder held open. A failure, and destruction without commit, go
 * through discard. Calls go open, write, commit.
 */
#include "files/SaveFile.h"

#include "files/TemporaryCleanup.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallowmere {
namespace {

// The folder part and the name part of a path ("a/b" -> "a", "b"; "b" -> ".", "b").
void splitPath(const std::string& path, std::string& folder, std::string& name)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        // "/b" gives "/" and "b", keeping the root as the folder.
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

} // namespace

SaveFile::SaveFile(std::string path, NonRegularTarget whenNotRegular)
    : m_path(std::move(path)), m_whenNotRegular(whenNotRegular), m_target(m_path)
{}

SaveFile::~SaveFile()
{
    discard();
}

int SaveFile::open()
{
    if (m_path.empty())
        return ENOENT;
    struct stat info
    {};
    // stat() follows a link: what counts is the file the user's path ends at.
    if (::stat(m_path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return EISDIR;
        if (!S_ISREG(info.st_mode)) {
            if (m_whenNotRegular == NonRegularTarget::Refuse)
                return kNotRegularFile;
            // There is no O_CREAT or O_TRUNC, so the existing special file is written as it is.
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (m_fd < 0)
                return errno;
            m_writesInto = true;
            return 0;
        }
        // A link is replaced at the file it names; the link itself stays.
        if (char* real = ::realpath(m_path.c_str(), nullptr)) {
            m_target = real;
            std::free(real);
        }
        m_keepMode = true;
        // Keeps the permission, setuid, setgid and sticky bits and drops the file type.
        m_mode = info.st_mode & 07777;
        m_owner = info.st_uid;
        m_group = info.st_gid;
    } else if (errno != ENOENT) {
        return errno;
    }

    std::string folder, name;
    splitPath(m_target, folder, name);
    // A target ending in a slash, like "a/", has no name.
    if (name.empty())
        return EISDIR;
    if (name.size() > NAME_MAX)
        return ENAMETOOLONG;
    m_folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        return errno;
    int error = 0;
    m_fd = createTemporary(m_folder, m_temporaryName, error);
    if (m_fd < 0) {
        ::close(m_folder);
        m_folder = -1;
        return error;
    }
    // The root gives "/name", not "//name".
    m_temporaryPath = (folder == "/" ? std::string() : folder) + "/" + m_temporaryName;
    return 0;
}

int SaveFile::write(const char* data, std::size_t length)
{
    if (m_fd < 0)
        return EBADF;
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
    if (m_fd < 0)
        return EBADF;
    if (m_writesInto) {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }
    int error = 0;
    if (m_keepMode) {
        // Root keeps the owner of the file it replaces; others cannot give files away and keep
        // their own, as any editor's save does.
        if (::fchown(m_fd, m_owner, m_group) != 0 && errno != EPERM)
            error = errno;
        if (error == 0 && ::fchmod(m_fd, m_mode) != 0)
            error = errno;
    }
    // The data is synced before the rename, so the name never points at data that is still only in
    // memory.
    if (error == 0 && ::fsync(m_fd) != 0)
        error = errno;
    const int fd = m_fd;
    m_fd = -1;
    // A close error counts only when no earlier step failed, so the first error is the one
    // reported.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0) {
        std::string folder, name;
        splitPath(m_target, folder, name);
        if (::renameat(m_folder, m_temporaryName.c_str(), m_folder, name.c_str()) != 0)
            error = errno;
    }
    if (error != 0) {
        // discard deletes the temporary, so the target stays as it was.
        discard();
        return error;
    }
    // Clearing the name and closing the folder leave the destructor's discard nothing to delete.
    withdrawTemporary(m_folder);
    m_temporaryName.clear();
    ::close(m_folder);
    m_folder = -1;
    return 0;
}

void SaveFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_folder >= 0) {
        if (!m_temporaryName.empty())
            ::unlinkat(m_folder, m_temporaryName.c_str(), 0);
        withdrawTemporary(m_folder);
        ::close(m_folder);
        m_folder = -1;
    }
    m_temporaryName.clear();
}

std::string SaveFile::describe(int error)
{
    if (error == kNotRegularFile)
        return "not a regular file (a device, a pipe or a socket); it is left as it is";
    return std::strerror(error);
}

} // namespace tallowmere
