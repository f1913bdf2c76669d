#pragma once

#include "archive/ArchiveRecords.h"
#include "archive/BlockCache.h"
#include "archive/Entries.h"
#include "catalogue/Catalogues.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tallowmere {

// Per-load counters of tagged map files and ".gam" files, carried across resource lists.
struct NamingCounters
{
    int maps = 0;
    int games = 0;
};

// A resource list's display name: its catalogue name, else the name the user gave it (remembered),
// else "$" + hash text, with ".wrf" behind hash texts that end in the digit 6.
std::string resourceListName(std::uint32_t nameHash, const Catalogues& catalogues);

// The block size of the cache `nameEntry` reads tags through. Only the first four bytes of each
// unnamed entry are read: small blocks, so that entries far apart do not each cost a large read,
// while many small entries still share one.
inline constexpr std::size_t kTagBlockSize = 4096;

// Names an entry whose nameHash, size, passThrough and dataOffset are set: fills mapFile, name,
// type and directory from the name catalogue, a content tag at the start of its data, the
// remembered names, or the type catalogue, in that order of preference.
//
// The tag is read from the archive's data through `data` wherever its four bytes lie inside the
// file, whatever the entry's declared size; an entry whose first four bytes are not all in the
// file is named like any untagged one.
void nameEntry(Entry& entry, std::uint32_t typeHash, BlockCache& data, NamingCounters& counters,
               const Catalogues& catalogues);

// Names every entry of an archive's records as the loader names the rows of its table, in load
// order, however many there are: what the writing commands show and match names against.
std::vector<Entry> nameEntries(const ArchiveRecords& records, const ByteSource& source,
                               const Catalogues& catalogues);

} // namespace tallowmere
