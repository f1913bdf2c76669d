#pragma once

#include "archive/ArchiveRecords.h"
#include "archive/ByteSource.h"
#include "archive/Entries.h"
#include "archive/zip/ZipDirectory.h"
#include "catalogue/Catalogues.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tallowmere {

// What the archive-information panel shows of an archive.
struct ArchiveHeader
{
    int version = 0;                        // 4 or 5
    std::string internalId;                 // decimal text; "0" for WDG4
    std::string internalName;               // "warzone" for WDG4
    std::vector<std::string> required;      // "(<id>) <name>" per required archive
    std::vector<std::string> resourceLists; // "<name> (<entry count>)" per resource list
};

// The two kinds of archive: the game's WDG archives of 1999-2004, and the zip packages (`.wz`)
// of today's game.
enum class ArchiveFormat
{
    Wdg,
    Zip,
};

// A loaded archive: its header, its entry table and the file, held open for reading until the
// archive is closed.
struct LoadedArchive
{
    std::string path;
    ArchiveFormat format = ArchiveFormat::Wdg;
    ArchiveHeader header;
    Entries entries;
    // Every field of every record as stored, row for row with `entries`: what a writer needs and
    // the window does not show (type hashes, relative offsets, the bytes at +18, whole name fields).
    ArchiveRecords records;
    // The entries' bytes. For a package, its files laid end to end uncompressed (a ZipSource):
    // each entry's data offset is its place there.
    std::shared_ptr<ByteSource> source;

    // A package's own facts: its comment, and its directory's record of each file, row for row
    // with `entries`. Empty for a WDG archive.
    std::string packageComment;
    std::vector<ZipMember> zipMembers;
    // What the loader found wrong without failing: files left out and why, names that clash, a
    // layout the game will not read. One line each.
    std::vector<std::string> notes;
};

// The user's answer when a file does not begin with "WDG4" or "WDG5".
enum class ForeignMagicAnswer
{
    Abort,      // give up on the file
    Retry,      // give up and let the user pick another file
    ReadAsWdg5, // read it with the WDG5 layout whatever its magic
};

struct LoadCallbacks
{
    // Asked once when the magic is foreign; without an answerer the load is abandoned.
    std::function<ForeignMagicAnswer()> foreignMagic;
    // Load progress, 0 to 100, reported when it changes; 0 again at the end.
    ProgressCallback progress;
    // Called once the file is taken for an archive (its magic is "WDG4" or "WDG5", or it is to be
    // read as WDG5), before anything else of it is read: the window names the file in its caption
    // here, and keeps that caption while a failure of the rest is reported.
    std::function<void()> accepted;
};

enum class LoadStatus
{
    Loaded,
    Abandoned,      // foreign magic answered with Abort (or not read as WDG5)
    RetryRequested, // foreign magic answered with Retry
    Failed,         // `error` describes why
};

struct LoadOutcome
{
    LoadStatus status = LoadStatus::Failed;
    std::unique_ptr<LoadedArchive> archive; // set when Loaded
    std::string error;                      // the failure's description when Failed
    // The header texts the panel had been given before the load ended; a failed load may have
    // reached them. Unset when the load never got that far.
    std::optional<std::string> internalId;
    std::optional<std::string> internalName;
};

// Opens the file at `path` and reads it.
LoadOutcome loadArchive(const std::string& path, const Catalogues& catalogues,
                        const LoadCallbacks& callbacks);

// Reads an archive from an already open source, which the loaded archive keeps.
LoadOutcome loadArchive(std::shared_ptr<ByteSource> source, const std::string& path,
                        const Catalogues& catalogues, const LoadCallbacks& callbacks);

// The loader's error message: "Error: ", a line break, the description, a line break, the path.
// Line breaks are single carriage returns.
std::string loadFailureMessage(const std::string& description, const std::string& path);

// The entry-information message for a row: its WDG record's fields (entryInfoMessage), or for a
// package's file what the package's directory records of it.
std::string entryInformation(const LoadedArchive& archive, int row);

// The window caption for a loaded archive: the file-name part of the path + " - Tallowmere".
std::string archiveCaption(const std::string& path);

} // namespace tallowmere
