// extract: writes the listed (or the chosen) entries of an archive into a folder.

#include "cli/CliSupport.h"
#include "extract/ExtractEngine.h"
#include "extract/Folders.h"

#include <cerrno>
#include <cstring>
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
    return " The incomplete copy " + printablePath(problem.leftover) + " could not be deleted (" +
           reason(problem.leftoverError) + ").";
}

// Why a file was tried in the destination folder itself.
std::string fallbackText(const ExtractProblem& problem)
{
    if (problem.fallbackFolder.empty())
        return "";
    return " (It was tried there because the folder " + printablePath(problem.fallbackFolder) +
           " could not be made: " + reason(problem.fallbackError) + ".)";
}

// One problem of the run as one line, for a terminal or a log.
std::string problemText(const ExtractProblem& problem)
{
    const std::string path = printablePath(problem.path);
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
        return "Couldn't extract the file " + path + ": the folder " + printablePath(problem.link) +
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
    return "Incorrect path: " + destination + " is not an existing folder (" + why + ").\n";
}

// "--rows 0,5,7": the rows behind the lines to take, each one listed under the filters.
bool parseRows(const Invocation& call, const std::string& list, const LoadedArchive& archive,
               const std::vector<FileListItem>& lines, std::set<int>& rows)
{
    if (list.empty()) {
        call.err << "tallowmere-cli: --rows needs at least one row number\n";
        return false;
    }
    std::set<int> listed;
    for (const FileListItem& line : lines)
        listed.insert(line.row);
    std::istringstream parts(list);
    std::string part;
    while (std::getline(parts, part, ',')) {
        const int row = parseRow(call, part, archive.entries);
        if (row < 0)
            return false;
        if (!listed.count(row)) {
            call.err << "Row " << row << " is not in the file list under these filters "
                     << "(see 'tallowmere-cli list' with the same options).\n";
            return false;
        }
        rows.insert(row);
    }
    if (list.back() == ',') {
        call.err << "tallowmere-cli: --rows ends with a comma\n";
        return false;
    }
    return true;
}

std::string plural(std::uint64_t count, const char* word)
{
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

} // namespace

int extractCommand(const Invocation& call)
{
    bool abortOnError = false;
    if (const auto policy = call.values.find("--on-error"); policy != call.values.end()) {
        if (policy->second != "abort" && policy->second != "skip") {
            call.err << "tallowmere-cli: --on-error takes abort or skip, not '" << policy->second << "'\n";
            return kUsage;
        }
        abortOnError = policy->second == "abort";
    }

    std::string destination = call.positionals[1];
    // "." and "/" are folders too, though shorter than any folder the dialog accepts: with a
    // separator behind them they name the same place.
    if (!destination.empty() && isShortPath(destination))
        destination += kPathSeparator;
    if (!DirExists(destination)) {
        call.err << notAFolder(destination);
        return kFailure;
    }

    // Files the archive's texts name are written under those names.
    ContentIndex contents;
    const auto archive = openArchive(call, &contents);
    if (!archive)
        return kFailure;
    const std::vector<FileListItem> lines = fileListItems(archive->entries, call.filters());

    const auto rowList = call.values.find("--rows");
    const bool allfiles = rowList == call.values.end();
    std::set<int> rows;
    if (!allfiles && !parseRows(call, rowList->second, *archive, lines, rows))
        return kFailure;
    std::vector<ExtractItem> items;
    items.reserve(lines.size());
    for (const FileListItem& line : lines)
        items.push_back({line.key, rows.count(line.row) != 0});

    // The progress line is drawn only where someone watches it.
    bool progressShown = false;
    int lastPercent = -1;
    const auto endProgressLine = [&] {
        if (progressShown)
            call.err << "\r" << std::string(24, ' ') << "\r";
        progressShown = false;
        lastPercent = -1;
    };

    ExtractCallbacks callbacks;
    if (call.env.stderrIsTerminal) {
        callbacks.progress = [&](int percent) {
            if (percent == lastPercent)
                return;
            lastPercent = percent;
            progressShown = true;
            call.err << "\rExtracting: " << percent << "%" << std::flush;
        };
    }
    callbacks.question = [&](const ExtractProblem& problem) {
        endProgressLine();
        call.err << problemText(problem) << fallbackText(problem) << "\n"
                 << (abortOnError ? "Stopping (--on-error abort).\n"
                                  : "Skipping this file (--on-error skip).\n");
        return abortOnError ? ExtractAnswer::Abort : ExtractAnswer::Ignore;
    };

    // Interrupted (Ctrl+C, a terminal closed), the run leaves no temporary copy behind.
    const TemporaryCleanupOnSignals cleanup;
    const ExtractReport report =
        extractFiles(*archive, items, destination, allfiles, call.has("--dirs"), callbacks);
    endProgressLine();

    for (const ExtractReport::FolderFallback& fallback : report.folderFallbacks)
        call.err << "Couldn't create the folder " << printablePath(fallback.folder) << " ("
                 << reason(fallback.error) << "); its file was written to " << printablePath(fallback.path)
                 << "\n";

    if (report.destinationMissing) {
        call.err << notAFolder(destination);
        return kFailure;
    }
    call.out << report.written << " of " << plural(report.qualifying, "file") << " written to "
             << destination;
    if (report.skipped || report.refused)
        call.out << " (" << report.skipped << " skipped, " << report.refused << " refused)";
    if (report.aborted)
        call.out << "; stopped at the first failure";
    call.out << "\n";
    call.out.flush();
    return report.complete() && call.out ? kSuccess : kFailure;
}

} // namespace tallowmere::cli
