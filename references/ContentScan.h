#pragma once

#include "archive/ByteSource.h"
#include "archive/Entries.h"
#include "references/NameMentions.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tallowmere {

// How much of an archive a scan may read. Each text entry is read up to the size the entry
// viewer shows as text, and the scan as a whole stops at the budget, so that a large archive
// still opens quickly.
struct ScanLimits
{
    std::uint64_t entryLimit = 4 * 1024 * 1024;
    std::uint64_t budget = 32 * 1024 * 1024;
};

// A file name one entry's text mentions.
struct FoundMention
{
    int row = -1; // the entry whose text holds the mention
    NameMention name;
};

struct ContentScan
{
    std::vector<FoundMention> mentions; // in row order, then in text order
    std::uint64_t bytesRead = 0;        // never more than the budget
    int textEntries = 0;                // entries read as text
    int unread = 0;                     // text entries the limits left unread, wholly or in part
    std::string error;                  // a read failure that ended the scan early; empty if none
};

// Reads the text entries of `entries` from `source` and collects the file names they mention.
// Which entries are text is decided as the viewer decides it, on the first bytes of the data;
// pass-through entries, entries whose data lies outside the file, and entries whose name already
// says they are pictures, sounds or compiled data are not read at all.
//
// `cancelled`, when given, is asked between entries; a cancelled scan returns what it found.
ContentScan scanContents(const Entries& entries, const ByteSource& source,
                         const std::set<std::string>& extensions, const ScanLimits& limits = {},
                         const std::function<bool()>& cancelled = {});

} // namespace tallowmere
