/*
 * Turns a request to display a document into one shell-style result code and, for the readme, into
 * a message box. openDocument checks the file itself, then passes the path to xdg-open through
 * openDocumentWith, or to QDesktopServices when xdg-open is absent. Either way the code reaches
 * the caller's OpenReport, at once or later from the opener process's signals. showReadme builds
 * the readme path, asks an opener, and on a failure code builds a message from shellErrorText and
 * shows it through the Prompter.
 */
#include "ui/about/Readme.h"

#include "ui/widgets/Prompter.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <array>
#include <memory>

namespace tallowmere {

void openDocument(const QString& path, const OpenReport& report)
{
    // Without a GUI application there is no event loop for the process signals and no desktop
    // services to ask, so no code is given.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        report(std::nullopt);
        return;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        // Tells a missing file from a missing folder: for /opt/app/Readme.htm the answer is 2 when
        // /opt/app is a directory and 3 when it is not.
        report(QFileInfo(info.absolutePath()).isDir() ? 2 : 3);
        return;
    }
    if (!info.isReadable()) {
        report(5);
        return;
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        // QDesktopServices answers only yes or no, so success becomes 42 and refusal 31.
        report(QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? 42 : 31);
        return;
    }
    openDocumentWith(opener, info.absoluteFilePath(), report);
}

void openDocumentWith(const QString& opener, const QString& path, const OpenReport& report, int patienceMs)
{
    // The process object belongs to no window: closing the program must not kill an opener, nor
    // the application it started, that is still running. It goes once the opener has ended.
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({path});
    // The opener writes to this program's own stdout and stderr, and it reads nothing from the
    // terminal.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // The flag lives on the heap and is shared because once is copied into three handlers (exit,
    // failed start, timer); only the first of them to fire reports.
    auto reported = std::make_shared<bool>(false);
    auto once = [report, reported](int code) {
        if (*reported)
            return;
        *reported = true;
        report(code);
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, once](int exitCode, QProcess::ExitStatus status) {
                         once(shellCodeForOpenerExit(exitCode, status == QProcess::CrashExit));
                         process->deleteLater();
                     });
    // Errors other than a failed start are left to the finished handler, which still follows them;
    // a failed start emits no finished, so this handler reports 31 and frees the process itself.
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, once](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         once(31);
                         process->deleteLater();
                     });
    // The timer is tied to the process and dies with it. If the opener is still running when it
    // fires, 42 is reported and the later exit is swallowed by once.
    QTimer::singleShot(patienceMs, process, [once] { once(42); });
    process->start();
}

int shellCodeForOpenerExit(int exitCode, bool crashed)
{
    // A crash says nothing about the document, so it becomes 0, which showReadme still treats as a
    // failure and explains as "Unknown error".
    if (crashed)
        return 0;
    switch (exitCode) {
    case 0:
        return 42;
    case 2: // one of the files passed does not exist
        return 2;
    case 3: // a required tool (an application for the document) was not found
    case 4: // the action failed: the application it ran did not open the document
        return 31;
    default:
        return 0;
    }
}

QString shellErrorText(int code)
{
    // The shell's failure codes; the unlisted ones stay empty.
    static const std::array<const char*, 33> texts = [] {
        std::array<const char*, 33> table{};
        table[2] = "File not found";
        table[3] = "Path not found";
        table[5] = "Access denied";
        table[8] = "Out of memory";
        table[26] = "Sharing violation";
        table[27] = "Incomplete file association";
        table[28] = "DDE timeout";
        table[29] = "DDE error";
        table[30] = "DDE busy";
        table[31] = "No association for .htm files. Make sure you have a browser installed";
        table[32] = "DLL file not found";
        return table;
    }();
    // Codes outside 0 to 32 or without an entry, such as 7 or 33, fall back to the generic text,
    // while 31 returns its own entry.
    if (code < 0 || code > 32 || !texts[static_cast<std::size_t>(code)])
        return QStringLiteral("Unknown error");
    return QString::fromLatin1(texts[static_cast<std::size_t>(code)]);
}

QString readmePath(const QString& programDir)
{
    QString folder = QDir::toNativeSeparators(programDir);
    // The separator is added only when missing, so "/opt/app/" and "/opt/app" both give
    // "/opt/app/Readme.htm" where the separator is '/'.
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder + QStringLiteral("Readme.htm");
}

QString readmeFailureMessage(const QString& programDir, int code)
{
    return QStringLiteral("Could not display readme file \r") + readmePath(programDir) +
           QStringLiteral("\r\r") + shellErrorText(code) +
           QStringLiteral(".\rYou will have to open the file manually in your browser.");
}

void showReadme(QWidget* parent, Prompter& prompter, const QString& programDir, const DocumentOpener& open)
{
    if (!open)
        return;
    // The answer may come after the window that asked has gone.
    const QPointer<QWidget> owner = parent;
    // The prompter is captured by reference, so it must outlive a late answer from the opener.
    open(readmePath(programDir),
         [owner, hadOwner = parent != nullptr, &prompter, programDir](std::optional<int> code) {
             // No message when no code came, when the document is being displayed (above 32), or
             // when a window was given and has since closed. A parent that was null from the start
             // still gets its message, with no owner.
             if (!code || *code > 32 || (hadOwner && !owner))
                 return;
             prompter.message(owner, readmeFailureMessage(programDir, *code), QStringLiteral("Tallowmere"),
                              Prompter::Buttons::Ok, Prompter::Icon::None);
         });
}

} // namespace tallowmere
