#pragma once

#include <QString>
#include <QStringList>
#include <QTreeWidget>

namespace tallowmere {

// The Extract dialog's folder list. It shows the opened folder's path one folder to a line, from
// the root down, each line indented a step further than the one above, and below the opened folder
// its sub-folders:
//
//     /
//       home
//         ann
//           out        <- the opened folder
//             maps
//             sounds
//
// so the whole path stays readable however deep it is. One line is the chosen folder: a click or
// the arrow keys choose a line (chosen()); a double click or Enter opens it (opened()), which lists
// it the same way. Opening is left to the owner, after the event that asked for it is over.
class FolderList final : public QTreeWidget
{
    Q_OBJECT

public:
    explicit FolderList(QWidget* parent = nullptr);

    // Lists `folder` (an existing folder) and chooses its line; false when it is no folder.
    bool open(const QString& folder);
    // Leaves no line chosen.
    void clearChoice();

    QString openedFolder() const { return m_opened; }
    // The folder of the chosen line, empty when none is.
    QString chosenFolder() const;
    // The lines as shown: two blanks per step of indentation, then the name.
    QStringList lines() const;

signals:
    void chosen(const QString& folder);
    void opened(const QString& folder);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Nothing opens or closes by itself: no branch marks.
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}

private:
    void fill(const QString& folder, const QString& chosen);
    void askToOpen(QTreeWidgetItem* line);

    QString m_opened;
    bool m_filling = false;
};

// The folders from the root down to `folder` (an absolute, clean path), `folder` included.
QStringList folderAncestry(const QString& folder);

} // namespace tallowmere
