#pragma once

#include "archive/ArchiveWriter.h"
#include "catalogue/Catalogues.h"

#include <functional>
#include <string>
#include <vector>

namespace tallowmere {

struct PackPlan
{
    ArchivePlan plan;
    std::string error;              // empty when the plan is complete
    std::vector<std::string> notes; // things the user should know (a shortened internal name, ...)
    bool fromManifest = false;
    // The files of the folder that nothing packed (with a manifest: also the lists' lines the
    // manifest doesn't hold), one text each; they are notes, or the error with `strict`.
    std::vector<std::string> unreferenced;
    // The real names the folder gave its entries (name, type, directory): what is remembered.
    RememberedNames given;
    bool ok() const { return error.empty(); }
};

struct PackOptions
{
    bool wdg4 = false;
    // Files of the folder that nothing packs (and lists the manifest doesn't reflect) are an
    // error instead of notes.
    bool strict = false;
    // Adds to the last list an entry kEmbeddedNamesFile: a resource list naming every file packed
    // with its directory and type, which the names-from-contents scan reads.
    bool embedNames = false;
    // The catalogues that type the files of a folder without manifest or lists, asked for only
    // then; none (or null) refuses such a folder.
    std::function<const Catalogues*()> catalogues;
};

// The entry --embed-names adds.
inline constexpr char kEmbeddedNamesFile[] = "tallowmere-names.wrf";
inline constexpr char kEmbeddedNamesType[] = "WRF";
inline constexpr char kEmbeddedNamesFolder[] = "tallowmere";

// What the archive built from `folder` holds: from its manifest when it has one, otherwise from
// the resource lists (".wrf") directly in it and the files they name (names and types hashed with
// the game's hash, a WDG5 header with ID 0 and the folder's name), otherwise from every file
// below it (hidden ones aside): one list named after the folder, each file's path giving its
// directory, typed as a new entry is typed (typeForNewEntry). A name or list name that carries
// its hash ("$1CE6AF7.png", "$A11CE36.wrf") is packed under that hash. `wdg4` makes a WDG4
// archive, which has no header fields. Every data file is looked at (it must be a regular file of
// at most 4294967294 bytes); all that are missing are named in the error, and then nothing is to
// be written.
PackPlan planFromFolder(const std::string& folder, const PackOptions& options);
PackPlan planFromFolder(const std::string& folder, bool wdg4);

} // namespace tallowmere
