#pragma once

#include "wz/PackageFiles.h"

#include <optional>
#include <string>

namespace tallowmere {

// A package is a zip file (libzip): its files at their paths, deflated.
// The zip's bytes, or nothing with `error` set.
std::optional<std::string> zipPackage(const PackageFiles& files, std::string& error);
// The files of a zip, in its order, or nothing with `error` set (a damaged zip, a file whose
// data does not match its checksum).
std::optional<PackageFiles> unzipPackage(const std::string& zip, std::string& error);

// Writes a package safely: the zip goes to a temporary beside `path`, is read back and compared
// with `files`, and only then takes the name. An existing `path` that is not a regular file is
// refused and left alone, and so is a write-protected one. Returns an empty text, or why nothing
// was written.
std::string savePackage(const std::string& path, const PackageFiles& files);

} // namespace tallowmere
