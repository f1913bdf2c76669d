#pragma once

#include "catalogue/Catalogues.h"

#include <QStringList>
#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;
class QTableWidget;

namespace tallowmere {

// The files about to be added to an archive, shown before they go in: each one's name, the name's
// hash, its type (the name catalogue's, else its extension's one type, else a choice) and the
// folder the game loads it from (as the catalogue places the name, else the type's), all
// changeable, and the resource list they go into. A folder typed while several lines are chosen
// is given to them all. "Add" asks the editor to add them; "Cancel" forgets them.
class AddFilesPanel final : public QWidget
{
    Q_OBJECT

public:
    struct Addition
    {
        std::string file; // the local path
        std::string name; // Latin-1, as the archive holds it
        std::string type;
        std::string directory; // "a\\b", Latin-1
        // The file's bytes when they were read as it was staged (a drop: the window it came from
        // may delete its copy before the save); otherwise the file is read when saved.
        std::optional<std::string> data;
    };

    explicit AddFilesPanel(QWidget* parent = nullptr);

    // Lists these files (a folder gives every file inside it, in name order) and shows the panel.
    // With `readNow` their data is read at once; a file that cannot be read is the problem
    // returned (and nothing is staged).
    QString stage(const QStringList& paths, const Catalogues& catalogues, bool readNow = false);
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
    // The folder the line's name and type place it in, until the user types one.
    void placeLine(int row);

    const Catalogues* m_catalogues = nullptr;
    std::map<QString, std::string> m_read; // data read when staged, by the file's path
    QTableWidget* stagedFiles = nullptr;
    QComboBox* addTarget = nullptr;
    QPushButton* addConfirm = nullptr;
    QPushButton* addCancel = nullptr;
};

} // namespace tallowmere
