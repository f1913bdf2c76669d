#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tallowmere {

// An exclusive hold on an archive file from the moment it is read until the file that replaces it
// has taken its name, so that two edits of one archive (two commands, a command and the window's
// editor) follow each other instead of one silently undoing the other. The hold is an advisory
// lock (flock) on the archive file, which every writer of this program takes; a program that does
// not take it is caught by the identity check: just before the rename, the archive must still be
// the same file (device and inode) with the same size and modification time as when it was locked.
//
// A path naming no file locks nothing; the check then asks that still nothing be there.
class ArchiveLock
{
public:
    enum class Wait
    {
        UntilFree, // wait for the other writer to finish
        No,        // fail at once when another writer holds the archive
    };

    ArchiveLock() = default;
    ~ArchiveLock();
    ArchiveLock(ArchiveLock&& other) noexcept;
    ArchiveLock& operator=(ArchiveLock&& other) noexcept;
    ArchiveLock(const ArchiveLock&) = delete;
    ArchiveLock& operator=(const ArchiveLock&) = delete;

    // Locks the file at `path` (a link is followed). `waiting` is called once, before waiting,
    // when another writer holds it. On failure returns a lock that is not ok() and sets `error`.
    static ArchiveLock acquire(const std::string& path, Wait wait, std::string* error,
                               const std::function<void()>& waiting = {});

    bool ok() const { return m_ok; }
    // Whether a file was there to lock.
    bool holdsFile() const { return m_fd >= 0; }

    // 0 when `path` is still what was locked (the same file, size and time, or still nothing);
    // otherwise an error number (ESTALE) and `what` says what changed.
    int unchanged(const std::string& path, std::string* what = nullptr) const;

    // Lets go of the file (also when the lock is destroyed).
    void release();

private:
    bool m_ok = false;
    int m_fd = -1;
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    std::uint64_t m_size = 0;
    std::int64_t m_seconds = 0;
    std::int64_t m_nanoseconds = 0;
};

} // namespace tallowmere
