/*
 * Opens the list's current entry with the desktop. The entry is extracted through the drag's
 * extraction into a kept temporary folder, and its path is given to the opener. Any failure code
 * the opener reports later becomes a message box. The two free functions build that message's
 * text.
 */
#include "ui/main/FileListOpen.h"

#include "ui/main/FileListDrag.h"
#include "ui/widgets/Prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTreeWidget>

namespace tallowmere {
namespace {

// The shell's text for code 31 names the readme's type; here it names the file's.
constexpr int kNoAssociation = 31;

} // namespace

FileListOpen::FileListOpen(QTreeWidget* list, Prompter& prompter, FileListDrag& extractor,
                           DocumentOpener opener)
    : QObject(list), m_list(list), m_prompter(prompter), m_extractor(extractor), m_opener(std::move(opener))
{
    setObjectName(QStringLiteral("FileListOpen"));
}

void FileListOpen::open()
{
    const QTreeWidgetItem* current = m_list->currentItem();
    if (!current) {
        m_prompter.beep();
        return;
    }
    const QStringList files =
        m_extractor.extractToTemporary([current](const QTreeWidgetItem& line) { return &line == current; });
    if (files.isEmpty()) {
        // Nothing to open: a line without data, or the user ended the extraction.
        m_prompter.beep();
        return;
    }
    // Without an opener the file is still extracted, but nothing opens it.
    if (!m_opener)
        return;
    const QString path = QDir::toNativeSeparators(files.first());
    // The answer may come after the window that asked has gone.
    const QPointer<QWidget> owner = m_list->window();
    Prompter& prompter = m_prompter;
    // The prompter is captured by reference and the window through a QPointer. No code, a code
    // above 32, or a vanished window shows nothing.
    m_opener(path, [owner, &prompter, path](std::optional<int> code) {
        if (!code || *code > 32 || !owner)
            return;
        prompter.message(owner, openFailureMessage(path, *code), QStringLiteral("Tallowmere"),
                         Prompter::Buttons::Ok, Prompter::Icon::None);
    });
}

QString openErrorText(int code, const QString& fileName)
{
    if (code != kNoAssociation)
        return shellErrorText(code);
    // Example: for "sprite.png" the text names .png files; for a name without a dot the suffix is
    // empty and the general text is used.
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.isEmpty())
        return QStringLiteral("No association for files without an extension. Make sure you have an "
                              "application installed that opens them");
    return QStringLiteral("No association for .%1 files. Make sure you have an application installed that "
                          "opens them")
        .arg(suffix);
}

QString openFailureMessage(const QString& path, int code)
{
    return QStringLiteral("Could not open the file \r") + path + QStringLiteral("\r\r") +
           openErrorText(code, QFileInfo(path).fileName()) +
           QStringLiteral(".\rYou can extract it and open it with an application of your choice.");
}

} // namespace tallowmere
