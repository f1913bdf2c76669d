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
    // Each name an entry's text mentions, once per spelling: in row order, then in text order.
    std::vector<FoundMention> mentions;
    std::uint64_t bytesRead = 0; // never more than the budget
    int textEntries = 0;         // entries read as text
    int unread = 0;              // text entries the limits left unread, wholly or in part
    int mentionsLeftOut = 0;     // distinct mentions past what the budget lets the scan keep
    std::string error;           // a read failure that ended the scan early; empty if none
};

// Reads the text entries of `entries` from `source`, in the order their data lies in the file, and
// collects the file names they mention. An entry whose name or type says it is text (a model, a
// stat, a script) is read at once; pictures, sounds and compiled data, entries the catalogue names
// with an extension no text of the game has, pass-through entries and entries whose data lies
// outside the file are not read at all; any other entry is text when its first bytes read as
// text, as the viewer decides it. The mentions kept cost at most the budget
// too: each costs its size in memory.
//
// `cancelled`, when given, is asked between entries; a cancelled scan returns what it found.
ContentScan scanContents(const Entries& entries, const ByteSource& source,
                         const std::set<std::string>& extensions, const ScanLimits& limits = {},
                         const std::function<bool()>& cancelled = {});

} // namespace tallowmere
