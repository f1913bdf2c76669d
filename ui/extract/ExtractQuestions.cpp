/*
 * Turns extraction problems into message texts, asks the user about them through the Prompter, and
 * runs an extraction from the window. extractFilesFromWindow hands extractFiles callbacks that
 * route each problem to askExtractQuestion and count every path written. After the run,
 * replacedInRunText uses those counts to tell the user which files were written over within that
 * same run. The texts use "\r" as their line break and pass each path through printablePath.
 */
#include "ui/extract/ExtractQuestions.h"

#include "ui/widgets/Prompter.h"

#include <QFile>

#include <cstring>

namespace tallowmere {
namespace {

QString path(const std::string& utf8)
{
    return QString::fromStdString(printablePath(utf8));
}

// The system's description of an error number, in the locale's encoding.
QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Appended to the questions where Ignore moves on; the Create text goes without it.
const QString kIgnoreHint = QStringLiteral("Choose Ignore to continue with the next file.");

// What became of the copy that was begun, for the read and write questions.
QString leftoverText(const ExtractProblem& problem)
{
    // Three outcomes: no copy begun, a partial copy removed (leftover empty), or a partial copy
    // still on disk, named with the error number of the failed removal.
    if (!problem.copyBegun)
        return QStringLiteral("Nothing was written.");
    if (problem.leftover.empty())
        return QStringLiteral("The incomplete file was deleted.");
    return QStringLiteral("The incomplete file %1 could not be deleted (%2).")
        .arg(path(problem.leftover), reason(problem.leftoverError));
}

} // namespace

QString extractQuestionText(const ExtractProblem& problem)
{
    const QString where = path(problem.path);
    // Each kind has its own wording; Read and Write add what became of the partial copy, and every
    // kind but Create ends with the Ignore hint.
    switch (problem.kind) {
    case ExtractProblemKind::Access:
        return QStringLiteral("Couldn't access the file. ") + where +
               QStringLiteral("\r\rMake sure you're not trying to overwrite a write-protected file. ") +
               kIgnoreHint;
    case ExtractProblemKind::Create:
        return QStringLiteral("Couldn't create the file \r") + where +
               QStringLiteral("\rMake sure you have write access to whereever you're extracting and that the "
                              "filename does not contain invalid characters.");
    case ExtractProblemKind::Read: {
        // archiveEnds picks the fixed wording; otherwise the reader's own error text is shown in
        // parentheses.
        const QString why =
            problem.archiveEnds
                ? QStringLiteral("the archive ends before the entry's data does.")
                : QStringLiteral("read error (%1).").arg(QString::fromStdString(problem.readError));
        return QStringLiteral("Couldn't read the file ") + where + QStringLiteral(" from the archive: ") +
               why + QStringLiteral("\r\r") + leftoverText(problem) + QStringLiteral(" ") + kIgnoreHint;
    }
    case ExtractProblemKind::Write:
        return QStringLiteral("Couldn't write the file ") + where + QStringLiteral(": ") +
               reason(problem.error) + QStringLiteral("\r\r") + leftoverText(problem) + QStringLiteral(" ") +
               kIgnoreHint;
    case ExtractProblemKind::UnsafePath:
        return QStringLiteral("Couldn't extract the file ") + where +
               QStringLiteral("\r\rIts name or directory in the archive would lead outside the destination "
                              "folder or is not a valid file name, so it was not written. ") +
               kIgnoreHint;
    case ExtractProblemKind::FolderLink:
        return QStringLiteral("Couldn't extract the file ") + where + QStringLiteral("\r\rThe folder ") +
               path(problem.link) +
               QStringLiteral(" is a symbolic link, which extraction never follows, so the file was not "
                              "written. ") +
               kIgnoreHint;
    }
    // Reached only for a kind value outside the cases above; the path alone is shown.
    return where;
}

ExtractAnswer askExtractQuestion(Prompter& prompter, QWidget* parent, const ExtractProblem& problem)
{
    // Retry and Ignore map across; Abort and any other answer end as Abort.
    switch (prompter.message(parent, extractQuestionText(problem), QStringLiteral("Tallowmere"),
                             Prompter::Buttons::AbortRetryIgnore, Prompter::Icon::Warning)) {
    case Prompter::Answer::Retry:
        return ExtractAnswer::Retry;
    case Prompter::Answer::Ignore:
        return ExtractAnswer::Ignore;
    default:
        return ExtractAnswer::Abort;
    }
}

QString replacedInRunText(const ExtractReport& report, const std::map<std::string, int>& writes,
                          bool createdirs)
{
    // An empty text tells extractFilesFromWindow to show nothing.
    if (report.replacedInRun.empty())
        return {};
    // A long list would run off the screen: the first few stand for the rest.
    constexpr std::size_t kShown = 12;
    QString text = QStringLiteral(
        "These files were written more than once in this run; each time the later file replaced the "
        "earlier one, so only the last is there:\r");
    // Example: 15 replaced paths list the first 12, then "... and 3 more."
    for (std::size_t i = 0; i < report.replacedInRun.size() && i < kShown; ++i) {
        const std::string& written = report.replacedInRun[i];
        const auto count = writes.find(written);
        // A path in the report but missing from the counts is shown as written twice, the least
        // that can have replaced a file.
        const int times = count == writes.end() ? 2 : count->second;
        text += QStringLiteral("\r") + path(written) +
                (times == 2 ? QStringLiteral(" (twice)") : QStringLiteral(" (%1 times)").arg(times));
    }
    if (report.replacedInRun.size() > kShown)
        text += QStringLiteral("\r... and %1 more.").arg(report.replacedInRun.size() - kShown);
    text += QStringLiteral("\r\r%1 of %2 files are in place.").arg(report.filesInPlace()).arg(report.written);
    // The hint is added only when subdirectories were not being made.
    if (!createdirs)
        text += QStringLiteral(" \"Make subdirs for known files\" keeps files of different folders apart.");
    return text;
}

ExtractReport extractFilesFromWindow(Prompter& prompter, QWidget* parent, const LoadedArchive& archive,
                                     const std::vector<ExtractItem>& lines, const QString& location,
                                     bool allfiles, bool createdirs, const ProgressCallback& progress)
{
    ExtractCallbacks callbacks;
    callbacks.progress = progress;
    callbacks.question = [&prompter, parent](const ExtractProblem& problem) {
        return askExtractQuestion(prompter, parent, problem);
    };
    std::map<std::string, int> writes; // per output path, how often this run wrote it
    // Counted per call, so a path written three times ends as 3 and reads "(3 times)".
    callbacks.written = [&writes](const std::string& written) { ++writes[written]; };
    ExtractReport report;
    {
        // Ended by a signal (the session closing), the run leaves no temporary copy behind.
        const TemporaryCleanupOnSignals cleanup;
        report = extractFiles(archive, lines, QFile::encodeName(location).toStdString(), allfiles, createdirs,
                              callbacks);
    }
    // The "replace existing files" way stays; what it cost within the run is said.
    if (const QString text = replacedInRunText(report, writes, createdirs); !text.isEmpty())
        prompter.message(parent, text, QStringLiteral("Tallowmere"), Prompter::Buttons::Ok,
                         Prompter::Icon::Information);
    // The report is returned whether or not the summary was shown.
    return report;
}

} // namespace tallowmere
