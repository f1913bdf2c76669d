#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tallowmere {

class Prompter;

// The outcome of asking the desktop to display a document, as the shell's result code: above 32
// when the document is being displayed, 0 to 32 when it is not (2 file not found, 3 path not found,
// 5 access denied, 31 no application for the document). No code when the request could not be
// made at all.
using OpenReport = std::function<void(std::optional<int> code)>;

// Asks the desktop to display a document and reports the outcome once, either before it returns
// or later, once the desktop's opener has answered.
using DocumentOpener = std::function<void(const QString& path, const OpenReport& report)>;

// How long an opener that is still running is waited for. Some openers run the application they
// start in the foreground and end only when it does; one still running after this long has
// started it.
constexpr int kOpenerPatienceMs = 10000;

// The desktop's own opener. A missing document is code 2, a missing folder 3, an unreadable one 5.
// Otherwise "xdg-open" is run with the document: ending with success is 42; its failures are
// 2 (no such file), 31 (no application to open it with, or the one it ran failed) and 0 for any
// other; an opener that cannot be started is 31. Without "xdg-open", QDesktopServices is asked
// (42, or 31 when it refuses). No code without a GUI application to ask.
void openDocument(const QString& path, const OpenReport& report);

// The same with an opener program of one's choosing, run with the document as its one argument.
void openDocumentWith(const QString& opener, const QString& path, const OpenReport& report,
                      int patienceMs = kOpenerPatienceMs);

// The shell code for the way an opener of the "xdg-open" kind ended.
int shellCodeForOpenerExit(int exitCode, bool crashed);

// The text explaining a shell result code from 0 to 32; "Unknown error" for codes without one.
QString shellErrorText(int code);

// "Readme.htm" in the program's folder, with the platform's separators.
QString readmePath(const QString& programDir);

// The message shown when the readme could not be displayed. Lines break at a lone carriage return.
QString readmeFailureMessage(const QString& programDir, int code);

// The readme command: has the desktop display "Readme.htm" from the program's folder and, when it
// reports a failure code, explains it in a message box (OK, no icon, title "Tallowmere"), at once or
// when the opener has failed. A request that could not be made ends without a message.
void showReadme(QWidget* parent, Prompter& prompter, const QString& programDir,
                const DocumentOpener& open = openDocument);

} // namespace tallowmere
