#pragma once

#include <cstddef>
#include <functional>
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

// Whether the regular file at `path` may not be replaced: nobody may write to it (no write
// permission bits), or the user running the program may not. A missing file is not.
bool isWriteProtected(const std::string& path);

// Writes one whole file safely. A regular file (or a new one) is written under a hidden temporary
// name beside it, which commit() renames over it, so the old file survives any failure and no
// incomplete file carries the final name; the temporary is published to
// TemporaryCleanupOnSignals. A symbolic link is followed to the file it names, so the link
// survives, and so does a link naming a file that does not exist yet: the file is made where it
// points. A non-regular target is written into directly, or refused.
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
    // The file that commit() replaces: the target, or the file a link at the target names.
    const std::string& targetPath() const { return m_target; }

    static std::string describe(int error);

    // Called by commit() once the temporary is complete on the disk, right before it takes the
    // target's name: an error number stops the commit (the temporary is deleted), 0 lets it go on.
    void setBeforeRename(std::function<int()> check) { m_beforeRename = std::move(check); }

    enum class Replace
    {
        Always, // the target is replaced whatever holds its name
        Never,  // commit() fails with EEXIST when something has taken the name meanwhile
    };
    void setReplace(Replace replace) { m_replace = replace; }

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
    std::function<int()> m_beforeRename;
    Replace m_replace = Replace::Always;
};

} // namespace tallowmere
