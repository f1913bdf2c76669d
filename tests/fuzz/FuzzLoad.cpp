// Loads an archive from the fuzzer's bytes, lists it under every combination of the three view
// filters and builds the entry message of every row.

#include "archive/ArchiveLoader.h"
#include "archive/FileListFilter.h"
#include "tests/fuzz/SeedCorpus.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace tallowmere;
using tallowmere::testing::fuzzCatalogues;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LoadCallbacks callbacks;
    // Foreign magics are read as WDG5, as after Ignore and Yes, so every input reaches the reader.
    callbacks.foreignMagic = [] { return ForeignMagicAnswer::ReadAsWdg5; };
    const auto source =
        std::make_shared<MemorySource>(std::string(reinterpret_cast<const char*>(data), size));
    const LoadOutcome outcome = loadArchive(source, "fuzz.wdg", fuzzCatalogues(), callbacks);
    if (outcome.status != LoadStatus::Loaded)
        return 0;
    const Entries& entries = outcome.archive->entries;
    for (int mask = 0; mask < 8; ++mask) {
        const ViewFilters filters{(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0};
        for (const FileListItem& item : fileListItems(entries, filters)) {
            if (rowFromKey(item.key) != item.row)
                __builtin_trap();
        }
    }
    for (const Entry& entry : entries)
        (void)entryInfoMessage(entry);
    return 0;
}
