// Loads an archive from the fuzzer's bytes, lists it under every combination of the three view
// filters and builds the entry message of every row; then reads its texts for file names, names
// the entries from them and lists it again.

#include "archive/ArchiveLoader.h"
#include "archive/FileListFilter.h"
#include "references/ContentIndex.h"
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

    const ContentScan scan = scanContents(entries, *archive->source, fileNameExtensions(TypeCatalogue()));
    if (scan.bytesRead > ScanLimits().budget)
        __builtin_trap();
    const ContentIndex index(entries, scan);
    Entries named = entries;
    index.applyNames(named);
    for (int row = 0; row < named.count(); ++row) {
        (void)index.infoLines(named, row);
        // A name from the texts never carries a folder into the name, nor a way out of one.
        const Entry& entry = named[row];
        if (entry.mentionedBy >= 0 && (entry.name.find_first_of("/\\") != std::string::npos ||
                                       ("\\" + entry.directory + "\\").find("\\..\\") != std::string::npos))
            __builtin_trap();
    }
    (void)fileListItems(named, {});
    return 0;
}
