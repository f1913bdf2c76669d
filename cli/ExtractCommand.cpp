// extract: writes the listed (or the chosen) entries of an archive into a folder.

#include "cli/CliSupport.h"
#include "extract/ExtractEngine.h"
#include "extract/Folders.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <ostream>
#include <sstream>
#include <sys/stat.h>

namespace tallowmere::cli {
namespace {

std::string reason(int error)
{
    return std::strerror(error);
}

// What became of a copy that was begun and then failed.
std::string leftoverText(const ExtractProblem& problem)
{
    if (!problem.copyBegun)
        return "";
    if (problem.leftover.empty())
        return " The incomplete copy was deleted; a file already there is unchanged.";
    return " The incomplete copy " + printable(problem.leftover) + " could not be deleted (" +
           reason(problem.leftoverError) + ").";
}

// Why a file was tried in the destination folder itself.
std::string fallbackText(const ExtractProblem& problem)
{
    if (problem.fallbackFolder.empty())
        return "";
    return " (It was tried there because the folder " + printable(problem.fallbackFolder) +
           " could not be made: " + reason(problem.fallbackError) + ".)";
}

// One problem of the run as one line, for a terminal or a log.
std::string problemText(const ExtractProblem& problem)
{
    const std::string path = printable(problem.path);
    switch (problem.kind) {
    case ExtractProblemKind::Access:
        return "Couldn't access the file " + path + ": " +
               (problem.writeProtected ? std::string("it is write-protected") : reason(problem.error)) + "." +
               leftoverText(problem);
    case ExtractProblemKind::Create:
        return "Couldn't create the file " + path + ": " + reason(problem.error) + ".";
    case ExtractProblemKind::Read:
        return "Couldn't read the file " + path + " from the archive: " +
               (problem.archiveEnds ? std::string("the archive ends before the entry's data does.")
                                    : "read error (" + problem.readError + ").") +
               leftoverText(problem);
    case ExtractProblemKind::Write:
        return "Couldn't write the file " + path + ": " + reason(problem.error) + "." + leftoverText(problem);
    case ExtractProblemKind::UnsafePath:
        return "Couldn't extract the file " + path +
               ": its name or directory in the archive would lead outside the destination folder or is not "
               "a valid file name.";
    case ExtractProblemKind::FolderLink:
        return "Couldn't extract the file " + path + ": the folder " + printable(problem.link) +
               " is a symbolic link, which extraction never follows.";
    }
    return path;
}

// Why a destination is no existing folder.
std::string notAFolder(const std::string& destination)
{
    struct stat info
    {};
    const std::string why = ::stat(destination.c_str(), &info) != 0 ? reason(errno) : "not a folder";
    return "tallowmere-cli: Incorrect path: " + printable(destination) + " is not an existing folder (" +
           why + ").\n";
}

// "--rows 0-5,9": the rows asked for, each one listed under the filters. A pass-through row
// holds no data and is never written, even when asked for: it is left out (noted with -v), as
// extraction leaves out every pass-through line.
int takeRows(const Invocation& call, const std::string& list, const LoadedArchive& archive,
             const std::vector<FileListItem>& lines, std::set<int>& rows)
{
    std::vector<int> asked;
    std::string error;
    if (!parseRowList(list, asked, error)) {
        call.err << "tallowmere-cli: " << error << "\n"
                 << "Try 'tallowmere-cli extract --help'.\n";
        return kUsage;
    }
    std::set<int> listed;
    for (const FileListItem& line : lines)
        listed.insert(line.row);
    for (const int row : asked) {
        if (parseRow(call, std::to_string(row), archive.entries) < 0)
            return kFailure;
        if (!listed.count(row)) {
            call.err << "tallowmere-cli: Row " << row << " is not in the file list under these filters "
                     << "(see 'tallowmere-cli list' with the same options).\n";
            return kFailure;
        }
        if (archive.entries[row].passThrough) {
            if (call.has("--verbose"))
                call.err << "tallowmere-cli: note: row " << row
                         << " is a pass-through entry: it has no data in the archive and is not written.\n";
            continue;
        }
        rows.insert(row);
    }
    return kSuccess;
}

} // namespace

int extractCommand(const Invocation& call)
{
    bool abortOnError = false;
    if (const auto policy = call.values.find("--on-error"); policy != call.values.end()) {
        if (policy->second != "abort" && policy->second != "skip") {
            call.err << "tallowmere-cli: --on-error takes abort or skip, not '" << policy->second << "'\n"
                     << "Try 'tallowmere-cli extract --help'.\n";
            return kUsage;
        }
        abortOnError = policy->second == "abort";
    }
    ExtractCallbacks callbacks;
    if (const auto policy = call.values.find("--overwrite"); policy != call.values.end()) {
        if (!parseOverwritePolicy(policy->second, callbacks.overwrite)) {
            call.err << "tallowmere-cli: --overwrite takes replace, skip, rename or fail, not '"
                     << policy->second << "'\n"
                     << "Try 'tallowmere-cli extract --help'.\n";
            return kUsage;
        }
    }

    // DEST is the second argument, or -C DIR; what follows it are patterns.
    const auto directory = call.values.find("--directory");
    const bool destinationGiven = directory != call.values.end();
    if (!destinationGiven && call.positionals.size() < 2) {
        call.err << "tallowmere-cli: 'extract' takes ARCHIVE and DEST (or -C DEST)\n"
                 << "Try 'tallowmere-cli extract --help'.\n";
        return kUsage;
    }
    const std::string shownDestination = destinationGiven ? directory->second : call.positionals[1];
    const std::vector<std::string> patterns(call.positionals.begin() + (destinationGiven ? 1 : 2),
                                            call.positionals.end());

    std::string destination = shownDestination;
    // "." and "/" are folders too, though shorter than any folder the dialog accepts: with a
    // separator behind them they name the same place.
    if (!destination.empty() && isShortPath(destination))
        destination += kPathSeparator;
    // A missing DEST is made only once the archive and the selection have been read, so that a
    // run that fails on them leaves nothing behind.
    const bool makeDestination = call.has("--mkdir") && !destination.empty() && !DirExists(destination);
    if (!makeDestination && !DirExists(destination)) {
        call.err << notAFolder(shownDestination);
        return kFailure;
    }

    // Files the archive's texts name are written under those names.
    ContentIndex contents;
    const auto archive = openArchive(call, contentsIfNamed(call, contents));
    if (!archive)
        return kFailure;
    const std::vector<FileListItem> listed = fileListItems(archive->entries, call.filters());

    const auto rowList = call.values.find("--rows");
    std::set<int> rows;
    if (rowList != call.values.end())
        if (const int status = takeRows(call, rowList->second, *archive, listed, rows))
            return status;
    bool unmatched = false;
    const bool narrowed = rowList != call.values.end() || !patterns.empty() ||
                          call.lists.count("--exclude") || call.values.count("--type");
    std::set<int> chosenRows;
    if (!patterns.empty() || rowList == call.values.end())
        for (const FileListItem& line : selectLines(call, listed, patterns, unmatched))
            chosenRows.insert(line.row);
    if (rowList != call.values.end()) {
        // Rows are narrowed by --exclude and --type as the patterns' lines are.
        std::vector<FileListItem> byRow;
        for (const FileListItem& line : listed)
            if (rows.count(line.row))
                byRow.push_back(line);
        bool none = false;
        for (const FileListItem& line : selectLines(call, byRow, {}, none))
            chosenRows.insert(line.row);
    }
    if (makeDestination && !MakePath(destination)) {
        call.err << notAFolder(shownDestination);
        return kFailure;
    }
    std::vector<ExtractItem> items;
    items.reserve(listed.size());
    for (const FileListItem& line : listed)
        items.push_back({line.key, chosenRows.count(line.row) != 0});
    const bool allfiles = !narrowed;

    // The progress line is drawn only where someone watches it, and not again once the run has
    // reached its end.
    bool progressShown = false;
    int lastPercent = -1;
    const auto endProgressLine = [&] {
        if (progressShown)
            call.err << "\r" << std::string(24, ' ') << "\r";
        progressShown = false;
    };
    if (call.env.stderrIsTerminal) {
        callbacks.progress = [&](int percent) {
            if (percent == lastPercent || (percent == 0 && lastPercent > 0))
                return;
            lastPercent = percent;
            progressShown = true;
            call.err << "\rExtracting: " << percent << "%" << std::flush;
        };
    }
    callbacks.question = [&](const ExtractProblem& problem) {
        endProgressLine();
        call.err << "tallowmere-cli: " << problemText(problem) << fallbackText(problem)
                 << (abortOnError ? " Stopping (--on-error abort).\n"
                                  : " Skipping this file (--on-error skip).\n");
        lastPercent = -1;
        return abortOnError ? ExtractAnswer::Abort : ExtractAnswer::Ignore;
    };
    const bool verbose = call.has("--verbose");
    std::map<std::string, int> writes; // per output path, how often this run wrote it
    callbacks.written = [&](const std::string& path) {
        ++writes[path];
        if (!verbose)
            return;
        endProgressLine();
        lastPercent = -1;
        call.out << printable(path) << "\n";
    };

    // Interrupted (Ctrl+C, a terminal closed), the run leaves no temporary copy behind.
    const TemporaryCleanupOnSignals cleanup;
    const ExtractReport report =
        extractFiles(*archive, items, destination, allfiles, call.has("--dirs"), callbacks);
    endProgressLine();

    for (const ExtractReport::FolderFallback& fallback : report.folderFallbacks)
        call.err << "tallowmere-cli: Couldn't create the folder " << printable(fallback.folder) << " ("
                 << reason(fallback.error) << "); its file was written to " << printable(fallback.path)
                 << "\n";
    // Only the policy the run had lets a later file replace an earlier one; sub-folders keep them
    // apart only where --dirs was not given already.
    const std::string keeper = call.has("--dirs") ? "--overwrite rename" : "--dirs or --overwrite rename";
    for (const std::string& path : report.replacedInRun) {
        const int times = writes[path];
        call.err << errorLine(path, "replaced a file of the same name written earlier in this run" +
                                        (times > 2 ? " (written " + std::to_string(times) + " times; " +
                                                         keeper + " keeps all " + std::to_string(times) + ")"
                                                   : " (" + keeper + " keeps both)"))
                 << "\n";
    }
    if (!report.existing.empty())
        call.err << errorLine(report.existing, "already exists; stopping (--overwrite fail)") << "\n";

    if (report.destinationMissing) {
        call.err << notAFolder(shownDestination);
        return kFailure;
    }
    if (!call.has("--quiet")) {
        call.out << report.filesInPlace() << " of " << plural(report.qualifying, "file") << " written to "
                 << printable(shownDestination);
        std::vector<std::string> notes;
        if (report.skipped || report.refused)
            notes.push_back(std::to_string(report.skipped) + " skipped, " + std::to_string(report.refused) +
                            " refused");
        if (report.kept)
            notes.push_back(std::to_string(report.kept) + " kept as they were (--overwrite skip)");
        if (report.replacedWrites)
            notes.push_back(std::to_string(report.replacedWrites) + " replaced within this run");
        for (std::size_t i = 0; i < notes.size(); ++i)
            call.out << (i ? ", " : " (") << notes[i] << (i + 1 == notes.size() ? ")" : "");
        if (report.aborted)
            call.out << "; stopped at the first failure";
        call.out << "\n";
    }
    call.out.flush();
    return report.complete() && !unmatched && call.out ? kSuccess : kFailure;
}

} // namespace tallowmere::cli
