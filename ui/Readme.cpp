/*
 * Opens the program's readme through the desktop and reports the outcome in shell result codes.
 * openDocument turns file checks and QDesktopServices into those codes, shellErrorText puts them
 * into words, and showReadme shows a message only for codes of 32 or below.
 */
#include "ui/Readme.h"

#include "ui/Prompter.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

#include <array>

namespace tallowmere {

std::optional<int> openDocument(const QString& path)
{
    // An application without a GUI has no desktop to ask, so no code is returned.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.exists())
        return QFileInfo(info.absolutePath()).isDir() ? 2 : 3;
    if (!info.isReadable())
        return 5;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? 42 : 31;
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
    // Codes outside 0 to 32, and gaps in the table such as 4, fall back to "Unknown error".
    if (code < 0 || code > 32 || !texts[static_cast<std::size_t>(code)])
        return QStringLiteral("Unknown error");
    return QString::fromLatin1(texts[static_cast<std::size_t>(code)]);
}

QString readmePath(const QString& programDir)
{
    QString folder = QDir::toNativeSeparators(programDir);
    // A separator is added only when it is missing, so "dir" and "dir/" give the same path.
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
    const std::optional<int> code = open ? open(readmePath(programDir)) : std::nullopt;
    // Codes above 32, such as 42, mean success and end silently, as does a missing opener.
    if (!code || *code > 32)
        return;
    prompter.message(parent, readmeFailureMessage(programDir, *code), QStringLiteral("Tallowmere"),
                     Prompter::Buttons::Ok, Prompter::Icon::None);
}

} // namespace tallowmere
