/*
 * Runs the extract command through runCli on the demo archive and on small hand-built archives.
 * Each test checks the files written under a destination folder, the exact messages on standard
 * error and the summary line on standard output. The fixture gives each test a temporary folder
 * holding demo.wdg and an empty "out" folder made in SetUp. tree() lists the files under a folder
 * by relative path, so a whole result compares in one check. Cases cover flat and --dirs layouts,
 * --rows, --on-error, refused catalogue names, a truncated archive and the terminal-only progress
 * line.
 */
#include "cli/Cli.h"
#include "gamehash/HashText.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/DemoArchives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <sys/stat.h>

using tallowmere::testing::ArchiveWriter;
using tallowmere::testing::CliResult;
using tallowmere::testing::readFile;
using tallowmere::testing::runCli;
using tallowmere::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Folders are left out, so an empty folder counts as no files. The set is sorted, so comparisons
// do not depend on directory order.
std::set<std::string> tree(const std::string& root)
{
    std::set<std::string> paths;
    for (const auto& item : fs::recursive_directory_iterator(root))
        if (!item.is_directory())
            paths.insert(fs::relative(item.path(), root).string());
    return paths;
}

class CliExtract : public ::testing::Test
{
protected:
    // extract refuses a destination that is not an existing folder, so the folder must exist
    // before each test.
    void SetUp() override { fs::create_directory(dest); }

    // Members initialise in declaration order, so `dir` exists before demo and dest are built from
    // it.
    TempDir dir;
    std::string demo = dir.write("demo.wdg", tallowmere::testing::demoArchive());
    std::string dest = dir.file("out");
};

} // namespace

TEST_F(CliExtract, AllListedFilesWithAndWithoutSubFolders)
{
    CliResult r = runCli({"extract", demo, dest});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string replaced;
    // In the flat layout, map 2's five map files land on the same names as map 1's, one
    // replacement message each.
    for (const char* name : {"Feat.bjo", "Game.map", "TTypes.ttp", "Struct.bjo", "DInit.bjo"})
        replaced += "tallowmere-cli: " + dest + "/" + name +
                    ": replaced a file of the same name written earlier in this run (--dirs or --overwrite "
                    "rename keeps both)\n";
    EXPECT_EQ(r.err, replaced) << "no progress line when standard error is no terminal";
    // 27 files are listed and 5 are replaced, which leaves 22 distinct files on disk.
    EXPECT_EQ(r.out, "22 of 27 files written to " + dest + " (5 replaced within this run)\n");
    const std::set<std::string> flat = tree(dest);
    EXPECT_EQ(flat.size(), 22u) << "the map files of Map1 and Map2 share names: the later ones replace";
    EXPECT_TRUE(flat.count("icevan.pie"));
    // The first eight bytes match map 2's feature file, showing that the later of the two
    // same-named files won.
    EXPECT_EQ(readFile(dest + "/Feat.bjo").substr(0, 8), std::string("feat\x08\0\0\0", 8)) << "Map2's";
    EXPECT_FALSE(flat.count("$7E57A11")) << "pass-through";
    EXPECT_EQ(readFile(dest + "/weapons.json"), "{\"MG1Mk1\": {\"damage\": 10, \"longRange\": 896}}\n")
        << "the duplicate second weapons.json is not listed, so not written";

    fs::remove_all(dest);
    fs::create_directory(dest);
    // --dirs would keep the two maps' files apart, but --no-map drops them, which leaves 14 files.
    r = runCli({"extract", "--dirs", "--no-map", demo, dest});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::set<std::string> nested = tree(dest);
    EXPECT_TRUE(nested.count("components/bodies/icevan.pie"));
    EXPECT_TRUE(nested.count("audio/sfx/explons/lrgexpl.ogg"));
    EXPECT_FALSE(nested.count("Map1/Game.map")) << "map files filtered out";
    EXPECT_EQ(nested.size(), 14u);
}

TEST_F(CliExtract, RowsTakeTheListedRowsOnly)
{
    // Rows 0 and 5 of the list are icevan.pie and brief1a.txt.
    CliResult r = runCli({"extract", "--rows", "0,5", demo, dest});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tree(dest), (std::set<std::string>{"icevan.pie", "brief1a.txt"}));

    struct Case
    {
        std::vector<std::string> options;
        const char* error;
    };
    // Row 9 is a pass-through entry and row 19 a duplicate, both hidden without --passthru and
    // --duplicates; row 99 is past the end.
    const Case bad[] = {
        {{"--rows", "9"}, "Row 9 is not in the file list under these filters"},   // pass-through, hidden
        {{"--rows", "19"}, "Row 19 is not in the file list under these filters"}, // duplicate, hidden
        {{"--rows", "0,99"}, "No entry at row 99"},
    };
    for (const Case& c : bad) {
        fs::remove_all(dest);
        fs::create_directory(dest);
        std::vector<std::string> args = {"extract"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(demo);
        args.push_back(dest);
        r = runCli(args);
        EXPECT_EQ(r.status, 1) << c.options[1];
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        // A bad row in the list stops the run before any file is written, even when a valid row
        // (0) comes first.
        EXPECT_TRUE(tree(dest).empty()) << "nothing written before the rows are checked";
    }

    // A listed pass-through row asked for by number has nothing to write: it is left out as the
    // run without rows leaves it out, with a note under -v, and the rest is written.
    fs::remove_all(dest);
    fs::create_directory(dest);
    // Rows 0 to 29 are 30 entries; with pass-through row 9 having no data, 29 files are counted.
    const CliResult all = runCli({"extract", "--passthru", "--duplicates", "--dirs", demo, dest});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.out.find(" of 29 files written"), std::string::npos) << all.out;
    const std::set<std::string> everything = tree(dest);
    struct Run
    {
        std::vector<std::string> options;
        std::string err;
    };
    const Run runs[] = {
        {{}, ""},
        {{"-v"},
         "tallowmere-cli: note: row 9 is a pass-through entry: it has no data in the archive and is "
         "not written.\n"},
    };
    for (const Run& run : runs) {
        fs::remove_all(dest);
        fs::create_directory(dest);
        // Asking for every row by number must give the same files and summary as the run without
        // --rows; only -v adds the note about row 9.
        std::vector<std::string> args = {"extract", "--passthru", "--duplicates", "--dirs", "--rows", "0-29"};
        args.insert(args.end(), run.options.begin(), run.options.end());
        args.push_back(demo);
        args.push_back(dest);
        r = runCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, run.err + all.err);
        // rfind('\n', size-2) finds the newline before the last line, so only the summary line is
        // compared. If there is none, npos+1 wraps to 0 and the whole output is compared.
        EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), all.out) << "the same summary";
        EXPECT_EQ(tree(dest), everything);
    }
    fs::remove_all(dest);
    fs::create_directory(dest);
    // Row 9 alone leaves nothing to write, which still counts as success: status 0 and "0 of 0".
    r = runCli({"extract", "--passthru", "--rows", "9", demo, dest});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0 of 0 files written to " + dest + "\n");
    EXPECT_TRUE(tree(dest).empty());
}

TEST_F(CliExtract, DestinationAndOptionChecks)
{
    // A missing destination is status 1 and is not created.
    CliResult r = runCli({"extract", demo, dir.file("missing")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tallowmere-cli: Incorrect path: " + dir.file("missing") +
                         " is not an existing folder (No such file or directory).\n");
    EXPECT_FALSE(fs::exists(dir.file("missing")));

    // dir.write returns the file's path, so a plain file is passed as the destination.
    r = runCli({"extract", demo, dir.write("plain", "x")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tallowmere-cli: Incorrect path: " + dir.file("plain") +
                         " is not an existing folder (not a folder).\n");

    // An unknown policy is a usage error, status 2, unlike the status 1 of the path errors.
    r = runCli({"extract", "--on-error", "retry", demo, dest});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--on-error takes abort or skip"), std::string::npos);

    // Bytes that are not an archive fail with status 1 before anything is written.
    r = runCli({"extract", dir.write("bad.wdg", "NOPE and more bytes than twenty"), dest});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(tree(dest).empty());
}

TEST_F(CliExtract, TheCurrentFolderIsADestination)
{
    const fs::path before = fs::current_path();
    // The directory is restored before any assertion, so a failed check cannot leave the process
    // in dest.
    fs::current_path(dest);
    const CliResult r = runCli({"extract", "--rows", "5", demo, "."});
    fs::current_path(before);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tree(dest), std::set<std::string>{"brief1a.txt"});
}

TEST_F(CliExtract, OnErrorSkipGoesOnAndAbortStops)
{
    struct Case
    {
        std::vector<std::string> policy;
        bool laterFilesWritten;
        const char* said;
        const char* summary;
    };
    // With no option the run behaves as with skip. Without the failing row 0 there would be 22
    // files, so skip writes 21; abort stops at row 0 and writes none.
    const Case cases[] = {
        {{}, true, "Skipping this file (--on-error skip).", "21 of 27 files written to "},
        {{"--on-error", "skip"}, true, "Skipping this file (--on-error skip).", "21 of 27 files written to "},
        {{"--on-error", "abort"}, false, "Stopping (--on-error abort).", "0 of 27 files written to "},
    };
    for (const Case& c : cases) {
        fs::remove_all(dest);
        // A non-empty folder stands where row 0's file would go; the last check shows it survives
        // the run.
        fs::create_directories(dest + "/icevan.pie/occupied"); // row 0's output path is a folder
        std::vector<std::string> args = {"extract"};
        args.insert(args.end(), c.policy.begin(), c.policy.end());
        args.push_back(demo);
        args.push_back(dest);
        const CliResult r = runCli(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("tallowmere-cli: Couldn't access the file " + dest +
                             "/icevan.pie: Is a directory. " + c.said + "\n"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos);
        // rfind(summary, 0) can only match at position 0, so this checks that the output starts
        // with the summary.
        EXPECT_EQ(r.out.rfind(c.summary, 0), 0u) << r.out;
        EXPECT_EQ(fs::exists(dest + "/weapons.json"), c.laterFilesWritten);
        EXPECT_TRUE(fs::is_directory(dest + "/icevan.pie/occupied"));
    }
}

TEST_F(CliExtract, TruncatedArchiveFailsAndNamesTheFile)
{
    std::string bytes = tallowmere::testing::demoArchive();
    // Row 29, DInit.bjo, is the archive's last entry and the one cut short.
    bytes.resize(bytes.size() - 5); // the last entry loses the end of its data
    const std::string cut = dir.write("cut.wdg", bytes);
    const CliResult r = runCli({"extract", "--rows", "29", cut, dest});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Couldn't read the file " + dest +
                         "/DInit.bjo from the archive: the archive ends before the entry's data does."),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(tree(dest).empty());
    // One file gives the singular "file", and the failed read counts as skipped, not refused.
    EXPECT_EQ(r.out, "0 of 1 file written to " + dest + " (1 skipped, 0 refused)\n");
}

TEST_F(CliExtract, HostileCatalogueNamesAreRefused)
{
    TempDir catalogues;
    // Both catalogue rows climb out of the destination with "..\", one in the name column and one
    // in the folder column.
    catalogues.write("Files.txt", tallowmere::hashKey(0x51) + ",..\\..\\escaped.txt,MISCDATA,\n" +
                                      tallowmere::hashKey(0x52) + ",fine.txt,MISCDATA,..\\..\\up\n");
    ArchiveWriter writer;
    writer.wdg5(1, "t").list(0x50);
    // The entry keys 0x51 and 0x52 match the two catalogue rows, so both entries take the hostile
    // names.
    writer.entry(0x51, "one").entry(0x52, "two");
    const std::string archive = dir.write("hostile.wdg", writer.build());

    const CliResult r = runCli({"extract", "--dirs", "--catalogues", catalogues.path(), archive, dest});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "0 of 2 files written to " + dest + " (0 skipped, 2 refused)\n");
    EXPECT_TRUE(tree(dest).empty());
    // tree(dir) also walks out/, which is empty, so the count of 2 is hostile.wdg and demo.wdg
    // alone.
    EXPECT_EQ(tree(dir.path()).size(), 2u) << "only the two archives: nothing written beside the destination";
}

TEST_F(CliExtract, ProgressLineOnlyOnATerminal)
{
    // With the second argument set, the run prints the progress line that the checks below look
    // for.
    const CliResult r = runCli({"extract", "--dirs", demo, dest}, true);
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("\rExtracting: 100%"), std::string::npos) << r.err;
    // The search starts 4 characters past "100%", so it finds any "0%" printed after the bar
    // finished.
    EXPECT_EQ(r.err.find("0%", r.err.find("100%") + 4), std::string::npos)
        << "no 0% after the end: " << r.err;
    EXPECT_EQ(r.err.back(), '\r') << "the line is cleared at the end";
    // With --dirs the two maps' files go into separate folders, so nothing is replaced and all 27
    // are written.
    EXPECT_EQ(r.out, "27 of 27 files written to " + dest + "\n");
}

TEST_F(CliExtract, ProblemsAreWordedForTheCommandLine)
{
    TempDir catalogues;
    catalogues.write("Files.txt", tallowmere::hashKey(0x51) + ",guarded.txt,MISCDATA,\n" +
                                      tallowmere::hashKey(0x52) + ",Game.map,MISCDATA,Map1\n");
    ArchiveWriter writer;
    writer.wdg5(1, "t").list(0x50);
    writer.entry(0x51, "new").entry(0x52, "map");
    const std::string archive = dir.write("t.wdg", writer.build());
    // A read-only file already holds guarded.txt's path, and a plain file named Map1 stands where
    // --dirs needs a folder.
    const std::string guarded = dir.write("out/guarded.txt", "old");
    ::chmod(guarded.c_str(), 0444);
    dir.write("out/Map1", "a file where the folder should go");

    const CliResult r = runCli({"extract", "--dirs", "--catalogues", catalogues.path(), archive, dest});
    EXPECT_EQ(r.status, 1);
    // The read-only file is skipped under the default policy; Game.map falls back to the
    // destination's top level instead of being lost.
    EXPECT_EQ(r.err, "tallowmere-cli: Couldn't access the file " + dest +
                         "/guarded.txt: it is write-protected. Skipping this file (--on-error skip).\n"
                         "tallowmere-cli: Couldn't create the folder " +
                         dest + "/Map1/ (Not a directory); its file was written to " + dest + "/Game.map\n");
    // Game.map is written and guarded.txt skipped; the fallback for the folder is not counted as a
    // failure.
    EXPECT_EQ(r.out, "1 of 2 files written to " + dest + " (1 skipped, 0 refused)\n");
    EXPECT_EQ(readFile(guarded), "old");
    EXPECT_EQ(readFile(dest + "/Game.map"), "map");
}

// One path written three times: the summary counts the one file on disk, the message says how
// often, and its hint names only what would keep them all under the options given.
TEST_F(CliExtract, APathWrittenThreeTimesIsCountedOnce)
{
    // weapons.json, which the catalogue puts in "stats", three times in one list.
    const std::string archive = dir.write("three.wdg", ArchiveWriter()
                                                           .wdg5(1, "three")
                                                           .list(0x123456)
                                                           .entry(0x69B937E, "first")
                                                           .entry(0x69B937E, "second")
                                                           .entry(0x69B937E, "third")
                                                           .build());
    // Without --dirs the hint offers both options. With --dirs the path already has its folder, so
    // only rename would keep all three.
    const struct
    {
        std::vector<std::string> options;
        std::string path;
        std::string hint;
    } cases[] = {
        {{}, "weapons.json", "--dirs or --overwrite rename keeps all 3"},
        {{"--dirs"}, "stats/weapons.json", "--overwrite rename keeps all 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        fs::remove_all(dest);
        fs::create_directory(dest);
        // --duplicates makes all three same-key entries listed, so each of them is written.
        std::vector<std::string> args = {"extract", "--duplicates"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(archive);
        args.push_back(dest);
        const CliResult r = runCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err,
                  "tallowmere-cli: " + dest + "/" + c.path +
                      ": replaced a file of the same name written earlier in this run (written 3 times; " +
                      c.hint + ")\n");
        // Three writes to one path count as one file written and two replaced, and the content is
        // "third" because the last write wins.
        EXPECT_EQ(r.out, "1 of 3 files written to " + dest + " (2 replaced within this run)\n");
        EXPECT_EQ(tree(dest), std::set<std::string>{c.path});
        EXPECT_EQ(readFile(dest + "/" + c.path), "third");
    }
}
