#pragma once

#include "ui/about/Readme.h"

#include <QObject>
#include <QString>

class QTreeWidget;

namespace tallowmere {

class FileListDrag;
class Prompter;

// The file list's "Open": hands the entry of the current line to the desktop's application for its
// type (a picture to the picture viewer, a sound to the player).
//
// The entry is extracted as a drag extracts it, with the extraction's questions, into a private
// temporary folder that is kept until the program ends, and the file written there is opened with
// the desktop's opener, as the readme is. When the desktop reports a failure the user is told in a
// message box (OK, no icon, title "Tallowmere") that names the file and the reason. A line without
// data (a pass-through entry), or no current line, gives a beep.
class FileListOpen final : public QObject
{
    Q_OBJECT

public:
    FileListOpen(QTreeWidget* list, Prompter& prompter, FileListDrag& extractor,
                 DocumentOpener opener = openDocument);

    // The opener in use: the desktop's, or a stand-in in tests.
    void setOpener(DocumentOpener opener) { m_opener = std::move(opener); }

public slots:
    void open();

private:
    QTreeWidget* m_list;
    Prompter& m_prompter;
    FileListDrag& m_extractor;
    DocumentOpener m_opener;
};

// The text for a failure code of the desktop's opener on `fileName`: the shell's texts, where the
// one for a type without an application names the file's own extension.
QString openErrorText(int code, const QString& fileName);

// The message shown when a file could not be opened. Lines break at a lone carriage return.
QString openFailureMessage(const QString& path, int code);

} // namespace tallowmere
