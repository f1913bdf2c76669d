// Reads the fuzzer's bytes as a text that an archive repeats to the length the contents scan reads
// of one entry, beside as many empty entries as an archive holds, named with the hashes of the
// names the text mentions. A few bytes so become the shape that costs most: every mention of a
// long text naming thousands of entries. The scan and the index built from it must stay within
// the fuzzing's memory and time limits however the text reads.

#include "archive/ArchiveLoader.h"
#include "gamehash/GameHash.h"
#include "references/ContentIndex.h"
#include "tests/fuzz/SeedCorpus.h"
#include "tests/support/ArchiveWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

using namespace tallowmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string piece(reinterpret_cast<const char*>(data), size);
    const std::set<std::string> extensions = fileNameExtensions(TypeCatalogue());
    const ScanLimits limits;
    std::string text;
    text.reserve(static_cast<std::size_t>(limits.entryLimit));
    while (text.size() + piece.size() <= limits.entryLimit)
        text += piece;

    std::vector<std::uint32_t> hashes;
    for (const NameMention& mention : findDistinctNameMentions(piece, extensions))
        if (hashes.size() < 16)
            hashes.push_back(mention.hash);
    if (hashes.empty())
        hashes.push_back(fileNameHash("a.pie"));
    testing::ArchiveWriter writer;
    writer.wdg4().list(1).entry(fileNameHash("text.txt"), text);
    for (int i = 1; i < Entries::kCapacity; ++i)
        writer.entry(hashes[static_cast<std::size_t>(i) % hashes.size()], "");
    const std::string bytes = writer.build();
    const auto archive =
        testing::loadFuzzInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!archive)
        __builtin_trap();

    const ContentScan scan = scanContents(archive->entries, *archive->source, extensions, limits);
    if (scan.bytesRead > limits.budget)
        __builtin_trap();
    const ContentIndex index(archive->entries, scan);
    Entries named = archive->entries;
    index.applyNames(named);
    // The links are asked for one entry at a time, as the viewer and the CLI ask.
    std::size_t links = 0;
    for (const int row : {0, 1, Entries::kCapacity - 1}) {
        links += index.uses(row).size() + index.usedBy(row).size();
        (void)index.infoLines(named, row);
    }
    if (links > 3u * 2u * static_cast<std::size_t>(Entries::kCapacity))
        __builtin_trap();
    return 0;
}
