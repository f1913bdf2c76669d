#pragma once

#include "archive/ArchiveLoader.h"
#include "catalogue/Catalogues.h"
#include "extract/OutputFiles.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tallowmere {

// One line of the file list as extraction sees it: its key ("item" + row) and whether the line
// is selected. Lines are given in list order.
struct ExtractItem
{
    std::string key;
    bool selected = false;
};

enum class ExtractProblemKind
{
    Access,     // an existing file at the output path could not be deleted
    Create,     // the output file could not be created
    Read,       // the entry's data could not be read from the archive
    Write,      // writing or closing the output file failed
    UnsafePath, // the entry's name or directory would lead outside the destination
};

enum class ExtractAnswer
{
    Abort,  // end the run now
    Retry,  // try the failed step again
    Ignore, // skip this entry and go on with the next
};

// A question the engine asks when an entry cannot be written.
struct ExtractProblem
{
    ExtractProblemKind kind = ExtractProblemKind::Create;
    int row = -1;
    std::string path;    // the output path (UTF-8)
    std::string message; // the box's text; line breaks are single carriage returns
};

struct ExtractCallbacks
{
    // Progress by bytes, 0 to 100: after every entry, written or skipped, and 0 after the last.
    ProgressCallback progress;
    // Asked for every problem; without an answerer the run is aborted at the first one.
    std::function<ExtractAnswer(const ExtractProblem&)> question;
    // Where the files go; null means the disk.
    OutputFiles* files = nullptr;
};

struct ExtractReport
{
    bool destinationMissing = false; // the run did not start: the location is no existing folder
    std::uint64_t qualifying = 0;    // entries taken by the collection pass
    std::uint64_t written = 0;       // written completely
    std::uint64_t skipped = 0;       // Ignore answered to an access, create, read or write problem
    std::uint64_t refused = 0;       // Ignore answered to an unsafe name or directory
    bool aborted = false;            // Abort answered; later entries were not tried
    std::uint64_t bytesTotal = 0;
    std::uint64_t bytesWritten = 0;
    // Sub-folders that could not be made; their files went into the destination folder itself.
    std::vector<std::string> folderFallbacks;

    bool complete() const { return !destinationMissing && !aborted && written == qualifying; }
};

// Writes entries of `archive` as files under `location`.
//
// Collection: every item (when `allfiles`) or every selected item whose entry is not a
// pass-through entry, in list order, with no limit on their number or total size.
//
// Writing, per entry: the output path is `location`, a separator, the entry's directory as
// sub-folders (when `createdirs` and the directory text is longer than two characters; a folder
// that cannot be made falls back to the destination itself), and the display name. Names and
// directories are 8-bit texts, written to the file system in UTF-8; directory texts are
// backslash-separated. Any existing file is deleted, a new file created and the data copied in
// pieces of at most 64000 bytes. Failures become questions; a file that could not be completed is
// deleted again and never counted as written.
//
// Names and directories come from the archive and the catalogue and are not trusted: a name that
// is empty, "." or "..", or holds a separator, a colon or a NUL, and a directory with a "." or
// ".." component or a colon, slash or NUL in one, are refused (reported as UnsafePath), so
// nothing is ever created or deleted outside `location`.
ExtractReport extractFiles(const LoadedArchive& archive, const std::vector<ExtractItem>& items,
                           const std::string& location, bool allfiles, bool createdirs,
                           const ExtractCallbacks& callbacks);

// The sub-folder components of a directory text: split at backslashes, empty components
// dropped. False when a component is unsafe.
bool directoryComponents(const std::string& directory, std::vector<std::string>& components);

// Whether a display name can be used as a file name inside the destination.
bool isSafeFileName(const std::string& name);

} // namespace tallowmere
