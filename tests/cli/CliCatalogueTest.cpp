/*
 * Runs the command-line tool through runCli and checks its exit status, its standard output and
 * error, and, with --output, the file it writes. The hash suite feeds table rows to one test body.
 * The catalogue tests write resource lists (.wrf files) into a temporary folder, then check the
 * catalogue lines and their order, the collision and error reports, the line limits, and the
 * folder that each list's own line carries. As the rows expect, exit status 0 is success, 1 a
 * failed run and 2 a usage error.
 */
#include "cli/Cli.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/support/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using tallowmere::testing::CliResult;
using tallowmere::testing::readFile;
using tallowmere::testing::runCli;
using tallowmere::testing::TempDir;

namespace {

// Keys worked out apart from the code under test (a few lines of Python over the bytes).
struct HashRow
{
    // A row label only; the test body never reads it.
    const char* what;
    std::vector<std::string> args;
    int status;
    // The expected standard output: for each argument, its key, a tab and the text as given.
    std::string out;
};

class CliHash : public ::testing::TestWithParam<HashRow>
{};

TEST_P(CliHash, PrintsKeyTabText)
{
    const CliResult r = runCli(GetParam().args);
    // Standard error is shown when the status differs, to explain the failure.
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    EXPECT_EQ(r.out, GetParam().out);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, CliHash, ::testing::Values(
    HashRow{"name form, one line each",  {"hash", "Game.map", "GAME.MAP", "tut.wrf"}, 0, "61635d0\tGame.map\n61635d0\tGAME.MAP\n9a53c36\ttut.wrf\n"},
    HashRow{"type form",                 {"hash", "--type", "MISCDATA", "IMD", "WAV"}, 0, "e778391\tMISCDATA\n4e14\tIMD\n5b66\tWAV\n"},
    HashRow{"type form keeps the case",  {"hash", "--type", "imd"},                    0, "7034\timd\n"},
    HashRow{"UTF-8 argument hashed as its Latin-1 bytes",
                                         {"hash", "caf\xc3\xa9.txt"},                  0, "62a3da4\tcaf\xc3\xa9.txt\n"},
    HashRow{"bytes that are no UTF-8 are taken as they are",
                                         {"hash", "caf\xe9.txt"},                      0, "62a3da4\tcaf\xe9.txt\n"},
    HashRow{"a character beyond Latin-1 fails, the others print",
                                         {"hash", "\xe2\x82\xac.txt", "A"},            1, "41\tA\n"},
    HashRow{"no text is a usage error",  {"hash"},                                     2, ""},
    HashRow{"--types belongs to catalogue",
                                         {"hash", "--types", "A"},                     2, ""}));
// clang-format on

class CliCatalogue : public ::testing::Test
{
protected:
    // Each test of the fixture gets a fresh temporary folder.
    TempDir dir;
};

TEST_F(CliCatalogue, NameLinesInStableOrderWithEachListsOwnLine)
{
    // Folders are searched recursively and in path order, whatever order the files were made in.
    dir.write("data/wrf/sub/b.wrf", "directory \"audio/sfx\"\nfile WAV \"beep.ogg\"\n");
    // In name form, "intfac.img" and "INTFAC.IMG" share a key, as Game.map and GAME.MAP do in the
    // hash rows, so the second line adds nothing and, with r.err empty, prints no collision
    // either.
    dir.write("data/wrf/a.WRF", "/* the first list */\n"
                                "directory \"images\"\n"
                                "file IMG \"intfac.img\"\n"
                                "file IMG \"INTFAC.IMG\" // the same name to the hash: dropped quietly\n");
    // This is not a .wrf file, so the folder search passes over it.
    dir.write("data/notes.txt", "not a resource list\n");
    const std::string direct = dir.write("top.wrf", "file T \"caf\xe9.txt\"\n");

    // A folder and a file can be given together. Each list's own line, of type WRF, comes before
    // its entries, and folders are written with backslashes.
    const CliResult r = runCli({"catalogue", dir.file("data"), direct});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "423c66,a.WRF,WRF,wrf\n"
                     "a58cf97,intfac.img,IMG,images\n"
                     "433c66,b.wrf,WRF,wrf\\sub\n"
                     "9a137d7,beep.ogg,WAV,audio\\sfx\n"
                     "9413c36,top.wrf,WRF,\n"
                     "62a3da4,caf\xe9.txt,T,\n")
        << "Latin-1 bytes are written as they are; a list named by an absolute path has no folder";

    // --types writes type,key,extension lines instead, one for each type.
    const CliResult types = runCli({"catalogue", "--types", dir.file("data"), direct});
    ASSERT_EQ(types.status, 0) << types.err;
    EXPECT_EQ(types.out, "WRF,5c66,wrf\nIMG,4e17,img\nWAV,5b66,ogg\nT,54,txt\n")
        << "the lists' own names count too: wrf twice, WRF once";
}

TEST_F(CliCatalogue, TypeExtensionIsTheMostCommonOne)
{
    // For TEXPAGE, png appears twice and pcx once, so png is chosen; for TIE, "one" and "two"
    // appear once each, and the output expects "one"; NONE has no extension and gets an empty
    // field.
    const std::string list = dir.write("x.wrf", "file TEXPAGE \"a.pcx\"\n"
                                                "file TEXPAGE \"b.png\"\n"
                                                "file TEXPAGE \"c.png\"\n"
                                                "file TEXPAGE \"noextension\"\n"
                                                "file TEXPAGE \"trailingdot.\"\n"
                                                "file TIE \"x.one\"\nfile TIE \"y.two\"\n"
                                                "file NONE \"plain\"\n");
    const CliResult r = runCli({"catalogue", "--types", list});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "WRF,5c66,wrf\nTEXPAGE,8ad45e5,png\nTIE,58d5,one\nNONE,53425,\n");
}

TEST_F(CliCatalogue, FirstLineOfAKeyWinsAndCollisionsAreReported)
{
    // "aq.txt" and "ba.txt" share the key 46239d4: 0x41 * 16 + 0x51 == 0x42 * 16 + 0x41.
    const std::string first = dir.write("lists/1.wrf", "directory \"one\"\nfile T \"aq.txt\"\n");
    const std::string second =
        dir.write("lists/2.wrf", "directory \"two\"\nfile U \"aq.txt\"\n\nfile T \"ba.txt\"\n");
    const CliResult r = runCli({"catalogue", first, second});
    ASSERT_EQ(r.status, 0) << r.err;
    // The second "aq.txt", under type U and folder two, gets no line of its own because its key is
    // taken, and the collision still leaves status 0.
    EXPECT_EQ(r.out, "123c66,1.wrf,WRF,\n46239d4,aq.txt,T,one\n133c66,2.wrf,WRF,\n");
    EXPECT_EQ(r.err, "Collision: name \"ba.txt\" at " + second + ":4 has the key 46239d4 of \"aq.txt\" at " +
                         first + ":2; the first is kept, the other can never be found.\n")
        << "the repeated aq.txt is no collision";
}

TEST_F(CliCatalogue, ErrorsNameTheFileAndLineAndWriteNothing)
{
    const std::string good = dir.write("good.wrf", "file T \"a.txt\"\n");
    const std::string bad = dir.write("bad.wrf", "// fine\nfile T \"b.txt\"\nfile T c.txt\n");
    const std::string comma = dir.write("comma.wrf", "\nfile T \"a,b.txt\"\n");
    const std::string output = dir.write("Files.txt", "old\n");

    // A failure in any one list fails the whole run: nothing goes to standard output, and the
    // existing output file keeps "old".
    CliResult r = runCli({"catalogue", "--output", output, good, bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, bad + ":3: expected a quoted file name after 'file T', found 'c.txt'\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readFile(output), "old\n");

    r = runCli({"catalogue", comma});
    EXPECT_EQ(r.status, 1);
    // Commas separate the fields of a catalogue line.
    EXPECT_EQ(r.err, comma + ":2: the name \"a,b.txt\" holds a comma, which a catalogue line can't carry\n");
    EXPECT_EQ(r.out, "");

    dir.write("nolists/readme.txt", "");
    r = runCli({"catalogue", "--output", output, dir.file("nolists")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "No resource lists (.wrf files) in " + dir.file("nolists") + "\n");
    EXPECT_EQ(readFile(output), "old\n");

    r = runCli({"catalogue", dir.file("missing")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot find " + dir.file("missing") + ": No such file or directory\n");

    r = runCli({"catalogue", "--output", dir.file("no/folder/Files.txt"), good});
    EXPECT_EQ(r.status, 1);
    // Only the start of the message is matched, so whatever text follows it passes.
    EXPECT_NE(r.err.find("Cannot create " + dir.file("no/folder/Files.txt")), std::string::npos) << r.err;

    // Giving no source at all is a usage error.
    r = runCli({"catalogue"});
    EXPECT_EQ(r.status, 2);
}

TEST_F(CliCatalogue, OutputFileReplacedWhole)
{
    const std::string list = dir.write("x.wrf", "file T \"a.txt\"\n");
    const std::string output = dir.write("Files.txt", "an older and much longer catalogue\n");
    const CliResult r = runCli({"catalogue", "--output", output, list});
    ASSERT_EQ(r.status, 0) << r.err;
    // The new content is shorter than the old, so this also shows that no tail of the old file is
    // left behind.
    EXPECT_EQ(readFile(output), "593c66,x.wrf,WRF,\n4239d4,a.txt,T,\n");
    // With --output, standard output carries a summary, and the list's own line is one of the 2
    // lines counted.
    EXPECT_EQ(r.out, "1 resource list read, 2 lines written to " + output + "\n");
}

struct CapacityRow
{
    const char* what;
    bool types;
    int lines; // lines the catalogue would hold, the list's own line and its type included
    bool force;
    int status;
    std::string message;
};

class CliCatalogueCapacity : public ::testing::TestWithParam<CapacityRow>
{};

TEST_P(CliCatalogueCapacity, FailsPastTheSearchableRowsUnlessForced)
{
    const CapacityRow& c = GetParam();
    TempDir dir;
    std::string text;
    // The loop stops one short of c.lines because the list's own line makes up the last one. With
    // --types, each entry gets its own type T1, T2 and so on, and WRF is the remaining type line,
    // so 52 types are WRF plus T1 to T51.
    for (int i = 1; i < c.lines; ++i)
        text += c.types ? "file T" + std::to_string(i) + " \"n" + std::to_string(i) + "\"\n"
                        : "file T \"n" + std::to_string(i) + "\"\n";
    const std::string list = dir.write("x.wrf", text);
    const std::string output = dir.write("out.txt", "old\n");
    std::vector<std::string> args = {"catalogue", "--output", output, list};
    // Options go in right after "catalogue", so with both given, --force ends up before --types.
    if (c.types)
        args.insert(args.begin() + 1, "--types");
    if (c.force)
        args.insert(args.begin() + 1, "--force");
    const CliResult r = runCli(args);
    EXPECT_EQ(r.status, c.status);
    // The message counts the lines past the limit: 5001 names against 5000 searchable lines gives
    // "1 of 5001". With --force it still appears, but without "Nothing written".
    EXPECT_EQ(r.err, c.message);
    const std::string written = readFile(output);
    // On success, the file ends each line with one newline, so counting newlines gives c.lines.
    if (c.status == 0)
        EXPECT_EQ(static_cast<int>(std::count(written.begin(), written.end(), '\n')), c.lines);
    else
        EXPECT_EQ(written, "old\n") << "a failed run leaves the older file";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, CliCatalogueCapacity, ::testing::Values(
    CapacityRow{"5000 names fit",         false, 5000, false, 0, ""},
    CapacityRow{"5001 names fail",        false, 5001, false, 1, "1 of 5001 lines can never be found: Files.txt is searched in its first 5000 lines only. Nothing written; --force writes them all.\n"},
    CapacityRow{"5001 names with --force",false, 5001, true,  0, "1 of 5001 lines can never be found: Files.txt is searched in its first 5000 lines only.\n"},
    CapacityRow{"50 types fit",           true,  50,   false, 0, ""},
    CapacityRow{"52 types fail",          true,  52,   false, 1, "2 of 52 lines can never be found: Types.txt is searched in its first 50 lines only. Nothing written; --force writes them all.\n"},
    CapacityRow{"52 types with --force",  true,  52,   true,  0, "2 of 52 lines can never be found: Types.txt is searched in its first 50 lines only.\n"}));
// clang-format on

TEST(CliCatalogueFolders, ListsOwnLineFolder)
{
    TempDir dir;
    dir.write("wrf/cam1/c.wrf", "");
    // The working folder is changed because relative sources are resolved from it, and the old one
    // is restored at the end for later tests.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const struct
    {
        std::string source;
        std::string line;
    } cases[] = {
        {"./wrf/cam1/c.wrf", "443c66,c.wrf,WRF,wrf\\cam1\n"}, // a relative path: its folder as written
        {"wrf/../wrf/cam1/c.wrf", "443c66,c.wrf,WRF,\n"},     // one that climbs: none
        {"wrf", "443c66,c.wrf,WRF,cam1\n"},                   // a folder source: the folder inside it
        {".", "443c66,c.wrf,WRF,wrf\\cam1\n"},
    };
    // The key is the same in every case while the folder column changes, so the folder plays no
    // part in the key.
    for (const auto& c : cases) {
        const CliResult r = runCli({"catalogue", c.source});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.line) << c.source;
    }
    std::filesystem::current_path(before);
}

} // namespace
