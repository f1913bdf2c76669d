#pragma once

#include "catalogue/Catalogues.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tallowmere {

class ByteSource;

struct UnpackCallbacks
{
    // Bytes of data written so far and in all.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    // Names entries also by the file names the archive's own texts mention, as the list does.
    bool contentNames = true;
};

struct UnpackResult
{
    std::string error;                // empty on success
    std::size_t dataFiles = 0;        // entries written as files
    std::size_t passThrough = 0;      // pass-through entries, recorded in the manifest only
    std::vector<std::string> lists;   // the resource-list files written, relative to the folder
    std::vector<std::string> renamed; // "<entry>: written as <path>" for names that could not be used
    bool ok() const { return error.empty(); }
};

// Writes every entry's data of the archive at `archivePath` into `folder` (created when missing,
// refused when it holds anything), under sub-folders for known directories, then a resource list
// per list of the archive (".wrf", the syntax the catalogue builder reads; entries without a name
// appear there as comments) and the manifest, last, which records everything pack needs.
//
// Files are named as the window names entries (the catalogues, content tags, the remembered names
// in `catalogues` and, with `contentNames`, the archive's own texts). A name that is not the
// entry's real name (a map file's tag name, a name the type catalogue made up) is written as "$" +
// name hash with its extension, so that packing the folder again gives the entry its hash. A name
// or directory that cannot be a path inside the folder, and a second entry of the same path, are
// written as "$" + name hash (with "~2", "~3"... when even that is taken) and listed in `renamed`.
// Each file goes through a temporary renamed into place once complete. Nothing of the user's is
// replaced because the folder must be new or empty when the run starts; a file put there meanwhile
// by another program would be.
UnpackResult unpackArchive(const std::string& archivePath, const std::string& folder,
                           const Catalogues& catalogues, const UnpackCallbacks& callbacks = {});

// The same for an archive already open as `source` (standard input copied to a temporary, say);
// `archivePath` names it in messages and in the resource lists' comments.
UnpackResult unpackArchive(const ByteSource& source, const std::string& archivePath,
                           const std::string& folder, const Catalogues& catalogues,
                           const UnpackCallbacks& callbacks = {});

} // namespace tallowmere
