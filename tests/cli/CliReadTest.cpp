/*
 * Runs the tallowmere-cli read commands in-process through runCli and checks their exit status,
 * standard output and standard error against archives written into a temporary folder. The fixture
 * writes the two demo archives before each test. The tests then cover list and header output in
 * text and JSON, reading single entries with entry and cat, and the one-line errors for foreign,
 * truncated, damaged or missing files. They also cover how catalogue folders are found, usage
 * errors, the Latin-1 to UTF-8 conversion of catalogue text, and "--" ending option parsing.
 */
#include "archive/Latin1Text.h"
#include "cli/Cli.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/DemoArchives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tallowmere;
using tallowmere::testing::ArchiveWriter;
using tallowmere::testing::CliResult;
using tallowmere::testing::runCli;
using tallowmere::testing::TempDir;

namespace {

// Each test gets a fresh TempDir, and both demo archives are written into it by the member
// initialisers, so they exist before the test body runs.
class CliRead : public ::testing::Test
{
protected:
    TempDir dir;
    // dir must stay declared above demo and demo4: members are initialised in declaration order,
    // and write needs the folder already made.
    std::string demo = dir.write("demo.wdg", tallowmere::testing::demoArchive());
    std::string demo4 = dir.write("demo4.wdg", tallowmere::testing::demoArchive4());
};

} // namespace

// By default list prints one tab-separated line per entry and hides pass-through entries and the
// second entry of a repeated name; the second run shows the options that undo this.
TEST_F(CliRead, ListShowsTheWindowsDefaultFilters)
{
    const CliResult r = runCli({"list", demo});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The columns are key, file name, type and directory; the directory keeps its backslash as the
    // window shows it.
    EXPECT_NE(r.out.find("item0\ticevan.pie\tIMD\tcomponents\\bodies\n"), std::string::npos);
    EXPECT_NE(r.out.find("item6\t$BAD1DEA.js\tJAVASCRIPT\t\n"), std::string::npos);
    EXPECT_NE(r.out.find("\tGame.map\tMISCDATA\tMap1\n"), std::string::npos);
    // Matched from the tab before the name, so the row key of this entry is not pinned.
    EXPECT_NE(r.out.find("\t(2) $10000009.gam\tMISCDATA\t\n"), std::string::npos);
    EXPECT_EQ(r.out.find("item9\t"), std::string::npos) << "pass-through hidden";
    EXPECT_EQ(r.out.find("item19\t"), std::string::npos) << "duplicate weapons.json hidden";

    // --duplicates and --passthru bring back the hidden rows, while --no-map drops the Game.map
    // row that the default output shows.
    const CliResult all = runCli({"list", "--duplicates", "--passthru", "--no-map", demo});
    EXPECT_NE(all.out.find("item9\t$7E57A11\tMISCDATA\t\n"), std::string::npos);
    EXPECT_NE(all.out.find("item19\tweapons.json"), std::string::npos);
    EXPECT_EQ(all.out.find("Game.map"), std::string::npos);
}

TEST_F(CliRead, ListJson)
{
    // The JSON is compared whole, so any change to field order, spacing or the field set breaks
    // this test; each row object sits on its own line after one space, and the last row has no
    // trailing comma.
    const CliResult r = runCli({"list", "--json", "--passthru", demo4});
    ASSERT_EQ(r.status, 0) << r.err;
    // The hashes are printed as uppercase hex strings without leading zeros (for example "4E14"),
    // and nameSource tells a catalogue name from a content tag.
    EXPECT_EQ(
        r.out,
        "[\n"
        " {\"row\":0,\"key\":\"item0\",\"file\":\"brief1a.txt\",\"type\":\"SMSG\",\"directory\":\"messages\","
        "\"bold\":true,\"size\":22,\"nameHash\":\"7175444\",\"typeHash\":\"E778391\",\"resourceList\":\"cam1."
        "wrf\","
        "\"softwareFlag\":0,\"texturePage\":255,\"passThrough\":false,\"nameSource\":\"catalogue\","
        "\"mentionedBy\":null},\n"
        " {\"row\":1,\"key\":\"item1\",\"file\":\"icevan.pie\",\"type\":\"IMD\",\"directory\":"
        "\"components\\\\bodies\",\"bold\":true,\"size\":15,\"nameHash\":\"A5BE375\",\"typeHash\":\"4E14\","
        "\"resourceList\":\"cam1.wrf\",\"softwareFlag\":1,\"texturePage\":0,\"passThrough\":false,"
        "\"nameSource\":\"catalogue\",\"mentionedBy\":null},\n"
        " {\"row\":2,\"key\":\"item2\",\"file\":\"Game.map\",\"type\":\"MISCDATA\",\"directory\":\"Map1\","
        "\"bold\":true,\"size\":16,\"nameHash\":\"30000001\",\"typeHash\":\"E778391\",\"resourceList\":"
        "\"cam1.wrf\","
        "\"softwareFlag\":0,\"texturePage\":255,\"passThrough\":false,\"nameSource\":\"tag\",\"mentionedBy\":"
        "null}\n"
        "]\n");
}

TEST_F(CliRead, Header)
{
    // This JSON is also compared exactly: of the 30 entries, 23 are named and 1 takes its texture
    // page from contents.
    CliResult r = runCli({"header", "--json", demo});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"format\":\"wdg\",\"version\":5,\"internalId\":\"12\",\"internalName\":\"demo\","
              "\"required\":[\"(3) mp\","
              "\"(1) warzone\"],\"wrf\":[\"basic.wrf (10)\",\"$A11CE36.wrf (12)\",\"$A11CE37 (0)\","
              "\"$A11CE38 (2)\",\"stats.wrf (6)\"],\"entryCount\":30,\"named\":23,\"namedFromContents\":1,"
              "\"namedRemembered\":0}\n")
        << "named: 10 by the catalogue, 13 by a content tag (the .gam ones too); the truck's texture page "
           "from "
           "contents";
    // Without --json the header is printed as aligned "Label: value" lines, and each resource list
    // shows its entry count in brackets.
    r = runCli({"header", demo4});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Internal name: warzone\n"), std::string::npos);
    EXPECT_NE(r.out.find("  cam1.wrf (3)\n"), std::string::npos);
    EXPECT_NE(r.out.find("Entries:       3\nNamed:         3 of 3 (3 by catalogue, 0 from contents)\n"),
              std::string::npos)
        << r.out;

    // This folder holds a Files.txt that names nothing, so loading it succeeds with status 0,
    // unlike a folder without Files.txt; the named count falls from 23 to 16.
    TempDir empty;
    empty.write("Files.txt", "");
    r = runCli({"header", "--catalogues", empty.path(), demo});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Entries:       30\nNamed:         16 of 30 (13 by catalogue, 3 from contents)\n"),
              std::string::npos)
        << "without catalogue names only the tagged entries are named, and the texture pages the models "
           "name\n"
        << r.out;
}

TEST_F(CliRead, EntryAndCat)
{
    // entry prints a fixed block for one row; an empty software flag still prints its label
    // followed by a space.
    CliResult r = runCli({"entry", demo, "8"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "File info for $DEADBEEF\n\nHex filename: DEADBEEF\nSize in bytes: 31\n"
                     "Contained in wrf: basic.wrf\nSoftware flag: \nTexture page: 254\n");

    // cat writes the entry's raw data with no newline added.
    r = runCli({"cat", demo, "7"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "unnamed miscellaneous data");

    // A pass-through entry has no data to print: the status is 1, the reason goes to standard
    // error and nothing reaches standard output.
    r = runCli({"cat", demo, "9"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("pass-through"), std::string::npos);
    EXPECT_EQ(r.out, "");

    // The demo has rows 0 to 29, so 30 is one past the end; "-1" is negative, "x" is not a number
    // and "3x" has trailing text. The "--" keeps "-1" from being read as an option.
    for (const char* bad : {"30", "-1", "x", "3x"}) {
        r = runCli({"entry", demo, "--", bad});
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_NE(r.err.find("No entry at row"), std::string::npos) << bad;
    }
}

TEST_F(CliRead, CatReportsDataBeyondTheEnd)
{
    std::string bytes = tallowmere::testing::demoArchive4();
    bytes.resize(bytes.size() - 5); // cut into the last entry's data
    // Row 2 is the last of demo4's three entries, so its data now runs past the cut; cat must fail
    // rather than print a partial entry.
    const CliResult r = runCli({"cat", dir.write("cut.wdg", bytes), "2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Read past end of file"), std::string::npos);
    EXPECT_EQ(r.out, "");
}

TEST_F(CliRead, Failures)
{
    // The records are laid out as a valid WDG5 archive, and only the magic is replaced with
    // lowercase "wdg5", so this shows the magic check is case-sensitive.
    const std::string foreign =
        dir.write("foreign.wdg", ArchiveWriter().wdg5(1, "forced").magic("wdg5").build());
    CliResult r = runCli({"list", foreign});
    EXPECT_EQ(r.status, 1);
    // Every error line is the program name, the path and the message; for a foreign magic the
    // message names --force as the way to read the file anyway.
    EXPECT_EQ(r.err, "tallowmere-cli: " + foreign +
                         ": Invalid file format. Its magic is not WDG4 or WDG5; --force reads it as WDG5.\n");
    // With --force the WDG5 records behind the wrong magic read correctly, so header succeeds and
    // shows the internal name.
    r = runCli({"header", "--force", "--json", foreign});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"internalName\":\"forced\""), std::string::npos);
    // A text read as an archive: the loader's terse description gets the reason.
    std::string prose = "# A read-me\n";
    // The text grows past 200000 bytes and holds no NUL, so a name field read as a NUL-terminated
    // string never ends.
    while (prose.size() < 200000)
        prose += "Some words of a text file, with no NUL anywhere in them.\n";
    const std::string readme = dir.write("README.md", prose);
    r = runCli({"list", "--force", readme});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "tallowmere-cli: " + readme +
                  ": Invalid file format. Its magic is not WDG4 or WDG5, and read as WDG5 (--force) its "
                  "records make no sense: Out of string space (its names run on for megabytes without an "
                  "end)\n");

    // file gives a path inside the folder without creating anything there.
    const std::string missing = dir.file("missing.wdg");
    r = runCli({"list", missing});
    EXPECT_EQ(r.status, 1);
    // For a path that does not exist, the system's error text follows the path.
    EXPECT_EQ(r.err, "tallowmere-cli: " + missing + ": No such file or directory\n");

    std::string damaged = tallowmere::testing::demoArchive();
    // The 32-bit field at byte offset 4 is overwritten with 0x7FFFFFFF before the archive is
    // listed.
    tallowmere::testing::put32(damaged, 4, 0x7FFFFFFF);
    r = runCli({"list", dir.write("damaged.wdg", damaged)});
    EXPECT_EQ(r.status, 1);
    // Past the real lists the reader takes the data for list records: it stops at the end of the
    // file or at the entry table's capacity, whichever those bytes reach first.
    EXPECT_TRUE(r.err.find(": Read past end of file (a record lies beyond the end of the file)\n") !=
                    std::string::npos ||
                r.err.find(": Subscript out of range (an archive holds at most 5001 entries)\n") !=
                    std::string::npos)
        << r.err;
}

// A catalogue folder the user named must hold Files.txt and must exist; without --catalogues a
// missing catalogue is reported and the entries get "$" names, as in the window.
TEST_F(CliRead, MissingCataloguesFailWhenNamedAndGiveDollarNamesOtherwise)
{
    // dir holds only the archives and no Files.txt; a folder named with --catalogues must have
    // one, so the list fails and prints nothing.
    CliResult r = runCli({"list", "--catalogues", dir.path(), demo4});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tallowmere-cli: Error loading " + dir.path() + "/Files.txt\n");
    EXPECT_EQ(r.out, "");
    // A path that does not exist at all gets a different message than an existing folder that
    // lacks Files.txt.
    r = runCli({"list", "--catalogues", dir.file("nowhere"), demo4});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tallowmere-cli: " + dir.file("nowhere") +
                         ": --catalogues names no folder (No such file or directory)\n");

    // cli::run is called directly, instead of runCli, so that Environment.programDir can point the
    // default catalogue lookup at dir, which has no Files.txt.
    std::ostringstream out, err;
    tallowmere::cli::Environment env;
    env.programDir = dir.path();
    // Without --catalogues, the missing default catalogue is reported on standard error, but the
    // status stays 0.
    EXPECT_EQ(tallowmere::cli::run({"list", demo4}, out, err, env), 0);
    EXPECT_EQ(err.str(), "tallowmere-cli: Error loading " + dir.path() + "/Files.txt\n");
    // An unnamed entry shows "$" followed by its name hash in hex, with no directory.
    EXPECT_NE(out.str().find("item0\t$7175444\tMISCDATA\t\n"), std::string::npos);
}

TEST_F(CliRead, UsageErrors)
{
    // Status 2 marks a usage error: no command, an unknown command, a missing archive, an unknown
    // option, a missing row, and an option with no value.
    for (const auto& args : std::vector<std::vector<std::string>>{{},
                                                                  {"frobnicate"},
                                                                  {"list"},
                                                                  {"list", "--bogus", demo},
                                                                  {"entry", demo},
                                                                  {"list", "--catalogues"}}) {
        EXPECT_EQ(runCli(args).status, 2);
    }
    const CliResult help = runCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("tallowmere-cli list"), std::string::npos);
    // The version line is compared exactly.
    EXPECT_EQ(runCli({"--version"}).out, "tallowmere-cli 0.8.1\n");
}

TEST_F(CliRead, TextsAreLatin1InUtf8)
{
    // The Latin-1 byte 0xE9 becomes the two UTF-8 bytes C3 A9.
    EXPECT_EQ(latin1ToUtf8("caf\xe9"), "caf\xc3\xa9");
    TempDir catalogues;
    // The catalogue line holds the key, the name in Latin-1, the type T and an empty directory.
    catalogues.write("Files.txt", "42,caf\xe9.txt,T,\n");
    // One list holding one entry whose name hash is 0x42, which matches the catalogue key 42.
    const std::string archive =
        dir.write("latin.wdg", ArchiveWriter().wdg4().list(1, {{0x0E778391u, 0x42, "x"}}).build());
    const CliResult r = runCli({"list", "--catalogues", catalogues.path(), archive});
    EXPECT_EQ(r.out, "item0\tcaf\xc3\xa9.txt\tT\t\n");
}

// Paths come from the command line and error texts from the system, both already in the
// system's encoding (UTF-8 here): they are printed byte for byte, never converted again.
TEST_F(CliRead, PathsAndSystemTextsArePrintedAsGiven)
{
    // The folder path contains UTF-8 "é" and is never created.
    const std::string cafe = dir.file("caf\xc3\xa9");
    CliResult r = runCli({"list", "--catalogues", cafe, demo4});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "tallowmere-cli: " + cafe + ": --catalogues names no folder (No such file or directory)\n");

    TempDir catalogues;
    // The folder's own name is UTF-8 and is passed through unchanged, while the Files.txt inside
    // it holds Latin-1 text that is converted.
    const std::string folder = catalogues.file("caf\xc3\xa9");
    std::filesystem::create_directory(folder);
    std::ofstream(folder + "/Files.txt") << "42,caf\xe9.txt,T,\n";
    const std::string archive =
        dir.write("latin.wdg", ArchiveWriter().wdg4().list(1, {{0x0E778391u, 0x42, "x"}}).build());
    r = runCli({"list", "--catalogues", folder, archive});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "item0\tcaf\xc3\xa9.txt\tT\t\n") << "the catalogue's Latin-1 text is still converted";

    // A missing archive whose name contains non-ASCII bytes has its path echoed byte for byte.
    r = runCli({"list", cafe + ".wdg"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tallowmere-cli: " + cafe + ".wdg: No such file or directory\n");
}

// "--" ends the options for every command and for --help and --version too: what follows is a
// file name.
TEST_F(CliRead, DoubleDashEndsOptionsIncludingHelpAndVersion)
{
    // The working directory changes so that a file named literally "--help" can be passed by
    // relative path. It is restored right after the three runs, so the checks and later tests run
    // in the original directory.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    dir.write("--help", tallowmere::testing::demoArchive4());
    const CliResult listed = runCli({"list", "--", "--help"});
    // No file named --version exists, so after "--" header fails with the usual missing-file
    // error.
    const CliResult header = runCli({"header", "--", "--version"});
    // This "--help" comes before the "--", so usage is printed and the "x" after it is never
    // opened.
    const CliResult stillHelp = runCli({"list", "--help", "--", "x"});
    std::filesystem::current_path(before);

    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("item0\tbrief1a.txt\tSMSG\tmessages\n"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("Usage:"), std::string::npos);
    EXPECT_EQ(header.status, 1);
    EXPECT_EQ(header.out, "");
    EXPECT_EQ(header.err, "tallowmere-cli: --version: No such file or directory\n");
    EXPECT_EQ(stillHelp.status, 0) << "before the \"--\" it is still an option";
    EXPECT_NE(stillHelp.out.find("Usage:"), std::string::npos);
}
