// Output that cannot be written fails the command, through the real program: standard output on
// a full device, closed, or a pipe whose reader has gone (SIGPIPE ignored). Each command says why
// on standard error and exits 1; the same commands with a working output exit 0.

#include "cli/Cli.h"
#include "tests/cli/support/CliProcess.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/DemoArchives.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

using tallowmere::testing::ArchiveWriter;
using tallowmere::testing::EntrySpec;
using tallowmere::testing::ProcessResult;
using tallowmere::testing::runCliProcess;
using tallowmere::testing::StdoutTarget;
using tallowmere::testing::TempDir;
namespace fs = std::filesystem;

namespace {

struct Target
{
    StdoutTarget target;
    const char* what;
    int error; // the errno its writes fail with; 0 when they succeed
};

const Target kTargets[] = {
    {StdoutTarget::DevNull, "/dev/null", 0},
    {StdoutTarget::DevFull, "/dev/full", ENOSPC},
    {StdoutTarget::Closed, "a closed stdout", EBADF},
    {StdoutTarget::BrokenPipe, "a pipe without reader", EPIPE},
};

} // namespace

TEST(CliOutputFailure, EveryCommandFailsWhenItsOutputIsLost)
{
    TempDir dir;
    const std::string demo = dir.write("demo.wdg", tallowmere::testing::demoArchive());
    // One entry larger than any output buffer, so that cat's writes fail while it copies.
    EntrySpec big;
    big.nameHash = 0xB16;
    big.data = std::string(300000, 'x');
    const std::string large = dir.write("large.wdg", ArchiveWriter().wdg4().list(1, {big}).build());
    const std::string listing = dir.write("listing.txt", "entry = [e] hash=h\n");

    struct Command
    {
        const char* what;
        std::vector<std::string> args;
        std::string dest; // extract's destination, whose files must be written all the same
    };
    const std::vector<Command> commands = {
        {"list", {"list", demo}, ""},
        {"list --json", {"list", "--json", demo}, ""},
        {"header", {"header", demo}, ""},
        {"header --json", {"header", "--json", demo}, ""},
        {"entry", {"entry", demo, "0"}, ""},
        {"cat", {"cat", large, "0"}, ""},
        {"gen", {"gen", listing, dir.file("gen.txt")}, ""},
        {"extract", {"extract", large, "DEST"}, "DEST"},
        {"--help", {"--help"}, ""},
        {"--version", {"list", "--version"}, ""},
    };

    int run = 0;
    for (const Command& command : commands) {
        for (const Target& target : kTargets) {
            std::vector<std::string> args = command.args;
            std::string dest;
            if (!command.dest.empty()) {
                dest = dir.file("dest" + std::to_string(run++));
                fs::create_directory(dest);
                for (std::string& arg : args)
                    if (arg == command.dest)
                        arg = dest;
            }
            const ProcessResult r = runCliProcess(args, target.target);
            const std::string context = std::string(command.what) + " to " + target.what;
            EXPECT_EQ(r.signal, 0) << context;
            if (target.error == 0) {
                EXPECT_EQ(r.status, 0) << context << ": " << r.err;
                EXPECT_EQ(r.err, "") << context;
            } else {
                EXPECT_EQ(r.status, 1) << context;
                EXPECT_EQ(r.err, std::string("tallowmere-cli: error writing to standard output: ") +
                                     std::strerror(target.error) + "\n")
                    << context;
            }
            if (!dest.empty()) {
                EXPECT_EQ(fs::file_size(dest + "/$B16"), 300000u) << context << ": only the summary was lost";
            }
        }
    }
}

// An output stream that fails without a known reason (a test's stream here) still fails the
// command, with the message alone.
TEST(CliOutputFailure, AStreamThatFailsWithoutAReason)
{
    TempDir dir;
    const std::string demo = dir.write("demo.wdg", tallowmere::testing::demoArchive());
    std::ostringstream out;
    std::ostringstream err;
    out.setstate(std::ios::badbit);
    tallowmere::cli::Environment env;
    env.programDir = TALLOWMERE_PROGRAM_DIR;
    EXPECT_EQ(tallowmere::cli::run({"header", demo}, out, err, env), 1);
    EXPECT_EQ(err.str(), "tallowmere-cli: error writing to standard output\n");
}
