/*
 * Runs the gen command in-process through runCli on small listing files and checks three outputs
 * together: the catalogue file, the summary on standard output and the skipped-line report on
 * standard error. Failures are checked the same way: a missing listing and an output that cannot
 * be created exit with status 1, and a wrong argument count exits with 2.
 */
#include "cli/Cli.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/support/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tallowmere;
using tallowmere::testing::CliResult;
using tallowmere::testing::readFile;
using tallowmere::testing::runCli;
using tallowmere::testing::TempDir;

TEST(CliGen, WritesTheCatalogueAndNamesSkippedLines)
{
    TempDir dir;
    const std::string listing = dir.write("listing.txt", "name=[n]: k type=[t]: u dir=[d]\n"
                                                         "entry = [e] hash=h\n"
                                                         "entry = [broken]\n");
    const CliResult r = runCli({"gen", listing, dir.file("out.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The header line's bracketed values come out reordered as k,n,t,u,d. The entry with hash h
    // becomes "h,e,MISCDATA," with an empty last field.
    EXPECT_EQ(readFile(dir.file("out.txt")), "k,n,t,u,d\nh,e,MISCDATA,\n");
    // The count of 2 includes the header row as well as the one entry.
    EXPECT_EQ(r.out, "3 lines read, 2 catalogue lines written to " + dir.file("out.txt") + "\n");
    EXPECT_EQ(r.err, "Skipped line 3 of " + listing + ": entry line: no \"hash=\"\n");
}

TEST(CliGen, Failures)
{
    TempDir dir;
    const std::string listing = dir.write("listing.txt", "entry = [e] hash=h\n");

    CliResult r = runCli({"gen", dir.file("missing.txt"), dir.file("out.txt")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Cannot open the listing " + dir.file("missing.txt")), std::string::npos) << r.err;

    // The folder "nowhere" is never created, so the output file cannot be opened.
    r = runCli({"gen", listing, dir.file("nowhere/out.txt")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Cannot create " + dir.file("nowhere/out.txt")), std::string::npos) << r.err;

    r = runCli({"gen", listing});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("'gen' takes 2 arguments"), std::string::npos) << r.err;
}
