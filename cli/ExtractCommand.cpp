// extract: writes the listed (or the chosen) entries of an archive into a folder.

#include "cli/CliSupport.h"
#include "extract/ExtractEngine.h"
#include "extract/Folders.h"

#include <ostream>
#include <sstream>

namespace tallowmere::cli {
namespace {

// The engine's messages break lines with a lone carriage return.
std::string terminalText(std::string text)
{
    for (char& c : text)
        if (c == '\r')
            c = '\n';
    return text;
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
        call.err << "Incorrect path. Use the New Folder button to create folders\n";
        return kFailure;
    }

    const auto archive = openArchive(call);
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
        call.err << terminalText(problem.message) << "\n"
                 << (abortOnError ? "Stopping (--on-error abort).\n"
                                  : "Skipping this file (--on-error skip).\n");
        return abortOnError ? ExtractAnswer::Abort : ExtractAnswer::Ignore;
    };

    const ExtractReport report =
        extractFiles(*archive, items, destination, allfiles, call.has("--dirs"), callbacks);
    endProgressLine();

    for (const std::string& folder : report.folderFallbacks)
        call.err << "Couldn't create the folder " << folder << "; its file went into " << destination << "\n";

    if (report.destinationMissing) {
        call.err << "Incorrect path. Use the New Folder button to create folders\n";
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
