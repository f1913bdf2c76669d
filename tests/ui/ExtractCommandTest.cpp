// The Extract command end to end: the toolbar button opens the dialog, OK extracts what the file
// list shows into the chosen folder.

#include "tests/ui/support/MainFormFixture.h"
#include "ui/extract/frmExtract.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <filesystem>

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

using ExtractCommand = MainFormFixture;

// Answers the modal dialog once it is up: destination, "All files", sub-folders, then OK.
void answerDialog(MainForm& form, const QString& destination, bool allFiles, bool subFolders)
{
    // singleShot with a zero delay queues the answers to run inside the modal dialog's own event
    // loop, because trigger() blocks until the dialog closes. destination is copied into the
    // lambda because the lambda runs after this function has returned.
    QTimer::singleShot(0, &form, [&form, destination, allFiles, subFolders] {
        auto* dialog = form.findChild<frmExtract*>();
        // A failed ASSERT here returns only from the lambda. Google Test still records the failure
        // against the running test.
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
        dialog->findChild<QComboBox*>(QStringLiteral("txtDestination"))->setEditText(destination);
        // With allFiles false the "Selected files" choice is ticked, so only the lines selected in
        // the file list are extracted.
        dialog
            ->findChild<QRadioButton*>(allFiles ? QStringLiteral("radAllfiles")
                                                : QStringLiteral("radSelected"))
            ->setChecked(true);
        dialog->findChild<QCheckBox*>(QStringLiteral("chkDirs"))->setChecked(subFolders);
        // Clicking OK closes the modal dialog and starts the extraction, which lets the blocked
        // trigger() in the test return.
        dialog->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
}

} // namespace

TEST_F(ExtractCommand, AllListedFilesIntoSubFolders)
{
    TempDir destination;
    form->LoadArchive(demoPath());
    answerDialog(*form, QString::fromStdString(destination.path()), true, true);
    // The queued answers fill in the dialog and accept it while trigger() waits, so the files are
    // already written when the checks below run.
    action("arcExtract")->trigger();

    namespace fs = std::filesystem;
    const fs::path root = destination.path();
    // Only the first six characters, the header "PIE 2\n", are compared; the rest of the model is
    // not checked.
    EXPECT_EQ(readFile((root / "components" / "bodies" / "icevan.pie").string()).substr(0, 6), "PIE 2\n");
    EXPECT_TRUE(fs::exists(root / "Map1" / "Game.map"));
    EXPECT_TRUE(fs::exists(root / "Map2" / "Feat.bjo"));
    // Two entries share this name, and the file holds the data of the first one.
    EXPECT_EQ(readFile((root / "$C0FFEE").string()), "unnamed miscellaneous data")
        << "first of the duplicates";
    EXPECT_FALSE(fs::exists(root / "$7E57A11")) << "pass-through entries are never written";
    // Once the run has ended, the progress bar is back at zero.
    EXPECT_EQ(child<QProgressBar>("pr")->value(), 0);
    // The chosen folder is remembered under ExtractMRU. The "0" default makes a missing value fail
    // the comparison instead of matching an empty path.
    EXPECT_EQ(settings->value(QStringLiteral("ExtractMRU"), QStringLiteral("0")),
              QString::fromStdString(destination.path()));
}

TEST_F(ExtractCommand, SelectedLinesOnlyAndTheDialogIsKeptWhileHidden)
{
    TempDir destination;
    form->LoadArchive(demoPath());
    list()->topLevelItem(1)->setSelected(true); // weapons.json
    answerDialog(*form, QString::fromStdString(destination.path()), false, false);
    action("arcExtract")->trigger();
    // With sub-folders off and one line selected, the destination must hold exactly one file and
    // no folders.
    std::vector<std::string> written;
    for (const auto& file : std::filesystem::directory_iterator(destination.path()))
        written.push_back(file.path().filename().string());
    EXPECT_EQ(written, std::vector<std::string>{"weapons.json"});

    // The dialog found after the first run is compared with the one found after the second, to
    // show that the same object is reused.
    frmExtract* first = form->findChild<frmExtract*>();
    answerDialog(*form, QString::fromStdString(destination.path()), false, false);
    action("arcExtract")->trigger();
    EXPECT_EQ(form->findChild<frmExtract*>(), first)
        << "OK hides the dialog; the next command shows it again";
}
