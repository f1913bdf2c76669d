// "Check references": the files the archive's texts mention and the archive lacks, as
// `refs --missing` prints them, each line leading to the entry that mentions it.

#include "ui/viewers/ReferenceCheck.h"
#include "cli/Cli.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"
#include "tests/ui/support/MainFormFixture.h"
#include "ui/viewers/PreviewWindow.h"

#include <QLabel>
#include <QMenu>
#include <QTest>

#include <sstream>

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

// A stat that names a model the archive holds and one it lacks, twice; another that names
// a missing texture page with its folder; a model naming a page the archive holds.
std::string modArchive()
{
    return ArchiveWriter()
        .wdg5(9, "mod")
        .list(0x123456)
        .entry(fileNameHash("mybody.pie"), "PIE 3\nTEXTURE 0 page-80-water-1.png 256 256\n")
        .entry(fileNameHash("weapons.json"),
               "{\"model\": \"mybody.pie\", \"next\": \"lost.pie\", \"again\": \"lost.pie\"}\n")
        .entry(fileNameHash("page-80-water-1.png"), std::string("\x89PNG\r\n\x1a\n\0\0\0\0", 12))
        .entry(fileNameHash("body.json"), "{\"page\": \"texpages/gone.png\", \"body\": \"mybody.pie\"}\n")
        .build();
}

class ReferenceCheckTest : public MainFormFixture
{
protected:
    ReferenceCheck* check() const
    {
        return form->findChild<ReferenceCheck*>(QStringLiteral("ReferenceCheck"));
    }
    QTreeWidget* lines() const { return check()->findChild<QTreeWidget*>(QStringLiteral("lstMissing")); }

    // The lines as `refs --missing` prints them: item key, entry, missing name.
    std::string shown() const
    {
        std::string text;
        for (int i = 0; i < lines()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* line = lines()->topLevelItem(i);
            text += "item" + std::to_string(line->data(0, Qt::UserRole).toInt()) + "\t" +
                    line->text(0).toStdString() + "\t" + line->text(1).toStdString() + "\n";
        }
        return text;
    }

    std::string refsMissing(const QString& archive) const
    {
        std::ostringstream out;
        std::ostringstream err;
        cli::Environment env;
        env.programDir = programDir().toStdString();
        cli::run({"refs", "--missing", archive.toStdString()}, out, err, env);
        return out.str();
    }

    void openCheck() const
    {
        action("viewCheckReferences")->trigger();
        ASSERT_NE(check(), nullptr);
        QTRY_VERIFY(!check()->summary().startsWith(QStringLiteral("Reading")));
    }
};

} // namespace

// The View menu's item opens the window; its lines are the command line's, one per entry and
// name however often the entry repeats it.
TEST_F(ReferenceCheckTest, ListsWhatRefsMissingPrints)
{
    EXPECT_FALSE(action("viewCheckReferences")->isEnabled()) << "no archive yet";
    EXPECT_TRUE(child<QMenu>("view_menu")->actions().contains(action("viewCheckReferences")));
    const QString mod = write("mod.wdg", modArchive());
    form->LoadArchive(mod);
    EXPECT_TRUE(action("viewCheckReferences")->isEnabled());
    openCheck();
    EXPECT_EQ(shown(), "item1\tweapons.json\tlost.pie\nitem3\tbody.json\ttexpages\\gone.png\n");
    EXPECT_EQ(shown(), refsMissing(mod));
    EXPECT_EQ(check()->summary(),
              QStringLiteral("2 files the archive's texts mention are not in the archive."));
    // The name's hash, as the window shows hashes.
    EXPECT_EQ(lines()->topLevelItem(0)->text(2), QString::fromStdString(hashText(fileNameHash("lost.pie"))));
    EXPECT_TRUE(prompter.prompts().empty());
}

// Activating a line goes to the entry that mentions the file and shows it in the viewer; an
// entry a filter hides gets a beep, and the viewer shows no other entry in its place.
TEST_F(ReferenceCheckTest, ALineLeadsToTheEntryThatMentionsIt)
{
    form->LoadArchive(write("mod.wdg", modArchive()));
    openCheck();
    lines()->setCurrentItem(lines()->topLevelItem(1));
    QTest::keyClick(lines(), Qt::Key_Return);
    ASSERT_NE(list()->currentItem(), nullptr);
    EXPECT_EQ(list()->currentItem()->data(0, Qt::UserRole).toString(), QStringLiteral("item3"));
    auto* viewer = form->findChild<PreviewWindow*>(QStringLiteral("PreviewWindow"));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->row(), 3);

    QTest::keyClicks(child<QLineEdit>("txtFilter"), QStringLiteral("body.json"));
    QTRY_COMPARE(list()->topLevelItemCount(), 1);
    lines()->setCurrentItem(lines()->topLevelItem(0)); // weapons.json, filtered out
    QTest::keyClick(lines(), Qt::Key_Return);
    EXPECT_EQ(prompter.beeps(), 1);
    EXPECT_EQ(viewer->row(), 3);
}

// The check reads the texts also with "Names from contents" off, and follows the window: another
// archive, and none.
TEST_F(ReferenceCheckTest, FollowsTheArchiveAlsoWithContentNamesOff)
{
    action("viewContentNames")->trigger();
    ASSERT_FALSE(action("viewContentNames")->isChecked());
    form->LoadArchive(write("mod.wdg", modArchive()));
    openCheck();
    EXPECT_EQ(lines()->topLevelItemCount(), 2);
    EXPECT_TRUE(list()->topLevelItem(0)->text(0).startsWith(QLatin1Char('$'))) << "names stay off";
    // The check's own entry names are the window's.
    EXPECT_EQ(lines()->topLevelItem(0)->text(0), list()->topLevelItem(1)->text(0));

    form->LoadArchive(write("clean.wdg", ArchiveWriter()
                                             .wdg5(9, "clean")
                                             .list(0x1)
                                             .entry(fileNameHash("a.json"), "{\"model\": \"b.pie\"}\n")
                                             .entry(fileNameHash("b.pie"), "PIE 3\n")
                                             .build()));
    QTRY_COMPARE(check()->summary(),
                 QStringLiteral("Every file the archive's texts mention is in the archive."));
    EXPECT_EQ(lines()->topLevelItemCount(), 0);

    action("fileClose")->trigger();
    EXPECT_EQ(check()->summary(), QStringLiteral("No archive is open."));
    EXPECT_FALSE(action("viewCheckReferences")->isEnabled());
}
