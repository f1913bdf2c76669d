#pragma once

#include "archive/MapSources.h"
#include "wz/MapPackage.h"
#include "wz/PackageNames.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace tallowmere {

class Prompter;
struct LoadedArchive;

// "Export for Warzone 2100 4.x": the archive's maps with the name, players and tileset each will
// be written with (each editable), where each came from and the map's problems, and a preview of
// the one chosen, a mod package of the rest, and the folder the
// packages go to. Export writes them one after another with progress and then shows the report.
class WzExportDialog final : public QDialog
{
    Q_OBJECT

public:
    WzExportDialog(Prompter& prompter, const LoadedArchive& archive, const QString& destination,
                   QWidget* parent = nullptr);

    // Exports what the dialog shows; false when nothing was started (a bad folder or no map
    // chosen, said through the prompter). The report is in the dialog afterwards.
    bool exportPackages();
    QString reportText() const;

private:
    void mapList_CurrentChanged();
    void exportButton_Click();
    void browseButton_Click();

    Prompter& m_prompter;
    const LoadedArchive& m_archive;
    std::vector<MapSource> m_sources;
    std::vector<MapDescription> m_descriptions;
    std::vector<PlannedMap> m_plans; // what each map will be written as, before any change

    QTreeWidget* mapList = nullptr;
    QLabel* mapPreview = nullptr;
    QCheckBox* modPackage = nullptr;
    QLineEdit* modName = nullptr;
    QCheckBox* jsonObjects = nullptr;
    QLineEdit* destination = nullptr;
    QPushButton* browseButton = nullptr;
    QProgressBar* progress = nullptr;
    QPlainTextEdit* report = nullptr;
    QPushButton* exportButton = nullptr;
};

} // namespace tallowmere
