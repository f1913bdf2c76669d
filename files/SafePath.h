#pragma once

#include <string>
#include <vector>

namespace tallowmere {

// The one rule for names that come from an archive, a names file, a manifest or a resource list
// and become paths below a folder or inside a package: extraction, unpacking, packing and mods
// all judge them here, so that a name one of them refuses is refused by all.

// Whether `name` can be one file's name inside a folder: not empty, not "." or "..", and holding
// no separator (slash or backslash), colon (a drive on Windows) or NUL.
bool isSafeFileName(const std::string& name);

// The folder names of a path text split at any of `separators`, empty parts dropped. False (and
// `parts` incomplete) when one part is not a safe file name: a "..", a ".", a colon, a NUL, or a
// separator that is not one of `separators` here.
bool safePathParts(const std::string& path, const std::string& separators, std::vector<std::string>& parts);

} // namespace tallowmere
