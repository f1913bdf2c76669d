/*
 * Tests how loadCatalogues reads Files.txt and Types.txt from one directory into a name table and
 * a type table, and how lookups behave on what was loaded. The local helpers write both files into
 * a TempDir and load them into a fresh Catalogues, which a test may then reload over the same
 * object. The tests cover how a line is split into cells, the blank-line and empty-key rules that
 * end a search, the row capacities, what a failed or refused load leaves in place, and the
 * progress callback.
 */
#include "catalogue/Catalogues.h"
#include "tests/support/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace tallowmere;
using tallowmere::testing::TempDir;

namespace {

// Builds count rows of the form "k<i>,name<i>,T,D", with a bare newline at row blankAt; the
// default of -1 matches no row, so no blank line appears. For example, lines(2, 1) gives
// "k0,name0,T,D\n\n".
std::string lines(int count, int blankAt = -1)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += i == blankAt ? "\n" : "k" + std::to_string(i) + ",name" + std::to_string(i) + ",T,D\n";
    return text;
}

// Writes both catalogue files and loads them. EXPECT_TRUE rather than ASSERT_TRUE is used because
// the helper must return a value; a failed load is recorded and the test continues.
Catalogues load(const TempDir& dir, const std::string& files, const std::string& types)
{
    dir.write("Files.txt", files);
    dir.write("Types.txt", types);
    Catalogues catalogues;
    EXPECT_TRUE(loadCatalogues(dir.path(), catalogues).ok);
    return catalogues;
}

} // namespace

TEST(Catalogues, SplitsAtEveryCommaWithoutTrimming)
{
    using Row = NameCatalogue::Row;
    // The result holds at most four cells, and each is kept exactly as written, spaces and
    // backslashes included.
    EXPECT_EQ(splitCatalogueLine<4>("abc, my name , type ,dir\\sub"),
              (Row{"abc", " my name ", " type ", "dir\\sub"}));
    // Cells after the fourth are dropped.
    EXPECT_EQ(splitCatalogueLine<4>("a,b,c,d,e,f"), (Row{"a", "b", "c", "d"}));
    // Cells the line lacks come back as empty strings.
    EXPECT_EQ(splitCatalogueLine<4>("a,b"), (Row{"a", "b", "", ""}));
    EXPECT_EQ(splitCatalogueLine<4>(""), (Row{"", "", "", ""}));
    EXPECT_EQ(splitCatalogueLine<4>("a,b,c,"), (Row{"a", "b", "c", ""}));
}

TEST(Catalogues, LookupRules)
{
    TempDir dir;
    // The first line ends in CRLF, yet cell 3 reads "dir1", so the carriage return is not kept in
    // the cell. The key e778391 appears twice and the first row wins. ABCDEF is stored in upper
    // case, so the lowercase lookup misses and keys compare case-sensitively.
    const Catalogues c = load(dir,
                              "e778391,first.txt,T1,dir1\r\n"
                              "ABCDEF,upper.txt,T,D\r\n"
                              "e778391,second.txt,T2,dir2\n"
                              "12, spaced name , type ,\n"
                              "\n"
                              "77,after-blank.txt,T,D\n",
                              "IMD,2fa8c31,pie\nWAV,,wav\nLATE,99,x\n");
    const auto* first = c.names.FindFileName("e778391");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ((*first)[1], "first.txt");
    EXPECT_EQ((*first)[3], "dir1");
    EXPECT_EQ(c.names.FindFileName("abcdef"), nullptr);
    ASSERT_NE(c.names.FindFileName("12"), nullptr);
    EXPECT_EQ((*c.names.FindFileName("12"))[1], " spaced name ");
    EXPECT_EQ((*c.names.FindFileName("12"))[3], "");
    EXPECT_EQ(c.names.FindFileName("77"), nullptr) << "a blank line ends the searchable part";
    // The blank row and the row after it still count: six lines give six rows, although only the
    // first four are searched.
    EXPECT_EQ(c.names.rowCount(), 6);

    // In Types.txt the key is the second cell. "WAV,,wav" has an empty key at row 1, so row 2
    // ("99") is never reached.
    EXPECT_EQ(c.types.FindType("2fa8c31"), 0);
    EXPECT_EQ(c.types.cell(0, 2), "pie");
    EXPECT_EQ(c.types.FindType("99"), -1) << "an empty type key ends the type search";
}

TEST(Catalogues, RowZeroIsAlwaysSearched)
{
    TempDir dir;
    // Row 0 has an empty key, yet "ab" in row 1 is still found, so an empty key does not end the
    // name search the way it ends the type search. The blank line at row 2 still hides "cd".
    const Catalogues c = load(dir, ",blank key\nab,second,T,D\n\ncd,x,T,D\n", "");
    ASSERT_NE(c.names.FindFileName("ab"), nullptr);
    EXPECT_EQ(c.names.FindFileName("cd"), nullptr);
}

TEST(Catalogues, Capacities)
{
    TempDir dir;
    // lines(5001) writes keys k0 through k5000, and the search covers indices 0 to 4999.
    Catalogues c = load(dir, lines(5001), "");
    EXPECT_EQ(c.names.rowCount(), 5001);
    EXPECT_NE(c.names.FindFileName("k4999"), nullptr);
    EXPECT_EQ(c.names.FindFileName("k5000"), nullptr) << "row 5000 is stored but never found";

    // Reloading into c replaces the earlier tables instead of appending to them.
    c = load(dir, lines(5002), "");
    EXPECT_EQ(c.names.rowCount(), 5001) << "the 5002nd line is not stored";

    std::string types;
    for (int i = 0; i < 52; ++i)
        types += "T" + std::to_string(i) + ",t" + std::to_string(i) + ",e\n";
    c = load(dir, "", types);
    // Of 52 type lines, 51 are stored. The lookup finds t49 at index 49 but not t50 at index 50,
    // so the type search covers indices 0 to 49.
    EXPECT_EQ(c.types.rowCount(), 51);
    EXPECT_EQ(c.types.FindType("t49"), 49);
    EXPECT_EQ(c.types.FindType("t50"), -1);
    // The earlier load held k0; after loading an empty Files.txt it is gone, which confirms that a
    // successful load replaces the table.
    EXPECT_EQ(c.names.FindFileName("k0"), nullptr) << "an empty Files.txt finds nothing";
}

TEST(Catalogues, MissingFilesKeepsBothTablesAndReportsThePath)
{
    TempDir dir;
    Catalogues c = load(dir, "ab,name,T,D\n", "IMD,2fa8c31,pie\n");
    // Files.txt is removed after a good load, so the reload fails against tables that are already
    // filled.
    std::remove(dir.file("Files.txt").c_str());
    const CatalogueLoadResult result = loadCatalogues(dir.path(), c);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Error loading " + dir.path() + "/Files.txt");
    EXPECT_NE(c.names.FindFileName("ab"), nullptr);
    EXPECT_EQ(c.types.FindType("2fa8c31"), 0);

    // Never loaded at all: lookups find nothing rather than fail.
    Catalogues none;
    // The directory itself does not exist; the untouched Catalogues then behaves like empty
    // tables.
    EXPECT_FALSE(loadCatalogues(dir.file("nowhere"), none).ok);
    EXPECT_EQ(none.names.FindFileName("ab"), nullptr);
    EXPECT_EQ(none.types.FindType("2fa8c31"), -1);
}

TEST(Catalogues, MissingTypesEmptiesTheTypeTableSilently)
{
    TempDir dir;
    Catalogues c = load(dir, "ab,name,T,D\n", "IMD,2fa8c31,pie\n");
    std::remove(dir.file("Types.txt").c_str());
    EXPECT_TRUE(loadCatalogues(dir.path(), c).ok);
    EXPECT_EQ(c.types.FindType("2fa8c31"), -1);
    EXPECT_NE(c.names.FindFileName("ab"), nullptr);
}

TEST(Catalogues, ReportsProgressAndEndsAtZero)
{
    TempDir dir;
    dir.write("Files.txt", lines(100));
    Catalogues c;
    std::vector<int> seen;
    // The callback gets progress values while 100 lines load; Types.txt is absent, and the load
    // still reports progress.
    loadCatalogues(dir.path(), c, [&](int p) { seen.push_back(p); });
    ASSERT_FALSE(seen.empty());
    // The last value reported is 0, and the peak lies above 50 and at most 100.
    EXPECT_EQ(seen.back(), 0);
    EXPECT_GT(*std::max_element(seen.begin(), seen.end()), 50);
    EXPECT_LE(*std::max_element(seen.begin(), seen.end()), 100);
}

// A catalogue that is a FIFO would block the start until something writes to it, a link to
// /dev/zero would grow without end, and a file past the size limit is no catalogue: each is
// refused with the reason, and both tables keep what they held.
TEST(Catalogues, RefusesWhatIsNoCatalogueAndKeepsBothTables)
{
    // One refused case: which catalogue to replace, how to replace it, and the reason the error
    // message must end with.
    struct Case
    {
        const char* file;
        const char* kind;
        const char* reason;
    };
    const Case cases[] = {
        {"Files.txt", "fifo", "not a regular file"},
        {"Types.txt", "fifo", "not a regular file"},
        {"Files.txt", "device link", "not a regular file"},
        {"Types.txt", "device link", "not a regular file"},
        {"Files.txt", "huge", "larger than 64 MiB"},
        {"Types.txt", "huge", "larger than 64 MiB"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.file) + " " + test.kind);
        // Each case gets a fresh directory, so an earlier FIFO or link cannot affect the next
        // case.
        TempDir dir;
        Catalogues c = load(dir, "ab,name,T,D\n", "IMD,2fa8c31,pie\n");
        const std::string path = dir.file(test.file);
        std::remove(path.c_str());
        const std::string kind = test.kind;
        if (kind == "fifo") {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else if (kind == "device link") {
            ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
        } else {
            // Sparse: one byte over the limit costs no disk.
            dir.write(test.file, "");
            // Truncating to kMaximumCatalogueSize + 1 makes the file exactly one byte over the
            // limit.
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kMaximumCatalogueSize + 1)), 0);
        }
        const CatalogueLoadResult result = loadCatalogues(dir.path(), c);
        EXPECT_FALSE(result.ok);
        // A refused file gets ": <reason>" after the path, while a missing file's message ends at
        // the path.
        EXPECT_EQ(result.message, "Error loading " + path + ": " + test.reason);
        EXPECT_NE(c.names.FindFileName("ab"), nullptr);
        EXPECT_EQ(c.types.FindType("2fa8c31"), 0);
    }
}

TEST(Catalogues, LoadsAFileOfExactlyTheLimit)
{
    TempDir dir;
    std::string files = "ab,name,T,D\n";
    // The 'x' padding brings the file to exactly kMaximumCatalogueSize bytes. It has no final
    // newline, so it forms a second row, which gives the row count of 2.
    files.resize(kMaximumCatalogueSize, 'x');
    Catalogues c = load(dir, files, "");
    EXPECT_NE(c.names.FindFileName("ab"), nullptr);
    EXPECT_EQ(c.names.rowCount(), 2);
}
