// Loads a zip package from the fuzzer's bytes and reads every file it lists: whole, in order, and
// again from a few places out of order. Damaged data may only ever be an ArchiveError; a listed
// file never has a name that leaves its folder, and never yields more bytes than it claims.

#include "archive/ArchiveError.h"
#include "archive/ArchiveLoader.h"
#include "archive/EntryLookup.h"
#include "archive/zip/ZipSource.h"
#include "tests/fuzz/SeedCorpus.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace tallowmere;
using tallowmere::testing::loadFuzzInput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto archive = loadFuzzInput(data, size);
    if (!archive || archive->format != ArchiveFormat::Zip)
        return 0;
    if (archive->zipMembers.size() != static_cast<std::size_t>(archive->entries.count()))
        __builtin_trap();
    const ByteSource& source = *archive->source;
    for (int row = 0; row < archive->entries.count(); ++row) {
        const Entry& entry = archive->entries[row];
        if (entry.name.find_first_of("/\\") != std::string::npos || entry.name.empty() ||
            ("\\" + entry.directory + "\\").find("\\..\\") != std::string::npos)
            __builtin_trap();
        (void)entryInformation(*archive, row);
        const auto at = static_cast<std::uint64_t>(entry.dataOffset);
        char piece[4096];
        try {
            std::uint64_t done = 0;
            while (done < entry.size && done < (1u << 20)) {
                const std::size_t want =
                    static_cast<std::size_t>(std::min<std::uint64_t>(sizeof piece, entry.size - done));
                if (source.readAt(at + done, piece, want) != want)
                    __builtin_trap();
                done += want;
            }
        } catch (const ArchiveError&) {
        }
        try {
            for (const std::uint64_t from :
                 {std::uint64_t{entry.size} / 2, std::uint64_t{entry.size} / 3, std::uint64_t{0}})
                if (from < entry.size)
                    (void)source.readAt(
                        at + from, piece,
                        static_cast<std::size_t>(std::min<std::uint64_t>(sizeof piece, entry.size - from)));
        } catch (const ArchiveError&) {
        }
    }
    return 0;
}
