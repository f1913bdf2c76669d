#pragma once

#include "tests/support/ArchiveWriter.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tallowmere::testing {

// What an archive should hold, as plain values: the simple model the writer's results are
// checked against. Its archive, built by the test writer, is in the canonical layout, so a
// correct writer produces exactly those bytes.
struct ArchiveModel
{
    bool wdg5 = true;
    std::uint32_t internalId = 0;
    std::string internalName; // up to 16 bytes, NULs allowed
    std::vector<std::pair<std::uint32_t, std::string>> required;
    std::vector<ListSpec> lists;

    std::string build() const;
    std::size_t entryCount() const;
};

// A random archive: either version, up to `maxLists` lists of up to `maxEntries` entries of
// random fields and data, pass-through and empty entries among them.
ArchiveModel randomModel(std::mt19937& random, int maxLists = 4, int maxEntries = 6);
EntrySpec randomEntry(std::mt19937& random);

} // namespace tallowmere::testing
