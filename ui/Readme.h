#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tallowmere {

class Prompter;

// Asks the desktop to display a document and answers with the shell's result code: above 32 when
// the document is being displayed, 0 to 32 when it is not (2 file not found, 3 path not found,
// 5 access denied, 31 no application for the document). No code when the request could not be
// made at all.
using DocumentOpener = std::function<std::optional<int>(const QString& path)>;

// The desktop's own opener (QDesktopServices): a missing document is code 2, a missing folder 3,
// an unreadable one 5, a document the desktop has no application for 31, success 42. No code
// without a GUI application to ask.
std::optional<int> openDocument(const QString& path);

// The text explaining a shell result code from 0 to 32; "Unknown error" for codes without one.
QString shellErrorText(int code);

// "Readme.htm" in the program's folder, with the platform's separators.
QString readmePath(const QString& programDir);

// The message shown when the readme could not be displayed. Lines break at a lone carriage return.
QString readmeFailureMessage(const QString& programDir, int code);

// The readme command: has the desktop display "Readme.htm" from the program's folder and, when it
// reports a failure code, explains it in a message box (OK, no icon, title "Tallowmere"). A request
// that could not be made ends without a message.
void showReadme(QWidget* parent, Prompter& prompter, const QString& programDir,
                const DocumentOpener& open = openDocument);

} // namespace tallowmere
