/*
 * Puts extraction's output on the real disk. openFolder opens the destination, then opens each
 * sub-folder with openat relative to the folder already open, refusing links and making missing
 * levels, and hands the last descriptor and its path to a DiskOutputFolder. That folder looks at
 * what a name holds and creates a temporary file beside it for a DiskOutputFile. The file shares
 * the folder's descriptor without owning it, so the folder must outlive its files. A file ends by
 * commit, which renames the temporary over the name in the same folder, or by discard, which
 * unlinks it; both withdraw it from signal cleanup.
 */
#include "extract/OutputFiles.h"

#include "extract/Folders.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace tallowmere {
namespace {

// An open file descriptor, closed with its owner.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

class DiskOutputFile final : public OutputFile
{
public:
    DiskOutputFile(int folder, std::string folderPath, int fd, std::string temporary, std::string name)
        : m_folder(folder), m_folderPath(std::move(folderPath)), m_fd(fd), m_temporary(std::move(temporary)),
          m_name(std::move(name))
    {}
    // A file dropped without commit or discard deletes its temporary, so an early return leaves
    // nothing behind.
    ~DiskOutputFile() override
    {
        if (!m_done)
            discard();
    }
    DiskOutputFile(const DiskOutputFile&) = delete;
    DiskOutputFile& operator=(const DiskOutputFile&) = delete;

    int write(const char* data, std::size_t length) override
    {
        // write may take only part of the data, so the loop goes on from where it stopped; EINTR
        // repeats the call.
        while (length > 0) {
            const ssize_t done = ::write(m_fd.get(), data, length);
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
        // Releasing first makes a later close return 0 instead of closing the same number twice.
        const int fd = m_fd.release();
        if (fd < 0)
            return 0;
        return ::close(fd) == 0 ? 0 : errno;
    }

    int commit() override
    {
        // A close error, such as a full disk reported late, stops before the rename: the final
        // name keeps its old file and the destructor deletes the temporary.
        if (const int error = close())
            return error;
        // rename replaces a file or a link at the final name itself, never what a link points to.
        if (::renameat(m_folder, m_temporary.c_str(), m_folder, m_name.c_str()) != 0)
            return errno;
        withdrawTemporary(m_folder);
        m_done = true;
        return 0;
    }

    int discard() override
    {
        m_fd.reset();
        // This is set before unlinking, so the destructor does not try again when unlinkat fails;
        // the returned error lets the caller name the leftover.
        m_done = true;
        const int error = ::unlinkat(m_folder, m_temporary.c_str(), 0) == 0 ? 0 : errno;
        withdrawTemporary(m_folder);
        return error;
    }

    std::string temporaryPath() const override { return m_folderPath + m_temporary; }

private:
    int m_folder; // owned by the folder, which outlives its files
    std::string m_folderPath;
    Descriptor m_fd;
    std::string m_temporary;
    std::string m_name;
    bool m_done = false;
};

class DiskOutputFolder final : public OutputFolder
{
public:
    DiskOutputFolder(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}

    Replaceable replaceable(const std::string& name) override
    {
        struct stat info
        {};
        // A link at the name is judged as itself, not by its target, and counts as replaceable;
        // ENOENT means nothing is there.
        if (::fstatat(m_fd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return {errno == ENOENT ? 0 : errno, false, false};
        if (S_ISDIR(info.st_mode))
            return {EISDIR, false, true};
        // The read-only attribute: a file nobody may write to is protected from being replaced.
        if (S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return {EACCES, true, true};
        return {0, false, true};
    }

    std::unique_ptr<OutputFile> create(const std::string& name, int* error) override
    {
        // A name that the folder cannot hold is refused as such, not as a clash of temporaries.
        if (name.size() > NAME_MAX) {
            *error = ENAMETOOLONG;
            return nullptr;
        }
        std::string temporary;
        const int fd = createTemporary(m_fd.get(), temporary, *error);
        if (fd < 0)
            return nullptr;
        return std::make_unique<DiskOutputFile>(m_fd.get(), m_path, fd, std::move(temporary), name);
    }

private:
    Descriptor m_fd;
    std::string m_path; // ends with a separator
};

// O_PATH opens a folder only as an anchor for the *at calls; O_CLOEXEC keeps it out of child
// processes.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

} // namespace

FolderOpening DiskOutputFiles::openFolder(const std::string& location,
                                          const std::vector<std::string>& components)
{
    FolderOpening opening;
    // There is no O_NOFOLLOW here, because the location itself may be a link.
    Descriptor folder(::open(location.c_str(), kFolderFlags));
    if (folder.get() < 0) {
        opening.error = errno;
        return opening;
    }
    std::string path = location + kPathSeparator;
    for (const std::string& component : components) {
        const std::string below = path + component;
        int fd = -1;
        // A second round when the level was missing: it is made, then opened like any other.
        for (int round = 0;; ++round) {
            fd = ::openat(folder.get(), component.c_str(), kFolderFlags | O_NOFOLLOW);
            if (fd >= 0)
                break;
            const int openError = errno;
            struct stat info
            {};
            // O_NOFOLLOW makes a link fail to open; looking at the entry without following it
            // tells a link apart from other failures.
            if (::fstatat(folder.get(), component.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(info.st_mode)) {
                opening.link = below;
                opening.error = ELOOP;
                return opening;
            }
            // Only a level missing on the first round is made. For example, "a" gives ENOENT,
            // mkdirat makes it, and round 1 opens it. A level still missing then, or any other
            // error, ends the opening.
            if (openError != ENOENT || round > 0) {
                opening.error = openError;
                opening.failedFolder = below;
                return opening;
            }
            // EEXIST: made meanwhile by someone else; the next round looks at it again.
            if (::mkdirat(folder.get(), component.c_str(), 0777) != 0 && errno != EEXIST) {
                opening.error = errno;
                opening.failedFolder = below;
                return opening;
            }
        }
        // Closes the parent once the child is open, so only one folder descriptor is held at a
        // time.
        folder.reset(fd);
        path = below + kPathSeparator;
    }
    opening.folder = std::make_unique<DiskOutputFolder>(folder.release(), path);
    return opening;
}

} // namespace tallowmere
