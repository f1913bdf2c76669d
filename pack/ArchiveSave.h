#pragma once

#include "archive/ArchiveWriter.h"
#include "pack/ArchiveLock.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tallowmere {

// The steps of a save, in order, as SaveOptions::step reports them.
enum class SaveStep
{
    Written,    // the temporary holds the whole new archive
    ReadBack,   // it read back as meant and passed verification
    BackupKept, // the old archive was kept as a numbered backup (only with `backup`)
    Renamed,    // the new archive has the archive's name
};

struct SaveOptions
{
    // Keep the file that is replaced as a numbered backup, PATH.~1~, PATH.~2~, ... (the next free
    // number; a backup that exists is never replaced), as GNU cp --backup=numbered names them.
    bool backup = false;
    // Replace an archive that is write-protected (see isWriteProtected); refused otherwise.
    bool replaceWriteProtected = false;
    // The lock taken on `path` before it was read (see ArchiveLock), held until the rename. Without
    // one, the save takes its own, waiting or not as `lockWait` says, and tells `waiting`.
    const ArchiveLock* lock = nullptr;
    ArchiveLock::Wait lockWait = ArchiveLock::Wait::No;
    std::function<void()> waiting;
    // Files the plan is made from that may not be the archive written (a pack's manifest, lists
    // and data files). An edit may add the archive to itself: its old bytes are read from the old
    // file, which the rename leaves as it is.
    std::vector<std::string> inputs;
    WriteCallbacks callbacks;
    // Called after each step; tests end the program here.
    std::function<void(SaveStep)> step;
    // Puts a sink between the writer and the temporary file: tests plant faults here.
    std::function<std::unique_ptr<ArchiveSink>(ArchiveSink& file)> wrapSink;
};

struct SaveResult
{
    std::string error; // empty on success
    std::uint64_t size = 0;
    std::string backup;          // the backup made, when one was
    bool writeProtected = false; // the error is that the archive is write-protected
    bool ok() const { return error.empty(); }
};

// The name the next numbered backup of `path` takes: PATH.~N~ with N one more than the highest
// number there (1 when there is none).
std::string nextBackupName(const std::string& path);

// Writes the archive a plan describes to `path`, in the canonical layout, safely: refuses what
// the format cannot hold before writing anything; refuses a `path` that is one of the plan's
// inputs, or write-protected; writes a temporary beside `path`; reads the temporary back and
// compares its records and data with what was meant, and verifies it; checks that `path` is
// still the file that was locked; keeps a backup when asked; only then renames the temporary over
// `path`. Any failure leaves `path` as it was and no temporary behind. A `path` that exists and is
// not a regular file is refused.
SaveResult saveArchive(const std::string& path, const ArchivePlan& plan, const SaveOptions& options = {});

// Writes the archive a plan describes to `out` (standard output, say), checked as saveArchive
// checks it: it is written whole into a temporary file in `temporaryFolder`, read back and
// verified, and only then copied to `out`; the temporary is deleted in any case. A failed check
// writes nothing to `out`.
SaveResult streamArchive(ArchiveSink& out, const ArchivePlan& plan, const std::string& temporaryFolder,
                         const SaveOptions& options = {});

} // namespace tallowmere
