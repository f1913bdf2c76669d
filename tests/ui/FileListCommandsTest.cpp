// The file list's context menu and its Copy, Copy hash and Extract selected files commands.

#include "tests/ui/support/MainFormFixture.h"
#include "ui/extract/frmExtract.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <filesystem>

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

// Every test here starts with the window shown, active and loaded with the demo archive, because
// keyboard shortcuts and focus need an active window.
class ListCommands : public MainFormFixture
{
protected:
    void SetUp() override
    {
        form->show();
        form->activateWindow();
        // If the window never becomes active, SetUp fails here instead of letting later key
        // presses go to no window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->LoadArchive(demoPath());
        // Seeding the clipboard with "before" makes a command that copies nothing show up as
        // unchanged text.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    QString clipboard() const { return QGuiApplication::clipboard()->text(); }

    // Only the given lines end up selected. The indexes are rows in the list's current order, so
    // they point to other files after a re-sort.
    void select(std::initializer_list<int> lines) const
    {
        list()->clearSelection();
        for (const int line : lines)
            list()->topLevelItem(line)->setSelected(true);
    }

    // A right click on a line, as the window system delivers it: the press, then the request.
    QMenu* rightClick(int line) const
    {
        // The synthetic mouse click only presses and releases, so the context-menu request is sent
        // separately, as the window system would send it.
        QWidget* viewport = list()->viewport();
        const QPoint at = list()->visualItemRect(list()->topLevelItem(line)).center();
        QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
        // This returns null if the list has not built its menu.
        return list()->findChild<QMenu*>(QStringLiteral("FilelistMenu"));
    }
};

// Separators become "|" so the whole menu layout can be compared as one vector of strings.
std::vector<std::string> captions(const QMenu& menu)
{
    std::vector<std::string> texts;
    for (QAction* action : menu.actions())
        texts.push_back(action->isSeparator() ? "|" : action->text().toStdString());
    return texts;
}

} // namespace

TEST_F(ListCommands, ContextMenuOnALine)
{
    QMenu* menu = rightClick(3);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    // Seven actions are expected, so index 5 is "File info...".
    EXPECT_EQ(captions(*menu), (std::vector<std::string>{"&Preview", "&Open", "E&xtract selected files...",
                                                         "|", "&Copy", "File &info...", "Copy &hash"}));
    // The right click selected the line, and every command can act on it.
    ASSERT_EQ(list()->selectedItems().size(), 1);
    EXPECT_EQ(list()->selectedItems()[0]->text(0), QStringLiteral("lrgexpl.ogg"));
    for (QAction* action : menu->actions())
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    // "File info..." is the View menu's own command.
    EXPECT_EQ(menu->actions()[5], action("viewFileinfo"));
    // The OK answer is set before triggering, so the message box the command opens returns at once
    // and is recorded in prompts().
    prompter.answerMessage(Prompter::Answer::Ok);
    menu->actions()[5]->trigger();
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_TRUE(prompter.prompts()[0].text.startsWith(QStringLiteral("File info for lrgexpl.ogg\r")));
    // The menu is hidden so it does not stay open into the next test.
    menu->hide();
}

TEST_F(ListCommands, WithoutASelectionTheLineCommandsAreDisabledAndCopyNothing)
{
    // The request is sent near the bottom of the viewport, with the current line moved to row 2
    // but nothing selected.
    QWidget* viewport = list()->viewport();
    const QPoint below(10, viewport->height() - 2);
    // The focus on a line that is not selected.
    list()->setCurrentItem(list()->topLevelItem(2), 0, QItemSelectionModel::NoUpdate);
    list()->clearSelection();
    QContextMenuEvent event(QContextMenuEvent::Mouse, below, viewport->mapToGlobal(below));
    QApplication::sendEvent(viewport, &event);
    QMenu* menu = list()->findChild<QMenu*>(QStringLiteral("FilelistMenu"));
    ASSERT_NE(menu, nullptr);
    // All five commands that act on lines are disabled when nothing is selected.
    for (const char* name : {"listPreview", "listOpen", "listExtractSelected", "editCopy", "editCopyHash"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    menu->hide();
    list()->setFocus();
    // Ctrl+C and Copy hash are both tried, and both must leave the "before" text on the clipboard.
    QTest::keyClick(list(), Qt::Key_C, Qt::ControlModifier);
    action("editCopyHash")->trigger();
    EXPECT_EQ(clipboard(), QStringLiteral("before"));
}

TEST_F(ListCommands, CopyPutsTheSelectedLinesInListOrder)
{
    // Selected last to first: the text follows the list.
    list()->topLevelItem(7)->setSelected(true);
    list()->topLevelItem(0)->setSelected(true);
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_C, Qt::ControlModifier);
    // Each line is name, type and directory separated by tabs, with a newline after every line. An
    // empty directory leaves a trailing tab.
    EXPECT_EQ(clipboard(), QStringLiteral("icevan.pie\tIMD\tcomponents\\bodies\n"
                                          "$C0FFEE\tMISCDATA\t\n"));

    // Sorted by name, descending: the list's order is the copy's order.
    QGuiApplication::clipboard()->clear();
    QHeaderView* header = list()->header();
    // Both clicks land inside the File column's header, near its left edge. The comment above
    // gives the resulting order as descending by name.
    const QPoint onFile(header->sectionViewportPosition(0) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, onFile);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, onFile);
    // Selection is done after sorting because the row indexes now refer to the re-sorted order.
    select({0, 1, 2, 3});
    action("editCopy")->trigger(); // the Archive menu's Copy
    EXPECT_EQ(clipboard(), QStringLiteral("weapons.json\tSWEAPON\tstats\n"
                                          "TTypes.ttp\tMISCDATA\tMap2\n"
                                          "TTypes.ttp\tMISCDATA\tMap1\n"
                                          "tertilesc2hw\tTERTILES\ttexpages\n"));
    EXPECT_EQ(action("editCopy")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
}

TEST_F(ListCommands, CtrlCInATextBoxCopiesItsOwnText)
{
    select({0});
    QLineEdit* filter = child<QLineEdit>("txtFilter");
    filter->setFocus();
    filter->setText(QStringLiteral("pie"));
    filter->selectAll();
    QTest::keyClick(filter, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), QStringLiteral("pie"));
}

TEST_F(ListCommands, CopyHashGivesTheNameHashesAsTheWindowWritesThem)
{
    // Rows 0 (A5BE375), 7 (00C0FFEE: no leading zeros) and 8 (DEADBEEF).
    select({0, 7, 8});
    action("editCopyHash")->trigger();
    // Hashes are uppercase hex without leading zeros, each followed by a newline.
    EXPECT_EQ(clipboard(), QStringLiteral("A5BE375\nC0FFEE\nDEADBEEF\n"));
}

TEST_F(ListCommands, ExtractSelectedFilesChoosesSelectedFilesForThisRunOnly)
{
    TempDir destination;
    select({1, 5}); // weapons.json, brief1a.txt
    bool selectedChosen = false;
    // destination and selectedChosen are captured by reference; this is safe because trigger()
    // below blocks in this scope until the dialog closes.
    QTimer::singleShot(0, form.get(), [this, &destination, &selectedChosen] {
        auto* dialog = form->findChild<frmExtract*>();
        ASSERT_NE(dialog, nullptr);
        // No settings: "All files" would be chosen; this run has "Selected files".
        selectedChosen = dialog->findChild<QRadioButton*>(QStringLiteral("radSelected"))->isChecked();
        dialog->findChild<QComboBox*>(QStringLiteral("txtDestination"))
            ->setEditText(QString::fromStdString(destination.path()));
        dialog->findChild<QCheckBox*>(QStringLiteral("chkDirs"))->setChecked(false);
        dialog->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    action("listExtractSelected")->trigger();
    EXPECT_TRUE(selectedChosen);
    std::vector<std::string> written;
    for (const auto& file : std::filesystem::directory_iterator(destination.path()))
        written.push_back(file.path().filename().string());
    // directory_iterator gives no set order, so the names are sorted before comparing.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"brief1a.txt", "weapons.json"}));
    // The remembered choice is untouched, and the Extract command shows it again.
    EXPECT_EQ(setting("AllFiles"), QStringLiteral("True"));
    // Extract is then opened plainly and must show "All files" again, because the selected-files
    // choice applied to that one run only.
    bool allChosen = false;
    QTimer::singleShot(0, form.get(), [this, &allChosen] {
        auto* dialog = form->findChild<frmExtract*>();
        allChosen = dialog->findChild<QRadioButton*>(QStringLiteral("radAllfiles"))->isChecked();
        dialog->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
    });
    action("arcExtract")->trigger();
    EXPECT_TRUE(allChosen);
}

TEST_F(ListCommands, ExtractSelectedFilesKeepsARememberedSelectedFilesChoice)
{
    // "Selected files" is stored as the remembered choice before the command runs.
    settings->setValue(QStringLiteral("Settings"), QStringLiteral("AllFiles"), QStringLiteral("False"));
    select({1});
    // The first run is cancelled. The following Extract command must still show "Selected files",
    // so cancelling did not overwrite the stored choice.
    QTimer::singleShot(0, form.get(), [this] {
        form->findChild<frmExtract*>()->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
    });
    action("listExtractSelected")->trigger();
    bool selectedChosen = false;
    QTimer::singleShot(0, form.get(), [this, &selectedChosen] {
        auto* dialog = form->findChild<frmExtract*>();
        selectedChosen = dialog->findChild<QRadioButton*>(QStringLiteral("radSelected"))->isChecked();
        dialog->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
    });
    action("arcExtract")->trigger();
    EXPECT_TRUE(selectedChosen);
}
