// How every command reads an argument that names entries: a row number, a list key, a name or a
// pattern, matched against the names the list shows.

#include "cli/CliSupport.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"

#include <algorithm>
#include <charconv>
#include <ostream>
#include <set>

namespace tallowmere::cli {
namespace {

bool rowNumber(const std::string& text, int& row)
{
    if (!isRowNumber(text))
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), row);
    return error == std::errc() && end == text.data() + text.size();
}

bool hasGlob(const std::string& text)
{
    return text.find_first_of("*?[") != std::string::npos;
}

} // namespace

EntryMatch entryRows(const Invocation& call, const Entries& entries, const std::string& argument,
                     bool withDuplicates)
{
    EntryMatch match;
    int row = -1;
    const bool key = argument.size() > 4 && argument.compare(0, 4, "item") == 0;
    if (rowNumber(argument, row) || (key && rowNumber(argument.substr(4), row))) {
        if (row < 0 || row >= entries.count()) {
            match.error = "No entry at row " + printable(argument) + ": the archive has " +
                          std::to_string(entries.count()) + " entries (rows 0 to " +
                          std::to_string(entries.count() - 1) + ")";
            return match;
        }
        match.rows.push_back(row);
        return match;
    }
    for (const FileListItem& line : fileListItems(entries, call.filters()))
        if (matchesLine(argument, line))
            match.rows.push_back(line.row);
    if (withDuplicates && !match.rows.empty()) {
        // The rows the list hides behind a matched line: later rows of the same name.
        std::set<std::string> names;
        for (const int matched : match.rows)
            if (!entries[matched].mapFile)
                names.insert(entries[matched].name);
        std::vector<int> all;
        for (int other = 0; other < entries.count(); ++other)
            if (std::find(match.rows.begin(), match.rows.end(), other) != match.rows.end() ||
                (!entries[other].mapFile && names.count(entries[other].name) != 0))
                all.push_back(other);
        match.rows = all;
    }
    if (!match.rows.empty() || hasGlob(argument))
        return match;
    // A name no listed line shows: "$HASH", or a file name whose hash an entry has (a hidden
    // duplicate, a name the catalogues don't know). Map files are named by their tags, not by
    // their hashes, so only their shown names find them.
    std::string latin1;
    if (utf8ToLatin1(argument, latin1) && !latin1.empty()) {
        for (int other = 0; other < entries.count(); ++other) {
            const Entry& entry = entries[other];
            if ("$" + hashText(entry.nameHash) == latin1 ||
                (!entry.mapFile && fileNameHash(latin1) == entry.nameHash))
                match.rows.push_back(other);
        }
    }
    return match;
}

std::string describeRows(const Entries& entries, const std::vector<int>& rows)
{
    std::string text;
    for (const int row : rows) {
        const Entry& entry = entries[row];
        const std::string shown = entry.directory.empty() ? entry.name : entry.directory + "\\" + entry.name;
        text += (text.empty() ? "" : ", ") + itemKey(row) + " " + printable(latin1ToUtf8(shown));
    }
    return text;
}

int parseRow(const Invocation& call, const std::string& text, const Entries& entries)
{
    const EntryMatch match = entryRows(call, entries, text);
    if (!match.error.empty()) {
        call.err << "tallowmere-cli: " << match.error << ".\n";
        return -1;
    }
    if (match.rows.empty()) {
        call.err << "tallowmere-cli: No entry at row, key or name " << printable(text) << ": the archive has "
                 << entries.count() << " entries (rows 0 to " << entries.count() - 1 << ").\n";
        return -1;
    }
    if (match.rows.size() > 1) {
        call.err << errorLine(text, "names " + std::to_string(match.rows.size()) +
                                        " entries; give one of their rows or keys: " +
                                        describeRows(entries, match.rows))
                 << "\n";
        return -1;
    }
    return match.rows.front();
}

} // namespace tallowmere::cli
