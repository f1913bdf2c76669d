/*
 * Builds the file list's lines from an archive's entries under the View check marks, and converts
 * between a row and the key its list line carries. fileListItems walks the rows once in order,
 * deciding for each whether it is listed and reporting progress as it goes. itemKey and rowFromKey
 * undo each other, so a list key leads back to its entry row. entryInfoMessage and
 * rememberedNameLine build the text of the entry-information message.
 */
#include "archive/FileListFilter.h"

#include "catalogue/LineReader.h"
#include "gamehash/HashText.h"

#include <charconv>
#include <unordered_set>

namespace tallowmere {

std::vector<FileListItem> fileListItems(const Entries& entries, const ViewFilters& filters,
                                        const ProgressCallback& progress)
{
    std::vector<FileListItem> items;
    // Texts of the lines listed so far: a set answers "is there an earlier equal line" exactly as
    // a scan over the list would.
    std::unordered_set<std::string> listed;
    const int count = entries.count();
    // By path, rows of equal name in different folders are different lines: folder "sounds" and
    // name "hit.wav" compare as "sounds\hit.wav".
    const bool byPath = entries.identity() == Entries::Identity::Path;
    // Starts below any percent, so the first percent computed is always reported.
    int shown = -1;
    for (int row = 0; row < count; ++row) {
        const Entry& entry = entries[row];
        const bool candidate = (!entry.passThrough || filters.passThrough) && (!entry.mapFile || filters.map);
        const std::string same =
            byPath ? entry.directory + '\\' + entry.name : entry.name; // a backslash is never in a name
        // Map files skip the duplicate test but are still added to the set below, so a later
        // non-map row with the same text is hidden.
        if (candidate && (entry.mapFile || filters.duplicates || listed.count(same) == 0)) {
            // While duplicates are listed the set is never consulted, so it is left empty.
            if (!filters.duplicates)
                listed.insert(same);
            // The key is built from the row, so rowFromKey on it returns this row.
            items.push_back({row, itemKey(row), entry.name, entry.type, entry.directory,
                             filters.passThrough && !entry.passThrough});
        }
        if (progress) {
            // Percent of rows done; squared and scaled back, 50 of 100 rows gives share 50 and
            // passes 25.
            const double share = static_cast<double>(row + 1) * 100 / count;
            const int percent = progressPercent(share * share / 100);
            // The callback fires only when the percent changes, not once per row.
            if (percent != shown) {
                shown = percent;
                progress(percent);
            }
        }
    }
    // A final 0 after the loop, which is also the only call when there are no rows.
    if (progress)
        progress(0);
    return items;
}

std::string itemKey(int row)
{
    return "item" + std::to_string(row);
}

int rowFromKey(const std::string& key)
{
    // "item" alone, or anything shorter, holds no digits to parse.
    if (key.size() <= 4)
        return -1;
    int row = -1;
    const char* first = key.data() + 4;
    const char* last = key.data() + key.size();
    // "item12" gives 12; "item12x" stops before the end and "item-3" parses as negative, so both
    // give -1.
    const auto [end, error] = std::from_chars(first, last, row);
    if (error != std::errc() || end != last || row < 0)
        return -1;
    return row;
}

std::string entryInfoMessage(const Entry& entry)
{
    // Indexed by the flag for 0 to 3; flag 3 has an empty name.
    static const char* const kSoftwareFlags[] = {"N/A", "Software", "Hardware", ""};
    const std::string size = entry.passThrough ? "Passthru" : std::to_string(entry.size);
    // Values above 3 have no name; they are shown as their number.
    const std::string flag =
        entry.softwareFlag < 4 ? kSoftwareFlags[entry.softwareFlag] : std::to_string(entry.softwareFlag);
    // 255 and above show as "N/A".
    const std::string page = entry.texturePage < 255 ? std::to_string(entry.texturePage) : "N/A";
    // A blank line follows the title; every line ends in a carriage return only.
    return "File info for " + entry.name + "\r" + "\r" + "Hex filename: " + hashText(entry.nameHash) + "\r" +
           "Size in bytes: " + size + "\r" + "Contained in wrf: " + entry.resourceList + "\r" +
           "Software flag: " + flag + "\r" + "Texture page: " + page + "\r";
}

std::string rememberedNameLine(const Entry& entry)
{
    return entry.remembered ? "named by a remembered name\r" : "";
}

} // namespace tallowmere
