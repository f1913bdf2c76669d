#pragma once

#include "archive/BlockCache.h"
#include "archive/Entries.h"
#include "catalogue/Catalogues.h"

#include <cstdint>
#include <string>

namespace tallowmere {

// Per-load counters of tagged map files and ".gam" files, carried across resource lists.
struct NamingCounters
{
    int maps = 0;
    int games = 0;
};

// A resource list's display name: its catalogue name, or "$" + hash text, with ".wrf" behind
// hash texts that end in the digit 6.
std::string resourceListName(std::uint32_t nameHash, const Catalogues& catalogues);

// Names an entry whose nameHash, size, passThrough and dataOffset are set: fills mapFile, name,
// type and directory from the name catalogue, a content tag at the start of its data, or the
// type catalogue, in that order of preference.
//
// The tag is read from the archive's data through `data` wherever its four bytes lie inside the
// file, whatever the entry's declared size; an entry whose first four bytes are not all in the
// file is named like any untagged one.
void nameEntry(Entry& entry, std::uint32_t typeHash, BlockCache& data, NamingCounters& counters,
               const Catalogues& catalogues);

} // namespace tallowmere
