/*
 * Builds the Warzone 2100 export dialog and runs the export from it. The constructor plans every
 * map source found in the archive once and keeps its description and plan in m_descriptions and
 * m_plans, in the same order as the tree's rows and m_sources. It gives each row an editable name,
 * a player count, a tileset box and notes from mapNotes. Picking a row or changing its tileset
 * redraws the preview through mapList_CurrentChanged. exportPackages reads the checked rows and
 * the mod and folder fields back into WzExportOptions, refuses bad input through the prompter
 * before anything is written, then calls exportWz and shows its report.
 */
#include "ui/export/WzExportDialog.h"

#include "archive/ArchiveLoader.h"
#include "imageformats/ImageFormats.h"
#include "render/MapPicture.h"
#include "render/MapTilePage.h"
#include "ui/widgets/Prompter.h"
#include "wz/PackageNames.h"
#include "wz/WzExport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tallowmere {
namespace {

// Columns of the map tree; the name column also carries the row's check box, which decides whether
// the map is exported.
enum Column
{
    NameColumn,
    PlayersColumn,
    TilesetColumn,
    WhyColumn,
};

// Width and height in pixels of the preview label; the map picture is drawn for this side and then
// scaled to fit inside it.
constexpr int kPreviewSide = 192;

// Converts with an explicit length, so the view need not end in a null character.
QString fromLatin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Where the name, players and tileset of a map come from, and what is wrong with it, before
// anything is written.
std::string mapNotes(const PlannedMap& plan)
{
    const MapDescription& description = plan.description;
    std::string contradiction;
    // packageTileset may fill contradiction; when it does, that text is added to the warnings
    // below.
    const TilesetChoice tileset = packageTileset(description, plan.choice, contradiction);
    // Example: a map with 4 players gives "<tileset>; name from <source>; 4 players from
    // <source>", and every problem is then appended as "; warning: <problem>".
    std::string notes = describeTilesetChoice(tileset) + "; name from " + description.nameFrom + "; " +
                        std::to_string(description.players) + " players from " + description.playersFrom;
    // Warnings keep this order: the name notes, then the name error, the tileset contradiction and
    // the start position check.
    std::vector<std::string> problems = plan.nameNotes;
    if (!plan.nameError.empty())
        problems.push_back(plan.nameError);
    if (!contradiction.empty())
        problems.push_back(contradiction);
    // Example: 4 players with objects placing 6 start positions give a warning naming 6; equal or
    // fewer start positions add nothing.
    if (description.players < description.startPositions)
        problems.push_back("its objects give " + std::to_string(description.startPositions) +
                           " start positions: the game drops the others' structures");
    for (const std::string& problem : problems)
        notes += "; warning: " + problem;
    return notes;
}

} // namespace

// Keeps a reference to the archive, which must outlive the dialog, because the preview reads it
// after construction and the export reads it later.
WzExportDialog::WzExportDialog(Prompter& prompter, const LoadedArchive& archive, const QString& folder,
                               QWidget* parent)
    : QDialog(parent), m_prompter(prompter), m_archive(archive)
{
    setObjectName(QStringLiteral("WzExportDialog"));
    setWindowTitle(tr("Export for Warzone 2100 4.x"));
    // Called before the first preview is drawn at the end of this constructor.
    registerImageFormats();

    mapList = new QTreeWidget(this);
    mapList->setObjectName(QStringLiteral("mapList"));
    mapList->setHeaderLabels({tr("Name"), tr("Players"), tr("Tileset"), tr("Notes")});
    mapList->setRootIsDecorated(false);
    mapList->header()->setStretchLastSection(true);
    // One row is added per source, in this order, so row i, m_sources[i], m_descriptions[i] and
    // m_plans[i] all describe the same map.
    m_sources = findMapSources(archive);
    // What each map will be written as, with the names reserved as the export reserves them.
    PackageNames names(gameMapNames());
    for (const MapSource& source : m_sources) {
        // The empty choice asks for the plan with nothing overridden; names is shared across the
        // loop, so each map's name is planned after those of the earlier rows.
        const PlannedMap plan = planMap(names, archive, source, {});
        const MapDescription& description = plan.description;
        auto* item = new QTreeWidgetItem(mapList);
        // A name in the plan's choice wins; an empty one falls back to the name in the map's
        // description.
        item->setText(NameColumn,
                      QString::fromStdString(plan.choice.name.empty() ? description.name : plan.choice.name));
        item->setText(PlayersColumn, QString::number(description.players));
        item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
        // Maps whose description carries an error start unchecked, so a plain Export leaves them
        // out.
        item->setCheckState(NameColumn, description.error.empty() ? Qt::Checked : Qt::Unchecked);
        // The notes column holds either mapNotes or, for a map that can't be exported, only the
        // reason.
        item->setText(WhyColumn,
                      description.error.empty()
                          ? QString::fromStdString(mapNotes(plan))
                          : tr("Can't be exported: %1").arg(QString::fromStdString(description.error)));
        // The tooltip repeats the notes, so text cut off by the column can still be read.
        item->setToolTip(WhyColumn, item->text(WhyColumn));
        auto* tileset = new QComboBox(mapList);
        tileset->setObjectName(QStringLiteral("tileset%1").arg(source.number));
        for (const Tileset known : kTilesets)
            tileset->addItem(fromLatin1(tilesetName(known)), static_cast<int>(known));
        // The index is set before the handler below is connected, so this first choice runs no
        // handler; that matters because m_plans has no entry for this row yet.
        tileset->setCurrentIndex(tileset->findData(static_cast<int>(description.tileset.tileset)));
        mapList->setItemWidget(item, TilesetColumn, tileset);
        // The preview follows the tileset picked for its map.
        // The preview and the notes follow the tileset picked for its map.
        const std::size_t index = m_plans.size();
        connect(tileset, &QComboBox::currentIndexChanged, this, [this, item, tileset, index] {
            // A copy of the original plan with only the tileset replaced; m_plans itself is left
            // untouched, so each change is measured against the plan made in the constructor.
            PlannedMap changed = m_plans[index];
            changed.choice.tileset = static_cast<Tileset>(tileset->currentData().toInt());
            // A map with a description error keeps its "Can't be exported" note.
            if (changed.description.error.empty())
                item->setText(WhyColumn, QString::fromStdString(mapNotes(changed)));
            // Selecting the row makes the preview refer to it; the explicit call redraws even when
            // the row was already current, since currentItemChanged would not fire then.
            mapList->setCurrentItem(item);
            mapList_CurrentChanged();
        });
        m_descriptions.push_back(description);
        m_plans.push_back(plan);
    }
    // Any change of the current row, by mouse, keyboard or the tileset handler, redraws the
    // preview.
    connect(mapList, &QTreeWidget::currentItemChanged, this, &WzExportDialog::mapList_CurrentChanged);

    mapPreview = new QLabel(this);
    mapPreview->setObjectName(QStringLiteral("mapPreview"));
    mapPreview->setFixedSize(kPreviewSide, kPreviewSide);
    mapPreview->setAlignment(Qt::AlignCenter);
    mapPreview->setFrameShape(QFrame::StyledPanel);

    modPackage = new QCheckBox(tr("&Mod package of the other entries:"), this);
    modPackage->setObjectName(QStringLiteral("modPackage"));
    // The mod name starts as the header's internal name passed through packageName, the same
    // function exportPackages uses to check it.
    modName = new QLineEdit(QString::fromStdString(packageName(archive.header.internalName)), this);
    modName->setObjectName(QStringLiteral("modName"));
    jsonObjects = new QCheckBox(tr("Write the maps' objects as &JSON"), this);
    jsonObjects->setObjectName(QStringLiteral("jsonObjects"));
    destination = new QLineEdit(folder, this);
    destination->setObjectName(QStringLiteral("destination"));
    browseButton = new QPushButton(tr("&Browse..."), this);
    browseButton->setObjectName(QStringLiteral("browseButton"));
    connect(browseButton, &QPushButton::clicked, this, &WzExportDialog::browseButton_Click);
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    // The progress bar and report stay hidden until an export runs.
    progress->setVisible(false);
    report = new QPlainTextEdit(this);
    report->setObjectName(QStringLiteral("report"));
    report->setReadOnly(true);
    report->setVisible(false);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    exportButton = buttons->addButton(tr("&Export"), QDialogButtonBox::ActionRole);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    // As the default button it is the one Enter presses in the dialog.
    exportButton->setDefault(true);
    connect(exportButton, &QPushButton::clicked, this, &WzExportDialog::exportButton_Click);
    // Close has the reject role, so it ends the dialog through reject.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* maps = new QHBoxLayout;
    maps->addWidget(mapList, 1);
    maps->addWidget(mapPreview, 0, Qt::AlignTop);
    auto* mod = new QHBoxLayout;
    mod->addWidget(modPackage);
    mod->addWidget(modName, 1);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(destination, 1);
    folderRow->addWidget(browseButton);
    auto* folderLabel = new QLabel(tr("&Folder:"), this);
    folderLabel->setBuddy(destination);
    auto* form = new QFormLayout;
    form->addRow(folderLabel, folderRow);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Each map becomes a .wz map package today's game loads; "
                                    "names, players and tilesets may be changed."),
                                 this));
    layout->addLayout(maps, 1);
    layout->addLayout(mod);
    layout->addWidget(jsonObjects);
    layout->addLayout(form);
    layout->addWidget(progress);
    layout->addWidget(report, 1);
    layout->addWidget(buttons);
    resize(720, 480);
    // The first map that can go is shown first, with its preview; else the first of all.
    int first = 0;
    // Example: three maps whose first two have errors give first = 2; if all three have errors the
    // loop stops at 3, equal to the row count, and the first row is used.
    while (first < static_cast<int>(m_descriptions.size()) && !m_descriptions[first].error.empty())
        ++first;
    if (first == mapList->topLevelItemCount())
        first = 0;
    // With no maps nothing is selected and the preview label stays empty.
    if (mapList->topLevelItemCount() > 0)
        mapList->setCurrentItem(mapList->topLevelItem(first));
}

void WzExportDialog::mapList_CurrentChanged()
{
    // indexOfTopLevelItem gives -1 when no row is current; that, like a description without a
    // GameMap, shows "No picture".
    const int index = mapList->indexOfTopLevelItem(mapList->currentItem());
    if (index < 0 || !m_descriptions[static_cast<std::size_t>(index)].map) {
        mapPreview->setText(tr("No picture"));
        return;
    }
    const GameMap& map = *m_descriptions[static_cast<std::size_t>(index)].map;
    const auto* tileset =
        qobject_cast<QComboBox*>(mapList->itemWidget(mapList->currentItem(), TilesetColumn));
    // The tile page is looked up for the tileset currently chosen in the row's box, not the one
    // first planned.
    const MapTilePage page = findMapTilePage(m_archive, tileset->currentData().toInt());
    // The map is drawn with the tile side mapTileSide picks for the preview size, then scaled to
    // fit 192 by 192 without changing its aspect ratio.
    const QImage picture = mapPicture(map, mapTileSide(map, kPreviewSide), page.image);
    mapPreview->setPixmap(
        QPixmap::fromImage(picture.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio)));
}

void WzExportDialog::exportButton_Click()
{
    // The result is dropped; any refusal has already been shown to the user.
    exportPackages();
}

void WzExportDialog::browseButton_Click()
{
    // An empty answer leaves the field as it was.
    const QString chosen = m_prompter.chooseFolder(this, tr("Folder for the packages"), destination->text());
    if (!chosen.isEmpty())
        destination->setText(chosen);
}

bool WzExportDialog::exportPackages()
{
    // The checks run in this order; each one that fails shows one warning and returns false before
    // any file is touched.
    const QString folder = destination->text();
    if (folder.isEmpty()) {
        m_prompter.message(this, tr("Give the folder the packages go to."), windowTitle(),
                           Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return false;
    }
    WzExportOptions options;
    options.objects = jsonObjects->isChecked() ? ObjectForm::Json : ObjectForm::Binary;
    // Rows are read back by position, so row i is m_sources[i]; the choices, though, are keyed by
    // the source's number, not by row.
    for (int i = 0; i < mapList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = mapList->topLevelItem(i);
        // Only checked rows are exported; their edited name, players and tileset become the map's
        // choice.
        if (item->checkState(NameColumn) != Qt::Checked)
            continue;
        const int number = m_sources[static_cast<std::size_t>(i)].number;
        options.maps.push_back(number);
        MapExportChoice& choice = options.choices[number];
        choice.name = item->text(NameColumn).toStdString();
        choice.players = item->text(PlayersColumn).toInt();
        const auto* tileset = qobject_cast<QComboBox*>(mapList->itemWidget(item, TilesetColumn));
        choice.tileset = static_cast<Tileset>(tileset->currentData().toInt());
    }
    if (modPackage->isChecked()) {
        const std::string name = modName->text().toStdString();
        // packageName(name) != name means the name has characters packageName would change; an
        // empty name is refused too. With the box unchecked, modName stays empty and no mod
        // package is asked for.
        if (packageName(name) != name || name.empty()) {
            m_prompter.message(this, tr("A mod's name is lower case letters, digits, '-' and '_'."),
                               windowTitle(), Prompter::Buttons::Ok, Prompter::Icon::Warning);
            return false;
        }
        options.modName = name;
    }
    // Refused when there is no checked map and no mod package.
    if (options.maps.empty() && options.modName.empty()) {
        m_prompter.message(this, tr("Choose a map or the mod package to export."), windowTitle(),
                           Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return false;
    }
    // A missing folder is made, as the command line makes it.
    if (const std::string why = prepareExportFolder(folder.toStdString()); !why.empty()) {
        m_prompter.message(
            this, tr("The folder %1 cannot take the packages: %2.").arg(folder, QString::fromStdString(why)),
            windowTitle(), Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return false;
    }
    // The packages are written one by one; the window answers between them.
    progress->setVisible(true);
    // Disabled while exportWz runs and enabled again when it returns.
    exportButton->setEnabled(false);
    WzExportCallbacks callbacks;
    callbacks.progress = [this](int done, int total, const std::string&) {
        // The range is set on each call from the total exportWz passes, so the bar needs no count
        // beforehand.
        progress->setRange(0, total);
        progress->setValue(done);
        // Lets the bar and window repaint between packages without handling clicks or keys, so no
        // other handler of this dialog runs in the middle of the export.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // A package of the same name in the folder may be the user's own work: it is replaced only
    // when the user says so.
    callbacks.replaceExisting = [this](const std::string& path) {
        const QString name = QFileInfo(QString::fromStdString(path)).fileName();
        // Only an explicit Yes replaces the file; No, the default, or any other answer keeps it.
        return m_prompter.message(this, tr("%1 already exists in the folder. Replace it?").arg(name),
                                  windowTitle(), Prompter::Buttons::YesNoDefaultNo,
                                  Prompter::Icon::Question) == Prompter::Answer::Yes;
    };
    // Runs on this thread and returns one report per package it tried.
    const std::vector<PackageReport> reports = exportWz(m_archive, folder.toStdString(), options, callbacks);
    exportButton->setEnabled(true);
    // The tallowmere:: prefix picks the free function, since this class has a reportText member of
    // its own.
    report->setPlainText(QString::fromStdString(tallowmere::reportText(reports)));
    report->setVisible(true);
    int written = 0;
    for (const PackageReport& one : reports)
        written += one.written ? 1 : 0;
    const int failed = static_cast<int>(reports.size()) - written;
    // Example: three reports with two written give failed = 1 and "2 of 3 packages written"; all
    // three written give "3 packages written to ...", with its own wording for exactly one.
    if (failed == 0)
        m_prompter.message(this,
                           written == 1 ? tr("1 package written to %1.").arg(folder)
                                        : tr("%1 packages written to %2.").arg(written).arg(folder),
                           windowTitle(), Prompter::Buttons::Ok, Prompter::Icon::Information);
    else
        m_prompter.message(this,
                           tr("%1 of %2 packages written; the report says why the others were not.")
                               .arg(written)
                               .arg(reports.size()),
                           windowTitle(), Prompter::Buttons::Ok, Prompter::Icon::Warning);
    // True once exportWz has run, even if some or all packages failed.
    return true;
}

QString WzExportDialog::reportText() const
{
    // The text of the last export's report; empty before any export.
    return report->toPlainText();
}

} // namespace tallowmere
