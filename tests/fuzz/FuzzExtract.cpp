// Loads an archive from the fuzzer's bytes and extracts every entry, with sub-folders, into a
// fresh folder. Catalogue names include hostile ones; nothing may appear beside that folder.

#include "archive/ArchiveLoader.h"
#include "extract/ExtractEngine.h"
#include "tests/fuzz/SeedCorpus.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace tallowmere;
using tallowmere::testing::fuzzSandbox;
using tallowmere::testing::loadFuzzInput;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto archive = loadFuzzInput(data, size);
    if (!archive)
        return 0;

    const fs::path destination = fuzzSandbox() / "D";
    fs::create_directory(destination);
    std::vector<ExtractItem> items;
    for (int row = 0; row < archive->entries.count(); ++row)
        items.push_back({"item" + std::to_string(row), false});
    ExtractCallbacks extractCallbacks;
    extractCallbacks.question = [](const ExtractProblem&) { return ExtractAnswer::Ignore; };
    const ExtractReport report =
        extractFiles(*archive, items, destination.string(), true, true, extractCallbacks);
    if (report.written + report.skipped + report.refused != report.qualifying)
        __builtin_trap();

    // No temporary copy outlives the run.
    for (const auto& item : fs::recursive_directory_iterator(destination))
        if (item.path().filename().string().rfind(kTemporaryPrefix, 0) == 0)
            __builtin_trap();

    // Nothing but D may exist beside it.
    for (const auto& item : fs::directory_iterator(fuzzSandbox()))
        if (item.path() != destination)
            __builtin_trap();
    fs::remove_all(destination);
    return 0;
}
