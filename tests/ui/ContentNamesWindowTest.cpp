// Names and links from the archive's own texts, in the window.

#include "gamehash/GameHash.h"
#include "tests/ui/support/MainFormFixture.h"
#include "ui/viewers/PreviewWindow.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTest>

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

using ContentNames = MainFormFixture;

// A model and a sound the demo catalogue does not know: a stat it knows names both, and the model
// names a texture page the catalogue knows.
std::string modArchive()
{
    return ArchiveWriter()
        .wdg5(9, "mod")
        .list(0x123456)
        .entry(fileNameHash("mybody.pie"), "PIE 3\nTEXTURE 0 page-80-water-1.png 256 256\n")
        .entry(fileNameHash("weapons.json"),
               "{\"model\": \"mybody.pie\", \"sound\": \"audio/sfx/mysound.ogg\"}\n")
        .entry(fileNameHash("page-80-water-1.png"), std::string("\x89PNG\r\n\x1a\n\0\0\0\0", 12))
        .entry(fileNameHash("mysound.ogg"), std::string("OggS\0\0\0\0", 8))
        .build();
}

QTreeWidgetItem* lineOf(QTreeWidget* view, int row)
{
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        if (view->topLevelItem(i)->data(0, Qt::UserRole).toString() == QStringLiteral("item%1").arg(row))
            return view->topLevelItem(i);
    return nullptr;
}

QString fileOf(QTreeWidget* view, int row)
{
    const QTreeWidgetItem* line = lineOf(view, row);
    return line ? line->text(0) : QString();
}

} // namespace

TEST_F(ContentNames, NamesFillInAfterTheListAndTheSelectionStays)
{
    form->LoadArchive(write("mod.wdg", modArchive()));
    QTreeWidget* view = list();
    // The list is shown at once with the names the program knows.
    EXPECT_TRUE(fileOf(view, 0).startsWith(QLatin1Char('$')));
    lineOf(view, 2)->setSelected(true);
    view->setCurrentItem(lineOf(view, 3), 0, QItemSelectionModel::Select);

    QTRY_COMPARE(fileOf(view, 0), QStringLiteral("mybody.pie"));
    EXPECT_EQ(fileOf(view, 1), QStringLiteral("weapons.json"));
    EXPECT_EQ(lineOf(view, 3)->text(0), QStringLiteral("mysound.ogg"));
    EXPECT_EQ(lineOf(view, 3)->text(2), QStringLiteral("audio\\sfx"));
    EXPECT_EQ(view->currentItem(), lineOf(view, 3));
    EXPECT_EQ(view->selectedItems().size(), 2);
    EXPECT_TRUE(lineOf(view, 2)->isSelected());
    EXPECT_EQ(child<QLabel>("lblNamed")->text(),
              QStringLiteral("Named: 4 of 4\n(2 by catalogue, 2 from contents)"));

    prompter.answerMessage(Prompter::Answer::Ok);
    action("viewFileinfo")->trigger();
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_TRUE(prompter.prompts()[0].text.startsWith(QStringLiteral("File info for mysound.ogg\r")));
    EXPECT_TRUE(prompter.prompts()[0].text.endsWith(
        QStringLiteral("Texture page: 0\rnamed by the archive: weapons.json\rUsed by: weapons.json\r")))
        << prompter.prompts()[0].text.toStdString();
}

TEST_F(ContentNames, TheViewMenuSettingGivesBackTheExactNames)
{
    QAction* toggle = action("viewContentNames");
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isChecked()) << "on when the setting is absent";
    EXPECT_TRUE(child<QMenu>("view_menu")->actions().contains(toggle));

    form->LoadArchive(write("mod.wdg", modArchive()));
    QTreeWidget* view = list();
    QTRY_COMPARE(fileOf(view, 0), QStringLiteral("mybody.pie"));

    toggle->trigger();
    EXPECT_EQ(setting("viewContentNames"), QStringLiteral("False"));
    EXPECT_TRUE(fileOf(view, 0).startsWith(QLatin1Char('$')));
    EXPECT_EQ(lineOf(view, 3)->text(2), QString());
    EXPECT_EQ(fileOf(view, 2), QStringLiteral("page-80-water-1.png"));
    EXPECT_EQ(child<QLabel>("lblNamed")->text(), QStringLiteral("Named: 2 of 4"));
    prompter.answerMessage(Prompter::Answer::Ok);
    view->setCurrentItem(lineOf(view, 3));
    action("viewFileinfo")->trigger();
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_TRUE(prompter.prompts()[0].text.endsWith(QStringLiteral("Texture page: 0\r")));

    toggle->trigger();
    EXPECT_EQ(fileOf(view, 0), QStringLiteral("mybody.pie"));

    // A window started with the setting off reads no texts at all.
    toggle->trigger();
    makeForm();
    EXPECT_FALSE(action("viewContentNames")->isChecked());
    form->LoadArchive(write("mod.wdg", modArchive()));
    QTest::qWait(200);
    EXPECT_TRUE(fileOf(list(), 0).startsWith(QLatin1Char('$')));
}

TEST_F(ContentNames, ClosingWhileTheTextsAreReadLosesNothing)
{
    // A load followed at once by a close or another load: the first scan's names never reach the
    // second archive.
    form->LoadArchive(write("mod.wdg", modArchive()));
    form->LoadArchive(demoPath());
    QTest::qWait(200);
    EXPECT_EQ(fileOf(list(), 0), QStringLiteral("icevan.pie"));
    EXPECT_EQ(child<QLabel>("lblNamed")->text(),
              QStringLiteral("Named: 24 of 30\n(23 by catalogue, 1 from contents)"));
    form->LoadArchive(write("mod.wdg", modArchive()));
    form->ResetArchiveView();
    QTest::qWait(200);
    expectClosed();
}

TEST_F(ContentNames, TheViewerFollowsUsesAndUsedBy)
{
    form->LoadArchive(write("mod.wdg", modArchive()));
    QTreeWidget* view = list();
    QTRY_COMPARE(fileOf(view, 0), QStringLiteral("mybody.pie"));
    view->setCurrentItem(lineOf(view, 1));
    form->previewCurrentEntry();
    auto* uses = form->findChild<QListWidget*>(QStringLiteral("lstUses"));
    auto* usedBy = form->findChild<QListWidget*>(QStringLiteral("lstUsedBy"));
    ASSERT_TRUE(uses && usedBy);
    ASSERT_EQ(uses->count(), 2);
    EXPECT_EQ(uses->item(0)->text(), QStringLiteral("mybody.pie"));
    EXPECT_EQ(uses->item(1)->text(), QStringLiteral("mysound.ogg"));
    EXPECT_EQ(usedBy->count(), 0);

    emit uses->itemActivated(uses->item(0));
    EXPECT_EQ(view->currentItem(), lineOf(view, 0));
    ASSERT_EQ(usedBy->count(), 1);
    EXPECT_EQ(usedBy->item(0)->text(), QStringLiteral("weapons.json"));
    ASSERT_EQ(uses->count(), 1);
    EXPECT_EQ(uses->item(0)->text(), QStringLiteral("page-80-water-1.png"));

    // An entry the list does not show cannot be gone to: a beep, and the list stays where it is.
    uses->item(0)->setData(Qt::UserRole, 99);
    emit uses->itemActivated(uses->item(0));
    EXPECT_EQ(prompter.beeps(), 1);
    EXPECT_EQ(view->currentItem(), lineOf(view, 0));
}

// A filter that hides the entry shown and every line near it leaves the viewer with a message and
// no links of that entry; once the entry is listed again the viewer and its links come back.
TEST_F(ContentNames, TheViewerLetsGoOfAHiddenEntryAndComesBackToIt)
{
    form->LoadArchive(write("mod.wdg", modArchive()));
    QTreeWidget* view = list();
    QTRY_COMPARE(fileOf(view, 0), QStringLiteral("mybody.pie"));
    view->setCurrentItem(lineOf(view, 1));
    form->previewCurrentEntry();
    auto* uses = form->findChild<QListWidget*>(QStringLiteral("lstUses"));
    auto* links = form->findChild<QWidget*>(QStringLiteral("EntryLinks"));
    auto* viewer = form->findChild<PreviewWindow*>();
    auto* filter = child<QLineEdit>("txtFilter");
    ASSERT_TRUE(uses && links && viewer && filter);
    ASSERT_EQ(uses->count(), 2);

    filter->setText(QStringLiteral("no such name"));
    ASSERT_TRUE(viewer->showsMessage());
    EXPECT_EQ(uses->count(), 0);
    EXPECT_TRUE(links->isHidden());

    // Another filter that lists lines, none of them the entry: still the message.
    filter->setText(QStringLiteral("mysound"));
    ASSERT_EQ(view->topLevelItemCount(), 1);
    EXPECT_TRUE(viewer->showsMessage());
    EXPECT_TRUE(links->isHidden());

    filter->clear();
    EXPECT_FALSE(viewer->showsMessage());
    EXPECT_EQ(viewer->row(), 1);
    EXPECT_EQ(view->currentItem(), lineOf(view, 1));
    EXPECT_TRUE(view->selectedItems().isEmpty()) << "coming back changes no selection";
    ASSERT_EQ(uses->count(), 2);
    EXPECT_FALSE(links->isHidden());
}
