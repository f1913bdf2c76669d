#pragma once

#include "archive/ArchiveWriter.h"

#include <functional>
#include <memory>
#include <string>

namespace tallowmere {

struct SaveOptions
{
    // Keep the file that is replaced as PATH.bak (itself written through a temporary).
    bool backup = false;
    WriteCallbacks callbacks;
    // Puts a sink between the writer and the temporary file: tests plant faults here.
    std::function<std::unique_ptr<ArchiveSink>(ArchiveSink& file)> wrapSink;
};

struct SaveResult
{
    std::string error; // empty on success
    std::uint64_t size = 0;
    bool ok() const { return error.empty(); }
};

// Writes the archive a plan describes to `path`, in the canonical layout, safely: refuses what
// the format cannot hold before writing anything; writes a temporary beside `path`; reads the
// temporary back with the reader's record reads and compares its records and data with what
// was meant; only then renames it over `path`. Any failure leaves `path` as it was and no
// temporary behind. A `path` that exists and is not a regular file is refused.
SaveResult saveArchive(const std::string& path, const ArchivePlan& plan, const SaveOptions& options = {});

// Writes the archive a plan describes to `out` (standard output, say), checked as saveArchive
// checks it: it is written whole into a temporary file in `temporaryFolder`, read back and
// verified, and only then copied to `out`; the temporary is deleted in any case. A failed check
// writes nothing to `out`.
SaveResult streamArchive(ArchiveSink& out, const ArchivePlan& plan, const std::string& temporaryFolder,
                         const SaveOptions& options = {});

} // namespace tallowmere
