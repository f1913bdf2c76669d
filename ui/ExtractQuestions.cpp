/*
 * Connects archive extraction to the user: each problem the extraction reports becomes an
 * Abort/Retry/Ignore warning box shown through the prompter, and the answer tells the extraction
 * how to go on.
 */
#include "ui/ExtractQuestions.h"

#include "ui/Prompter.h"

#include <QFile>

namespace tallowmere {

ExtractAnswer askExtractQuestion(Prompter& prompter, QWidget* parent, const ExtractProblem& problem)
{
    switch (prompter.message(parent, QString::fromStdString(problem.message), QStringLiteral("Tallowmere"),
                             Prompter::Buttons::AbortRetryIgnore, Prompter::Icon::Warning)) {
    case Prompter::Answer::Retry:
        return ExtractAnswer::Retry;
    case Prompter::Answer::Ignore:
        return ExtractAnswer::Ignore;
    // Any answer other than Retry or Ignore, such as closing the box, stops the extraction.
    default:
        return ExtractAnswer::Abort;
    }
}

ExtractReport extractFilesFromWindow(Prompter& prompter, QWidget* parent, const LoadedArchive& archive,
                                     const std::vector<ExtractItem>& lines, const QString& location,
                                     bool allfiles, bool createdirs, const ProgressCallback& progress)
{
    ExtractCallbacks callbacks;
    callbacks.progress = progress;
    // The lambda holds references to the prompter and the parent, so both must stay alive for as
    // long as the extraction may ask a question.
    callbacks.question = [&prompter, parent](const ExtractProblem& problem) {
        return askExtractQuestion(prompter, parent, problem);
    };
    // The folder passes through Qt's file-name encoding before it becomes a byte string.
    return extractFiles(archive, lines, QFile::encodeName(location).toStdString(), allfiles, createdirs,
                        callbacks);
}

} // namespace tallowmere
