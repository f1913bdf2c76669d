/*
 * Tests the Warzone 2100 export, reached from the archive menu, through a WzExportDialog built
 * from a loaded archive, the prompter and a starting folder. The tests read the map list's columns
 * (name, player count, check state, notes), choose tilesets and folders through named child
 * widgets, and export by clicking exportButton or calling exportPackages. Every message is
 * answered by answers queued beforehand on the scripted prompter. Results are judged by the
 * prompts, the dialog's report text and the .wz files in the fixture's temporary folder.
 */
#include "ui/export/WzExportDialog.h"
#include "archive/ArchiveLoader.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/DemoArchives.h"
#include "tests/support/MapArchive.h"
#include "tests/support/MapWriter.h"
#include "tests/ui/support/MainFormFixture.h"
#include "ui/main/MainForm.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>

using namespace tallowmere;
using namespace tallowmere::testing;
namespace fs = std::filesystem;

namespace {

// Adds a two-map archive and a lookup of named dialog widgets to the main-window fixture.
class WzExportDialogTest : public MainFormFixture
{
protected:
    // Builds an archive holding the 4-player map "Dune" and the 2-player map "Nine". Nine's map
    // data is rebuilt by MapWriter(16, 16, 9), which the dialog reports as "version 9 not
    // supported". The archive is loaded with empty catalogues. EXPECT is used because an ASSERT
    // cannot return from a function that returns a value.
    std::unique_ptr<LoadedArchive> loadMaps()
    {
        MapFilesSpec bad = playableMap(2, "Nine");
        bad.map = MapWriter(16, 16, 9).build();
        const std::string path = m_dir.write("maps.wdg", mapArchive({playableMap(4, "Dune"), bad}));
        LoadOutcome outcome = loadArchive(path, Catalogues{}, {});
        EXPECT_EQ(outcome.status, LoadStatus::Loaded);
        return std::move(outcome.archive);
    }

    // Returns the dialog's child of type T with that object name, or nullptr after recording a
    // failure that names it.
    template <typename T>
    static T* in(const QWidget& dialog, const QString& name)
    {
        T* found = dialog.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
};

} // namespace

TEST_F(WzExportDialogTest, TheArchiveMenuHasTheCommandAfterASeparator)
{
    auto* menu = child<QMenu>("archive_menu");
    const QList<QAction*> actions = menu->actions();
    QAction* exportWz = nullptr;
    int at = -1;
    // If several actions carried this name, the last one would win; at keeps its index for the
    // separator check.
    for (int i = 0; i < actions.size(); ++i)
        if (actions[i]->objectName() == QStringLiteral("arcExportWz"))
            exportWz = actions[at = i];
    ASSERT_NE(exportWz, nullptr);
    EXPECT_EQ(exportWz->text(), QStringLiteral("Export for Warzone 2100 4.x..."));
    // Requiring at to be at least 1 ensures actions[at - 1] exists.
    ASSERT_GE(at, 1);
    EXPECT_TRUE(actions[at - 1]->isSeparator());
    EXPECT_FALSE(exportWz->isEnabled()); // no archive yet
    form->LoadArchive(demoPath());
    EXPECT_TRUE(exportWz->isEnabled());
}

TEST_F(WzExportDialogTest, TheDialogListsTheMapsWithTheirTilesetsAndAPreview)
{
    auto archive = loadMaps();
    WzExportDialog dialog(prompter, *archive, QString::fromStdString(m_dir.path()));
    auto* maps = in<QTreeWidget>(dialog, QStringLiteral("mapList"));
    ASSERT_EQ(maps->topLevelItemCount(), 2);
    // Names are shown in lower case, so "Dune" appears as "dune". Column 1 holds the player count,
    // and a map that can go is checked by default.
    EXPECT_EQ(maps->topLevelItem(0)->text(0), QStringLiteral("dune"));
    EXPECT_EQ(maps->topLevelItem(0)->text(1), QStringLiteral("4"));
    EXPECT_EQ(maps->topLevelItem(0)->checkState(0), Qt::Checked);
    // The notes say where the tileset, name and players come from, before anything is written.
    const QString notes = maps->topLevelItem(0)->text(3);
    EXPECT_TRUE(notes.startsWith(QStringLiteral("arizona, guessed from the map's terrain types; ")))
        << notes.toStdString();
    EXPECT_TRUE(notes.contains(QStringLiteral("name from the .gam's level name"))) << notes.toStdString();
    EXPECT_TRUE(notes.contains(QStringLiteral("4 players from its objects"))) << notes.toStdString();
    EXPECT_FALSE(notes.contains(QStringLiteral("warning"))) << notes.toStdString();
    // The map that cannot go says why and is not chosen.
    EXPECT_EQ(maps->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(maps->topLevelItem(1)->text(3).contains(QStringLiteral("version 9 not supported")));
    EXPECT_EQ(in<QComboBox>(dialog, QStringLiteral("tileset1"))->currentText(), QStringLiteral("arizona"));
    const QPixmap preview = in<QLabel>(dialog, QStringLiteral("mapPreview"))->pixmap();
    EXPECT_FALSE(preview.isNull());
    // A tileset the map's terrain types contradict is warned about as soon as it is picked.
    auto* tileset = in<QComboBox>(dialog, QStringLiteral("tileset1"));
    // Picking a tileset rewrites the map's notes at once, so the warning appears before any
    // export.
    tileset->setCurrentIndex(tileset->findText(QStringLiteral("urban")));
    EXPECT_TRUE(maps->topLevelItem(0)->text(3).contains(
        QStringLiteral("warning: the map's terrain types are nearest the arizona tileset's, not the urban")))
        << maps->topLevelItem(0)->text(3).toStdString();
}

TEST_F(WzExportDialogTest, TheNamesShownAreTheOnesTheExportWillWrite)
{
    const std::string path = m_dir.write(
        "twins.wdg", mapArchive({playableMap(2, "Twin"), playableMap(3, "Twin"), playableMap(2, "2fast")}));
    LoadOutcome outcome = loadArchive(path, Catalogues{}, {});
    ASSERT_EQ(outcome.status, LoadStatus::Loaded);
    WzExportDialog dialog(prompter, *outcome.archive, QString::fromStdString(m_dir.path()));
    auto* maps = in<QTreeWidget>(dialog, QStringLiteral("mapList"));
    ASSERT_EQ(maps->topLevelItemCount(), 3);
    EXPECT_EQ(maps->topLevelItem(0)->text(0), QStringLiteral("twin"));
    // Names are made unique within the export: the second "Twin" becomes "twin-2", and a name
    // starting with a digit gets "map-" in front. Each change is explained in column 3.
    EXPECT_EQ(maps->topLevelItem(1)->text(0), QStringLiteral("twin-2"));
    EXPECT_TRUE(maps->topLevelItem(1)->text(3).contains(QStringLiteral("another package of this export")));
    EXPECT_EQ(maps->topLevelItem(2)->text(0), QStringLiteral("map-2fast"));
    EXPECT_TRUE(maps->topLevelItem(2)->text(3).contains(QStringLiteral("beginning with a digit")));
}

TEST_F(WzExportDialogTest, ExportWritesTheChosenMapsAndTheModAndShowsTheReport)
{
    auto archive = loadMaps();
    const std::string out = m_dir.path() + "/out";
    fs::create_directory(out);
    WzExportDialog dialog(prompter, *archive, QString::fromStdString(out));
    auto* maps = in<QTreeWidget>(dialog, QStringLiteral("mapList"));
    // The package name comes from the player count and the edited map name. "My Rush" with 4
    // players becomes "4c-my-rush.wz", in lower case with the blank turned into a hyphen.
    maps->topLevelItem(0)->setText(0, QStringLiteral("My Rush"));
    in<QComboBox>(dialog, QStringLiteral("tileset1"))->setCurrentIndex(2); // rockies
    // One Ok is queued for the summary message "1 package written to ...".
    prompter.answerMessage(Prompter::Answer::Ok);
    in<QPushButton>(dialog, QStringLiteral("exportButton"))->click();
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].text,
              QStringLiteral("1 package written to %1.").arg(QString::fromStdString(out)));
    EXPECT_TRUE(fs::is_regular_file(out + "/4c-my-rush.wz"));
    const QString report = dialog.reportText();
    EXPECT_TRUE(report.contains(QStringLiteral("4c-my-rush.wz: written"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("tileset rockies, chosen"))) << report.toStdString();

    // Choosing the map that cannot go as well: the report names it, the window warns. The package
    // already written is replaced once the user says so.
    maps->topLevelItem(1)->setCheckState(0, Qt::Checked);
    // Yes answers the question about replacing the 4c-my-rush.wz already written, and Ok dismisses
    // the closing warning. The export still returns true although one chosen map failed.
    prompter.answerMessage(Prompter::Answer::Yes);
    prompter.answerMessage(Prompter::Answer::Ok);
    EXPECT_TRUE(dialog.exportPackages());
    EXPECT_EQ(prompter.prompts().back().icon, Prompter::Icon::Warning);
    EXPECT_TRUE(dialog.reportText().contains(
        QStringLiteral("map 2 (map2): not exported: its map: version 9 not supported")))
        << dialog.reportText().toStdString();
    // The map that fails writes no package at all.
    EXPECT_FALSE(fs::exists(out + "/2c-nine.wz"));
}

TEST_F(WzExportDialogTest, BadChoicesAreSaidAndNothingIsWritten)
{
    auto archive = loadMaps();
    WzExportDialog dialog(prompter, *archive, QString::fromStdString(m_dir.path() + "/missing/folder"));
    prompter.answerMessage(Prompter::Answer::Ok);
    EXPECT_FALSE(dialog.exportPackages());
    EXPECT_EQ(prompter.prompts().back().text,
              QStringLiteral("The folder %1 cannot take the packages: No such file or directory.")
                  .arg(QString::fromStdString(m_dir.path() + "/missing/folder")));
    // The destination's missing parent is not created, unlike the single missing folder in the
    // later test.
    EXPECT_FALSE(fs::exists(m_dir.path() + "/missing"));

    in<QLineEdit>(dialog, QStringLiteral("destination"))->setText(QString::fromStdString(m_dir.path()));
    in<QCheckBox>(dialog, QStringLiteral("modPackage"))->setChecked(true);
    // A mod name with capitals and a blank is rejected with a message about lower case. No map
    // package is written either, although the destination is valid by then.
    in<QLineEdit>(dialog, QStringLiteral("modName"))->setText(QStringLiteral("Bad Name"));
    prompter.answerMessage(Prompter::Answer::Ok);
    EXPECT_FALSE(dialog.exportPackages());
    EXPECT_TRUE(prompter.prompts().back().text.contains(QStringLiteral("lower case")));
    EXPECT_FALSE(fs::exists(m_dir.path() + "/4c-dune.wz"));
}

TEST_F(WzExportDialogTest, BrowseChoosesTheFolderAndCancelKeepsIt)
{
    auto archive = loadMaps();
    const QString start = QString::fromStdString(m_dir.path());
    WzExportDialog dialog(prompter, *archive, start);
    auto* folder = in<QLineEdit>(dialog, QStringLiteral("destination"));
    auto* browse = in<QPushButton>(dialog, QStringLiteral("browseButton"));

    prompter.answerChooseFolder(QStringLiteral("/chosen/folder"));
    browse->click();
    EXPECT_EQ(prompter.prompts().back().kind, ScriptedPrompter::Kind::ChooseFolder);
    EXPECT_EQ(prompter.prompts().back().initial, start) << "the dialog opens at the folder shown";
    EXPECT_EQ(folder->text(), QStringLiteral("/chosen/folder"));

    // An empty answer stands for Cancel. The field keeps the earlier choice, and drained confirms
    // both queued answers were used.
    prompter.answerChooseFolder(QString()); // Cancel
    browse->click();
    EXPECT_EQ(folder->text(), QStringLiteral("/chosen/folder"));
    EXPECT_TRUE(prompter.drained());
}

// In the demo archive map 1 cannot go: map 2, the game's own map, is the one shown first.
TEST_F(WzExportDialogTest, TheFirstMapThatCanGoIsShownFirst)
{
    // The demo archive lists two maps; the current item is the second, and its preview is drawn.
    LoadOutcome outcome = loadArchive(m_dir.write("demo.wdg", demoArchive()), Catalogues{}, {});
    ASSERT_EQ(outcome.status, LoadStatus::Loaded);
    WzExportDialog dialog(prompter, *outcome.archive, QString::fromStdString(m_dir.path()));
    auto* maps = in<QTreeWidget>(dialog, QStringLiteral("mapList"));
    ASSERT_EQ(maps->topLevelItemCount(), 2);
    EXPECT_EQ(maps->currentItem(), maps->topLevelItem(1));
    EXPECT_EQ(maps->topLevelItem(1)->text(1), QStringLiteral("4"));
    EXPECT_FALSE(in<QLabel>(dialog, QStringLiteral("mapPreview"))->pixmap().isNull());
}

TEST_F(WzExportDialogTest, TheFolderFieldIsCheckedAndAMissingFolderIsMadeAsTheCommandLineMakesIt)
{
    auto archive = loadMaps();
    // An empty destination is refused with its own message before anything else is checked.
    WzExportDialog dialog(prompter, *archive, QString());
    prompter.answerMessage(Prompter::Answer::Ok);
    EXPECT_FALSE(dialog.exportPackages());
    EXPECT_EQ(prompter.prompts().back().text, QStringLiteral("Give the folder the packages go to."));

    const std::string made = m_dir.path() + "/made";
    in<QLineEdit>(dialog, QStringLiteral("destination"))->setText(QString::fromStdString(made));
    prompter.answerMessage(Prompter::Answer::Ok);
    // A destination one level below an existing folder is created and the package written into it,
    // with a single Ok for the summary.
    EXPECT_TRUE(dialog.exportPackages());
    EXPECT_TRUE(fs::is_regular_file(made + "/4c-dune.wz"));
    EXPECT_TRUE(prompter.drained());
}

// A package of the same name in the folder may be the user's own: it is replaced only on Yes,
// and the question's default is No.
TEST_F(WzExportDialogTest, ReplacingAPackageInTheFolderAsksFirst)
{
    auto archive = loadMaps();
    const std::string out = m_dir.path() + "/out";
    fs::create_directory(out);
    const std::string mine = m_dir.write("out/4c-dune.wz", "the user's own map");
    WzExportDialog dialog(prompter, *archive, QString::fromStdString(out));

    // No keeps the user's file, the summary carries a warning icon, and the report says the file
    // was kept.
    prompter.answerMessage(Prompter::Answer::No);
    prompter.answerMessage(Prompter::Answer::Ok);
    EXPECT_TRUE(dialog.exportPackages());
    const auto prompts = prompter.prompts();
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].text, QStringLiteral("4c-dune.wz already exists in the folder. Replace it?"));
    EXPECT_EQ(prompts[0].buttons, Prompter::Buttons::YesNoDefaultNo);
    EXPECT_EQ(prompts[1].icon, Prompter::Icon::Warning);
    EXPECT_EQ(readFile(mine), "the user's own map");
    EXPECT_TRUE(dialog.reportText().contains(QStringLiteral("it was kept")))
        << dialog.reportText().toStdString();

    prompter.answerMessage(Prompter::Answer::Yes);
    prompter.answerMessage(Prompter::Answer::Ok);
    EXPECT_TRUE(dialog.exportPackages());
    // After Yes the file is replaced by a package whose first two bytes are "PK", the zip
    // signature.
    EXPECT_EQ(readFile(mine).substr(0, 2), "PK");
    EXPECT_TRUE(prompter.drained());
}
