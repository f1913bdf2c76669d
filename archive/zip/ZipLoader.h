#pragma once

#include "archive/ArchiveLoader.h"

#include <string>

namespace tallowmere {

// Reads a zip package (a `.wz` of today's game) into the entry table: one row per file, named by
// its path (the last part the name, the folders before it the directory, joined by backslashes
// as the catalogues join them), typed by the name catalogue, then by its extension through the
// type catalogue, then by the folder it sits in. Its bytes are read through a ZipSource.
//
// Files the game would never read as the package means, or that could harm a folder they are
// extracted into, are left out of the table, each with a note saying why: names that leave the
// package's folder (`..`, an absolute path, a drive letter) or hold a backslash, symbolic links,
// encrypted files, methods other than stored and deflated, and files claiming more bytes than
// their compressed data can give or than the cap allows. Names stored twice, names equal but for
// case (the game reads names case-sensitively), and a package whose files all sit under one extra
// folder are kept and noted. A damaged directory throws ArchiveError, as the WDG reader does.
void readZipPackage(const std::shared_ptr<ByteSource>& source, const Catalogues& catalogues,
                    const LoadCallbacks& callbacks, LoadedArchive& archive);

// The type a package's file takes from its path, "" when nothing names one.
std::string packageFileType(const std::string& path, const Catalogues& catalogues);

// The largest file a package may hold; above it a file is left out as a compression bomb.
inline constexpr std::uint64_t kMaxPackageFileSize = 1024ull << 20;

} // namespace tallowmere
