#pragma once

#include <QWidget>

#include <vector>

class QListWidget;
class QListWidgetItem;

namespace tallowmere {

class ContentIndex;
class Entries;

// The viewer's "Uses" and "Used by": the entries the shown one mentions in its text, and those
// whose texts mention it. Activating a line (double click, Enter) asks the owner to go to that
// entry's line of the file list. Hidden when the entry has no links.
class EntryLinks final : public QWidget
{
    Q_OBJECT

public:
    explicit EntryLinks(QWidget* parent);

    // The links of `row`; `entries` gives the display names.
    void showLinks(const Entries& entries, const ContentIndex& index, int row);
    void clearLinks();

signals:
    void followRequested(int row);

private:
    void fill(QListWidget* list, const Entries& entries, const std::vector<int>& rows);
    void lineActivated(QListWidgetItem* line);

    QListWidget* lstUses = nullptr;
    QListWidget* lstUsedBy = nullptr;
};

} // namespace tallowmere
