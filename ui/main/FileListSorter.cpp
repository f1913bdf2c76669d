#include "ui/main/FileListSorter.h"

#include <QAction>
#include <QHeaderView>
#include <QTreeWidget>

namespace tallowmere {
namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

qsizetype digitsEnd(QStringView text, qsizetype from)
{
    while (from < text.size() && isDigit(text[from]))
        ++from;
    return from;
}

qsizetype zerosEnd(QStringView text, qsizetype from, qsizetype end)
{
    while (from < end && text[from] == QLatin1Char('0'))
        ++from;
    return from;
}

int sign(qsizetype value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Letters without regard to case and digits by value, then leading zeros; with `byCase`, texts
// still equal are told apart by case.
int naturalOrder(QStringView a, QStringView b, bool byCase)
{
    qsizetype i = 0;
    qsizetype j = 0;
    int zeros = 0; // the first difference in leading zeros, for a tie
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const qsizetype endA = digitsEnd(a, i);
            const qsizetype endB = digitsEnd(b, j);
            const qsizetype startA = zerosEnd(a, i, endA);
            const qsizetype startB = zerosEnd(b, j, endB);
            // Without leading zeros, the longer run is the larger number.
            if (endA - startA != endB - startB)
                return sign((endA - startA) - (endB - startB));
            for (qsizetype k = 0; k < endA - startA; ++k) {
                if (a[startA + k] != b[startB + k])
                    return sign(a[startA + k].unicode() - b[startB + k].unicode());
            }
            if (zeros == 0)
                zeros = sign((endA - i) - (endB - j));
            i = endA;
            j = endB;
            continue;
        }
        const char32_t foldedA = QChar::toCaseFolded(a[i].unicode());
        const char32_t foldedB = QChar::toCaseFolded(b[j].unicode());
        if (foldedA != foldedB)
            return foldedA < foldedB ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    if (zeros != 0)
        return zeros;
    return byCase ? sign(a.compare(b, Qt::CaseSensitive)) : 0;
}

} // namespace

int naturalCompareIgnoringCase(QStringView a, QStringView b)
{
    return naturalOrder(a, b, false);
}

int naturalCompare(QStringView a, QStringView b)
{
    return naturalOrder(a, b, true);
}

FileListLine::FileListLine(const QStringList& texts, int row, const FileListSorter& sorter)
    : QTreeWidgetItem(texts), m_row(row), m_sorter(sorter)
{}

bool FileListLine::operator<(const QTreeWidgetItem& other) const
{
    const auto& line = static_cast<const FileListLine&>(other);
    const int column = m_sorter.column();
    if (column == 0) {
        if (const int byName = naturalCompare(text(0), line.text(0)))
            return byName < 0;
    } else if (column > 0) {
        // Equal without regard to case ("Messages" and "messages"), lines go by file name; only
        // lines of the same name are then told apart by the column's case.
        if (const int byColumn = naturalCompareIgnoringCase(text(column), line.text(column)))
            return byColumn < 0;
        if (const int byName = naturalCompare(text(0), line.text(0)))
            return byName < 0;
        if (const int byCase = naturalCompare(text(column), line.text(column)))
            return byCase < 0;
    }
    return m_row < line.m_row;
}

FileListSorter::FileListSorter(QTreeWidget* list) : QObject(list), m_list(list)
{
    m_archiveOrder = new QAction(QStringLiteral("&Archive order"), this);
    m_archiveOrder->setObjectName(QStringLiteral("viewArchiveOrder"));
    m_archiveOrder->setCheckable(true);
    m_archiveOrder->setChecked(true);
    connect(m_archiveOrder, &QAction::triggered, this, &FileListSorter::showArchiveOrder);

    QHeaderView* header = m_list->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sectionClicked, this, &FileListSorter::sectionClicked);
}

FileListLine* FileListSorter::makeLine(const QStringList& texts, int row) const
{
    return new FileListLine(texts, row, *this);
}

void FileListSorter::sectionClicked(int column)
{
    // The header turns its own indicator on a click; the order is decided here, from what the
    // list was sorted by.
    if (column == m_column)
        m_order = m_order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else
        m_order = Qt::AscendingOrder;
    m_column = column;
    apply();
}

void FileListSorter::showArchiveOrder()
{
    m_column = -1;
    m_order = Qt::AscendingOrder;
    apply();
}

void FileListSorter::forget()
{
    m_column = -1;
    m_order = Qt::AscendingOrder;
    m_list->header()->setSortIndicatorShown(false);
    m_archiveOrder->setChecked(true);
}

void FileListSorter::reapply()
{
    if (m_column >= 0)
        apply();
}

void FileListSorter::apply()
{
    QHeaderView* header = m_list->header();
    // In archive order the lines compare by row; the header's indicator is only hidden.
    m_list->sortItems(m_column >= 0 ? m_column : 0, m_order);
    header->setSortIndicatorShown(m_column >= 0);
    header->setSortIndicator(m_column >= 0 ? m_column : 0, m_order);
    m_archiveOrder->setChecked(m_column < 0);
}

} // namespace tallowmere
