#include "archive/ListTextFilter.h"

#include <gtest/gtest.h>

using namespace tallowmere;

namespace {

FileListItem line(std::string file, std::string type, std::string directory)
{
    FileListItem item;
    item.file = std::move(file);
    item.type = std::move(type);
    item.directory = std::move(directory);
    return item;
}

} // namespace

TEST(ListTextFilter, MatchesFileTypeOrDirectoryWithoutRegardToCase)
{
    const FileListItem weapons = line("weapons.txt", "WEAPONS", "stats");
    const FileListItem body = line("body1.pie", "IMD", "components\\bodies");
    const FileListItem accented = line("D\xC9J\xC0.txt", "STRRES", ""); // "DÉJÀ.txt"
    const FileListItem times = line("a\xD7"
                                    "b",
                                    "MISCDATA", ""); // "a×b"
    struct Case
    {
        const char* filter;
        const FileListItem& item;
        bool matches;
    };
    const Case cases[] = {
        // filter               line       matches
        {"", weapons, true},
        {"weap", weapons, true},          // the start of the file name
        {"TXT", weapons, true},           // upper case against lower case
        {"Weapons", weapons, true},       // file and type both hold it
        {"sTaTs", weapons, true},         // the directory
        {"ns.t", weapons, true},          // across the dot
        {"weapons.txt.", weapons, false}, // longer than the name
        {"imd", body, true},              // the type
        {"S\\BOD", body, true},           // across the directory's separator
        {"bodies\\", body, false},
        {"body2", body, false},
        {"d\xE9j\xE0", accented, true}, // "déjà" finds "DÉJÀ": Latin-1's own case pairs
        {"\xC9J", accented, true},
        {"e", accented, true}, // in "STRRES"
        {"a\xF7"
         "b",
         times, false}, // ÷ is not the lower case of ×
        {"A\xD7"
         "B",
         times, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(ListTextFilter(c.filter).matches(c.item), c.matches);
    }
}

TEST(ListTextFilter, EmptyAndImpossibleFilters)
{
    const FileListItem any = line("weapons.txt", "WEAPONS", "stats");
    const FileListItem blank = line("", "", "");
    EXPECT_TRUE(ListTextFilter().isEmpty());
    EXPECT_TRUE(ListTextFilter().matches(blank));
    EXPECT_TRUE(ListTextFilter("").matches(any));
    EXPECT_FALSE(ListTextFilter("x").matches(blank));
    // A text that Latin-1 cannot hold matches no line, not even an empty one.
    EXPECT_FALSE(ListTextFilter::nothing().isEmpty());
    EXPECT_FALSE(ListTextFilter::nothing().matches(any));
    EXPECT_FALSE(ListTextFilter::nothing().matches(blank));
}
