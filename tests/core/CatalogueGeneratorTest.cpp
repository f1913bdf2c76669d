/*
 * Checks the conversion of a listing into a catalogue. convertListingLine turns one line into an
 * optional record line (key, name, type, type token, dir), an optional entry line (hash, name,
 * MISCDATA, empty) and a list of problems. generateCatalogue runs it over every line of a listing
 * file and writes the recognised lines to the output in order. The tests cover the line forms,
 * reading the output back through NameCatalogue, the reporting of skipped lines, failures that
 * leave the old output alone, and progress reporting.
 */
#include "catalogue/CatalogueGenerator.h"
#include "catalogue/Catalogues.h"
#include "tests/support/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tallowmere;
using tallowmere::testing::readFile;
using tallowmere::testing::TempDir;

namespace {

// One listing line with the record and entry lines it should give, and how many problems it should
// report.
struct LineCase
{
    const char* what;
    const char* line;
    const char* record; // null: no record line written
    const char* entry;  // null: no entry line written
    int problems;
};

// clang-format off
const LineCase kLineCases[] = {
    {"record: two characters, a token and a space after each bracket",
     "  name=[body1.pie]: 1a2b3c4d type=[IMD]: 2fa8c31 dir=[components\\bodies] size=12",
     "1a2b3c4d,body1.pie,IMD,2fa8c31,components\\bodies", nullptr, 0},
    {"record: the two skipped characters need not be blanks",
     "name=[N]xyKEY type=[T]--U dir=[D]", "KEY,N,T,U,D", nullptr, 0},
    {"record: markers are searched from the line start, in any order",
     "dir=[D] type=[T]: u name=[N]: k", "k,N,T,u,D", nullptr, 0},
    {"record: the first ] after the marker closes the piece",
     "name=[a[b]: k type=[T]: u dir=[d]]", "k,a[b,T,u,d", nullptr, 0},
    {"record: spaces inside brackets are kept",
     "name=[ my file ]: k type=[ T ]: u dir=[ a b ]", "k, my file , T ,u, a b ", nullptr, 0},
    {"record: the type token may be empty",
     "name=[N]: k dir=[D] type=[T]", "k,N,T,,D", nullptr, 0},
    {"entry: hash= at the end of the line",
     "entry = [Game.map] size=1234 hash=10000009", nullptr, "10000009,Game.map,MISCDATA,", 0},
    {"entry: everything after hash= is kept, spaces included",
     "entry = [ a b ] hash= 7e57a11 ", nullptr, " 7e57a11 , a b ,MISCDATA,", 0},
    {"entry: hash= before the entry marker",
     "hash=abc entry = [E]", nullptr, "abc entry = [E],E,MISCDATA,", 0},
    {"both: the record comes first",
     "name=[a b]: k1 type=[T]: u1 dir=[d] entry = [e] hash=h1",
     "k1,a b,T,u1,d", "h1,e,MISCDATA,", 0},
    {"neither marker", "type=[T]: u dir=[D] hash=abc", nullptr, nullptr, 0},
    {"entry marker needs its exact spacing", "entry=[E] hash=abc", nullptr, nullptr, 0},
    {"empty line", "", nullptr, nullptr, 0},
    // Incomplete markers: the marked part is left out and reported.
    {"record: no ] after name=[", "name=[abc", nullptr, nullptr, 1},
    {"record: no type=[", "name=[N]: k dir=[D]", nullptr, nullptr, 1},
    {"record: no ] after type=[", "name=[N]: k type=[T dir=[D", nullptr, nullptr, 1},
    {"record: no dir=[", "name=[N]: k type=[T]: u", nullptr, nullptr, 1},
    {"record: the line ends before the key", "type=[T]: u dir=[D] name=[N]:", nullptr, nullptr, 1},
    {"record: a blank where the key starts", "name=[N]:  k type=[T]: u dir=[D]", nullptr, nullptr, 1},
    {"entry: no ]", "entry = [abc hash=1", nullptr, nullptr, 1},
    {"entry: no hash=", "entry = [abc]", nullptr, nullptr, 1},
    {"entry: nothing after hash=", "entry = [abc] hash=", nullptr, nullptr, 1},
    {"both: a broken record keeps its entry",
     "name=[N] entry = [e] hash=h", nullptr, "h,e,MISCDATA,", 1},
};
// clang-format on

} // namespace

TEST(CatalogueGenerator, LineForms)
{
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.what);
        const ConvertedLine converted = convertListingLine(c.line);
        if (c.record)
            EXPECT_EQ(converted.record.value_or("<none>"), c.record);
        else
            EXPECT_FALSE(converted.record.has_value()) << *converted.record;
        if (c.entry)
            EXPECT_EQ(converted.entry.value_or("<none>"), c.entry);
        else
            EXPECT_FALSE(converted.entry.has_value()) << *converted.entry;
        EXPECT_EQ(static_cast<int>(converted.problems.size()), c.problems);
    }
}

TEST(CatalogueGenerator, OutputReadsBackAsANameCatalogue)
{
    NameCatalogue names;
    // The converter's output lines go straight into a catalogue, then are found by their first
    // field, the key or hash.
    names.addLine(*convertListingLine("name=[body1.pie]: 1a2b3c4d type=[IMD]: 2fa8c31 dir=[d]").record);
    names.addLine(*convertListingLine("entry = [Game.map] hash=10000009").entry);
    const auto* record = names.FindFileName("1a2b3c4d");
    ASSERT_NE(record, nullptr);
    // The row compares against four values; the record line's dir field is not among them.
    EXPECT_EQ(*record, (NameCatalogue::Row{"1a2b3c4d", "body1.pie", "IMD", "2fa8c31"}));
    const auto* entry = names.FindFileName("10000009");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(*entry, (NameCatalogue::Row{"10000009", "Game.map", "MISCDATA", ""}));
}

TEST(CatalogueGenerator, WritesEveryRecognisedLineInOrder)
{
    TempDir dir;
    // CR LF line ends are not part of a line, and the last line has no line end at all.
    const std::string listing =
        dir.write("listing.txt", "header line\r\n"
                                 "entry = [e1] hash=h1\r\n"
                                 "name=[n]: k type=[t]: u dir=[d] entry = [e2] hash=h2\n"
                                 "\n"
                                 "name=[last]: k9 type=[t]: u dir=[d]");
    // Five lines in: the header has neither marker and the blank line is empty, so neither writes
    // anything nor counts as skipped; the third line gives two output lines, record first.
    const GeneratorOutcome outcome = generateCatalogue(listing, dir.file("Files2.txt"));
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(readFile(dir.file("Files2.txt")), "h1,e1,MISCDATA,\n"
                                                "k,n,t,u,d\n"
                                                "h2,e2,MISCDATA,\n"
                                                "k9,last,t,u,d\n");
    // The unterminated last line still counts as read.
    EXPECT_EQ(outcome.linesRead, 5u);
    EXPECT_EQ(outcome.linesWritten, 4u);
    EXPECT_TRUE(outcome.skipped.empty());
}

TEST(CatalogueGenerator, EmptyListingGivesAnEmptyCatalogueInPlaceOfTheOldOne)
{
    TempDir dir;
    dir.write("Files2.txt", "old,contents,T,D\n");
    // An empty listing still replaces the old catalogue: the file remains and is emptied.
    const GeneratorOutcome outcome = generateCatalogue(dir.write("listing.txt", ""), dir.file("Files2.txt"));
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_TRUE(std::filesystem::exists(dir.file("Files2.txt")));
    EXPECT_EQ(readFile(dir.file("Files2.txt")), "");
}

TEST(CatalogueGenerator, NamesTheLinesItLeftOut)
{
    TempDir dir;
    const std::string listing = dir.write("listing.txt", "entry = [a] hash=1\nname=[broken\nentry = [b]\n");
    const GeneratorOutcome outcome = generateCatalogue(listing, dir.file("Files2.txt"));
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(readFile(dir.file("Files2.txt")), "1,a,MISCDATA,\n");
    // The first line converts; the second has a record marker with no closing bracket and the
    // third an entry marker with no hash=, each left out and reported by its 1-based line number.
    ASSERT_EQ(outcome.skipped.size(), 2u);
    EXPECT_EQ(outcome.skipped[0].lineNumber, 2u);
    EXPECT_EQ(outcome.skipped[0].reason, "record line: no \"]\" after \"name=[\"");
    EXPECT_EQ(outcome.skipped[1].lineNumber, 3u);
    EXPECT_EQ(outcome.skipped[1].reason, "entry line: no \"hash=\"");
}

TEST(CatalogueGenerator, FailuresAreReportedAndTouchNothing)
{
    TempDir dir;
    dir.write("Files2.txt", "old\n");
    const std::string listing = dir.write("listing.txt", "entry = [a] hash=1\n");

    GeneratorOutcome outcome = generateCatalogue(dir.file("missing.txt"), dir.file("Files2.txt"));
    EXPECT_FALSE(outcome.ok);
    // rfind at position 0 is a prefix test: the error must begin with this text, whatever the
    // system adds after it.
    EXPECT_EQ(outcome.error.rfind("Cannot open the listing " + dir.file("missing.txt") + ": ", 0), 0u)
        << outcome.error;
    EXPECT_EQ(readFile(dir.file("Files2.txt")), "old\n");

    // A folder passed as the listing fails too, and the old output is still untouched.
    outcome = generateCatalogue(dir.path(), dir.file("Files2.txt"));
    EXPECT_FALSE(outcome.ok) << "a folder is no listing";
    EXPECT_EQ(readFile(dir.file("Files2.txt")), "old\n");

    // The output's folder does not exist, so creating the output fails.
    outcome = generateCatalogue(listing, dir.file("no-such-folder/Files2.txt"));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error.rfind("Cannot create " + dir.file("no-such-folder/Files2.txt") + ": ", 0), 0u)
        << outcome.error;

    std::filesystem::create_directory(dir.file("taken"));
    // A folder in the output's place fails and is left a folder.
    outcome = generateCatalogue(listing, dir.file("taken"));
    EXPECT_FALSE(outcome.ok) << "a folder stands where the output should go";
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken")));
}

TEST(CatalogueGenerator, ProgressCountsEachLineAsItsLengthPlusThree)
{
    TempDir dir;
    // Ten lines of 7 characters and a line feed: 80 bytes, counted 10, 20, ... 100. Only counts
    // below the length move the bar; halves round to the even neighbour.
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "abcdefg\n";
    std::vector<int> seen;
    generateCatalogue(dir.write("listing.txt", text), dir.file("Files2.txt"),
                      [&](int percent) { seen.push_back(percent); });
    // Each line counts 7 + 3 = 10 against the 80 bytes: 10/80 is 12.5%, rounded to 12; 30/80 is
    // 37.5%, rounded to 38. The tenth line reaches 80, not below the length, so it adds no value;
    // the list ends with a 0.
    EXPECT_EQ(seen, (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 0}));
}
