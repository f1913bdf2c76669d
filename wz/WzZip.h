#pragma once

#include "wz/PackageFiles.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tallowmere {

// A package is a zip file (libzip): its files at their paths, deflated.

// A file of a package whose bytes are made only while the zip is written, and dropped once
// deflated, so that a package of many large files holds one of them in memory at a time. `make`
// gives the bytes, which must be `size` bytes long, or nothing with `error` set.
struct StreamedFile
{
    std::string path;
    std::uint64_t size = 0;
    std::function<std::optional<std::string>(std::string& error)> make;
};

// The files of a zip, in its order, or nothing with `error` set (a damaged zip, a file whose
// data does not match its checksum).
std::optional<PackageFiles> unzipPackage(const std::string& zip, std::string& error);

// Writes a package safely: the zip goes straight into a temporary beside `path`, which is read
// back whole (every file's name, size and checksum against what was written) and only then takes
// the name. An existing `path` that is not a regular file is refused and left alone, and so is a
// write-protected one. Memory holds one file at a time. Returns an empty text, or why nothing was
// written.
std::string savePackage(const std::string& path, const std::vector<StreamedFile>& files);
// The same for files held in memory.
std::string savePackage(const std::string& path, const PackageFiles& files);

// The paths of the files in the zip at `path`, or nothing when it cannot be read.
std::optional<std::vector<std::string>> zipPaths(const std::string& path);

} // namespace tallowmere
