/*
 * Checks fileListItems, which turns an Entries table into FileListItem rows keyed "item" plus the
 * row index, with three switches that show map files, duplicates and pass-through rows. It also
 * checks the bold mark, the progress callback, rowFromKey, and entryInfoMessage's text for one
 * entry.
 */
#include "archive/FileListFilter.h"

#include <gtest/gtest.h>

using namespace tallowmere;

namespace {

// Builds a MISCDATA entry; only the name and the two flags vary between rows.
Entry row(std::string name, bool mapFile = false, bool passThrough = false)
{
    Entry e;
    e.name = std::move(name);
    e.type = "MISCDATA";
    e.mapFile = mapFile;
    e.passThrough = passThrough;
    return e;
}

Entries table(std::vector<Entry> rows)
{
    Entries entries;
    for (Entry& e : rows)
        entries.append(std::move(e));
    return entries;
}

// Joins the keys with single spaces and appends "*" to each bold one, so a whole result compares
// as one string.
std::string keys(const std::vector<FileListItem>& items)
{
    std::string text;
    for (const FileListItem& item : items)
        text += (text.empty() ? "" : " ") + item.key + (item.bold ? "*" : "");
    return text;
}

} // namespace

TEST(FileListFilter, FiltersAndBoldState)
{
    const Entries entries = table({
        row("Feat.bjo", true),    // 0 map file
        row("same"),              // 1
        row("pass", false, true), // 2 pass-through
        row("same"),              // 3 duplicate of 1
        row("Feat.bjo"),          // 4 hidden by the map file's name
        row("Same"),              // 5 differs in case only
        row("Feat.bjo", true),    // 6 map files are never hidden as duplicates
    });
    struct Case
    {
        bool map, duplicates, passThrough;
        const char* keys;
    };
    // Switches are map, duplicates, pass-through. With map files shown and duplicates hidden, row
    // 3 repeats row 1 and row 4 repeats map file 0, so both go, while row 5 stays because its case
    // differs. Map file 6 stays despite its repeated name. With map files hidden, row 4 shows.
    // Whenever pass-through rows are shown, every other row in these cases is bold and the
    // pass-through row is not.
    const Case cases[] = {
        {true, false, false, "item0 item1 item5 item6"},
        {true, false, true, "item0* item1* item2 item5* item6*"},
        {true, true, false, "item0 item1 item3 item4 item5 item6"},
        {false, false, false, "item1 item4 item5"},
        {false, true, true, "item1* item2 item3* item4* item5*"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys(fileListItems(entries, {c.map, c.duplicates, c.passThrough})), c.keys)
            << c.map << c.duplicates << c.passThrough;
}

TEST(FileListFilter, ItemsCarryTheirRowsTexts)
{
    Entry e = row("known.txt");
    e.type = "TEXT";
    e.directory = "dir\\sub";
    // Default options hide the pass-through row 0, yet the one item left keeps its table index 1
    // in its row and key.
    const auto items = fileListItems(table({row("x", false, true), e}), {});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].row, 1);
    EXPECT_EQ(items[0].key, "item1");
    EXPECT_EQ(items[0].file, "known.txt");
    EXPECT_EQ(items[0].type, "TEXT");
    EXPECT_EQ(items[0].directory, "dir\\sub");
    EXPECT_EQ(rowFromKey("item1"), 1);
    EXPECT_EQ(rowFromKey("item17"), 17);
    // A key with no digits, or with non-digits after "item", gives -1.
    EXPECT_EQ(rowFromKey("item"), -1);
    EXPECT_EQ(rowFromKey("itemx"), -1);
}

TEST(FileListFilter, ProgressGrowsWithTheSquareAndEndsAtZero)
{
    std::vector<Entry> rows;
    for (int i = 0; i < 4; ++i)
        rows.push_back(row("r" + std::to_string(i)));
    std::vector<int> seen;
    // An empty table reports only the final 0.
    EXPECT_TRUE(fileListItems(table({}), {}, [&](int p) { seen.push_back(p); }).empty());
    EXPECT_EQ(seen, std::vector<int>{0});
    seen.clear();
    fileListItems(table(rows), {}, [&](int p) { seen.push_back(p); });
    // Progress is the square of the rows done over the square of the total, truncated: 1/16 of 100
    // is 6.25 and becomes 6, 9/16 becomes 56, and 0 follows at the end.
    EXPECT_EQ(seen, (std::vector<int>{6, 25, 56, 100, 0})) << "6.25, 25, 56.25, 100";
}

TEST(EntryInfo, MessageLines)
{
    Entry e = row("Feat.bjo", true);
    e.nameHash = 0x00ABCDEFu;
    e.size = 0;
    e.resourceList = "base.wrf";
    e.softwareFlag = 2;
    e.texturePage = 254;
    // Lines are joined by CR, with a blank line after the title. The hash prints without leading
    // zeros, software flag 2 reads Hardware, and texture page 254 is printed as a number.
    EXPECT_EQ(entryInfoMessage(e),
              "File info for Feat.bjo\r\rHex filename: ABCDEF\rSize in bytes: 0\r"
              "Contained in wrf: base.wrf\rSoftware flag: Hardware\rTexture page: 254\r");
    e.passThrough = true;
    // A pass-through entry prints Passthru in place of its size, even the largest 32-bit one.
    e.size = 4294967295u;
    e.softwareFlag = 3;
    // Software flag 3 gives an empty value, and texture page 255 gives N/A.
    e.texturePage = 255;
    const std::string message = entryInfoMessage(e);
    EXPECT_NE(message.find("\rSize in bytes: Passthru\r"), std::string::npos);
    EXPECT_NE(message.find("\rSoftware flag: \r"), std::string::npos);
    EXPECT_NE(message.find("\rTexture page: N/A\r"), std::string::npos);
    e.softwareFlag = 0;
    EXPECT_NE(entryInfoMessage(e).find("\rSoftware flag: N/A\r"), std::string::npos);
    e.softwareFlag = 1;
    EXPECT_NE(entryInfoMessage(e).find("\rSoftware flag: Software\r"), std::string::npos);
}
