#pragma once

#include "catalogue/Catalogues.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QDrag;
class QMimeData;
class QTemporaryDir;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace tallowmere {

class Prompter;
struct LoadedArchive;

// Dragging lines out of the file list to a file manager, the desktop or any program that takes
// files.
//
// When a drag starts, the selected lines' entries are extracted by the extraction engine, with
// its safety rules and its Abort / Retry / Ignore questions, exactly as the Extract command does
// it, into a private temporary folder (mode 0700), flat, without sub-folders. The drag offers the
// files written there as file URLs (text/uri-list); pass-through entries have no data and are not
// offered. When nothing could be written, or the user answered Abort, no drag starts.
//
// The target copies the files after the drop, possibly after the drag has ended here (a file
// manager may ask "Copy here?" or copy in the background), so the folder of a drag that was
// dropped is kept until the program ends; the folder of a drag that nobody took is removed as
// soon as the drag ends. The folders are named after the process ("tallowmere-drag-PID-XXXXXX"),
// so that those of a window that was killed are removed at the next start.
//
// When extracting for a drag asked the user a question, no drag starts: the mouse button was
// let go to answer it.
class FileListDrag final : public QObject
{
    Q_OBJECT

public:
    using ArchiveFunction = std::function<const LoadedArchive*()>;
    // Runs the drag and tells what the target did with it; QDrag::exec, or a stand-in in tests.
    using DragRunner = std::function<Qt::DropAction(QDrag& drag)>;

    FileListDrag(QTreeWidget* list, Prompter& prompter, ArchiveFunction archive, ProgressCallback progress);
    ~FileListDrag() override;

    // Which lines of the list to take.
    using LineChooser = std::function<bool(const QTreeWidgetItem& line)>;

    // Extracts the lines `take` accepts into a new temporary folder, as a drag does, and returns
    // the files written there, in list order, each once. The folder is kept until the program ends
    // (the files are handed to other programs); when nothing was written, or the user answered
    // Abort, it goes at once and the result is empty.
    QStringList extractToTemporary(const LineChooser& take);
    // Extracts the selected lines and returns what a drag offers: null when nothing was written.
    std::unique_ptr<QMimeData> prepare();
    // prepare(), then the drag, unless prepare() asked a question.
    void start();

    // The start of a drag folder's name for process `pid`.
    static QString folderPattern(qint64 pid);
    // Removes the drag folders in `tempFolder` left by processes of this user that no longer
    // run, and returns how many went.
    static int removeAbandonedFolders(const QString& tempFolder);

    void setDragRunner(DragRunner runner) { m_runner = std::move(runner); }
    // The temporary folders kept for drags that were dropped.
    std::vector<QString> keptFolders() const;

private:
    QTreeWidget* m_list;
    Prompter& m_prompter;
    ArchiveFunction m_archive;
    ProgressCallback m_progress;
    DragRunner m_runner;
    std::vector<std::unique_ptr<QTemporaryDir>> m_folders;
    bool m_asked = false; // the last prepare() asked a question
};

} // namespace tallowmere
