/*
 * Builds a one-list WDG5 archive whose entries get consecutive name hashes from 0x73000001, and a
 * catalogue line naming each. With shareFirst, it rewrites the built directory afterwards so every
 * later entry points at the first entry's data.
 */
#include "tests/support/CataloguedArchive.h"

#include "tests/support/ArchiveWriter.h"

#include <cstdio>

namespace tallowmere::testing {

CataloguedArchive cataloguedArchive(const std::vector<CataloguedEntry>& entries, bool shareFirst)
{
    constexpr std::uint32_t kFirstHash = 0x73000001u;
    ArchiveWriter writer;
    writer.wdg5(11, "named");
    writer.list(0x73000000u, {});
    CataloguedArchive made;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto hash = kFirstHash + static_cast<std::uint32_t>(i);
        // When sharing, later entries are written empty, so only the first entry's bytes sit in
        // the data area.
        writer.entry(hash, shareFirst && i > 0 ? std::string() : entries[i].data);
        char key[16];
        // Lowercase hex without leading zeros, e.g. 73000001 for the first entry.
        std::snprintf(key, sizeof key, "%x", hash);
        made.nameLines.push_back(std::string(key) + "," + entries[i].name + ",MISCDATA," +
                                 entries[i].directory);
    }
    made.bytes = writer.build();
    if (shareFirst && !entries.empty()) {
        // The list's directory starts right after the table; each record's offset (relative to
        // the data area) and size at +8 and +12.
        const std::size_t directory = get32(made.bytes, writer.tableOffset() + 4);
        // The first record's size, which every later record takes over.
        const std::uint32_t size = get32(made.bytes, directory + 12);
        for (std::size_t i = 1; i < entries.size(); ++i) {
            // Offset 0 is the start of the data area, where the first entry's data was written.
            put32(made.bytes, directory + 20 * i + 8, 0);
            put32(made.bytes, directory + 20 * i + 12, size);
        }
    }
    return made;
}

} // namespace tallowmere::testing
