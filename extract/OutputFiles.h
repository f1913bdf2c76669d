#pragma once

#include "files/TemporaryCleanup.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tallowmere {

// Files are written under a temporary name beside their final one (beginning with
// kTemporaryPrefix) and renamed over it once complete, so an existing file survives any failure
// and nothing incomplete carries a final name. TemporaryCleanupOnSignals deletes the one being
// written when a signal ends the program.

// One output file being written under its temporary name. Destroying it without commit() deletes
// the temporary.
class OutputFile
{
public:
    virtual ~OutputFile() = default;
    // All return 0 or the system's error number.
    virtual int write(const char* data, std::size_t length) = 0;
    // Closes the temporary; some file systems report a full disk only here.
    virtual int close() = 0;
    // Renames the closed temporary over the final name, replacing what is there.
    virtual int commit() = 0;
    // Deletes the temporary.
    virtual int discard() = 0;
    // The temporary's full path, to name it when it cannot be deleted.
    virtual std::string temporaryPath() const = 0;
};

// Whether an existing file may be replaced.
struct Replaceable
{
    int error = 0;               // 0: nothing there, or a file or link that may be replaced
    bool writeProtected = false; // a regular file with no write permission (error is EACCES)
};

// A folder under the destination, opened for the files of one entry.
class OutputFolder
{
public:
    virtual ~OutputFolder() = default;
    // Looks at what `name` holds now, without changing it. A folder gives EISDIR; a
    // write-protected file is refused whoever runs the program; a name the system cannot take
    // gives its error (ENAMETOOLONG, ...).
    virtual Replaceable replaceable(const std::string& name) = 0;
    // Creates a new temporary file beside `name`, exclusively and never through a link. Null with
    // `error` set on failure.
    virtual std::unique_ptr<OutputFile> create(const std::string& name, int* error) = 0;
};

// How opening the folder of an entry went.
struct FolderOpening
{
    std::unique_ptr<OutputFolder> folder; // set when it was opened
    int error = 0;                        // otherwise the system's reason
    std::string link;                     // a sub-folder on the way that is a symbolic link
};

// The file operations extraction performs under the destination folder. The engine does all its
// writing through this, so tests can put a full disk or a failing device in its place.
class OutputFiles
{
public:
    virtual ~OutputFiles() = default;

    // Opens `location` (a link there is followed: the user chose it) and below it each of
    // `components` in turn, one level at a time, creating the missing ones. A level that is a
    // symbolic link is never followed: the opening fails with `link` set to its path.
    virtual FolderOpening openFolder(const std::string& location,
                                     const std::vector<std::string>& components) = 0;
};

// The real file system, with every step below the destination taken relative to an open folder
// handle, so a link put in place meanwhile is not followed either.
class DiskOutputFiles final : public OutputFiles
{
public:
    FolderOpening openFolder(const std::string& location,
                             const std::vector<std::string>& components) override;
};

} // namespace tallowmere
