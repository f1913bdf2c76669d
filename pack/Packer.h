#pragma once

#include "archive/ArchiveWriter.h"

#include <string>
#include <vector>

namespace tallowmere {

struct PackPlan
{
    ArchivePlan plan;
    std::string error;              // empty when the plan is complete
    std::vector<std::string> notes; // things the user should know (a shortened internal name, ...)
    bool ok() const { return error.empty(); }
};

// What the archive built from `folder` holds: from its manifest when it has one, otherwise from
// the resource lists (".wrf") directly in it and the files they name (names and types hashed with
// the game's hash, a WDG5 header with ID 0 and the folder's name). `wdg4` makes a WDG4 archive,
// which has no header fields. Every data file is looked at (it must be a regular file of at most
// 4294967294 bytes); all that are missing are named in the error, and then nothing is to be
// written.
PackPlan planFromFolder(const std::string& folder, bool wdg4);

} // namespace tallowmere
