// unpack, pack, add, delete, set, verify: the commands that write archives, and the one that
// checks what they write.

#include "archive/ArchiveError.h"
#include "archive/ArchiveRecords.h"
#include "archive/ArchiveVerifier.h"
#include "archive/EntryNaming.h"
#include "archive/Latin1Text.h"
#include "cli/CliSupport.h"
#include "files/TemporaryCleanup.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"
#include "pack/ArchiveEdits.h"
#include "pack/ArchiveSave.h"
#include "pack/Packer.h"
#include "pack/Unpacker.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <ostream>
#include <sys/stat.h>

namespace tallowmere::cli {
namespace {

// The percentage of a long piece of work, drawn on a terminal only.
class ProgressLine
{
public:
    ProgressLine(const Invocation& call, const char* what) : m_call(call), m_what(what) {}
    ~ProgressLine() { end(); }

    std::function<void(std::uint64_t, std::uint64_t)> callback()
    {
        if (!m_call.env.stderrIsTerminal)
            return {};
        return [this](std::uint64_t done, std::uint64_t total) {
            const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
            if (percent == m_percent)
                return;
            m_percent = percent;
            m_call.err << "\r" << m_what << ": " << percent << "%" << std::flush;
        };
    }
    void end()
    {
        if (m_percent >= 0)
            m_call.err << "\r" << std::string(24, ' ') << "\r" << std::flush;
        m_percent = -1;
    }

private:
    const Invocation& m_call;
    const char* m_what;
    int m_percent = -1;
};

bool parseNumber(const std::string& text, std::uint32_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The archive to change: its records, its bytes (kept open while the new one is written) and its
// entries named.
struct Editing
{
    std::shared_ptr<FileSource> source;
    ArchivePlan plan;
    std::vector<Entry> entries;
    Catalogues catalogues;
};

bool openForEditing(const Invocation& call, Editing& editing)
{
    const std::string& path = call.positionals.at(0);
    std::string error;
    editing.source = FileSource::open(path, &error);
    if (!editing.source) {
        call.err << "Couldn't open " << path << ": " << error << "\n";
        return false;
    }
    try {
        editing.plan = ArchivePlan::fromArchive(readArchiveRecords(*editing.source), editing.source);
    } catch (const ArchiveError& failure) {
        call.err << "Couldn't read " << path << ": " << failure.what() << "\nNothing was changed.\n";
        return false;
    }
    std::optional<Catalogues> catalogues = commandCatalogues(call);
    if (!catalogues)
        return false;
    editing.catalogues = std::move(*catalogues);
    editing.entries = nameEntries(editing.plan.records, *editing.source, editing.catalogues);
    return true;
}

int save(const Invocation& call, const std::string& path, const ArchivePlan& plan)
{
    SaveOptions options;
    options.backup = call.has("--backup");
    ProgressLine progress(call, "Writing");
    options.callbacks.progress = progress.callback();
    // Interrupted (Ctrl+C, a terminal closed), the run leaves no temporary behind.
    const TemporaryCleanupOnSignals cleanup;
    const SaveResult result = saveArchive(path, plan, options);
    progress.end();
    if (!result.ok()) {
        call.err << result.error << "\n";
        return kFailure;
    }
    call.out << "Wrote " << path << " (" << result.size << " bytes, " << plan.records.lists.size()
             << " resource list" << (plan.records.lists.size() == 1 ? "" : "s") << ", "
             << plan.records.entryCount() << " entr" << (plan.records.entryCount() == 1 ? "y" : "ies") << ")";
    if (options.backup)
        call.out << "; the old archive is " << path << ".bak";
    call.out << "\n";
    return kSuccess;
}

std::string entryLabel(const Entry& entry, std::size_t row)
{
    return "row " + std::to_string(row) + " (" + latin1ToUtf8(entry.name) + ")";
}

} // namespace

int unpackCommand(const Invocation& call)
{
    const std::optional<Catalogues> found = commandCatalogues(call);
    if (!found)
        return kFailure;
    const Catalogues& catalogues = *found;
    ProgressLine progress(call, "Unpacking");
    UnpackCallbacks callbacks;
    callbacks.progress = progress.callback();
    const TemporaryCleanupOnSignals cleanup;
    const UnpackResult result =
        unpackArchive(call.positionals[0], call.positionals[1], catalogues, callbacks);
    progress.end();
    for (const std::string& renamed : result.renamed)
        call.err << "Note: " << renamed << "\n";
    if (!result.ok()) {
        call.err << result.error << "\n";
        return kFailure;
    }
    if (call.has("--json")) {
        call.out << "{\"folder\": " << jsonString(call.positionals[1]) << ", \"files\": " << result.dataFiles
                 << ", \"passThrough\": " << result.passThrough << ", \"lists\": [";
        for (std::size_t i = 0; i < result.lists.size(); ++i)
            call.out << (i ? ", " : "") << jsonString(result.lists[i]);
        call.out << "], \"renamed\": " << result.renamed.size() << "}\n";
        return kSuccess;
    }
    call.out << "Unpacked " << result.dataFiles << " file" << (result.dataFiles == 1 ? "" : "s");
    if (result.passThrough)
        call.out << " (and " << result.passThrough << " pass-through entr"
                 << (result.passThrough == 1 ? "y" : "ies") << " without data)";
    call.out << " into " << call.positionals[1] << ", with " << result.lists.size() << " resource list"
             << (result.lists.size() == 1 ? "" : "s") << " and the manifest archive.manifest\n";
    return kSuccess;
}

int packCommand(const Invocation& call)
{
    const PackPlan pack = planFromFolder(call.positionals[0], call.has("--wdg4"));
    if (!pack.ok()) {
        call.err << pack.error << "\n";
        return kFailure;
    }
    for (const std::string& note : pack.notes)
        call.err << "Note: " << note << "\n";
    return save(call, call.positionals[1], pack.plan);
}

int addCommand(const Invocation& call)
{
    const std::vector<std::string> files(call.positionals.begin() + 1, call.positionals.end());
    if (files.empty()) {
        call.err << "tallowmere-cli: add takes an archive and one or more files\n";
        return kUsage;
    }
    const auto value = [&](const char* option) -> const std::string* {
        const auto found = call.values.find(option);
        return found == call.values.end() ? nullptr : &found->second;
    };
    if (value("--name") && files.size() != 1) {
        call.err << "tallowmere-cli: --name names one file, but " << files.size() << " were given\n";
        return kUsage;
    }
    Editing editing;
    if (!openForEditing(call, editing))
        return kFailure;
    ArchiveRecords& records = editing.plan.records;

    std::size_t list = 0;
    if (const std::string* listName = value("--list")) {
        std::string latin1;
        if (!utf8ToLatin1(*listName, latin1)) {
            call.err << "The list name " << *listName << " is not Latin-1 text.\n";
            return kFailure;
        }
        const int found = findResourceList(records, latin1, editing.catalogues);
        if (found < 0) {
            ResourceListRecord made;
            made.nameHash = fileNameHash(latin1);
            records.lists.push_back(made);
            editing.plan.contents.emplace_back();
            list = records.lists.size() - 1;
            call.out << "New resource list " << *listName << " (hash " << hashText(made.nameHash) << ")\n";
        } else {
            list = static_cast<std::size_t>(found);
        }
    } else if (records.lists.empty()) {
        call.err << "The archive has no resource list yet; name one with --list.\nNothing was changed.\n";
        return kFailure;
    }

    std::map<std::uint32_t, std::string> addedNames; // by hash, in this run
    for (const std::string& file : files) {
        struct stat info
        {};
        if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            call.err << "Couldn't add " << file << ": "
                     << (::stat(file.c_str(), &info) != 0 ? std::strerror(errno) : "not a regular file")
                     << ".\nNothing was changed.\n";
            return kFailure;
        }
        if (static_cast<std::uint64_t>(info.st_size) > 0xFFFFFFFEu) {
            call.err << "Couldn't add " << file << ": an archive entry holds at most 4294967294 bytes.\n"
                     << "Nothing was changed.\n";
            return kFailure;
        }
        const std::string given =
            value("--name") ? *value("--name") : file.substr(file.find_last_of('/') + 1);
        std::string name;
        if (!utf8ToLatin1(given, name) || name.empty()) {
            call.err << "Couldn't add " << file << ": the name '" << given
                     << "' is not a Latin-1 text, which the archive's names are.\nNothing was changed.\n";
            return kFailure;
        }
        std::string type;
        if (const std::string* typeName = value("--type")) {
            type = *typeName;
        } else {
            const std::size_t dot = name.find_last_of('.');
            const std::string extension = dot == std::string::npos ? "" : lowerAscii(name.substr(dot + 1));
            for (int row = 0; row < editing.catalogues.types.rowCount() && type.empty(); ++row)
                if (!extension.empty() && lowerAscii(editing.catalogues.types.cell(row, 2)) == extension)
                    type = editing.catalogues.types.cell(row, 0);
            if (type.empty()) {
                call.err << "Couldn't add " << file
                         << ": the type catalogue knows no type for the extension '" << extension
                         << "'; give one with --type.\nNothing was changed.\n";
                return kFailure;
            }
        }

        EntryRecord record;
        record.nameHash = fileNameHash(name);
        record.typeHash = typeNameHash(type);
        record.size = static_cast<std::uint32_t>(info.st_size);
        // The game tells files apart by hash alone: a different name with this hash would take the
        // place of the one already there.
        if (const NameCatalogue::Row* known =
                editing.catalogues.names.FindFileName(hashKey(record.nameHash))) {
            if (fileNameHash((*known)[1]) == record.nameHash && lowerAscii((*known)[1]) != lowerAscii(name)) {
                bool present = false;
                for (const Entry& entry : editing.entries)
                    present = present || entry.nameHash == record.nameHash;
                if (present) {
                    call.err << "Couldn't add " << file << " as " << given << ": its hash "
                             << hashText(record.nameHash) << " is the hash of " << latin1ToUtf8((*known)[1])
                             << ", already in the archive, and the game could not tell them apart.\n"
                             << "Nothing was changed.\n";
                    return kFailure;
                }
            }
            if (const std::string* folder = value("--dir"); folder && !(*known)[3].empty()) {
                std::string wanted = *folder;
                for (char& c : wanted)
                    if (c == '/')
                        c = '\\';
                if (lowerAscii(wanted) != lowerAscii((*known)[3]))
                    call.err << "Note: the catalogue puts " << given << " in " << latin1ToUtf8((*known)[3])
                             << ", not " << *folder << "\n";
            }
        }
        const auto [earlier, first] = addedNames.emplace(record.nameHash, name);
        if (!first && lowerAscii(earlier->second) != lowerAscii(name)) {
            call.err
                << "Couldn't add " << file << " as " << given << ": its hash " << hashText(record.nameHash)
                << " is the hash of " << latin1ToUtf8(earlier->second)
                << ", added just before, and the game could not tell them apart.\nNothing was changed.\n";
            return kFailure;
        }
        EntryContent content;
        content.path = file;
        const bool replaced = addEntry(editing.plan, list, record, content);
        call.out << (replaced ? "Replaced " : "Added ") << given << " (hash " << hashText(record.nameHash)
                 << ", type " << type << ", " << record.size << " bytes)\n";
    }
    return save(call, call.positionals[0], editing.plan);
}

int deleteCommand(const Invocation& call)
{
    if (call.positionals.size() < 2) {
        call.err << "tallowmere-cli: delete takes an archive and one or more rows or names\n";
        return kUsage;
    }
    Editing editing;
    if (!openForEditing(call, editing))
        return kFailure;
    std::set<std::size_t> rows;
    for (std::size_t i = 1; i < call.positionals.size(); ++i) {
        const std::string& wanted = call.positionals[i];
        std::uint32_t row = 0;
        if (parseNumber(wanted, row)) {
            if (row >= editing.entries.size()) {
                call.err << "No entry at row " << wanted << ": the archive has " << editing.entries.size()
                         << " entries.\nNothing was changed.\n";
                return kFailure;
            }
            rows.insert(row);
            continue;
        }
        std::string latin1;
        const bool text = utf8ToLatin1(wanted, latin1);
        bool found = false;
        for (std::size_t j = 0; j < editing.entries.size(); ++j) {
            const Entry& entry = editing.entries[j];
            if (text && (entry.name == latin1 || "$" + hashText(entry.nameHash) == latin1 ||
                         (!entry.mapFile && fileNameHash(latin1) == entry.nameHash))) {
                rows.insert(j);
                found = true;
            }
        }
        if (!found) {
            call.err << "No entry is named " << wanted << ".\nNothing was changed.\n";
            return kFailure;
        }
    }
    for (const std::size_t row : rows)
        call.out << "Deleting " << entryLabel(editing.entries[row], row) << "\n";
    deleteRows(editing.plan, rows);
    return save(call, call.positionals[0], editing.plan);
}

int setCommand(const Invocation& call)
{
    const bool any = call.values.count("--id") || call.values.count("--name") ||
                     call.values.count("--require") || call.has("--no-requires");
    if (!any) {
        call.err << "tallowmere-cli: set needs --id, --name, --require or --no-requires\n";
        return kUsage;
    }
    if (call.values.count("--require") && call.has("--no-requires")) {
        call.err << "tallowmere-cli: --require and --no-requires cannot be given together\n";
        return kUsage;
    }
    Editing editing;
    if (!openForEditing(call, editing))
        return kFailure;
    ArchiveRecords& records = editing.plan.records;
    if (records.version == 4) {
        call.err
            << "A WDG4 archive has no header to set: it holds no internal ID, name or required archives.\n"
            << "Nothing was changed (pack it again with a manifest of version 5 to give it one).\n";
        return kFailure;
    }
    const auto latin1Name = [&](const std::string& text, const char* what, std::string& latin1) {
        if (!utf8ToLatin1(text, latin1)) {
            call.err << "The " << what << " '" << text << "' is not Latin-1 text.\nNothing was changed.\n";
            return false;
        }
        if (latin1.size() > 15) {
            call.err << "The " << what << " '" << text << "' has " << latin1.size()
                     << " bytes; the archive holds at most 15.\nNothing was changed.\n";
            return false;
        }
        return true;
    };
    if (const auto id = call.values.find("--id"); id != call.values.end()) {
        if (!parseNumber(id->second, records.internalId)) {
            call.err << "The internal ID is a number from 0 to 4294967295, not '" << id->second
                     << "'.\nNothing was changed.\n";
            return kFailure;
        }
    }
    if (const auto name = call.values.find("--name"); name != call.values.end()) {
        std::string latin1;
        if (!latin1Name(name->second, "internal name", latin1))
            return kFailure;
        records.internalName = nameFieldOf(latin1);
    }
    if (call.has("--no-requires"))
        records.required.clear();
    if (const auto requires = call.lists.find("--require"); requires != call.lists.end()) {
        records.required.clear();
        for (const std::string& one : requires->second) {
            const std::size_t colon = one.find(':');
            RequiredRecord required;
            std::string latin1;
            if (colon == std::string::npos || !parseNumber(one.substr(0, colon), required.id)) {
                call.err << "--require takes ID:NAME, such as 0:warzone, not '" << one
                         << "'.\nNothing was changed.\n";
                return kFailure;
            }
            if (!latin1Name(one.substr(colon + 1), "required archive's name", latin1))
                return kFailure;
            required.name = nameFieldOf(latin1);
            records.required.push_back(required);
        }
    }
    return save(call, call.positionals[0], editing.plan);
}

int verifyCommand(const Invocation& call)
{
    const std::string& path = call.positionals[0];
    std::string error;
    const std::shared_ptr<FileSource> source = FileSource::open(path, &error);
    if (!source) {
        call.err << "Couldn't open " << path << ": " << error << "\n";
        return kFailure;
    }
    VerifyReport report;
    try {
        report = verifyArchive(*source);
    } catch (const ArchiveError& failure) {
        call.err << "Couldn't read " << path << ": " << failure.what() << "\n";
        return kFailure;
    }
    if (call.has("--json")) {
        const auto findings = [&](const std::vector<VerifyFinding>& list) {
            call.out << "[";
            for (std::size_t i = 0; i < list.size(); ++i)
                call.out << (i ? ", " : "") << "{\"where\": " << jsonString(list[i].where)
                         << ", \"what\": " << jsonString(list[i].what) << "}";
            call.out << "]";
        };
        call.out << "{\"archive\": " << jsonString(path) << ", \"version\": " << report.version
                 << ", \"lists\": " << report.lists << ", \"entries\": " << report.entries
                 << ", \"ok\": " << (report.ok() ? "true" : "false") << ", \"problems\": ";
        findings(report.problems);
        call.out << ", \"notes\": ";
        findings(report.notes);
        call.out << "}\n";
    } else {
        for (const VerifyFinding& problem : report.problems)
            call.out << "problem: " << problem.where << ": " << problem.what << "\n";
        for (const VerifyFinding& note : report.notes)
            call.out << "note: " << note.where << ": " << note.what << "\n";
        call.out << path << ": ";
        if (report.version)
            call.out << "WDG" << report.version << ", " << report.lists << " resource list"
                     << (report.lists == 1 ? "" : "s") << ", " << report.entries << " entr"
                     << (report.entries == 1 ? "y" : "ies") << ": ";
        call.out << report.problems.size() << " problem" << (report.problems.size() == 1 ? "" : "s") << ", "
                 << report.notes.size() << " note" << (report.notes.size() == 1 ? "" : "s") << "\n";
    }
    return report.ok() ? kSuccess : kFailure;
}

} // namespace tallowmere::cli
