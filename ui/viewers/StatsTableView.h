#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QTableWidget;
class QTableWidgetItem;

namespace tallowmere {

struct StatsTable;

// The viewer's "Table" form: a stats file as a table, sorted by the column whose header is
// clicked. A cell that names another entry of the archive (a model, a texture) is shown as a link;
// double-clicking it, or Enter on it, asks for that entry.
class StatsTableView final : public QWidget
{
    Q_OBJECT

public:
    // The row of the archive's entry a cell's text names, or -1.
    using RowFinder = std::function<int(const QString& text)>;

    explicit StatsTableView(QWidget* parent = nullptr);

    // `self` is the row of the entry shown, never a link target.
    void showTable(const StatsTable& table, const RowFinder& rowOf, int self);
    void clear();

    QTableWidget* table() const { return statsTable; }
    // The entry a cell links to, or -1.
    static int linkedRow(const QTableWidgetItem* cell);

signals:
    void entryRequested(int row);

private:
    void statsTable_Activated(QTableWidgetItem* cell);

    QTableWidget* statsTable = nullptr;
    QLabel* statsInfo = nullptr;
};

} // namespace tallowmere
