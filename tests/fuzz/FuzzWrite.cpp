// Feeds damaged archives to verify, to the writer and to unpack and pack. Whatever the reader
// accepts is written again in the canonical layout, which must read back as meant, verify clean
// and be rewritten byte for byte; an edit (delete, add, set) of it must verify clean too; an
// unpacked folder must pack back into the same bytes. Around the save: a second writer is
// locked out, a backup keeps the old archive whole, and a data file that grows is an error.

#include "archive/ArchiveError.h"
#include "archive/ArchiveRecords.h"
#include "archive/ArchiveVerifier.h"
#include "archive/ArchiveWriter.h"
#include "files/TemporaryCleanup.h"
#include "pack/ArchiveEdits.h"
#include "pack/ArchiveLock.h"
#include "pack/ArchiveSave.h"
#include "pack/Packer.h"
#include "pack/Unpacker.h"
#include "tests/fuzz/SeedCorpus.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace tallowmere;
using tallowmere::testing::fuzzCatalogues;
using tallowmere::testing::fuzzSandbox;
namespace fs = std::filesystem;

namespace {
class StringSink final : public ArchiveSink
{
public:
    int write(const char* data, std::size_t length) override
    {
        bytes.append(data, length);
        return 0;
    }
    std::string bytes;
};

// Writes a plan in the canonical layout into memory; empty when its data cannot be read.
std::string written(ArchivePlan plan)
{
    if (!layoutProblem(plan.records).empty())
        return {};
    plan.records = canonicalLayout(plan.records);
    StringSink sink;
    const WriteResult result = writeArchive(plan, sink);
    if (!result.ok())
        return {};
    if (!confirmWritten(MemorySource(sink.bytes), plan.records, result.digests).empty())
        __builtin_trap();
    if (!verifyArchive(MemorySource(sink.bytes)).ok())
        __builtin_trap();
    return sink.bytes;
}

ArchivePlan planOf(const std::string& bytes)
{
    const auto source = std::make_shared<MemorySource>(bytes);
    return ArchivePlan::fromArchive(readArchiveRecords(*source), source);
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string contentsOf(const std::string& path)
{
    std::string error;
    const auto file = FileSource::open(path, &error);
    std::string bytes(file ? file->size() : 0, '\0');
    if (file && file->readAt(0, bytes.data(), bytes.size()) != bytes.size())
        bytes.clear();
    return bytes;
}

bool sameBytes(const std::string& path, const std::string& bytes)
{
    return contentsOf(path) == bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    (void)verifyArchive(MemorySource(input));

    std::string canonical;
    try {
        canonical = written(planOf(input));
    } catch (const ArchiveError&) {
        return 0;
    }
    if (canonical.empty())
        return 0;
    if (written(planOf(canonical)) != canonical)
        __builtin_trap();

    // An edit chosen by the input's first byte, then verify.
    ArchivePlan plan = planOf(canonical);
    const auto choice = static_cast<unsigned char>(input[0]);
    const std::size_t entries = plan.records.entryCount();
    if (choice % 3 == 0 && entries > 0) {
        deleteRows(plan, {choice % entries});
    } else if (choice % 3 == 1 && !plan.records.lists.empty()) {
        EntryRecord record;
        record.nameHash = choice;
        record.size = static_cast<std::uint32_t>(std::min<std::size_t>(size, 64));
        addEntry(plan, choice % plan.records.lists.size(), record,
                 {std::make_shared<MemorySource>(input), 0, {}});
    } else if (plan.records.version == 5) {
        plan.records.internalId = choice;
        plan.records.required.push_back({nameFieldOf("fuzz"), choice});
    }
    (void)written(plan);

    // Unpacked into a folder and packed again, the same bytes.
    const fs::path archive = fuzzSandbox() / "in.wdg";
    const fs::path folder = fuzzSandbox() / "U";
    const fs::path again = fuzzSandbox() / "again.wdg";
    writeFile(archive, canonical);
    const UnpackResult unpacked = unpackArchive(archive.string(), folder.string(), fuzzCatalogues());
    if (!unpacked.ok())
        __builtin_trap();
    const PackPlan packed = planFromFolder(folder.string(), false);
    if (!packed.ok())
        __builtin_trap();
    if (!saveArchive(again.string(), packed.plan).ok())
        __builtin_trap();
    std::string error;
    const auto back = FileSource::open(again.string(), &error);
    std::string bytes(back ? back->size() : 0, '\0');
    if (!back || back->readAt(0, bytes.data(), bytes.size()) != bytes.size() || bytes != canonical)
        __builtin_trap();

    // A second writer while the archive is held is refused; a save with a backup keeps the old
    // archive whole beside the new one.
    {
        std::string why;
        const ArchiveLock held = ArchiveLock::acquire(again.string(), ArchiveLock::Wait::No, &why);
        if (!held.ok() || ArchiveLock::acquire(again.string(), ArchiveLock::Wait::No, &why).ok())
            __builtin_trap();
        SaveOptions options;
        options.lock = &held;
        options.backup = true;
        const SaveResult saved = saveArchive(again.string(), plan, options);
        if (saved.ok() != !written(plan).empty())
            __builtin_trap();
        if (saved.ok() && (saved.backup.empty() || !sameBytes(saved.backup, canonical)))
            __builtin_trap();
        if (!saved.backup.empty())
            fs::remove(saved.backup);
    }
    // A data file that grows before it is read is an error, and the archive stays as it was.
    for (const std::vector<EntryContent>& list : packed.plan.contents) {
        const auto grown =
            std::find_if(list.begin(), list.end(), [](const EntryContent& c) { return !c.path.empty(); });
        if (grown == list.end())
            continue;
        const std::string before = contentsOf(again.string());
        std::ofstream(grown->path, std::ios::binary | std::ios::app) << "grown";
        if (saveArchive(again.string(), packed.plan).ok() || contentsOf(again.string()) != before)
            __builtin_trap();
        break;
    }
    // Nothing escapes the folder, and no temporary outlives the run.
    for (const auto& item : fs::directory_iterator(fuzzSandbox()))
        if (item.path() != archive && item.path() != folder && item.path() != again)
            __builtin_trap();
    for (const auto& item : fs::recursive_directory_iterator(folder))
        if (item.path().filename().string().rfind(kTemporaryPrefix, 0) == 0)
            __builtin_trap();
    fs::remove_all(folder);
    return 0;
}
