// The read-only commands: list, header, entry and cat.

#include "archive/ArchiveError.h"
#include "cli/CliSupport.h"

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
        named += entry.catalogued || entry.mapFile ? 1 : 0;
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

const char* nameSource(const Entry& entry)
{
    if (entry.catalogued)
        return "catalogue";
    if (entry.mapFile)
        return "tag";
    if (entry.mentionedBy >= 0)
        return "contents";
    return "none";
}

} // namespace

int listCommand(const Invocation& call)
{
    ContentIndex contents;
    const auto archive = openArchive(call, &contents);
    if (!archive)
        return kFailure;
    const std::vector<FileListItem> items = fileListItems(archive->entries, call.filters());
    std::ostream& out = call.out;
    if (call.has("--json")) {
        out << "[";
        for (std::size_t i = 0; i < items.size(); ++i) {
            const FileListItem& item = items[i];
            out << (i ? ",\n " : "\n ") << "{\"row\":" << item.row << ",\"key\":" << jsonString(item.key)
                << ",\"file\":" << jsonString(item.file) << ",\"type\":" << jsonString(item.type)
                << ",\"directory\":" << jsonString(item.directory)
                << ",\"bold\":" << (item.bold ? "true" : "false");
            const Entry& entry = archive->entries[item.row];
            out << ",\"nameSource\":\"" << nameSource(entry) << "\",\"mentionedBy\":";
            if (entry.mentionedBy >= 0)
                out << entry.mentionedBy;
            else
                out << "null";
            out << "}";
        }
        out << (items.empty() ? "]\n" : "\n]\n");
    } else {
        for (const FileListItem& item : items)
            out << item.key << '\t' << latin1ToUtf8(item.file) << '\t' << latin1ToUtf8(item.type) << '\t'
                << latin1ToUtf8(item.directory) << '\n';
    }
    return out ? kSuccess : kFailure;
}

int headerCommand(const Invocation& call)
{
    ContentIndex contents;
    const auto archive = openArchive(call, &contents);
    if (!archive)
        return kFailure;
    const ArchiveHeader& header = archive->header;
    std::ostream& out = call.out;
    if (call.has("--json")) {
        out << "{\"version\":" << header.version << ",\"internalId\":" << jsonString(header.internalId)
            << ",\"internalName\":" << jsonString(header.internalName) << ",\"required\":";
        writeJsonArray(out, header.required);
        out << ",\"wrf\":";
        writeJsonArray(out, header.resourceLists);
        out << ",\"entryCount\":" << archive->entries.count()
            << ",\"named\":" << namedEntries(archive->entries)
            << ",\"namedFromContents\":" << namedFromContents(archive->entries) << "}\n";
    } else {
        out << "Version:       WDG" << header.version << "\n"
            << "Internal ID:   " << latin1ToUtf8(header.internalId) << "\n"
            << "Internal name: " << latin1ToUtf8(header.internalName) << "\n"
            << "Required wdgs:" << (header.required.empty() ? " none\n" : "\n");
        for (const std::string& line : header.required)
            out << "  " << latin1ToUtf8(line) << "\n";
        out << "wrf files used to compile:" << (header.resourceLists.empty() ? " none\n" : "\n");
        for (const std::string& line : header.resourceLists)
            out << "  " << latin1ToUtf8(line) << "\n";
        out << "Entries:       " << archive->entries.count() << "\n";
        // Names from the archive's texts are counted apart from those the program knows itself.
        const int known = namedEntries(archive->entries);
        const int fromContents = namedFromContents(archive->entries);
        out << "Named:         " << known + fromContents << " of " << archive->entries.count();
        if (!call.has("--no-content-names"))
            out << " (" << known << " by catalogue, " << fromContents << " from contents)";
        out << "\n";
    }
    return out ? kSuccess : kFailure;
}

int entryCommand(const Invocation& call)
{
    ContentIndex contents;
    const auto archive = openArchive(call, &contents);
    if (!archive)
        return kFailure;
    const int row = parseRow(call, call.positionals[1], archive->entries);
    if (row < 0)
        return kFailure;
    std::string text = entryInfoMessage(archive->entries[row]);
    if (!call.has("--no-content-names"))
        text += contents.infoLines(archive->entries, row);
    std::string message = latin1ToUtf8(text);
    for (char& c : message)
        if (c == '\r')
            c = '\n';
    call.out << message;
    return call.out ? kSuccess : kFailure;
}

int catCommand(const Invocation& call)
{
    const auto archive = openArchive(call);
    if (!archive)
        return kFailure;
    const int row = parseRow(call, call.positionals[1], archive->entries);
    if (row < 0)
        return kFailure;
    const Entry& entry = archive->entries[row];
    if (entry.passThrough) {
        call.err << "Row " << row << " is a pass-through entry: it has no data in the archive.\n";
        return kFailure;
    }
    const std::uint64_t start = static_cast<std::uint64_t>(entry.dataOffset);
    const std::uint64_t fileSize = archive->source->size();
    if (start > fileSize || entry.size > fileSize - start) {
        call.err << "Row " << row << ": the archive ends before the entry's data does ("
                 << errors::kReadPastEnd << ").\n";
        return kFailure;
    }
    std::string piece(64000, '\0');
    try {
        for (std::uint64_t done = 0; done < entry.size;) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), entry.size - done));
            const std::size_t got = archive->source->readAt(start + done, piece.data(), want);
            if (got != want)
                throw ArchiveError(errors::kReadPastEnd);
            // Once the output is lost there is no point in reading on; the failure is reported
            // when the command ends.
            if (!call.out.write(piece.data(), static_cast<std::streamsize>(got)))
                break;
            done += got;
        }
    } catch (const ArchiveError& failure) {
        call.err << "Error reading row " << row << ": " << failure.what() << "\n";
        return kFailure;
    }
    return call.out ? kSuccess : kFailure;
}

} // namespace tallowmere::cli
