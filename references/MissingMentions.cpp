/*
 * Lists the mentions for which the index finds no entry: it walks the scan's mentions in order,
 * using each one's index to ask for its targets, and keeps a set of (row, name) pairs so that one
 * entry's repeated name is listed once.
 */
#include "references/MissingMentions.h"

#include <set>
#include <utility>

namespace tallowmere {

std::string mentionedName(const NameMention& mention)
{
    return mention.directory.empty() ? mention.fileName : mention.directory + "\\" + mention.fileName;
}

std::vector<MissingMention> missingMentions(const ContentIndex& contents, int onlyRow)
{
    std::vector<MissingMention> missing;
    std::set<std::pair<int, std::string>> shown;
    const std::vector<FoundMention>& mentions = contents.scan().mentions;
    for (std::size_t i = 0; i < mentions.size(); ++i) {
        const FoundMention& found = mentions[i];
        if (!contents.targets(i).empty() || (onlyRow >= 0 && found.row != onlyRow))
            continue;
        std::string name = mentionedName(found.name);
        // The key holds the directory too, so one file name written under two directories is
        // listed twice for one entry.
        if (!shown.emplace(found.row, name).second)
            continue;
        missing.push_back({found.row, std::move(name), found.name.hash, found.name.position});
    }
    return missing;
}

} // namespace tallowmere
