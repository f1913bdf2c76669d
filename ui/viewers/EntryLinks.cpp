/*
 * Fills two lists from a ContentIndex for one entry row, labels their lines with the entries'
 * names, and turns activating a line back into that entry's row through followRequested.
 */
#include "ui/viewers/EntryLinks.h"

#include "archive/Entries.h"
#include "references/ContentIndex.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>

namespace tallowmere {

EntryLinks::EntryLinks(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EntryLinks"));
    lstUses = new QListWidget(this);
    lstUses->setObjectName(QStringLiteral("lstUses"));
    lstUsedBy = new QListWidget(this);
    lstUsedBy->setObjectName(QStringLiteral("lstUsedBy"));
    auto* uses = new QLabel(QStringLiteral("&Uses"), this);
    uses->setBuddy(lstUses);
    auto* usedBy = new QLabel(QStringLiteral("Used &by"), this);
    usedBy->setBuddy(lstUsedBy);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(uses, 0, 0);
    layout->addWidget(usedBy, 0, 1);
    layout->addWidget(lstUses, 1, 0);
    layout->addWidget(lstUsedBy, 1, 1);
    for (QListWidget* list : {lstUses, lstUsedBy}) {
        // Each list is capped at five text lines' height so the pair stays short.
        list->setMaximumHeight(fontMetrics().height() * 5);
        connect(list, &QListWidget::itemActivated, this, &EntryLinks::lineActivated);
    }
    hide();
}

void EntryLinks::fill(QListWidget* list, const Entries& entries, const std::vector<int>& rows)
{
    list->clear();
    for (const int row : rows) {
        // Rows from the index that fall outside the current entries are skipped rather than shown
        // as blank lines.
        if (row < 0 || row >= entries.count())
            continue;
        auto* line = new QListWidgetItem(QString::fromLatin1(entries[row].name.c_str()), list);
        // The row rides on the item, so lineActivated can emit it without looking the name up
        // again.
        line->setData(Qt::UserRole, row);
    }
}

void EntryLinks::showLinks(const Entries& entries, const ContentIndex& index, int row)
{
    fill(lstUses, entries, index.uses(row));
    fill(lstUsedBy, entries, index.usedBy(row));
    // Visible only when at least one of the two lists has a line.
    setVisible(lstUses->count() + lstUsedBy->count() > 0);
}

void EntryLinks::clearLinks()
{
    lstUses->clear();
    lstUsedBy->clear();
    hide();
}

void EntryLinks::lineActivated(QListWidgetItem* line)
{
    if (line)
        emit followRequested(line->data(Qt::UserRole).toInt());
}

} // namespace tallowmere
