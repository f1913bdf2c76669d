/*
 * Tests which name catalogues the list command uses. It reads Files.txt and Types.txt from the
 * program folder, and a Files.txt in the user folder takes precedence over the program folder's. A
 * folder given with --catalogues overrides both. The fixture builds a one-entry archive with key
 * 0x42, and each folder names that entry differently. list() runs the command with both folders
 * set in the environment and returns its standard output.
 */
#include "cli/Cli.h"
#include "tests/support/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tallowmere;
using tallowmere::testing::ArchiveWriter;
using tallowmere::testing::TempDir;

namespace {

// A program's folder and a user's folder, each naming the one entry of an archive differently.
class CliDataFolders : public ::testing::Test
{
protected:
    TempDir program;
    TempDir user;
    TempDir other;
    // The archive sits in `other`, which the test later fills with a Files.txt and passes to
    // --catalogues.
    std::string archive =
        other.write("one.wdg", ArchiveWriter().wdg4().list(1, {{0x0E778391u, 0x42, "x"}}).build());

    std::string list(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args = {"list"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(archive);
        cli::Environment env;
        env.programDir = program.path();
        env.userDir = user.path();
        std::ostringstream out;
        std::ostringstream err;
        // A non-zero status fails the check and prints standard error, but the output is still
        // returned for the caller's comparison.
        EXPECT_EQ(cli::run(args, out, err, env), 0) << err.str();
        return out.str();
    }
};

} // namespace

TEST_F(CliDataFolders, UsersOwnCataloguesComeFirstAndTheOptionOverridesBoth)
{
    program.write("Files.txt", "42,program.txt,PTYPE,\n");
    program.write("Types.txt", "PTYPE,e778391,pt\n");
    // The row is index, name, type and folder separated by tabs; the empty fourth catalogue field
    // leaves the folder column empty.
    EXPECT_EQ(list(), "item0\tprogram.txt\tPTYPE\t\n");

    user.write("Files.txt", "42,mine.txt,MTYPE,mydir\n");
    EXPECT_EQ(list(), "item0\tmine.txt\tMTYPE\tmydir\n");

    other.write("Files.txt", "42,option.txt,OTYPE,\n");
    EXPECT_EQ(list({"--catalogues", other.path()}), "item0\toption.txt\tOTYPE\t\n");
}
