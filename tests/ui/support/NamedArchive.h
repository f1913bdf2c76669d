#pragma once

#include "tests/support/ArchiveWriter.h"

#include <cstdio>
#include <string>
#include <vector>

namespace tallowmere::testing {

// An archive whose entries the catalogue names: one resource list, the entries in the order
// given, with their lines for "Files.txt".
struct NamedEntry
{
    const char* name;
    const char* type;
    const char* directory;
    std::string data = "x";
};

struct NamedArchive
{
    std::string archive;
    std::string catalogue; // "Files.txt"
};

inline NamedArchive namedArchive(const std::vector<NamedEntry>& entries)
{
    NamedArchive made;
    ArchiveWriter writer;
    writer.wdg5(1, "named").list(0x5E6F7081u);
    std::uint32_t hash = 0xA0000000u;
    for (const NamedEntry& entry : entries) {
        writer.entry(hash, entry.data);
        char key[16];
        std::snprintf(key, sizeof key, "%x", hash);
        made.catalogue +=
            std::string(key) + "," + entry.name + "," + entry.type + "," + entry.directory + "\n";
        ++hash;
    }
    made.archive = writer.build();
    return made;
}

} // namespace tallowmere::testing
