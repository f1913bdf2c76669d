// The commands that read an archive's own texts: names and refs.

#include "cli/CliSupport.h"
#include "gamehash/HashText.h"
#include "references/MissingMentions.h"

#include <ostream>
#include <set>
#include <tuple>

namespace tallowmere::cli {

namespace {

// Gives a mention's state from the entries its name resolved to: none gives "missing", any
// ambiguous target gives "ambiguous" at once, otherwise a Named target gives "named" when names
// were applied or "unnamed" under --no-content-names, else "known". Example: targets {3, 7} with 3
// known and 7 named, applied false, gives "unnamed".
const char* mentionState(const ContentIndex& contents, const std::vector<int>& targets, bool applied)
{
    if (targets.empty())
        return "missing";
    const char* state = "known";
    for (const int target : targets) {
        const ContentName& name = contents.name(target);
        if (name.state == ContentName::State::Ambiguous)
            return "ambiguous";
        if (name.state == ContentName::State::Named)
            state = applied ? "named" : "unnamed";
    }
    return state;
}

// The row after the archive is optional: without it row stays -1, meaning every row. False only
// when a row was given and parseRow rejected it, which has already printed why.
bool rowArgument(const Invocation& call, const Entries& entries, int* row)
{
    *row = -1;
    if (call.positionals.size() < 2)
        return true;
    *row = parseRow(call, call.positionals[1], entries);
    return *row >= 0;
}

} // namespace

// A scan error is reported in place of the unread count, since the two describe the same early
// stop. Names are applied to the entries last, and only when --no-content-names is absent.
void readContents(const Invocation& call, const TypeCatalogue& types, LoadedArchive& archive,
                  ContentIndex& contents)
{
    contents = ContentIndex(archive.entries,
                            scanContents(archive.entries, *archive.source, fileNameExtensions(types)));
    const ContentScan& scan = contents.scan();
    if (!scan.error.empty())
        call.err << "Reading the archive's texts stopped: " << scan.error << "\n";
    else if (scan.unread > 0)
        call.err << "Reading the archive's texts stopped at " << scan.bytesRead << " bytes: " << scan.unread
                 << " text entries were not read to their end.\n";
    if (scan.mentionsLeftOut > 0)
        call.err << "The archive's texts name more files than can be kept: " << scan.mentionsLeftOut
                 << " names were left out.\n";
    if (!call.has("--no-content-names"))
        contents.applyNames(archive.entries);
}

int namesCommand(const Invocation& call)
{
    ContentIndex contents;
    const auto archive = openArchive(call, &contents);
    if (!archive)
        return kFailure;
    const Entries& entries = archive->entries;
    const bool applied = !call.has("--no-content-names");
    const bool json = call.has("--json");
    std::ostream& out = call.out;
    // One line per name and entry, however often that entry repeats it.
    std::set<std::tuple<int, std::uint32_t, std::string>> shown;
    bool first = true;
    if (json)
        out << "[";
    const std::vector<FoundMention>& mentions = contents.scan().mentions;
    for (std::size_t i = 0; i < mentions.size(); ++i) {
        const FoundMention& found = mentions[i];
        const std::string name = mentionedName(found.name);
        // The set holds row, hash and name, so a second mention of the same name by the same entry
        // is skipped, while the same name from another entry is shown.
        if (!shown.emplace(found.row, found.name.hash, name).second)
            continue;
        const char* state = mentionState(contents, contents.targets(i), applied);
        const Entry& by = entries[found.row];
        if (json) {
            // The first element gets no leading comma; an empty result closes as "[]".
            out << (first ? "\n " : ",\n ") << "{\"key\":" << jsonString(hashKey(found.name.hash))
                << ",\"name\":" << jsonString(found.name.fileName)
                << ",\"directory\":" << jsonString(found.name.directory) << ",\"mentionedBy\":" << found.row
                << ",\"mentionedByFile\":" << jsonString(by.name) << ",\"state\":\"" << state << "\"}";
        } else {
            out << hashKey(found.name.hash) << '\t' << latin1ToUtf8(name) << '\t' << itemKey(found.row)
                << '\t' << latin1ToUtf8(by.name) << '\t' << state << '\n';
        }
        first = false;
    }
    if (json)
        out << (first ? "]\n" : "\n]\n");
    // The stream's state decides the result, so output lost on a failed write makes the command
    // fail.
    return out ? kSuccess : kFailure;
}

int refsCommand(const Invocation& call)
{
    if (call.positionals.size() > 2) {
        call.err << "tallowmere-cli: 'refs' takes an archive and at most one row\n";
        return kUsage;
    }
    ContentIndex contents;
    const auto archive = openArchive(call, &contents);
    if (!archive)
        return kFailure;
    const Entries& entries = archive->entries;
    int only = -1;
    if (!rowArgument(call, entries, &only))
        return kFailure;
    const bool json = call.has("--json");
    std::ostream& out = call.out;
    bool first = true;
    if (json)
        out << "[";

    // With --missing only names without a matching entry are listed, limited to the given row if
    // any.
    if (call.has("--missing")) {
        for (const MissingMention& missing : missingMentions(contents, only)) {
            if (json)
                out << (first ? "\n " : ",\n ") << "{\"row\":" << missing.row
                    << ",\"file\":" << jsonString(entries[missing.row].name)
                    << ",\"missing\":" << jsonString(missing.name)
                    << ",\"key\":" << jsonString(hashKey(missing.hash)) << "}";
            else
                out << itemKey(missing.row) << '\t' << latin1ToUtf8(entries[missing.row].name) << '\t'
                    << latin1ToUtf8(missing.name) << '\n';
            first = false;
        }
        if (json)
            out << (first ? "]\n" : "\n]\n");
        if (!out)
            return kFailure;
        // As a check, the command succeeds only when no missing name was found.
        return first ? kSuccess : kFailure;
    }

    for (int from = 0; from < entries.count(); ++from) {
        for (const int to : contents.uses(from)) {
            // With a row given, only edges that start or end at it are kept.
            if (only >= 0 && from != only && to != only)
                continue;
            if (json)
                out << (first ? "\n " : ",\n ") << "{\"from\":" << from
                    << ",\"fromFile\":" << jsonString(entries[from].name) << ",\"to\":" << to
                    << ",\"toFile\":" << jsonString(entries[to].name) << "}";
            else
                out << itemKey(from) << '\t' << latin1ToUtf8(entries[from].name) << '\t' << itemKey(to)
                    << '\t' << latin1ToUtf8(entries[to].name) << '\n';
            first = false;
        }
    }
    if (json)
        out << (first ? "]\n" : "\n]\n");
    return out ? kSuccess : kFailure;
}

} // namespace tallowmere::cli
