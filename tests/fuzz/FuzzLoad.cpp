// Loads an archive from the fuzzer's bytes, lists it under every combination of the three view
// filters and builds the entry message of every row.

#include "archive/ArchiveLoader.h"
#include "archive/FileListFilter.h"
#include "tests/fuzz/SeedCorpus.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace tallowmere;
using tallowmere::testing::loadFuzzInput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto archive = loadFuzzInput(data, size);
    if (!archive)
        return 0;
    const Entries& entries = archive->entries;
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
