#pragma once

#include <QWidget>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace tallowmere {

class ContentIndex;
class Entries;

// "Check references": the names the archive's texts mention that no entry of the archive holds,
// one line for each entry and name it mentions, with the entry that mentions it. Activating a line
// (double click, Enter) asks the owner to show that entry. A modeless window of its owner.
class ReferenceCheck final : public QWidget
{
    Q_OBJECT

public:
    explicit ReferenceCheck(QWidget* owner);

    // The missing names of `index`; `entries` gives the entries' display names.
    void showMissing(const Entries& entries, const ContentIndex& index);
    // While the texts are being read.
    void showReading();
    void showNoArchive();

    QString summary() const;

signals:
    void followRequested(int row);

private:
    void lineActivated(QTreeWidgetItem* line);

    QLabel* lblReferences = nullptr;
    QTreeWidget* lstMissing = nullptr;
};

} // namespace tallowmere
