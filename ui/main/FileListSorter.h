#pragma once

#include <QObject>
#include <QStringList>
#include <QStringView>
#include <QTreeWidgetItem>

class QAction;
class QTreeWidget;

namespace tallowmere {

class FileListSorter;

// Names as people read them: letters without regard to case, runs of digits by their value
// ("file2" before "file10", "Zulu" after "alpha"). Equal by that measure, fewer leading zeros come
// first, then the texts are told apart by case. Negative, zero or positive as with strcmp.
int naturalCompare(QStringView a, QStringView b);
// The same, with texts that differ only in case equal.
int naturalCompareIgnoringCase(QStringView a, QStringView b);

// A line of the file list. It knows the entry's row, so that it can go back to the archive's
// order, and asks its list's sorter how lines are being compared.
class FileListLine final : public QTreeWidgetItem
{
public:
    FileListLine(const QStringList& texts, int row, const FileListSorter& sorter);

    int row() const { return m_row; }
    bool operator<(const QTreeWidgetItem& other) const override;

private:
    int m_row;
    const FileListSorter& m_sorter;
};

// The order of the file list, as file managers keep it: a click on a column's header sorts by
// that column, ascending; a click on the sorted column reverses it. The command "Archive order"
// goes back to the order of the archive's rows, which is also where every newly opened archive
// starts. Lines equal in the sorted column (without regard to case) are ordered by file name, then by
// the column's case, then by row.
//
// Refills of the same archive (the view filters, the quick filter) keep the order.
class FileListSorter final : public QObject
{
    Q_OBJECT

public:
    explicit FileListSorter(QTreeWidget* list);

    // The sorted column, or -1 in archive order.
    int column() const { return m_column; }
    Qt::SortOrder order() const { return m_order; }

    // The View menu's "Archive order", checked while the list is in that order.
    QAction* archiveOrderAction() const { return m_archiveOrder; }

    FileListLine* makeLine(const QStringList& texts, int row) const;

    // Puts freshly added lines into the current order.
    void reapply();
    // Back to archive order without sorting anything: for a list about to be filled anew.
    void forget();

public slots:
    void sectionClicked(int column);
    void showArchiveOrder();

private:
    void apply();

    QTreeWidget* m_list;
    QAction* m_archiveOrder;
    int m_column = -1;
    Qt::SortOrder m_order = Qt::AscendingOrder;
};

} // namespace tallowmere
