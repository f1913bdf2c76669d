#pragma once

#include <string>

namespace tallowmere {

// The folder functions shared by the extraction engine and the Extract dialog. Paths are in the
// platform's 8-bit form (UTF-8 here) with the platform's separator.

inline constexpr char kPathSeparator = '/';

// Whether `path` names an existing folder. A path of fewer than two characters never does, so a
// lone separator or a lone drive letter is not taken for a destination.
bool DirExists(const std::string& path);

// Creates every missing folder level of `path`, outermost first, and tells whether `path` names
// an existing folder afterwards. The path is split at every separator; empty components are
// skipped and the separators that begin the path are kept as the start of every prefix. The
// first level that cannot be created ends the work, without a message.
bool MakePath(const std::string& path);

// Creates one folder. On failure returns false and sets `error` to the system's description.
bool makeFolder(const std::string& path, std::string* error);

// Whether `path` has fewer than two characters, counting a UTF-8 sequence as one.
bool isShortPath(const std::string& path);

} // namespace tallowmere
