#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QPoint;
class QTreeWidget;

namespace tallowmere {

struct LoadedArchive;

// What the file list offers for its selected lines: copying them as text, copying their name
// hashes, and the context menu that gathers these with "Preview", "Open" (the entry in the
// desktop's application), "Extract selected files..." and the View menu's "File info...".
//
// Copied text holds the selected lines in list order, one per line, each ended by a line feed:
// file, type and directory separated by tabs for "Copy", the name hash as the window writes it
// (upper-case hexadecimal, no leading zeros) for "Copy hash".
class FileListCommands final : public QObject
{
    Q_OBJECT

public:
    using ArchiveFunction = std::function<const LoadedArchive*()>;

    // `fileInfo` is the View menu's own command, shown in the context menu as it is.
    FileListCommands(QTreeWidget* list, ArchiveFunction archive, QAction* fileInfo);

    QAction* copyAction() const { return m_copy; }
    QAction* copyHashAction() const { return m_copyHash; }
    QAction* previewAction() const { return m_preview; }
    QAction* openAction() const { return m_open; }
    QAction* extractSelectedAction() const { return m_extractSelected; }
    QMenu* contextMenu() const { return m_menu; }

    QString selectedLinesText() const;
    QString selectedHashesText() const;

public slots:
    void copy();
    void copyHash();
    void showContextMenu(const QPoint& position);
    // Enables the commands that need a selected line.
    void updateEnabled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidget* m_list;
    ArchiveFunction m_archive;
    QAction* m_preview;
    QAction* m_open;
    QAction* m_extractSelected;
    QAction* m_copy;
    QAction* m_copyHash;
    QMenu* m_menu;
};

} // namespace tallowmere
