#pragma once

#include "extract/ExtractEngine.h"

#include <QString>

#include <map>
#include <string>

class QWidget;

namespace tallowmere {

class Prompter;

// The message box text for a problem of an extraction run; line breaks are carriage returns.
QString extractQuestionText(const ExtractProblem& problem);

// Asks the user about a problem of an extraction run: its text in a message box with the
// program's title, the warning icon and the Abort, Retry and Ignore buttons.
ExtractAnswer askExtractQuestion(Prompter& prompter, QWidget* parent, const ExtractProblem& problem);

// After a run that wrote one output path more than once (entries of one name whose folders
// were not made, or duplicates): which files, how often, and that only the last of each is
// kept. `writes` counts the files written at each path. Empty when the run replaced none.
QString replacedInRunText(const ExtractReport& report, const std::map<std::string, int>& writes,
                          bool createdirs);

// The window's extraction: runs the engine over the file list's lines with the questions asked
// through `prompter` and the progress shown by `progress`. `location` is the destination as the
// Extract dialog holds it. Files that replaced one written earlier in the run are named
// afterwards in a message box.
ExtractReport extractFilesFromWindow(Prompter& prompter, QWidget* parent, const LoadedArchive& archive,
                                     const std::vector<ExtractItem>& lines, const QString& location,
                                     bool allfiles, bool createdirs, const ProgressCallback& progress);

} // namespace tallowmere
