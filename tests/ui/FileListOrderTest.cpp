// The file list's order: header clicks as the user gives them, names compared as people read
// them, and the way back to the archive's order.

#include "tests/ui/support/MainFormFixture.h"
#include "tests/ui/support/NamedArchive.h"
#include "ui/main/FileListSorter.h"

#include <QHeaderView>
#include <QTest>

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

class FileListOrder : public MainFormFixture
{
protected:
    void SetUp() override
    {
        // Rows 0 to 5.
        const NamedArchive named = namedArchive({
            {"file10.txt", "MISCDATA", "stats"},
            {"Zulu.txt", "IMD", ""},
            {"file2.txt", "WAV", "audio"},
            {"alpha.txt", "MISCDATA", "stats"},
            {"file02.txt", "TEXPAGE", "texpages"},
            {"ALPHA.txt", "WAV", ""},
        });
        write("Files.txt", named.catalogue);
        form->InitForm(true);
        m_archive = write("named.wdg", named.archive);
        form->LoadArchive(m_archive);
        form->show();
    }

    // A click on the middle of a column's header.
    void clickHeader(int column) const
    {
        QHeaderView* header = list()->header();
        const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
    }

    // The listed rows in list order.
    std::string rows() const
    {
        std::string text;
        for (const MainForm::ListedLine& line : form->listedLines())
            text += (text.empty() ? "" : " ") + std::to_string(line.row);
        return text;
    }

    QString m_archive;
};

int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

TEST(NaturalCompare, LettersWithoutCaseAndNumbersByValue)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        // a              b               a < b: -1
        {"file2", "file10", -1},                               // numbers by value
        {"file10", "file9", 1},                                //
        {"alpha.txt", "Zulu.txt", -1},                         // letters without regard to case
        {"zulu", "ALPHA", 1},                                  //
        {"file.txt", "file2.txt", -1},                         // a dot before a digit, as in their codes
        {"a", "ab", -1},                                       // a prefix first
        {"", "a", -1},                                         //
        {"x007", "x7", 1},                                     // equal numbers: fewer leading zeros first
        {"x007y", "x7z", -1},                                  // ... but only once nothing else differs
        {"x0", "x00", -1},                                     //
        {"ALPHA", "alpha", -1},                                // equal but for case: upper case first
        {"alpha", "alpha", 0},                                 //
        {"v1.10", "v1.9", 1},                                  // every run of digits on its own
        {"99999999999999999999", "100000000000000000000", -1}, // longer than any integer type
        {"page-9.pcx", "page-10.pcx", -1},
        {"\xC9t\xE9", "\xE9T\xC9", -1}, // "Été" and "éTÉ": equal but for case, É before é
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const QString a = QString::fromLatin1(c.a);
        const QString b = QString::fromLatin1(c.b);
        EXPECT_EQ(sign(naturalCompare(a, b)), c.expected);
        EXPECT_EQ(sign(naturalCompare(b, a)), -c.expected);
    }
}

TEST_F(FileListOrder, HeaderClicksSortAndReverseAndArchiveOrderComesBack)
{
    QHeaderView* header = list()->header();
    QAction* archiveOrder = action("viewArchiveOrder");
    EXPECT_EQ(rows(), "0 1 2 3 4 5");
    EXPECT_FALSE(header->isSortIndicatorShown());
    EXPECT_TRUE(archiveOrder->isChecked());

    struct Step
    {
        int column; // clicked header; -1: View > Archive order
        const char* rows;
        Qt::SortOrder indicator;
    };
    // clang-format off
    const Step steps[] = {
        // click  rows in list order   indicator
        {0,      "5 3 2 4 0 1",        Qt::AscendingOrder},  // ALPHA alpha file2 file02 file10 Zulu
        {0,      "1 0 4 2 3 5",        Qt::DescendingOrder}, // the sorted column again: reversed
        {0,      "5 3 2 4 0 1",        Qt::AscendingOrder},  // and back
        {1,      "1 3 0 4 5 2",        Qt::AscendingOrder},  // another column starts ascending; ties by name
        {2,      "5 1 2 3 0 4",        Qt::AscendingOrder},  // empty directories first
        {2,      "4 0 3 2 1 5",        Qt::DescendingOrder},
        {-1,     "0 1 2 3 4 5",        Qt::AscendingOrder},
        {2,      "5 1 2 3 0 4",        Qt::AscendingOrder},  // from archive order, ascending again
    };
    // clang-format on
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.column) + ": " + step.rows);
        if (step.column >= 0)
            clickHeader(step.column);
        else
            archiveOrder->trigger();
        EXPECT_EQ(rows(), step.rows);
        EXPECT_EQ(header->isSortIndicatorShown(), step.column >= 0);
        EXPECT_EQ(archiveOrder->isChecked(), step.column < 0);
        if (step.column >= 0) {
            EXPECT_EQ(header->sortIndicatorSection(), step.column);
            EXPECT_EQ(header->sortIndicatorOrder(), step.indicator);
        }
    }
    // Triggering it again in archive order leaves it checked.
    archiveOrder->trigger();
    archiveOrder->trigger();
    EXPECT_TRUE(archiveOrder->isChecked());
}

TEST_F(FileListOrder, SelectionFollowsItsLinesAndKeysStillNameTheirRows)
{
    list()->topLevelItem(4)->setSelected(true); // file02.txt
    clickHeader(0);
    const QList<QTreeWidgetItem*> selected = list()->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0]->text(0), QStringLiteral("file02.txt"));
    EXPECT_EQ(selected[0]->data(0, Qt::UserRole).toString(), QStringLiteral("item4"));
    EXPECT_EQ(list()->indexOfTopLevelItem(selected[0]), 3);
}

TEST_F(FileListOrder, RefillsKeepTheOrderAndAnotherArchiveStartsInArchiveOrder)
{
    clickHeader(0);
    clickHeader(0);
    action("viewPassthru")->trigger(); // a refill
    EXPECT_EQ(rows(), "1 0 4 2 3 5");
    child<QLineEdit>("txtFilter")->setText(QStringLiteral("file"));
    EXPECT_EQ(rows(), "0 4 2");
    child<QLineEdit>("txtFilter")->clear();

    // The same archive opened again is a new opening too.
    form->LoadArchive(m_archive);
    EXPECT_EQ(rows(), "0 1 2 3 4 5");
    EXPECT_FALSE(list()->header()->isSortIndicatorShown());
    EXPECT_TRUE(action("viewArchiveOrder")->isChecked());
    // And the next click starts ascending, whatever the header's own state.
    clickHeader(0);
    EXPECT_EQ(rows(), "5 3 2 4 0 1");
}

// Directories that differ only in case are one directory to the reader: its lines go by file
// name, whatever the case of each line's directory.
TEST_F(FileListOrder, EqualColumnsWithoutRegardToCaseGoByFileName)
{
    const NamedArchive named = namedArchive({
        {"File1.txt", "TEXT", "Messages"},
        {"file1.pie", "IMD", "messages"},
        {"file1.pie", "IMD", "Messages"},
        {"a.txt", "text", "zz"},
    });
    write("Files.txt", named.catalogue);
    form->InitForm(true);
    form->LoadArchive(write("cased.wdg", named.archive));
    action("viewDuplicate")->trigger();
    ASSERT_EQ(rows(), "0 1 2 3");
    clickHeader(2);
    // Same name and directory but for case: the case decides (upper first), not the row.
    EXPECT_EQ(rows(), "2 1 0 3");
    clickHeader(1);
    EXPECT_EQ(rows(), "1 2 3 0"); // IMD twice, then "text" and "TEXT" by name: a.txt, File1.txt
}
