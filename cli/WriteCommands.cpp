// unpack, pack, add, delete, set, verify: the commands that write archives, and the one that
// checks what they write.

#include "archive/ArchiveError.h"
#include "archive/ArchiveLoader.h"
#include "archive/ArchiveRecords.h"
#include "archive/ArchiveVerifier.h"
#include "archive/EntryNaming.h"
#include "archive/Latin1Text.h"
#include "archive/WdgFormat.h"
#include "cli/CliSupport.h"
#include "files/TemporaryCleanup.h"
#include "formats/TextParts.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"
#include "pack/ArchiveEdits.h"
#include "pack/ArchiveLock.h"
#include "pack/ArchiveSave.h"
#include "pack/EntryTyping.h"
#include "pack/Packer.h"
#include "pack/Unpacker.h"
#include "references/ContentIndex.h"
#include "references/ContentScan.h"
#include "references/NameMentions.h"
#include "settings/DataFolders.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace tallowmere::cli {
namespace {

// The percentage of a long piece of work, drawn on a terminal only.
class ProgressLine
{
public:
    // The invocation is held by reference, so a ProgressLine must not outlive `call`; `what` is a
    // label such as "Writing" that starts every redrawn line.
    ProgressLine(const Invocation& call, const char* what) : m_call(call), m_what(what) {}
    // Destruction clears any drawn percentage, so a command that returns early leaves no
    // half-drawn line on the terminal.
    ~ProgressLine() { end(); }

    // Off a terminal an empty function is returned in place of a reporter. On one, the lambda
    // captures `this`, so the ProgressLine must stay alive for as long as the callback may be
    // called.
    std::function<void(std::uint64_t, std::uint64_t)> callback()
    {
        if (!m_call.env.stderrIsTerminal)
            return {};
        return [this](std::uint64_t done, std::uint64_t total) {
            // Integer division rounds the share down: 37 of 200 done gives 18. A total of 0 counts
            // as finished (100) rather than dividing by zero.
            const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
            // Redrawing only when the whole percentage changes keeps a long job from writing to
            // the terminal on every callback.
            if (percent == m_percent)
                return;
            m_percent = percent;
            // The carriage return goes back to the start of the line, so each percentage
            // overwrites the one before it.
            m_call.err << "\r" << m_what << ": " << percent << "%" << std::flush;
        };
    }
    // Callers call this before printing a result or an error, so that message starts on a clean
    // line. Calling it again does nothing, because m_percent is reset.
    void end()
    {
        // m_percent stays -1 until something has been drawn, so a run that never reported progress
        // prints nothing here.
        if (m_percent >= 0)
            m_call.err << "\r" << std::string(24, ' ') << "\r" << std::flush;
        m_percent = -1;
    }

private:
    const Invocation& m_call;
    const char* m_what;
    // -1 stands for "nothing drawn yet"; a drawn value is 0 to 100 as long as done does not exceed
    // total.
    int m_percent = -1;
};

// A usage error, worded as the rest of the command line words them.
int usageError(const Invocation& call, const std::string& message)
{
    // Returns kUsage, which differs from kFailure, so callers can tell a bad command line from a
    // failed operation.
    call.err << "tallowmere-cli: " << message << "\n"
             << "Try 'tallowmere-cli " << call.command << " --help'.\n";
    return kUsage;
}

// A message of the packing code as one line that cannot steer a terminal: the files a pack
// cannot use come one to a line after a colon ("...: a (reason)\n  b (reason)"), and are
// joined here as "...: a (reason); b (reason)".
std::string oneLine(const std::string& text)
{
    std::string joined;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        // Each piece runs up to the next newline; the last piece, with no newline after it, runs
        // to the end of the text.
        std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (start != 0) {
            // Leading spaces of a continuation line are dropped. A line of spaces alone becomes
            // empty, because find_first_not_of gives npos and min limits it to the size.
            piece.erase(0, std::min(piece.find_first_not_of(' '), piece.size()));
            // Example: "Couldn't pack:\n  a (x)\n  b (y)" gives "Couldn't pack:", then " a (x)"
            // because the text ends in a colon, then "; b (y)".
            joined += !joined.empty() && joined.back() == ':' ? " " : "; ";
        }
        joined += piece;
        if (end == std::string::npos)
            return printable(joined);
        start = end + 1;
    }
}

// Reports a failure about `subject` on one line; `what` is escaped already.
int failure(const Invocation& call, const std::string& subject, const std::string& what)
{
    // `subject` is not escaped here; errorLine receives it as given.
    call.err << errorLine(subject, what) << "\n";
    return kFailure;
}

// Fills `value` from decimal digits only. The whole text must be used, so "12x" fails. from_chars
// takes no sign or space, so "+5", "-1" and " 5" fail. A number above 4294967295 gives an
// out-of-range error and fails, and an empty text fails.
bool parseNumber(const std::string& text, std::uint32_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Another run (or the window) is writing the archive: this one waits for it, and says so.
std::function<void()> waitingNote(const Invocation& call, const std::string& path)
{
    // The note captures `call` by reference and the path by copy, so it may be called only while
    // the invocation lives. The lock and save code receive it and call it when they must wait.
    return [&call, path] {
        call.err << errorLine(path, "note: another program is writing it; waiting until it is done") << "\n"
                 << std::flush;
    };
}

// The archive to change: the lock held on it from reading to writing, its records, its bytes
// (kept open while the new one is written) and its entries named.
struct Editing
{
    // Held from openForEditing until the save, which gets a pointer to it, so the records read and
    // the file rewritten are under one lock.
    ArchiveLock lock;
    // Also passed to the plan, so the old archive's bytes stay readable while the new archive is
    // written.
    std::shared_ptr<FileSource> source;
    ArchivePlan plan;
    // The named entries, in archive row order, that command-line names and nameCollision are
    // checked against.
    std::vector<Entry> entries;
    Catalogues catalogues;
};

bool openForEditing(const Invocation& call, Editing& editing)
{
    // Positional 0 is the archive for every editing command.
    const std::string& path = call.positionals.at(0);
    // The archive is rewritten beside itself and renamed over its old name: that needs a file.
    struct stat info
    {};
    // A path that stat cannot find passes this test; the lock or the open below then reports the
    // failure.
    if (path == "-" || (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))) {
        failure(call, path,
                "'" + call.command +
                    "' changes an archive file in place; standard input, a pipe or a device cannot be "
                    "changed (write it to a file first); nothing was changed");
        return false;
    }
    std::string error;
    // The lock is taken before the file is opened and read, so the records read are the ones the
    // save replaces. It waits rather than failing when another writer holds it.
    editing.lock = ArchiveLock::acquire(path, ArchiveLock::Wait::UntilFree, &error, waitingNote(call, path));
    if (!editing.lock.ok()) {
        failure(call, path, printable(error) + "; nothing was changed");
        return false;
    }
    editing.source = FileSource::open(path, &error);
    // Each failure here prints one line and returns false, and the caller then just returns
    // kFailure.
    if (!editing.source) {
        failure(call, path, printable(error));
        return false;
    }
    try {
        // readArchiveRecords throws ArchiveError on an archive it cannot read. The error is caught
        // here, so the caller sees only false.
        editing.plan = ArchivePlan::fromArchive(readArchiveRecords(*editing.source), editing.source);
    } catch (const ArchiveError& problem) {
        failure(call, path, printable(problem.what()) + "; nothing was changed");
        return false;
    }
    // When no catalogues can be had, false is returned without a message from this function.
    std::optional<Catalogues> catalogues = commandCatalogues(call);
    if (!catalogues)
        return false;
    editing.catalogues = std::move(*catalogues);
    // The entries named as the file list names them (catalogues, tags, the archive's own texts):
    // what names given on the command line are matched against.
    LoadOutcome loaded = loadArchive(editing.source, path, editing.catalogues, {});
    // Any status other than Loaded ends the edit before anything is changed.
    if (loaded.status != LoadStatus::Loaded) {
        failure(call, path, printable(loaded.error) + "; nothing was changed");
        return false;
    }
    ContentIndex contents;
    readContents(call, editing.catalogues.types, *loaded.archive, contents);
    // The loaded archive's entries are copied, so editing.entries keeps them after `loaded` goes
    // out of scope.
    editing.entries.assign(loaded.archive->entries.begin(), loaded.archive->entries.end());
    return true;
}

// An archive's bytes to the command's standard output.
class OutputSink final : public ArchiveSink
{
public:
    explicit OutputSink(const Invocation& call) : m_call(call) {}
    // Returns 0 when the stream took the bytes, else an errno-style number: the environment's
    // outputError when it gives one, and EIO when it gives none or gives 0.
    int write(const char* data, std::size_t length) override
    {
        m_call.out.write(data, static_cast<std::streamsize>(length));
        if (m_call.out)
            return 0;
        const int reason = m_call.env.outputError ? m_call.env.outputError() : 0;
        return reason != 0 ? reason : EIO;
    }

private:
    const Invocation& m_call;
};

// "-": the archive goes to standard output, whole and only once it has been read back and
// verified in a private temporary file.
int saveToOutput(const Invocation& call, const ArchivePlan& plan)
{
    // Checked before anything is written, because standard output has no old file to keep.
    if (call.has("--backup"))
        return usageError(call, "--backup keeps the file an archive replaces; standard output replaces none");
    // Refused before a single byte is written, so a terminal never receives binary data.
    if (call.env.stdoutIsTerminal)
        return failure(call, "-", "An archive is not written to a terminal (redirect standard output)");
    SaveOptions options;
    ProgressLine progress(call, "Writing");
    options.callbacks.progress = progress.callback();
    // An unset or empty TMPDIR falls back to /tmp for the temporary file the archive is verified
    // in.
    const char* tmp = std::getenv("TMPDIR");
    OutputSink sink(call);
    // Interrupted (Ctrl+C, a terminal closed), the run leaves no temporary behind.
    const TemporaryCleanupOnSignals cleanup;
    const SaveResult result = streamArchive(sink, plan, tmp && *tmp ? tmp : "/tmp", options);
    // The percentage is cleared before any message, so an error does not follow it on the same
    // line.
    progress.end();
    if (!result.ok())
        return failure(call, "-", oneLine(result.error));
    call.out.flush();
    // The flush can fail after the writes have succeeded; a stream left in a failed state makes
    // the command fail.
    return call.out ? kSuccess : kFailure;
}

// Writes the archive; once it is in place, `done` (what the command changed) and the summary are
// printed.
int save(const Invocation& call, const std::string& path, const ArchivePlan& plan,
         const ArchiveLock* lock = nullptr, const std::vector<std::string>& inputs = {},
         const std::string& done = {})
{
    // "-" skips --force and the lock, because saveToOutput writes no file of that name.
    if (path == "-")
        return saveToOutput(call, plan);
    SaveOptions options;
    // --backup asks the save code to keep the replaced archive; the backup's name comes back in
    // result.backup.
    options.backup = call.has("--backup");
    options.replaceWriteProtected = call.has("--force");
    // Null for pack. The editing commands pass the lock they have held since reading the archive.
    options.lock = lock;
    options.lockWait = ArchiveLock::Wait::UntilFree;
    options.waiting = waitingNote(call, path);
    // The files the new archive is built from, which pack passes on to the save.
    options.inputs = inputs;
    ProgressLine progress(call, "Writing");
    options.callbacks.progress = progress.callback();
    // Interrupted (Ctrl+C, a terminal closed), the run leaves no temporary behind.
    const TemporaryCleanupOnSignals cleanup;
    const SaveResult result = saveArchive(path, plan, options);
    progress.end();
    // The saving code's message names the file it concerns and says what was left unchanged.
    if (!result.ok())
        return failure(call, path,
                       oneLine(result.error) + (result.writeProtected ? " (--force replaces it)" : ""));
    // Printed only after a successful save, before the summary. --quiet silences the summary but
    // not these lines.
    call.out << done;
    if (call.has("--quiet"))
        return kSuccess;
    // The counts come from the plan written. With one list and three entries the line reads "(N
    // bytes, 1 resource list, 3 entries)".
    call.out << "Wrote " << printable(path) << " (" << result.size << " bytes, " << plan.records.lists.size()
             << " resource list" << (plan.records.lists.size() == 1 ? "" : "s") << ", "
             << plan.records.entryCount() << " entr" << (plan.records.entryCount() == 1 ? "y" : "ies") << ")";
    if (!result.backup.empty())
        call.out << "; the old archive is " << printable(result.backup);
    call.out << "\n";
    return kSuccess;
}

// Whether the type catalogue has a type of this hash; MISCDATA, the type of data no catalogue
// types, is always known.
bool typeKnown(std::uint32_t hash, const Catalogues& catalogues)
{
    // MISCDATA is accepted before any catalogue row is looked at, so it is known even with an
    // empty type catalogue.
    if (hash == typeNameHash(wdg::kMiscDataType))
        return true;
    // Column 0 holds type names. Each is hashed and compared, so any spelling that typeNameHash
    // maps to the same hash matches. Empty cells are skipped.
    for (int row = 0; row < catalogues.types.rowCount(); ++row)
        if (!catalogues.types.cell(row, 0).empty() && typeNameHash(catalogues.types.cell(row, 0)) == hash)
            return true;
    return false;
}

std::string entryLabel(const Entry& entry, std::size_t row)
{
    // Example: row 3 holding an entry named Feat.bjo gives "row 3 (Feat.bjo)". The name is
    // converted from Latin-1 and escaped for the terminal.
    return "row " + std::to_string(row) + " (" + printable(latin1ToUtf8(entry.name)) + ")";
}

} // namespace

int unpackCommand(const Invocation& call)
{
    // Catalogues are read first; without them nothing is unpacked.
    const std::optional<Catalogues> found = commandCatalogues(call);
    if (!found)
        return kFailure;
    const Catalogues& catalogues = *found;
    ProgressLine progress(call, "Unpacking");
    UnpackCallbacks callbacks;
    callbacks.progress = progress.callback();
    // Content names are on unless --no-content-names is given.
    callbacks.contentNames = !call.has("--no-content-names");
    // Positional 0 is the archive and positional 1 is the folder it is unpacked into.
    const std::shared_ptr<ByteSource> source = archiveBytes(call, call.positionals[0]);
    if (!source)
        return kFailure;
    // The cleanup is installed only around the unpacking itself.
    const TemporaryCleanupOnSignals cleanup;
    const UnpackResult result =
        unpackArchive(*source, call.positionals[0], call.positionals[1], catalogues, callbacks);
    progress.end();
    // The unpacking code's messages name the file or folder they concern; the line is the
    // archive's, the one being unpacked.
    for (const std::string& renamed : result.renamed)
        call.err << errorLine(call.positionals[0], "note: " + oneLine(renamed)) << "\n";
    // The error is checked only after the renames have been reported.
    if (!result.ok())
        return failure(call, call.positionals[0], oneLine(result.error));
    if (call.has("--json")) {
        // The JSON object holds the folder, the counts of data and pass-through entries, and the
        // list names. It gives the number of renames, not their text.
        call.out << "{\"folder\": " << jsonString(call.positionals[1]) << ", \"files\": " << result.dataFiles
                 << ", \"passThrough\": " << result.passThrough << ", \"lists\": [";
        for (std::size_t i = 0; i < result.lists.size(); ++i)
            call.out << (i ? ", " : "") << jsonString(result.lists[i]);
        call.out << "], \"renamed\": " << result.renamed.size() << "}\n";
        return kSuccess;
    }
    // Example: 1 file and 2 pass-through entries read "Unpacked 1 file (and 2 pass-through entries
    // without data) into ...".
    call.out << "Unpacked " << result.dataFiles << " file" << (result.dataFiles == 1 ? "" : "s");
    if (result.passThrough)
        call.out << " (and " << result.passThrough << " pass-through entr"
                 << (result.passThrough == 1 ? "y" : "ies") << " without data)";
    call.out << " into " << printable(call.positionals[1]) << ", with " << result.lists.size()
             << " resource list" << (result.lists.size() == 1 ? "" : "s")
             << " and the manifest archive.manifest\n";
    return kSuccess;
}

int packCommand(const Invocation& call)
{
    // Flags are copied into the options before any file is read. --strict also turns an unknown
    // --type into a failure below.
    PackOptions options;
    options.wdg4 = call.has("--wdg4");
    options.strict = call.has("--strict");
    options.followLinks = call.has("--follow-links");
    options.embedNames = call.has("--embed-names");
    // Only a folder of plain files needs the catalogues, to type its files.
    std::optional<Catalogues> catalogues;
    // `loaded` records that commandCatalogues has been called, so it runs at most once, even when
    // it returns nothing. Later calls reuse that empty result.
    bool loaded = false;
    // The lambda captures locals by reference, so options.catalogues may be called only within
    // this function.
    options.catalogues = [&]() -> const Catalogues* {
        if (!loaded)
            catalogues = commandCatalogues(call);
        loaded = true;
        return catalogues ? &*catalogues : nullptr;
    };
    // The type catalogue judges the type names typed in lists and manifests: the usual catalogues
    // are read quietly for it (pack needs no names), and without a type catalogue nothing is
    // judged; a folder named with --catalogues must hold them, as for every command.
    Catalogues typeCatalogue;
    // With --catalogues the lazy loader runs at once, and its failure ends the command. Otherwise
    // the usual folders are read and their result is ignored, leaving typeCatalogue empty when
    // they hold nothing.
    if (call.values.count("--catalogues")) {
        const Catalogues* found = options.catalogues();
        if (!found)
            return kFailure;
        typeCatalogue = *found;
    } else {
        (void)loadCatalogues(cataloguePaths({call.env.programDir, call.env.userDir}, std::nullopt),
                             typeCatalogue);
    }
    // An empty type catalogue leaves knownTypes unset, so the packer judges no type names.
    if (typeCatalogue.types.rowCount() > 0)
        options.knownTypes = &typeCatalogue;
    if (const auto type = call.values.find("--type"); type != call.values.end()) {
        // --type must convert to non-empty Latin-1. This is checked before the folder is read.
        if (!utf8ToLatin1(type->second, options.fallbackType) || options.fallbackType.empty())
            return usageError(call, "--type takes a type name in Latin-1 text, not '" +
                                        printable(type->second) + "'");
        // An unknown type is only a note unless --strict is given. The note shows the hash the
        // files will carry.
        if (!typeKnown(typeNameHash(options.fallbackType), typeCatalogue)) {
            const std::string what =
                "the type '" + printable(type->second) + "' is not in the type catalogue";
            if (options.strict)
                return failure(call, call.positionals[0],
                               "Couldn't pack: " + what + " (--strict); nothing was written");
            call.err << errorLine(call.positionals[0], "note: " + what + "; the files take its hash " +
                                                           hashText(typeNameHash(options.fallbackType)))
                     << "\n";
        }
    }
    // The plan is built from positional 0, the folder.
    const PackPlan pack = planFromFolder(call.positionals[0], options);
    if (!pack.ok())
        return failure(call, call.positionals[0], oneLine(pack.error));
    for (const std::string& note : pack.notes)
        call.err << errorLine(call.positionals[0], "note: " + oneLine(note)) << "\n";
    // Files the archive won't hold are named, so that nothing is left behind unseen.
    for (const std::string& file : pack.unreferenced)
        call.err << errorLine(call.positionals[0], "not packed: " + printable(file)) << "\n";
    // The manifest, the lists and every data file: none may be the archive written.
    std::vector<std::string> inputs = pack.inputs;
    // Entries with an empty content path read no file, so they add nothing to the inputs.
    for (const std::vector<EntryContent>& list : pack.plan.contents)
        for (const EntryContent& content : list)
            if (!content.path.empty())
                inputs.push_back(content.path);
    // No lock is passed, because pack writes a new archive rather than one it has read.
    const int status = save(call, call.positionals[1], pack.plan, nullptr, inputs);
    if (status == kSuccess)
        rememberGivenNames(call, pack.given);
    return status;
}

// A byte option (--flag, --page): 0 to 255.
static bool byteOption(const Invocation& call, const char* option, std::optional<std::uint8_t>& value)
{
    // An absent option leaves `value` unset and succeeds, so only the options given override
    // anything.
    const auto found = call.values.find(option);
    if (found == call.values.end())
        return true;
    std::uint32_t number = 0;
    // Example: "--page 300" parses but is above 255, and "--flag 0x10" does not parse. Both print
    // a usage error and return false, and the caller returns kUsage.
    if (!parseNumber(found->second, number) || number > 255) {
        usageError(call, std::string(option) + " takes a number from 0 to 255, not '" +
                             printable(found->second) + "'");
        return false;
    }
    value = static_cast<std::uint8_t>(number);
    return true;
}

// A type hash as the catalogue names it, else as its hash text.
static std::string typeLabel(std::uint32_t hash, const Catalogues& catalogues)
{
    // The first row whose name hashes to the value is used. When no row matches, the hash text is
    // returned instead.
    for (int row = 0; row < catalogues.types.rowCount(); ++row)
        if (!catalogues.types.cell(row, 0).empty() && typeNameHash(catalogues.types.cell(row, 0)) == hash)
            return latin1ToUtf8(catalogues.types.cell(row, 0));
    return hashText(hash);
}

// The names of the lists at these indices, for messages.
static std::string listNames(const ArchiveRecords& records, const std::vector<std::size_t>& lists,
                             const Catalogues& catalogues)
{
    std::string text;
    for (std::size_t i = 0; i < lists.size(); ++i)
        text += (i ? ", " : "") +
                printable(latin1ToUtf8(resourceListName(records.lists[lists[i]].nameHash, catalogues)));
    return text;
}

int addCommand(const Invocation& call)
{
    // Positional 0 is the archive; every positional after it is a file to add.
    const std::vector<std::string> files(call.positionals.begin() + 1, call.positionals.end());
    if (files.empty())
        return usageError(call, "'add' takes 2 arguments or more (ARCHIVE FILE...)");
    const auto value = [&](const char* option) -> const std::string* {
        const auto found = call.values.find(option);
        return found == call.values.end() ? nullptr : &found->second;
    };
    // --name renames a single file, so it is refused when several files are given.
    if (value("--name") && files.size() != 1)
        return usageError(call, "--name names one file, but " + std::to_string(files.size()) + " were given");
    EntryOverrides overrides;
    // The byte options are checked before the archive is opened, so a bad value takes no lock and
    // reads nothing.
    if (!byteOption(call, "--flag", overrides.softwareFlag) ||
        !byteOption(call, "--page", overrides.texturePage))
        return kUsage;
    const std::string& archive = call.positionals[0];
    Editing editing;
    if (!openForEditing(call, editing))
        return kFailure;
    ArchiveRecords& records = editing.plan.records;
    // The collected lines are printed by save only after the archive is written.
    std::ostringstream done; // the lines that say what was added, printed after the save

    std::optional<std::size_t> chosenList;
    if (const std::string* listName = value("--list")) {
        std::string latin1;
        if (!utf8ToLatin1(*listName, latin1))
            return failure(call, archive,
                           "The list name '" + printable(*listName) +
                               "' is not Latin-1 text; nothing was changed");
        // A negative result means no list of that name exists.
        const int found = findResourceList(records, latin1, editing.catalogues);
        if (found < 0) {
            ResourceListRecord made;
            made.nameHash = fileNameHash(latin1);
            // A new list record and an empty contents list are appended together, so records.lists
            // and plan.contents keep the same indices. The list exists only in the plan until the
            // save.
            records.lists.push_back(made);
            editing.plan.contents.emplace_back();
            chosenList = records.lists.size() - 1;
            done << "New resource list " << printable(*listName) << " (hash " << hashText(made.nameHash)
                 << ")\n";
        } else {
            chosenList = static_cast<std::size_t>(found);
        }
    } else if (records.lists.empty()) {
        return failure(call, archive,
                       "The archive has no resource list yet (name one with --list); nothing was changed");
    }

    std::string typeGiven;
    if (const std::string* typeName = value("--type")) {
        // An empty or non-Latin-1 --type fails here, before any file is looked at.
        if (!utf8ToLatin1(*typeName, typeGiven) || typeGiven.empty())
            return failure(call, archive,
                           "The type '" + printable(*typeName) +
                               "' is not Latin-1 text; nothing was changed");
        // The hash is kept in overrides, so addEntry applies it to every file added in this run.
        overrides.typeHash = typeNameHash(typeGiven);
        if (!typeKnown(*overrides.typeHash, editing.catalogues)) {
            const std::string what = "the type '" + printable(*typeName) + "' is not in the type catalogue";
            if (call.has("--strict"))
                return failure(call, archive, "Couldn't add: " + what + " (--strict); nothing was changed");
            call.err << errorLine(archive, "note: " + what + "; the entry takes its hash " +
                                               hashText(*overrides.typeHash))
                     << "\n";
        }
    }

    std::map<std::uint32_t, std::string> addedNames; // by hash, in this run
    RememberedNames newNames;
    // Files are checked and added one at a time. Any failure returns before the save, so the
    // archive file stays as it was even if earlier files were already added to the plan.
    for (const std::string& file : files) {
        struct stat info
        {};
        // Only existing regular files are accepted; directories, devices and missing paths fail.
        if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return failure(
                call, file,
                std::string("Couldn't add it: ") +
                    (::stat(file.c_str(), &info) != 0 ? std::strerror(errno) : "not a regular file") +
                    "; nothing was changed");
        // The size field is 32 bits wide. A file of up to 4294967294 bytes fits and is cast below
        // without loss.
        if (static_cast<std::uint64_t>(info.st_size) > 0xFFFFFFFEu)
            return failure(call, file,
                           "Couldn't add it: an archive entry holds at most 4294967294 bytes; nothing was "
                           "changed");
        // Without --name, the part after the last '/' is used. With no '/', find_last_of gives
        // npos, npos + 1 wraps to 0, and the whole path becomes the name.
        const std::string given =
            value("--name") ? *value("--name") : file.substr(file.find_last_of('/') + 1);
        std::string name;
        if (!utf8ToLatin1(given, name) || name.empty())
            return failure(call, file,
                           "Couldn't add it: the name '" + printable(given) +
                               "' is not a Latin-1 text, which the archive's names are; nothing was changed");

        EntryRecord record;
        record.nameHash = fileNameHash(name);
        record.size = static_cast<std::uint32_t>(info.st_size);
        // The game tells files apart by hash alone: a different name with this hash would take the
        // place of the one already there.
        if (const int other = nameCollision(editing.entries, name); other >= 0 && !call.has("--replace"))
            return failure(
                call, file,
                "Couldn't add it as " + printable(given) + ": its hash " + hashText(record.nameHash) +
                    " is the hash of " +
                    printable(latin1ToUtf8(editing.entries[static_cast<std::size_t>(other)].name)) +
                    ", already in the archive (row " + std::to_string(other) +
                    "), and the game could not tell them apart; nothing was changed (--replace "
                    "replaces it)");
        if (const std::string* folder = value("--dir")) {
            const NameCatalogue::Row* known = editing.catalogues.names.FindFileName(hashKey(record.nameHash));
            // The catalogue row is used only when its own name column hashes to the key and its
            // folder column is not empty.
            if (known && fileNameHash((*known)[1]) == record.nameHash && !(*known)[3].empty()) {
                std::string wanted = *folder;
                // The given folder uses '/' and the catalogue uses '\\'. Both sides are lowered,
                // so a difference in case alone is not reported.
                for (char& c : wanted)
                    if (c == '/')
                        c = '\\';
                // A different folder is only noted; the file is still added with the folder given.
                if (lower(wanted) != lower((*known)[3]))
                    call.err << errorLine(file, "note: the catalogue puts " + printable(given) + " in " +
                                                    printable(latin1ToUtf8((*known)[3])) + ", not " +
                                                    printable(*folder))
                             << "\n";
            }
        }
        // emplace keeps the first name seen for a hash. The same name again, in any case, passes
        // this check.
        const auto [earlier, first] = addedNames.emplace(record.nameHash, name);
        if (!first && lower(earlier->second) != lower(name))
            return failure(call, file,
                           "Couldn't add it as " + printable(given) + ": its hash " +
                               hashText(record.nameHash) + " is the hash of " +
                               printable(latin1ToUtf8(earlier->second)) +
                               ", added just before, and the game could not tell them apart; nothing was "
                               "changed");

        // An entry of this name is replaced where it lives; a new one goes to the list named, or
        // the first.
        const std::vector<std::size_t> holding = listsHolding(records, record.nameHash);
        // List 0 is the default when --list was not given and no list holds the name.
        std::size_t list = chosenList.value_or(0);
        if (!holding.empty()) {
            const bool inChosen =
                chosenList && std::find(holding.begin(), holding.end(), *chosenList) != holding.end();
            // When --list names a list that does not hold the existing entry, adding would leave
            // two entries with one name, so it is refused.
            if (chosenList && !inChosen)
                return failure(call, file,
                               "Couldn't add it as " + printable(given) + ": the resource list " +
                                   listNames(records, holding, editing.catalogues) +
                                   " holds an entry of that name already; replace it there (--list " +
                                   listNames(records, {holding.front()}, editing.catalogues) +
                                   ") or delete it first; nothing was changed");
            // Example: lists 1 and 3 both hold the name and no --list is given. There is no way to
            // choose which entry to replace, so the add fails.
            if (!chosenList && holding.size() > 1)
                return failure(call, file,
                               "Couldn't add it as " + printable(given) + ": the resource lists " +
                                   listNames(records, holding, editing.catalogues) +
                                   " each hold an entry of that name; choose one with --list; nothing was "
                                   "changed");
            // Without --list the single list holding the name is used, so the existing entry is
            // replaced where it is.
            if (!chosenList)
                list = holding.front();
        }

        std::string type;
        std::string choiceTypeName; // Latin-1, as the catalogue holds it
        // A given type is used for every file, new or replaced.
        if (!typeGiven.empty()) {
            type = latin1ToUtf8(typeGiven);
        } else if (holding.empty() || std::find(holding.begin(), holding.end(), list) == holding.end()) {
            const EntryTypeChoice choice = typeForNewEntry(name, editing.catalogues);
            // An extension that maps to several types fails and lists the candidates, so the user
            // can pick one with --type.
            if (choice.source == EntryTypeChoice::Source::Ambiguous) {
                std::string candidates;
                for (std::size_t i = 0; i < choice.candidates.size(); ++i)
                    candidates += (i ? ", " : "") + printable(latin1ToUtf8(choice.candidates[i]));
                return failure(call, file,
                               "Couldn't add it: the extension '" + printable(choice.extension) +
                                   "' has several types in the type catalogue (" + candidates +
                                   "); choose one with --type; nothing was changed");
            }
            // An extension the catalogue has no type for also fails; --type gets past it.
            if (!choice.decided())
                return failure(call, file,
                               "Couldn't add it: the type catalogue knows no type for the extension '" +
                                   printable(choice.extension) +
                                   "' (give one with --type); nothing was changed");
            // Only the chosen type is written into the record; a given type reaches the entry
            // through overrides instead.
            record.typeHash = choice.typeHash;
            type = latin1ToUtf8(choice.typeName);
            choiceTypeName = choice.typeName;
        }
        EntryContent content;
        content.path = file;
        std::string directory;
        if (const std::string* folder = value("--dir")) {
            directory = *folder;
            std::replace(directory.begin(), directory.end(), '/', '\\');
        }
        std::string directoryLatin1;
        // A folder that isn't Latin-1 is remembered as no folder rather than failing the add.
        if (!utf8ToLatin1(directory, directoryLatin1))
            directoryLatin1.clear();
        // A kept type is the entry's own, not one the user gave the name.
        newNames.add(name,
                     type.empty()        ? std::string()
                     : typeGiven.empty() ? choiceTypeName
                                         : typeGiven,
                     directoryLatin1);
        // addEntry reports whether an entry with this hash was replaced rather than added.
        const bool replaced = addEntry(editing.plan, list, record, content, overrides);
        if (type.empty()) {
            // The replaced entry's own type, kept.
            for (const EntryRecord& entry : records.lists[list].entries)
                if (entry.nameHash == record.nameHash)
                    type = typeLabel(entry.typeHash, editing.catalogues) + ", kept";
        }
        done << (replaced ? "Replaced " : "Added ") << printable(given) << " (hash "
             << hashText(record.nameHash) << ", type " << printable(type) << ", " << record.size
             << " bytes)\n";
    }
    // What was added is said once it is in the archive: a save that fails added nothing.
    const int status = save(call, archive, editing.plan, &editing.lock, {}, done.str());
    if (status == kSuccess)
        rememberGivenNames(call, newNames);
    return status;
}

int deleteCommand(const Invocation& call)
{
    if (call.positionals.size() < 2)
        return usageError(call, "'delete' takes 2 arguments or more (ARCHIVE ROW|KEY|NAME|PATTERN...)");
    const std::string& archive = call.positionals[0];
    Editing editing;
    if (!openForEditing(call, editing))
        return kFailure;
    // The entries must fit in an Entries container, whose kCapacity limits how many it holds.
    if (editing.entries.size() > static_cast<std::size_t>(Entries::kCapacity))
        return failure(call, archive,
                       "The archive holds more than " + std::to_string(Entries::kCapacity) +
                           " entries, more than the reader takes; nothing was changed");
    // The entries named as the list names them, so that a name the list shows finds its row.
    Entries entries;
    for (const Entry& entry : editing.entries)
        entries.append(entry);
    // Unless --no-content-names is given, names are scanned from the archive's contents, so a name
    // the listing shows also matches here.
    if (!call.has("--no-content-names")) {
        const ContentIndex contents(
            entries, scanContents(entries, *editing.source, fileNameExtensions(editing.catalogues.types)));
        contents.applyNames(entries);
    }
    // A set, so a row named twice (by row and by name, for example) is deleted once, and rows are
    // handled in ascending order.
    std::set<std::size_t> rows;
    for (std::size_t i = 1; i < call.positionals.size(); ++i) {
        const std::string& wanted = call.positionals[i];
        // A name hides its duplicates in the list, but deleting it leaves them: they count too.
        const EntryMatch match = entryRows(call, entries, wanted, true);
        if (!match.error.empty())
            return failure(call, archive, match.error + "; nothing was changed");
        if (match.rows.empty())
            return failure(call, archive, "No entry is named " + printable(wanted) + "; nothing was changed");
        // One name shown by several entries (both maps' Feat.bjo) is no choice of one of them.
        if (match.rows.size() > 1 && !call.has("--all"))
            return failure(call, archive,
                           printable(wanted) + " names " + std::to_string(match.rows.size()) + " entries (" +
                               describeRows(entries, match.rows) +
                               "); give their rows or keys, or --all to delete every one; nothing was "
                               "changed");
        // Rows from all arguments are merged before any deletion, so every row number given refers
        // to the archive as it was read.
        rows.insert(match.rows.begin(), match.rows.end());
    }
    // These lines are printed before the save; if the save fails, its error follows them.
    for (const std::size_t row : rows)
        call.out << "Deleting " << entryLabel(entries[static_cast<int>(row)], row) << "\n";
    // deleteRows removes the rows from the plan only; the file changes when the save succeeds.
    deleteRows(editing.plan, rows);
    return save(call, archive, editing.plan, &editing.lock);
}

int setCommand(const Invocation& call)
{
    // At least one change must be asked for. The values of --id, --name and --require are in
    // `values` or `lists`; --no-requires is a flag.
    const bool any = call.values.count("--id") || call.values.count("--name") ||
                     call.values.count("--require") || call.has("--no-requires");
    if (!any)
        return usageError(call, "'set' needs --id, --name, --require or --no-requires");
    if (call.values.count("--require") && call.has("--no-requires"))
        return usageError(call, "--require and --no-requires cannot be given together");

    // The values are checked before the archive is read: a bad one is a usage error.
    const auto latin1Name = [&](const std::string& option, const std::string& text, std::string& latin1) {
        if (!utf8ToLatin1(text, latin1)) {
            usageError(call, option + " takes Latin-1 text, which '" + printable(text) + "' is not");
            return false;
        }
        if (latin1.size() > 15) {
            usageError(call, option + " takes at most 15 bytes, and '" + printable(text) + "' has " +
                                 std::to_string(latin1.size()));
            return false;
        }
        return true;
    };
    std::optional<std::uint32_t> id;
    if (const auto given = call.values.find("--id"); given != call.values.end()) {
        std::uint32_t value = 0;
        // parseNumber accepts the full 32-bit range, so "4294967296" or "-1" is a usage error.
        if (!parseNumber(given->second, value))
            return usageError(call, "--id takes a number from 0 to 4294967295, not '" +
                                        printable(given->second) + "'");
        id = value;
    }
    std::optional<std::string> name;
    if (const auto given = call.values.find("--name"); given != call.values.end()) {
        std::string latin1;
        if (!latin1Name("--name", given->second, latin1))
            return kUsage;
        name = latin1;
    }
    std::optional<std::vector<RequiredRecord>> required;
    // With --no-requires an empty list is set, which removes every required archive.
    if (call.has("--no-requires"))
        required.emplace();
    if (const auto requires = call.lists.find("--require"); requires != call.lists.end()) {
        required.emplace();
        for (const std::string& one : requires->second) {
            // Split at the first colon: "0:warzone" gives ID 0 and name warzone, and "0:a:b" gives
            // ID 0 and name "a:b". A missing colon or a non-numeric ID is a usage error.
            const std::size_t colon = one.find(':');
            RequiredRecord record;
            std::string latin1;
            if (colon == std::string::npos || !parseNumber(one.substr(0, colon), record.id))
                return usageError(call,
                                  "--require takes ID:NAME, such as 0:warzone, not '" + printable(one) + "'");
            if (!latin1Name("--require's NAME", one.substr(colon + 1), latin1))
                return kUsage;
            // nameFieldOf turns the checked Latin-1 name into the name field the record stores.
            record.name = nameFieldOf(latin1);
            required->push_back(record);
        }
    }

    const std::string& archive = call.positionals[0];
    Editing editing;
    if (!openForEditing(call, editing))
        return kFailure;
    ArchiveRecords& records = editing.plan.records;
    // A version 4 archive is refused before anything is set, because it has none of these header
    // fields.
    if (records.version == 4)
        return failure(call, archive,
                       "A WDG4 archive has no header to set: it holds no internal ID, name or required "
                       "archives; nothing was changed (pack it again with a manifest of version 5 to give "
                       "it one)");
    // Only the options given change the header; everything else stays as it was read.
    if (id)
        records.internalId = *id;
    if (name)
        records.internalName = nameFieldOf(*name);
    if (required)
        records.required = *required;
    return save(call, archive, editing.plan, &editing.lock);
}

int verifyCommand(const Invocation& call)
{
    const std::string& path = call.positionals[0];
    // The archive is only read, so no lock is taken.
    const std::shared_ptr<ByteSource> source = archiveBytes(call, path);
    if (!source)
        return kFailure;
    VerifyReport report;
    try {
        // An archive too damaged to verify throws, and that is reported as a failure. An archive
        // that can be verified returns a report, with any problems in it.
        report = verifyArchive(*source);
    } catch (const ArchiveError& problem) {
        return failure(call, path, printable(problem.what()));
    }
    if (call.has("--json")) {
        // Each finding is written as {"where": ..., "what": ...}, separated by commas inside
        // brackets.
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
        // Problems are printed before notes, and a summary line follows them.
        for (const VerifyFinding& problem : report.problems)
            call.out << "problem: " << printable(problem.where) << ": " << printable(problem.what) << "\n";
        for (const VerifyFinding& note : report.notes)
            call.out << "note: " << printable(note.where) << ": " << printable(note.what) << "\n";
        call.out << printable(path) << ": ";
        // A version of 0 skips the format and counts, leaving only the problem and note totals.
        if (report.version)
            call.out << "WDG" << report.version << ", " << report.lists << " resource list"
                     << (report.lists == 1 ? "" : "s") << ", " << report.entries << " entr"
                     << (report.entries == 1 ? "y" : "ies") << ": ";
        call.out << report.problems.size() << " problem" << (report.problems.size() == 1 ? "" : "s") << ", "
                 << report.notes.size() << " note" << (report.notes.size() == 1 ? "" : "s") << "\n";
    }
    // The exit status follows report.ok() in both JSON and text mode.
    return report.ok() ? kSuccess : kFailure;
}

} // namespace tallowmere::cli
