#pragma once

#include "archive/ArchiveWriter.h"
#include "catalogue/Catalogues.h"

#include <string>
#include <vector>

namespace tallowmere {

struct PackPlan
{
    ArchivePlan plan;
    std::string error;              // empty when the plan is complete
    std::vector<std::string> notes; // things the user should know (a shortened internal name, ...)
    // The files the plan was read from besides the data files (the manifest, the resource lists):
    // the archive written must be none of them.
    std::vector<std::string> inputs;
    bool ok() const { return error.empty(); }
};

struct PackOptions
{
    bool wdg4 = false;
    // Pack the files that symbolic links inside the folder name; refused otherwise.
    bool followLinks = false;
    // A type name the type catalogue does not know is an error instead of a note.
    bool strict = false;
    // The type catalogue that judges typed type names; none, no judging.
    const Catalogues* catalogues = nullptr;
};

// What the archive built from `folder` holds: from its manifest when it has one, otherwise from
// the resource lists (".wrf") directly in it and the files they name (names and types hashed with
// the game's hash, a WDG5 header with ID 0 and the folder's name). `wdg4` makes a WDG4 archive,
// which has no header fields. Every data file is looked at (it must be a regular file of at most
// 4294967294 bytes); all that are missing are named in the error, and then nothing is to be
// written.
//
// Every data file must lie inside `folder`: an absolute path, a ".." that climbs out, or (unless
// `followLinks`) a symbolic link on the way is refused, so that packing a folder from elsewhere
// cannot ship files from outside it.
PackPlan planFromFolder(const std::string& folder, const PackOptions& options);
PackPlan planFromFolder(const std::string& folder, bool wdg4);

} // namespace tallowmere
