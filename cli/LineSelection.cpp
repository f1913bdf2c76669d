// Choosing the lines of the file list a command works on: patterns, --exclude, --type, --rows.

#include "cli/CliSupport.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ostream>
#include <set>

namespace tallowmere::cli {
namespace {

// Directory texts separate their levels with backslashes; patterns may use either separator.
// Both are compared with slashes, and the backslash is no escape character in a pattern.
std::string withSlashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

bool glob(const std::string& pattern, const std::string& text)
{
    return ::fnmatch(pattern.c_str(), text.c_str(), FNM_NOESCAPE | FNM_CASEFOLD) == 0;
}

bool sameTextAnyCase(const std::string& a, const std::string& b)
{
    // The sizes are checked first, so std::equal never reads past the end of b. Each byte is
    // folded by std::tolower on its own.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// A pattern matches either the bare file name or the directory joined to it. For example,
// directory "maps\" and file "a.pie" give "maps/a.pie", which the pattern "maps\*.pie" matches
// once both are slashed.
bool matchesLine(const std::string& pattern, const FileListItem& line)
{
    // Names are Latin-1 and arguments UTF-8: the name is compared in the arguments' encoding.
    const std::string slashed = withSlashes(pattern);
    const std::string name = latin1ToUtf8(line.file);
    if (glob(slashed, name))
        return true;
    std::string directory = withSlashes(latin1ToUtf8(line.directory));
    // Trailing separators are dropped so the join gives no "//". An empty directory leaves only
    // the bare-name test.
    while (!directory.empty() && directory.back() == '/')
        directory.pop_back();
    return !directory.empty() && glob(slashed, directory + "/" + name);
}

std::vector<FileListItem> selectLines(const Invocation& call, const std::vector<FileListItem>& listed,
                                      const std::vector<std::string>& patterns, bool& unmatched)
{
    unmatched = false;
    // With no patterns, every line starts out taken; otherwise a line is taken only when some
    // pattern matches it.
    std::vector<bool> taken(listed.size(), patterns.empty());
    for (const std::string& pattern : patterns) {
        bool found = false;
        // Each pattern takes every line it matches. A line matched twice is still kept once, and
        // the output follows the list's order, not the patterns' order.
        for (std::size_t i = 0; i < listed.size(); ++i)
            if (matchesLine(pattern, listed[i])) {
                taken[i] = true;
                found = true;
            }
        // A pattern that matches nothing is reported and flagged, but the remaining patterns still
        // run.
        if (!found) {
            call.err << errorLine(pattern, "not found in the archive's list") << "\n";
            unmatched = true;
        }
    }
    const auto excludes = call.lists.find("--exclude");
    const auto type = call.values.find("--type");
    std::vector<FileListItem> lines;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (!taken[i])
            continue;
        const FileListItem& line = listed[i];
        // --type must equal the whole type text, ignoring case; it is no pattern.
        if (type != call.values.end() && !sameTextAnyCase(latin1ToUtf8(line.type), type->second))
            continue;
        bool excluded = false;
        if (excludes != call.lists.end())
            for (const std::string& pattern : excludes->second)
                excluded = excluded || matchesLine(pattern, line);
        if (!excluded)
            lines.push_back(line);
    }
    return lines;
}

// Applies only the --type and --exclude parts of the selection to one entry. It builds a line from
// the entry so that matchesLine can be reused.
bool keptBySelection(const Invocation& call, const Entry& entry)
{
    FileListItem line;
    line.file = entry.name;
    line.type = entry.type;
    line.directory = entry.directory;
    const auto type = call.values.find("--type");
    if (type != call.values.end() && !sameTextAnyCase(latin1ToUtf8(line.type), type->second))
        return false;
    const auto excludes = call.lists.find("--exclude");
    if (excludes != call.lists.end())
        for (const std::string& pattern : excludes->second)
            if (matchesLine(pattern, line))
                return false;
    return true;
}

bool isRowNumber(const std::string& text)
{
    // Only ASCII digits are accepted, so "", "+3", "-3" and " 3" are all refused.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool parseRowList(const std::string& text, std::vector<int>& rows, std::string& error)
{
    rows.clear();
    std::set<int> seen;
    // from_chars alone would accept a leading '-', so isRowNumber is checked too. An overflowing
    // value such as "99999999999" fails on the status.
    const auto number = [](const std::string& part, int& value) {
        const auto [end, status] = std::from_chars(part.data(), part.data() + part.size(), value);
        return isRowNumber(part) && status == std::errc() && end == part.data() + part.size();
    };
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // An empty item comes from an empty text, from ",," or from a trailing comma, as in "1,".
        if (item.empty()) {
            error = "--rows '" + text + "' has an empty item";
            return false;
        }
        const std::size_t dash = item.find('-');
        int first = 0;
        int last = 0;
        // Without a dash the one number is both ends. "3-5" gives 3 to 5, "5-3" is refused, and in
        // "1-2-3" the part "2-3" fails.
        const bool ok = dash == std::string::npos
                            ? number(item, first) && number(item, last)
                            : number(item.substr(0, dash), first) && number(item.substr(dash + 1), last);
        if (!ok || last < first) {
            error = "--rows: '" + item + "' is neither a row number nor a range such as 0-5";
            return false;
        }
        // seen drops repeats across items while keeping first-appearance order: "0-2,1" gives 0,
        // 1, 2.
        for (int row = first; row <= last; ++row)
            if (seen.insert(row).second)
                rows.push_back(row);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

std::string printable(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The common controls get their C names and other C0 bytes and DEL become two lowercase
        // hex digits, so 0x1B shows as "\x1b". Bytes from 0x80 pass unchanged, keeping UTF-8
        // readable.
        switch (c) {
        case '\0':
            shown += "\\0";
            break;
        case '\t':
            shown += "\\t";
            break;
        case '\n':
            shown += "\\n";
            break;
        case '\r':
            shown += "\\r";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                shown += "\\x";
                shown.push_back(digits[byte >> 4]);
                shown.push_back(digits[byte & 0xF]);
            } else {
                shown.push_back(c);
            }
        }
    }
    return shown;
}

std::string errorLine(const std::string& subject, const std::string& what)
{
    return "tallowmere-cli: " + printable(subject) + ": " + what;
}

std::string plural(std::uint64_t count, const char* word)
{
    // Only an "s" is appended: 1 gives "1 line", while 0 gives "0 lines".
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

} // namespace tallowmere::cli
