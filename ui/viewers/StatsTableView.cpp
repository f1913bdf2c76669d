/*
 * Shows a StatsTable in a QTableWidget and adds a label below that counts rows, columns and links,
 * plus the table's note. A cell whose text ends in one of the listed extensions, and that the
 * caller's RowFinder resolves to another entry's row, is drawn as a link and keeps that row under
 * kLinkRole. Activating a cell reads the row back through linkedRow and emits entryRequested only
 * for a link. showTable rebuilds the whole table each time; clear empties the table and the label.
 */
#include "ui/viewers/StatsTableView.h"

#include "formats/StatsTable.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tallowmere {
namespace {

// A role of its own, apart from the display data, so a cell's value and its link target do not
// overwrite each other.
constexpr int kLinkRole = Qt::UserRole + 1;

// Names of the kinds of entry a stats cell may refer to.
bool mayNameAnEntry(const QString& text)
{
    // The match ignores case, so "Body.PIE" counts. Only texts ending in one of these are passed
    // to the RowFinder.
    static const char* const extensions[] = {".pie", ".png", ".pcx", ".ogg", ".wav", ".json", ".js", ".txt"};
    for (const char* extension : extensions) {
        if (text.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QTableWidgetItem* cellFor(const QString& text)
{
    auto* cell = new QTableWidgetItem;
    bool number = false;
    // A number is stored as a double only if it prints back to the same text. "1.5" is stored as
    // 1.5 and sorts numerically, while "1.50" or "007" print as "1.5" and "7", so they stay text
    // and show as written.
    const double value = text.toDouble(&number);
    // Numbers sort as numbers; they show as the file writes them.
    if (number && QString::number(value, 'g', 15) == text)
        cell->setData(Qt::DisplayRole, value);
    else
        cell->setText(text);
    // Without Qt::ItemIsEditable a cell cannot be edited even by a trigger.
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return cell;
}

} // namespace

StatsTableView::StatsTableView(QWidget* parent) : QWidget(parent)
{
    statsTable = new QTableWidget(this);
    statsTable->setObjectName(QStringLiteral("statsTable"));
    statsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One cell at a time is selected, matching links that live in single cells.
    statsTable->setSelectionBehavior(QAbstractItemView::SelectItems);
    statsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    statsTable->verticalHeader()->setVisible(false);
    statsTable->setWordWrap(false);
    connect(statsTable, &QTableWidget::itemActivated, this, &StatsTableView::statsTable_Activated);

    statsInfo = new QLabel(this);
    statsInfo->setObjectName(QStringLiteral("statsInfo"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(statsTable, 1);
    layout->addWidget(statsInfo);
}

void StatsTableView::showTable(const StatsTable& table, const RowFinder& rowOf, int self)
{
    // With sorting on, setItem can move a row to its sorted place, and the loop's row indexes
    // would then write into the wrong rows.
    statsTable->setSortingEnabled(false);
    // clear() drops the items and header labels but not the counts, which are set next.
    statsTable->clear();
    statsTable->setColumnCount(static_cast<int>(table.columns.size()));
    statsTable->setRowCount(static_cast<int>(table.rows.size()));
    statsTable->setHorizontalHeaderLabels(table.columns);
    QFont linkFont = statsTable->font();
    linkFont.setUnderline(true);
    const QBrush linkColour = statsTable->palette().link();
    int links = 0;
    // Only cells that hold something get an item: an empty cell costs the table nothing.
    for (int row = 0; row < static_cast<int>(table.rows.size()); ++row) {
        // Only cells the file stored are visited, each placed at its own column. Gaps stay without
        // an item.
        for (const StatsCell& stored : table.rows[static_cast<std::size_t>(row)]) {
            const QString& text = stored.text;
            QTableWidgetItem* cell = cellFor(text);
            // An empty RowFinder is never called, and every cell then stays plain text.
            const int target = rowOf && mayNameAnEntry(text) ? rowOf(text) : -1;
            // -1 means no entry. A cell naming the entry being shown does not become a link, so it
            // never leads back to itself.
            if (target >= 0 && target != self) {
                cell->setData(kLinkRole, target);
                cell->setFont(linkFont);
                cell->setForeground(linkColour);
                cell->setToolTip(tr("Double-click to go to %1").arg(text));
                ++links;
            }
            statsTable->setItem(row, stored.column, cell);
        }
    }
    statsTable->setSortingEnabled(true);
    // The -1 column keeps the file's row order, yet header clicks still sort.
    statsTable->sortByColumn(-1, Qt::AscendingOrder); // the file's order until a header is clicked
    statsTable->resizeColumnsToContents();
    // The count 1 takes the singular text. Any other count, 0 included, fills %1: 0 gives "0
    // rows".
    auto counted = [](std::size_t count, const QString& one, const QString& many) {
        return count == 1 ? one : many.arg(count);
    };
    // For example, 3 rows, 1 column and 2 links read "3 rows, 1 column, 2 links to entries of this
    // archive".
    QString text = counted(table.rows.size(), tr("1 row"), tr("%1 rows")) + QStringLiteral(", ") +
                   counted(static_cast<std::size_t>(table.columns.size()), tr("1 column"), tr("%1 columns"));
    if (links > 0)
        text += QStringLiteral(", ") + counted(static_cast<std::size_t>(links),
                                               tr("1 link to an entry of this archive"),
                                               tr("%1 links to entries of this archive"));
    if (!table.note.isEmpty())
        text += QStringLiteral(". ") + table.note;
    statsInfo->setText(text);
}

// Setting the counts to zero removes the empty rows and columns that clear() leaves behind.
void StatsTableView::clear()
{
    statsTable->clear();
    statsTable->setRowCount(0);
    statsTable->setColumnCount(0);
    statsInfo->clear();
}

int StatsTableView::linkedRow(const QTableWidgetItem* cell)
{
    if (!cell)
        return -1;
    const QVariant target = cell->data(kLinkRole);
    // A cell that is not a link has no kLinkRole data, so the QVariant is invalid and the result
    // is -1.
    return target.isValid() ? target.toInt() : -1;
}

void StatsTableView::statsTable_Activated(QTableWidgetItem* cell)
{
    const int target = linkedRow(cell);
    if (target >= 0)
        emit entryRequested(target);
}

} // namespace tallowmere
