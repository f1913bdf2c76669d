#pragma once

#include "catalogue/Catalogues.h"

#include <QStringList>
#include <QWidget>

#include <string>
#include <vector>

class QComboBox;
class QPushButton;
class QTableWidget;

namespace tallowmere {

// The files about to be added to an archive, shown before they go in: each one's name, the name's
// hash and its type (the name catalogue's, else its extension's one type, else a choice), all
// changeable, and the resource list they go into. "Add" asks the editor to add them; "Cancel"
// forgets them.
class AddFilesPanel final : public QWidget
{
    Q_OBJECT

public:
    struct Addition
    {
        std::string file; // the local path
        std::string name; // Latin-1, as the archive holds it
        std::string type;
    };

    explicit AddFilesPanel(QWidget* parent = nullptr);

    // Lists these files (a folder gives every file inside it, in name order) and shows the panel.
    void stage(const QStringList& paths, const Catalogues& catalogues);
    // The resource lists the files may go into, and the one chosen.
    void setLists(const QStringList& names, int chosen);
    void choose(int list);
    int chosenList() const;
    bool empty() const;
    // The files as they are to be added, or why they cannot be (a name the archive cannot hold).
    QString additions(std::vector<Addition>& out) const;
    // Forgets the files and hides the panel.
    void clear();
    void setAddEnabled(bool enabled);

signals:
    void addRequested();

private:
    QTableWidget* stagedFiles = nullptr;
    QComboBox* addTarget = nullptr;
    QPushButton* addConfirm = nullptr;
    QPushButton* addCancel = nullptr;
};

} // namespace tallowmere
