#pragma once

#include <cstddef>
#include <string>

namespace tallowmere {

// What saving does when its target exists and is not a regular file (a device, a pipe, a
// terminal): write into it, as the user named it to receive the output, or refuse. Either way the
// node itself is never replaced.
enum class NonRegularTarget
{
    WriteInto,
    Refuse,
};

// The error open() gives for a target that is not a regular file under NonRegularTarget::Refuse.
inline constexpr int kNotRegularFile = -1;

// Writes one whole file safely. A regular file (or a new one) is written under a hidden temporary
// name beside it, which commit() renames over it, so the old file survives any failure and no
// incomplete file carries the final name; the temporary is published to
// TemporaryCleanupOnSignals. A symbolic link is followed to the file it names, so the link
// survives. A non-regular target is written into directly, or refused.
//
// Every call returns 0 or an error number (errno, or kNotRegularFile); describe() words one.
class SaveFile
{
public:
    SaveFile(std::string path, NonRegularTarget whenNotRegular);
    // Discards what was not committed.
    ~SaveFile();
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    int open();
    int write(const char* data, std::size_t length);
    // Flushes the data to the disk, closes the temporary and renames it over the target, with the
    // permissions and owner of the file it replaces. Writing into a non-regular file just closes it.
    int commit();
    // Deletes the temporary (closes a non-regular target).
    void discard();

    // The temporary being written, for reading it back before commit(); empty when the target is
    // written into directly.
    const std::string& temporaryPath() const { return m_temporaryPath; }

    static std::string describe(int error);

private:
    std::string m_path;
    NonRegularTarget m_whenNotRegular;
    std::string m_target;
    std::string m_temporaryName;
    std::string m_temporaryPath;
    int m_folder = -1;
    int m_fd = -1;
    bool m_writesInto = false;
    bool m_keepMode = false;
    unsigned m_mode = 0;
    unsigned m_owner = 0;
    unsigned m_group = 0;
};

} // namespace tallowmere
