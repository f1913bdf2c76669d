#pragma once

#include "archive/Entries.h"
#include "catalogue/Catalogues.h"

#include <string>
#include <vector>

namespace tallowmere {

// The check marks of the three View commands.
struct ViewFilters
{
    bool map = true;          // list map files (rows named from a content tag)
    bool duplicates = false;  // list every row, not only the first of each display name
    bool passThrough = false; // list pass-through rows, and show every other row bold
};

// One line of the file list.
struct FileListItem
{
    int row = 0;
    std::string key;       // "item" + row
    std::string file;      // column "File"
    std::string type;      // column "Type"
    std::string directory; // column "Directory"
    bool bold = false;
};

// The lines the file list shows for `entries` under `filters`, in ascending row order. While
// duplicates are hidden, a non-map row is left out when an earlier listed line (map files
// included) has exactly the same text; map files are never hidden that way.
//
// Progress grows with the square of the share of rows done and ends at 0.
std::vector<FileListItem> fileListItems(const Entries& entries, const ViewFilters& filters,
                                        const ProgressCallback& progress = {});

std::string itemKey(int row);

// The row behind a list key: its text from the fifth character on. -1 when that is no row number.
int rowFromKey(const std::string& key);

// The entry-information message: seven lines, each ended by a single carriage return.
std::string entryInfoMessage(const Entry& entry);

// The line the entry information adds for a name the user gave (the remembered names), ended by a
// carriage return; empty for any other name.
std::string rememberedNameLine(const Entry& entry);

} // namespace tallowmere
