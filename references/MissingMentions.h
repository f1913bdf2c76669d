#pragma once

#include "references/ContentIndex.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tallowmere {

// A file name an entry's text mentions that no entry of the archive holds: no entry has its hash.
struct MissingMention
{
    int row = -1;             // the entry whose text holds the mention
    std::string name;         // as written, its directory and "\" before it when it has one
    std::uint32_t hash = 0;   // the game's hash of the file name
    std::size_t position = 0; // offset of the mention's first character in that entry's text
};

// A mention as one name: "texpages\page-7.png", or the bare file name without a directory.
std::string mentionedName(const NameMention& mention);

// Every name the archive's texts mention and the archive lacks, in row order, then in text
// order; each entry's mention of one name only once however often it repeats it. `onlyRow` >= 0
// keeps only the mentions in that entry's text.
std::vector<MissingMention> missingMentions(const ContentIndex& contents, int onlyRow = -1);

} // namespace tallowmere
