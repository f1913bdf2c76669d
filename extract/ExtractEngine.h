#pragma once

#include "archive/ArchiveLoader.h"
#include "catalogue/Catalogues.h"
#include "extract/OutputFiles.h"
#include "files/SafePath.h"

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
    Access,     // the file at the output path may not be replaced (write-protected, a folder, ...)
    Create,     // the output file could not be created
    Read,       // the entry's data could not be read from the archive
    Write,      // writing or closing the output file failed
    UnsafePath, // the entry's name or directory would lead outside the destination
    FolderLink, // a sub-folder on the entry's way is a symbolic link, which is never followed
};

enum class ExtractAnswer
{
    Abort,  // end the run now
    Retry,  // try the failed step again
    Ignore, // skip this entry and go on with the next
};

// A question the engine asks when an entry cannot be written: the facts, which each front end
// words in its own way.
struct ExtractProblem
{
    ExtractProblemKind kind = ExtractProblemKind::Create;
    int row = -1;
    // The output path (UTF-8); for UnsafePath the path the entry's texts would give, which may
    // hold a NUL.
    std::string path;
    // Access, Create, Write: the system's error number. Access also reports a failed rename over
    // the old file.
    int error = 0;
    bool writeProtected = false; // Access: the existing file has no write permission
    // Read: the archive ends before the entry's data does, or else the read error's description.
    bool archiveEnds = false;
    std::string readError;
    // Read, Write, Access after copying: whether a temporary copy was begun. It is deleted again;
    // when that fails, `leftover` names it and `leftoverError` says why.
    bool copyBegun = false;
    std::string leftover;
    int leftoverError = 0;
    // FolderLink: the sub-folder that is a link.
    std::string link;
    // The sub-folder that could not be made (and why), so the file was tried in the destination
    // folder itself; empty when there was none.
    std::string fallbackFolder;
    int fallbackError = 0;
};

// What happens when something already holds an output file's name, be it from an earlier run or
// written earlier in this one.
enum class OverwritePolicy
{
    Replace, // replace it once the new file is complete (the window's way)
    Skip,    // keep it and go on with the next entry
    Rename,  // write beside it as "name (2).ext", "name (3).ext", ...
    Fail,    // keep it and end the run
};

// Parses "replace", "skip", "rename" or "fail"; false for anything else.
bool parseOverwritePolicy(const std::string& text, OverwritePolicy& policy);

struct ExtractCallbacks
{
    // Progress by bytes, 0 to 100: after every entry, written or skipped, and 0 after the last.
    ProgressCallback progress;
    // Asked for every problem; without an answerer the run is aborted at the first one.
    std::function<ExtractAnswer(const ExtractProblem&)> question;
    // Where the files go; null means the disk.
    OutputFiles* files = nullptr;
    OverwritePolicy overwrite = OverwritePolicy::Replace;
    // Told the output path of every file once it is in place.
    std::function<void(const std::string& path)> written;
};

struct ExtractReport
{
    bool destinationMissing = false; // the run did not start: the location is no existing folder
    std::uint64_t qualifying = 0;    // entries taken by the collection pass
    std::uint64_t written = 0;       // written completely
    std::uint64_t kept = 0;          // not written: a file was there (OverwritePolicy::Skip)
    std::uint64_t skipped = 0;       // Ignore answered to an access, create, read or write problem
    std::uint64_t refused = 0;       // Ignore answered to an unsafe name or directory
    bool aborted = false;            // Abort answered; later entries were not tried
    std::uint64_t bytesTotal = 0;
    std::uint64_t bytesWritten = 0;
    // Sub-folders that could not be made, for the files that then went into the destination
    // folder itself.
    struct FolderFallback
    {
        std::string folder; // the sub-folder, ending with a separator
        int error = 0;      // why it could not be made
        std::string path;   // where the file was written instead
        bool operator==(const FolderFallback& other) const
        {
            return folder == other.folder && error == other.error && path == other.path;
        }
    };
    std::vector<FolderFallback> folderFallbacks;
    // Output paths written earlier in this run and then replaced by a later entry of the same
    // name, each once.
    std::vector<std::string> replacedInRun;
    // Files written over one this run had written at the same path (a path written three times
    // counts two): the files on disk are `written` less these.
    std::uint64_t replacedWrites = 0;
    // OverwritePolicy::Fail: the output path that already held a file and ended the run.
    std::string existing;

    std::uint64_t filesInPlace() const { return written - replacedWrites; }
    bool complete() const { return !destinationMissing && !aborted && written + kept == qualifying; }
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
// backslash-separated. A write-protected file or a folder at the output path is not replaced
// (the access question). The data is copied in pieces of at most 64000 bytes into a new
// temporary file beside the output path, which is renamed over it once complete (what is done when
// something holds the name already is the `overwrite` policy; the run notes every path it
// replaces that it wrote itself): whatever fails,
// and when the program is killed, an existing file is kept and nothing incomplete carries the
// output name. Failures become questions; a temporary that could not be completed is deleted and
// the entry is never counted as written.
//
// Names and directories come from the archive and the catalogue and are not trusted: a name that
// is empty, "." or "..", or holds a separator, a colon or a NUL, and a directory with a "." or
// ".." component or a colon, slash or NUL in one, are refused (reported as UnsafePath). The
// sub-folders below `location` are walked one level at a time without following symbolic links;
// an entry whose sub-folder path meets one is refused (FolderLink). So nothing is ever created,
// changed or deleted outside `location`. `location` itself may be a link.
ExtractReport extractFiles(const LoadedArchive& archive, const std::vector<ExtractItem>& items,
                           const std::string& location, bool allfiles, bool createdirs,
                           const ExtractCallbacks& callbacks);

// The sub-folder components of a directory text: split at backslashes, empty components
// dropped. False when a component is unsafe (safePathParts()).
bool directoryComponents(const std::string& directory, std::vector<std::string>& components);

// A path as messages show it: a NUL, which no real path can hold, is shown as "\0".
std::string printablePath(const std::string& path);

} // namespace tallowmere
