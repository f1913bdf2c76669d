/*
 * Shows, in its own window, each name that missingMentions finds for a content index: the entry
 * that mentions it, the name and its hash text, with a label above that counts the lines and notes
 * a read that stopped early. showMissing fills the list and the label in one pass. showReading and
 * showNoArchive empty the list and only replace the label. Each line keeps the mentioning entry's
 * row in its first column's user data, and activating the line emits followRequested with that
 * row. summary hands back whatever the label shows.
 */
#include "ui/viewers/ReferenceCheck.h"

#include "archive/Entries.h"
#include "gamehash/HashText.h"
#include "references/ContentIndex.h"
#include "references/MissingMentions.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tallowmere {

namespace {

// Latin-1 turns every byte into exactly one character, whatever its value, so no archive text is
// dropped or replaced while it is converted.
QString fromArchive(const std::string& text)
{
    return QString::fromLatin1(text.c_str(), static_cast<qsizetype>(text.size()));
}

// Columns of the list.
enum Column
{
    // The values 0, 1 and 2 index the columns in the order of the header labels set in the
    // constructor.
    kEntryColumn,
    kMissingColumn,
    kKeyColumn,
};

} // namespace

ReferenceCheck::ReferenceCheck(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("ReferenceCheck"));
    setWindowTitle(tr("Check references"));
    lblReferences = new QLabel(this);
    lblReferences->setObjectName(QStringLiteral("lblReferences"));
    lblReferences->setWordWrap(true);
    lstMissing = new QTreeWidget(this);
    lstMissing->setObjectName(QStringLiteral("lstMissing"));
    lstMissing->setColumnCount(3);
    lstMissing->setHeaderLabels({tr("Mentioned by"), tr("Missing file"), tr("Hash")});
    lstMissing->setRootIsDecorated(false);
    lstMissing->setUniformRowHeights(true);
    lstMissing->setAllColumnsShowFocus(true);
    lstMissing->setSortingEnabled(true);
    // Column -1 means no sort column, so the lines keep the order they were added in until a
    // header is clicked.
    lstMissing->sortByColumn(-1, Qt::AscendingOrder);
    lstMissing->header()->setSectionResizeMode(QHeaderView::Interactive);
    lstMissing->setToolTip(tr("Double-click a line to show the entry that mentions the file"));
    // itemActivated fires on a double click or on Enter, which matches the tooltip.
    connect(lstMissing, &QTreeWidget::itemActivated, this, &ReferenceCheck::lineActivated);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblReferences);
    layout->addWidget(lstMissing, 1);
    resize(560, 360);
}

void ReferenceCheck::showMissing(const Entries& entries, const ContentIndex& index)
{
    // Sorting is off while the list is filled. Turning it back on sorts once, by whatever column
    // the header last showed.
    lstMissing->setSortingEnabled(false);
    lstMissing->clear();
    const std::vector<MissingMention> missing = missingMentions(index);
    QList<QTreeWidgetItem*> lines;
    lines.reserve(static_cast<qsizetype>(missing.size()));
    for (const MissingMention& mention : missing) {
        // A mention whose row lies outside `entries` gets no line, so entries[] is never indexed
        // out of range. Such a mention is also left out of the label's count.
        if (mention.row < 0 || mention.row >= entries.count())
            continue;
        auto* line = new QTreeWidgetItem;
        line->setText(kEntryColumn, fromArchive(entries[mention.row].name));
        line->setText(kMissingColumn, fromArchive(mention.name));
        line->setText(kKeyColumn, fromArchive(hashText(mention.hash)));
        // The row travels with the item, so it stays right after the user sorts the list.
        line->setData(kEntryColumn, Qt::UserRole, mention.row);
        lines.append(line);
    }
    lstMissing->addTopLevelItems(lines);
    lstMissing->setSortingEnabled(true);
    for (int column = 0; column < lstMissing->columnCount(); ++column)
        lstMissing->resizeColumnToContents(column);
    // This runs after sorting is turned back on, so the first line selected is the top one as
    // shown.
    if (!lines.isEmpty())
        lstMissing->setCurrentItem(lstMissing->topLevelItem(0));

    // The count comes from the lines made, not from `missing`. For example, 5 mentions with 1 row
    // out of range read "4 files ...".
    QString text = lines.isEmpty() ? tr("Every file the archive's texts mention is in the archive.")
                   : lines.size() == 1
                       ? tr("1 file the archive's texts mention is not in the archive.")
                       : tr("%1 files the archive's texts mention are not in the archive.").arg(lines.size());
    // A check that did not read everything says so, as it may have missed names.
    const ContentScan& scan = index.scan();
    // An error note replaces the unread note: at most one of the two is appended.
    if (!scan.error.empty())
        text += tr("\nReading the archive's texts stopped: %1").arg(fromArchive(scan.error));
    else if (scan.unread > 0)
        text += tr("\nReading the archive's texts stopped at %1 bytes: %2 text entries were not read to "
                   "their end.")
                    .arg(scan.bytesRead)
                    .arg(scan.unread);
    lblReferences->setText(text);
}

void ReferenceCheck::showReading()
{
    // The sorting state is left as showMissing set it.
    lstMissing->clear();
    lblReferences->setText(tr("Reading the archive's texts..."));
}

void ReferenceCheck::showNoArchive()
{
    lstMissing->clear();
    lblReferences->setText(tr("No archive is open."));
}

// The text includes any note about reading that stopped.
QString ReferenceCheck::summary() const
{
    return lblReferences->text();
}

void ReferenceCheck::lineActivated(QTreeWidgetItem* line)
{
    // The row is the one stored under Qt::UserRole when the line was made.
    if (line)
        emit followRequested(line->data(kEntryColumn, Qt::UserRole).toInt());
}

} // namespace tallowmere
