// The read-only commands: list, header, entry and cat.

#include "archive/ArchiveError.h"
#include "archive/ContentKind.h"
#include "cli/CliSupport.h"
#include "gamehash/HashText.h"

#include <algorithm>

#include <ostream>

namespace tallowmere::cli {
namespace {

void writeJsonArray(std::ostream& out, const std::vector<std::string>& texts)
{
    out << "[";
    for (std::size_t i = 0; i < texts.size(); ++i)
        out << (i ? "," : "") << jsonString(texts[i]);
    out << "]";
}

// Entries named by the catalogue or by a content tag: how well the catalogues cover the archive.
int namedEntries(const Entries& entries)
{
    int named = 0;
    for (const Entry& entry : entries)
        named += entry.catalogued || entry.mapFile || entry.pathNamed ? 1 : 0;
    return named;
}

// Entries named by a file name the archive's own texts mention.
int namedFromContents(const Entries& entries)
{
    int named = 0;
    for (const Entry& entry : entries)
        named += entry.mentionedBy >= 0 ? 1 : 0;
    return named;
}

// Entries named by the names the user gave files this program packed.
int namedRemembered(const Entries& entries)
{
    int named = 0;
    for (const Entry& entry : entries)
        named += entry.remembered ? 1 : 0;
    return named;
}

const char* nameSource(const Entry& entry)
{
    if (entry.pathNamed)
        return "path";
    if (entry.catalogued)
        return "catalogue";
    if (entry.mapFile)
        return "tag";
    if (entry.remembered)
        return "remembered";
    if (entry.mentionedBy >= 0)
        return "contents";
    return "none";
}

} // namespace

namespace {

// One line as a JSON object: the columns, then the entry's own fields.
std::string lineJson(const FileListItem& item, const Entry& entry)
{
    std::string json = "{\"row\":" + std::to_string(item.row) + ",\"key\":" + jsonString(item.key) +
                       ",\"file\":" + jsonString(item.file) + ",\"type\":" + jsonString(item.type) +
                       ",\"directory\":" + jsonString(item.directory) +
                       ",\"bold\":" + (item.bold ? "true" : "false");
    json += ",\"size\":" + (entry.passThrough ? std::string("null") : std::to_string(entry.size));
    json += ",\"nameHash\":\"" + hashText(entry.nameHash) + "\",\"typeHash\":\"" + hashText(entry.typeHash) +
            "\"";
    json += ",\"resourceList\":" + jsonString(entry.resourceList);
    json += ",\"softwareFlag\":" + std::to_string(entry.softwareFlag);
    json += ",\"texturePage\":" + std::to_string(entry.texturePage);
    json += std::string(",\"passThrough\":") + (entry.passThrough ? "true" : "false");
    json += std::string(",\"nameSource\":\"") + nameSource(entry) + "\",\"mentionedBy\":" +
            (entry.mentionedBy >= 0 ? std::to_string(entry.mentionedBy) : std::string("null")) + "}";
    return json;
}

// A text column of the list. A TAB or a line break inside a name would split the line into
// extra columns or lines, so they are always written as \t, \n and \r; written to a terminal,
// every other control is escaped too, so a name cannot steer it. Otherwise a name stays byte for
// byte as the catalogue has it (the JSON form is exact).
std::string column(const Invocation& call, const std::string& latin1)
{
    const std::string text = latin1ToUtf8(latin1);
    if (call.env.stdoutIsTerminal)
        return printable(text);
    std::string shown;
    for (const char c : text)
        shown += c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
    return shown;
}

// A text of the archive in a text output: on a terminal its controls are escaped, so that an
// internal name or an entry name cannot steer the terminal; elsewhere it is written as it is.
std::string shown(const Invocation& call, const std::string& latin1)
{
    const std::string text = latin1ToUtf8(latin1);
    return call.env.stdoutIsTerminal ? printable(text) : text;
}

void writeLongListing(const Invocation& call, const std::vector<FileListItem>& items, const Entries& entries)
{
    std::vector<std::vector<std::string>> rows;
    for (const FileListItem& item : items) {
        const Entry& entry = entries[item.row];
        rows.push_back({item.key, entry.passThrough ? "-" : std::to_string(entry.size),
                        hashText(entry.nameHash), hashText(entry.typeHash), column(call, entry.resourceList),
                        std::to_string(entry.softwareFlag), std::to_string(entry.texturePage),
                        entry.passThrough ? "P" : "-", column(call, item.file), column(call, item.type),
                        column(call, item.directory)});
    }
    std::vector<std::size_t> widths(11, 0);
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::size_t pad = widths[i] - row[i].size();
            if (i == 1) // sizes are right-aligned
                line += std::string(pad, ' ') + row[i];
            else
                line += row[i] + (i + 1 < row.size() ? std::string(pad, ' ') : std::string());
            if (i + 1 < row.size())
                line += "  ";
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        call.out << line << '\n';
    }
}

} // namespace

int listCommand(const Invocation& call)
{
    ContentIndex contents;
    const auto archive = openArchive(call, contentsIfNamed(call, contents));
    if (!archive)
        return kFailure;
    bool unmatched = false;
    const std::vector<std::string> patterns(call.positionals.begin() + 1, call.positionals.end());
    const std::vector<FileListItem> items =
        selectLines(call, fileListItems(archive->entries, call.filters()), patterns, unmatched);
    std::ostream& out = call.out;
    if (call.has("--json")) {
        out << "[";
        for (std::size_t i = 0; i < items.size(); ++i)
            out << (i ? ",\n " : "\n ") << lineJson(items[i], archive->entries[items[i].row]);
        out << (items.empty() ? "]\n" : "\n]\n");
    } else if (call.has("--long")) {
        writeLongListing(call, items, archive->entries);
    } else {
        for (const FileListItem& item : items)
            out << item.key << '\t' << column(call, item.file) << '\t' << column(call, item.type) << '\t'
                << column(call, item.directory) << '\n';
    }
    return out && !unmatched ? kSuccess : kFailure;
}

int headerCommand(const Invocation& call)
{
    ContentIndex contents;
    const auto archive = openArchive(call, contentsIfNamed(call, contents));
    if (!archive)
        return kFailure;
    const ArchiveHeader& header = archive->header;
    std::ostream& out = call.out;
    if (archive->format == ArchiveFormat::Zip) {
        // A package has no WDG header: its comment, and its files.
        if (call.has("--json"))
            out << "{\"format\":\"zip\",\"version\":null,\"internalId\":null,\"internalName\":null,"
                   "\"required\":null,\"wrf\":null,\"comment\":"
                << jsonString(archive->packageComment) << ",\"entryCount\":" << archive->entries.count()
                << ",\"notes\":";
        else
            out << "Format:        zip package (.wz)\n"
                << "Comment:       " << shown(call, archive->packageComment) << "\n"
                << "Entries:       " << archive->entries.count() << "\n";
        if (call.has("--json")) {
            writeJsonArray(out, archive->notes);
            out << "}\n";
        } else {
            for (const std::string& note : archive->notes)
                out << "Note:          " << shown(call, note) << "\n";
        }
        return out ? kSuccess : kFailure;
    }
    if (call.has("--json")) {
        out << "{\"format\":\"wdg\",\"version\":" << header.version
            << ",\"internalId\":" << jsonString(header.internalId)
            << ",\"internalName\":" << jsonString(header.internalName) << ",\"required\":";
        writeJsonArray(out, header.required);
        out << ",\"wrf\":";
        writeJsonArray(out, header.resourceLists);
        out << ",\"entryCount\":" << archive->entries.count()
            << ",\"named\":" << namedEntries(archive->entries)
            << ",\"namedFromContents\":" << namedFromContents(archive->entries)
            << ",\"namedRemembered\":" << namedRemembered(archive->entries) << "}\n";
    } else {
        out << "Version:       WDG" << header.version << "\n"
            << "Internal ID:   " << shown(call, header.internalId) << "\n"
            << "Internal name: " << shown(call, header.internalName) << "\n"
            << "Required wdgs:" << (header.required.empty() ? " none\n" : "\n");
        for (const std::string& line : header.required)
            out << "  " << shown(call, line) << "\n";
        out << "wrf files used to compile:" << (header.resourceLists.empty() ? " none\n" : "\n");
        for (const std::string& line : header.resourceLists)
            out << "  " << shown(call, line) << "\n";
        out << "Entries:       " << archive->entries.count() << "\n";
        // Names from the archive's texts are counted apart from those the program knows itself.
        const int known = namedEntries(archive->entries);
        const int fromContents = namedFromContents(archive->entries);
        const int remembered = namedRemembered(archive->entries);
        out << "Named:         " << known + remembered + fromContents << " of " << archive->entries.count();
        if (!call.has("--no-content-names"))
            out << " (" << known << " by catalogue, "
                << (remembered ? std::to_string(remembered) + " remembered, " : std::string()) << fromContents
                << " from contents)";
        else if (remembered)
            out << " (" << known << " by catalogue, " << remembered << " remembered)";
        out << "\n";
    }
    return out ? kSuccess : kFailure;
}

int entryCommand(const Invocation& call)
{
    ContentIndex contents;
    const auto archive = openArchive(call, contentsIfNamed(call, contents));
    if (!archive)
        return kFailure;
    const int row = parseRow(call, call.positionals[1], archive->entries);
    if (row < 0)
        return kFailure;
    if (call.has("--json")) {
        // Every filter open: every row has its line, with the texts the list would show. The
        // object is the one 'list --json' gives: its filters show no line bold (the pass-through
        // filter, opened here only to reach every row, would show all the others bold).
        ViewFilters all;
        all.map = all.duplicates = all.passThrough = true;
        for (FileListItem item : fileListItems(archive->entries, all))
            if (item.row == row) {
                item.bold = false;
                call.out << lineJson(item, archive->entries[row]) << "\n";
            }
        return call.out ? kSuccess : kFailure;
    }
    // The message's line breaks are carriage returns; each of its lines is shown on its own.
    std::string message = entryInformation(*archive, row) + rememberedNameLine(archive->entries[row]);
    if (!call.has("--no-content-names"))
        message += contents.infoLines(archive->entries, row);
    std::size_t start = 0;
    for (std::size_t end = message.find('\r'); end != std::string::npos; end = message.find('\r', start)) {
        call.out << shown(call, message.substr(start, end - start)) << '\n';
        start = end + 1;
    }
    call.out << shown(call, message.substr(start));
    return call.out ? kSuccess : kFailure;
}

namespace {

// Writes one row's data to standard output.
int writeRow(const Invocation& call, const LoadedArchive& archive, int row, std::vector<char>& piece)
{
    const Entry& entry = archive.entries[row];
    if (entry.passThrough) {
        call.err << "tallowmere-cli: Row " << row
                 << " is a pass-through entry: it has no data in the archive.\n";
        return kFailure;
    }
    if (entryData(entry, archive.source->size()) != EntryData::InArchive) {
        call.err << "tallowmere-cli: Row " << row << ": the archive ends before the entry's data does ("
                 << errors::kReadPastEnd << ").\n";
        return kFailure;
    }
    try {
        for (std::uint64_t done = 0; done < entry.size;) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), entry.size - done));
            const std::size_t got = archive.source->readAt(
                static_cast<std::uint64_t>(entry.dataOffset) + done, piece.data(), want);
            if (got != want)
                throw ArchiveError(errors::kReadPastEnd);
            // Once the output is lost there is no point in reading on; the failure is reported
            // when the command ends.
            if (!call.out.write(piece.data(), static_cast<std::streamsize>(got)))
                break;
            done += got;
        }
    } catch (const ArchiveError& failure) {
        call.err << "tallowmere-cli: Error reading row " << row << ": " << failure.what() << "\n";
        return kFailure;
    }
    return kSuccess;
}

} // namespace

// cat ARCHIVE ROW|KEY|NAME|PATTERN...: the data of each entry the arguments name, one after
// another. A row number or key names any row; a name or pattern looks at the listed lines, as
// extract does, with --exclude and --type narrowing what it takes.
int catCommand(const Invocation& call)
{
    ContentIndex contents;
    const auto archive = openArchive(call, &contents);
    if (!archive)
        return kFailure;
    const Entries& entries = archive->entries;
    std::vector<int> rows;
    int status = kSuccess;
    for (std::size_t i = 1; i < call.positionals.size(); ++i) {
        const std::string& argument = call.positionals[i];
        const EntryMatch match = entryRows(call, entries, argument);
        if (!match.error.empty()) {
            call.err << "tallowmere-cli: " << match.error << ".\n";
            return kFailure;
        }
        if (match.rows.empty()) {
            call.err << errorLine(argument, "not found in the archive's list") << "\n";
            status = kFailure;
            continue;
        }
        const bool chosen =
            isRowNumber(argument) || (argument.rfind("item", 0) == 0 && isRowNumber(argument.substr(4)));
        for (const int row : match.rows)
            if (chosen || keptBySelection(call, entries[row]))
                rows.push_back(row);
    }
    std::vector<char> piece(64000);
    for (const int row : rows)
        if (writeRow(call, *archive, row, piece) != kSuccess)
            status = kFailure;
    return call.out ? status : kFailure;
}

} // namespace tallowmere::cli
