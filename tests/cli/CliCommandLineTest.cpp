// The command line as tar, unzip and 7z users expect it: option forms, per-command help, usage
// errors, patterns, row ranges, long listings, standard input and output.

#include "cli/Cli.h"
#include "cli/CommandTable.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/DemoArchives.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using tallowmere::testing::ArchiveWriter;
using tallowmere::testing::CliResult;
using tallowmere::testing::readFile;
using tallowmere::testing::runCli;
using tallowmere::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Fixture that gives each test a fresh temporary folder holding the demo archive, plus a path for
// output that is named but not yet created. Tests that need the output folder create it
// themselves, and the --mkdir checks rely on it being absent.
class CliCommandLine : public ::testing::Test
{
protected:
    // Declared first because members are initialised in declaration order, and the initialisers of
    // demo and dest call into dir; moving it below them would use it before it is constructed.
    TempDir dir;
    // The keys, row numbers and file names expected throughout these tests all come from this
    // archive's contents.
    std::string demo = dir.write("demo.wdg", tallowmere::testing::demoArchive());
    // Only a name: nothing is made here, as the fs::exists check after the first failed extract in
    // ExtractOverwriteVerboseAndMkdir shows.
    std::string dest = dir.file("out");
};

// The keys of the lines of a text listing.
std::vector<std::string> keys(const std::string& listing)
{
    std::vector<std::string> found;
    std::istringstream lines(listing);
    // A key is whatever precedes the first TAB or space, so this works both for the TAB-separated
    // plain listing and for the space-aligned -l listing. A line with neither keeps its whole
    // text, and empty output gives an empty vector.
    for (std::string line; std::getline(lines, line);)
        found.push_back(line.substr(0, line.find_first_of("\t ")));
    return found;
}

// Every non-directory under folder, at any depth, as a path relative to it, so "a/b/Feat.bjo"
// shows where nested output landed. Empty folders add nothing, and the set makes traversal order
// irrelevant.
std::set<std::string> filesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& item : fs::recursive_directory_iterator(folder))
        if (!item.is_directory())
            names.insert(fs::relative(item.path(), folder).string());
    return names;
}

} // namespace

// Every spelling of one command gives what the plain one gives.
TEST_F(CliCommandLine, OptionFormsAreEquivalent)
{
    // The reference run uses the plain spelling: command word first, each long option followed by
    // its value as a separate argument, the archive last.
    const std::string catalogues = tallowmere::testing::demoProgramDir();
    const CliResult plain = runCli({"list", "--json", "--catalogues", catalogues, demo});
    ASSERT_EQ(plain.status, 0) << plain.err;
    // The variants put a global option before the command word, an option after the operand, use
    // --name=value, and end options with "--". Three of them omit --catalogues, yet all must match
    // the reference byte for byte.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--json", "list", demo},
             {"list", demo, "--json"},
             {"--catalogues=" + catalogues, "list", "--json", demo},
             {"list", "--json", "--", demo},
         }) {
        const CliResult r = runCli(args);
        // args[0] differs between the variants, so it tells which one failed.
        EXPECT_EQ(r.status, 0) << args[0] << " " << r.err;
        EXPECT_EQ(r.out, plain.out) << args[0];
    }
    EXPECT_EQ(runCli({"list", "-l", demo}).out, runCli({"list", "--long", demo}).out);

    fs::create_directory(dest);
    // "-qC dest" bundles two short options, and the last one takes the next argument as its value.
    // The trailing pattern limits the extraction to the two JSON entries.
    const CliResult byOption = runCli({"extract", "-qC", dest, demo, "*.json"});
    EXPECT_EQ(byOption.status, 0) << byOption.err;
    EXPECT_EQ(byOption.out, "") << "-q silences the summary";
    // Extraction without --dirs is flat, so only base names arrive in dest.
    EXPECT_EQ(filesIn(dest), (std::set<std::string>{"weapons.json", "body.json"}));
}

// Every command has its own help, built from the one table: synopsis, every option, examples.
TEST_F(CliCommandLine, EveryCommandHasItsOwnHelp)
{
    // Walks the same table that describes the commands, so a command added there is covered here
    // without any change to this test.
    for (const tallowmere::cli::CommandSpec& command : tallowmere::cli::commandTable()) {
        const CliResult r = runCli({command.name, "--help"});
        EXPECT_EQ(r.status, 0) << command.name;
        // rfind(prefix, 0) == 0 is a starts-with check. The trailing space stops a longer command
        // name that shares the prefix from passing.
        EXPECT_EQ(r.out.rfind(std::string("Usage: tallowmere-cli ") + command.name + " ", 0), 0u) << r.out;
        // Each option's synopsis, exactly as optionSynopsis renders it, must appear in the help,
        // which ties the help text to the option table.
        for (const tallowmere::cli::OptionSpec& option : command.options)
            EXPECT_NE(r.out.find(tallowmere::cli::optionSynopsis(option)), std::string::npos)
                << command.name << " " << option.name;
        EXPECT_NE(r.out.find(std::string("Examples:\n  tallowmere-cli ") + command.name), std::string::npos);
        EXPECT_EQ(runCli({"-h", command.name}).out, r.out) << "-h before the command word";
    }
    EXPECT_NE(runCli({"--help"}).out.find("user's folder"), std::string::npos)
        << runCli({"extract", "--help"}).out;
}

// A usage error is one line and a pointer to the command's help, never the whole help.
TEST_F(CliCommandLine, UsageErrorsAreOneLineAndAPointer)
{
    // Each case pairs the arguments with the exact text expected on standard error.
    struct Case
    {
        std::vector<std::string> args;
        std::string message;
    };
    // The cases cover an unknown option, too few operands, an unknown command (whose pointer goes
    // to the general help), a --rows list with an empty item, an --overwrite value outside its
    // four choices, and an option left without a value at the end of the line.
    const Case cases[] = {
        {{"list", "--bogus", demo},
         "tallowmere-cli: Unknown option 'bogus'.\nTry 'tallowmere-cli list --help'.\n"},
        {{"entry", demo},
         "tallowmere-cli: 'entry' takes 2 arguments (ARCHIVE ROW)\n"
         "Try 'tallowmere-cli entry --help'.\n"},
        {{"frobnicate"}, "tallowmere-cli: unknown command 'frobnicate'\nTry 'tallowmere-cli --help'.\n"},
        {{"extract", "--rows", "1,", demo, dest},
         "tallowmere-cli: --rows '1,' has an empty item\n"
         "Try 'tallowmere-cli extract --help'.\n"},
        {{"extract", "--overwrite", "keep", demo, dest},
         "tallowmere-cli: --overwrite takes replace, skip, rename or fail, not 'keep'\n"
         "Try 'tallowmere-cli extract --help'.\n"},
        {{"list", "--catalogues"},
         "tallowmere-cli: Missing value after '--catalogues'.\n"
         "Try 'tallowmere-cli list --help'.\n"},
    };
    // dest exists, so the extract cases fail on their arguments rather than on a missing
    // destination; the last check then shows nothing was written.
    fs::create_directory(dest);
    for (const Case& c : cases) {
        const CliResult r = runCli(c.args);
        // Usage errors exit with 2, apart from the 1 that the later tests expect for failures
        // while running.
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(filesIn(dest).empty());
}

// Patterns are shell globs without regard to case, against the name or directory\name (either
// separator); --exclude and --type narrow; a pattern that takes nothing fails the run.
TEST_F(CliCommandLine, PatternsExcludeAndType)
{
    // Expected keys are in output order, because keys() keeps order. "ICEVAN.PIE" shows that case
    // is ignored, "stats/weapons.json" that a forward slash matches the stored backslash,
    // "messages\\*" is a single backslash in C++, ? and [bi] are glob classes, and "$*" drops rows
    // shown by hash. The last case lists what "*.json" matched but still exits with 1.
    struct Case
    {
        std::vector<std::string> args; // after "list demo.wdg"
        std::vector<std::string> keys;
        int status;
    };
    // clang-format off
    const Case cases[] = {
        {{"*.json"},                          {"item1", "item26"},         0},
        {{"ICEVAN.PIE"},                      {"item0"},                   0},
        {{"stats/weapons.json"},              {"item1"},                   0},
        {{"messages\\*"},                     {"item2", "item5"},          0},
        {{"map?/feat.bjo"},                   {"item11", "item17"},        0},
        {{"[bi]*"},                           {"item0", "item5", "item26"}, 0},
        {{"*", "--type", "miscdata", "--exclude", "*.bjo", "--exclude", "$*"}, {"item12", "item14", "item15", "item16", "item18", "item24", "item27"}, 0},
        {{"*.json", "nothing*"},              {"item1", "item26"},         1},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Every case lists the demo archive, with the case's own arguments after it.
        std::vector<std::string> args = {"list", demo};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult r = runCli(args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << r.err;
        EXPECT_EQ(keys(r.out), c.keys) << c.args[0];
    }
    // The error repeats the failing pattern exactly as the user gave it.
    EXPECT_EQ(runCli({"list", demo, "nothing*"}).err,
              "tallowmere-cli: nothing*: not found in the archive's list\n");

    fs::create_directory(dest);
    // Patterns after DEST are combined, so each file matching either pattern is written, four in
    // all.
    const CliResult r = runCli({"extract", demo, dest, "*.json", "*.pie"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(filesIn(dest),
              (std::set<std::string>{"weapons.json", "icevan.pie", "body.json", "scavTruck.pie"}));
}

// --rows takes comma-separated row numbers and inclusive ranges: "0-2,5" selects rows 0, 1, 2 and
// 5, which are the four files expected below.
TEST_F(CliCommandLine, RowRanges)
{
    fs::create_directory(dest);
    CliResult r = runCli({"extract", "--rows", "0-2,5", demo, dest});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(filesIn(dest),
              (std::set<std::string>{"icevan.pie", "weapons.json", "names.txt", "brief1a.txt"}));
    // Rejected lists: empty, a leading, doubled or trailing comma, not a number, a reversed range,
    // an open-ended range at either end, a three-part range and a sign. Each must be a usage error
    // that names --rows.
    for (const char* bad : {"", ",1", "1,,2", "x", "3-1", "1-", "-2", "1-2-3", "+1"}) {
        // The --rows=VALUE form lets the empty case pass an empty value instead of a missing one.
        r = runCli({"extract", "--rows=" + std::string(bad), demo, dest});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.err.find("--rows"), std::string::npos) << r.err;
    }
}

// -l adds the entry's fields, aligned; --json always carries them, and entry --json gives the
// same object for one row.
TEST_F(CliCommandLine, LongListingAndEntryJson)
{
    // Rows are chosen by name, by the $ form of a row that has no name, and by glob. The
    // pass-through row 9 appears only because --passthru is given.
    const CliResult listed = runCli({"list", "-l", "--passthru", demo, "icevan.pie", "$7E57A11", "*.png"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    // Row 9 has no size, shown as "-", and is the only row marked P. Row 23's resource list has no
    // name, so it shows in the $ form. A row with no directory ends after its type.
    EXPECT_EQ(
        listed.out,
        "item0      62  A5BE375  4E14     basic.wrf  2  9    -  icevan.pie           IMD       "
        "components\\bodies\n"
        "item4    1333  7920347  8AD45E5  basic.wrf  0  9    -  page-80-water-1.png  TEXPAGE   texpages\n"
        "item9       -  7E57A11  E778391  basic.wrf  0  255  P  $7E57A11             MISCDATA\n"
        "item23  22439  1CE6AF7  8AD45E5  $A11CE38   0  2    -  page-2-crane.png     TEXPAGE\n");

    // The same row twice: by pattern through list --json, and by row number through entry --json.
    const CliResult json = runCli({"list", "--json", "--passthru", demo, "$7E57A11"});
    const CliResult entry = runCli({"entry", "--json", demo, "9"});
    ASSERT_EQ(entry.status, 0) << entry.err;
    // Where -l printed "-", the JSON has a null size, and a row known only by its hash has
    // nameSource "none".
    EXPECT_EQ(entry.out,
              "{\"row\":9,\"key\":\"item9\",\"file\":\"$7E57A11\",\"type\":\"MISCDATA\",\"directory\":\"\","
              "\"bold\":false,\"size\":null,\"nameHash\":\"7E57A11\",\"typeHash\":\"E778391\","
              "\"resourceList\":\"basic.wrf\",\"softwareFlag\":0,\"texturePage\":255,\"passThrough\":true,"
              "\"nameSource\":\"none\",\"mentionedBy\":null}\n");
    // list --json is an array that puts one object on each line, indented by one space. With a
    // single row, the output is entry's object without its newline, placed between "[\n " and
    // "\n]\n".
    EXPECT_EQ(json.out, "[\n " + entry.out.substr(0, entry.out.size() - 1) + "\n]\n");

    // Every row's object is its line of 'list --json', which shows no line bold; the pass-through
    // row is listed only with --passthru, which shows the other lines bold, not itself.
    const CliResult all = runCli({"list", "--json", "--duplicates", demo});
    const CliResult passThrough = runCli({"list", "--json", "--passthru", demo, "$7E57A11"});
    ASSERT_EQ(all.status, 0) << all.err;
    // Joins both listings so that each row's object can be searched for in one string.
    const std::string lines = all.out + passThrough.out;
    for (int row = 0; row < 27; ++row) {
        const CliResult one = runCli({"entry", "--json", demo, std::to_string(row)});
        ASSERT_EQ(one.status, 0) << one.err;
        // Drops entry's trailing newline so the object can be matched inside an array line.
        const std::string object = one.out.substr(0, one.out.size() - 1);
        // An object is followed by ",\n" when more array lines come after it and by "\n" when it
        // is the last; the leading space is the array's indent.
        const bool found = lines.find(" " + object + ",\n") != std::string::npos ||
                           lines.find(" " + object + "\n") != std::string::npos;
        EXPECT_TRUE(found) << "row " << row << ": " << object;
    }
}

TEST_F(CliCommandLine, CatWritesSeveralRowsAndPatternsInTurn)
{
    // Operands are handled left to right: row 5, then the rows "*.json" matches in row order (1
    // and 26), then icevan.pie (row 0). The output is the four single-row outputs joined without
    // separators.
    const CliResult r = runCli({"cat", demo, "5", "*.json", "icevan.pie"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, runCli({"cat", demo, "5"}).out + runCli({"cat", demo, "1"}).out +
                         runCli({"cat", demo, "26"}).out + runCli({"cat", demo, "0"}).out);
    // A name that matches no row sets status 1 but does not hold back output already produced.
    const CliResult missing = runCli({"cat", demo, "5", "none.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, runCli({"cat", demo, "5"}).out) << "what was found is still written";
}

// Flat extraction of the demo archive: the second Feat.bjo replaces the first, and says so;
// --overwrite rename keeps both; -v names each file; --mkdir makes DEST, which is otherwise an
// error.
TEST_F(CliCommandLine, ExtractOverwriteVerboseAndMkdir)
{
    // Without --mkdir an absent DEST fails with 1, a failure while running rather than a usage
    // error, and is not created.
    CliResult r = runCli({"extract", demo, dest, "*.bjo"});
    EXPECT_EQ(r.status, 1) << "a missing DEST stays an error";
    EXPECT_FALSE(fs::exists(dest));

    // Row 99 selects nothing that exists, so the run fails before writing anything, and --mkdir
    // must not have left dest behind.
    r = runCli({"extract", "--mkdir", "--rows", "99", demo, dest});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(dest)) << "nothing is made for a run that fails before writing";
    // "feat.bjo" matches both maps' Feat.bjo, ignoring case, and flat extraction sends both to one
    // path. -v prints that path twice, the summary counts 1 of 2 files left, and standard error
    // explains the replacement. --mkdir creates both missing levels.
    r = runCli({"extract", "--mkdir", "-v", demo, dest + "/a/b", "feat.bjo"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dest + "/a/b/Feat.bjo\n" + dest + "/a/b/Feat.bjo\n1 of 2 files written to " + dest +
                         "/a/b (1 replaced within this run)\n");
    EXPECT_EQ(r.err,
              "tallowmere-cli: " + dest +
                  "/a/b/Feat.bjo: replaced a file of the same name written earlier in this run (--dirs or "
                  "--overwrite rename keeps both)\n");

    // -C supplies DEST as an option, so the operands are just the archive and the pattern. With
    // rename, the second copy gets " (2)" before its extension, and the contents differ.
    r = runCli({"extract", "--overwrite", "rename", "-C", dest, demo, "feat.bjo"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2 of 2 files written to " + dest + "\n");
    EXPECT_NE(readFile(dest + "/Feat.bjo"), readFile(dest + "/Feat (2).bjo")) << "both maps' files are kept";

    // Feat.bjo is already there from the previous run, so fail stops at the first clash with
    // status 1.
    r = runCli({"extract", "--overwrite", "fail", "-C", dest, demo, "feat.bjo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tallowmere-cli: " + dest + "/Feat.bjo: already exists; stopping (--overwrite fail)\n");
    // skip leaves both existing files untouched, counts them in the summary and still exits with
    // 0.
    r = runCli({"extract", "--overwrite", "skip", "-C", dest, demo, "feat.bjo"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0 of 2 files written to " + dest + " (2 kept as they were (--overwrite skip))\n");
    // The final tree holds the nested copy from --mkdir and the two from rename; the fail and skip
    // runs added nothing.
    EXPECT_EQ(filesIn(dest), (std::set<std::string>{"a/b/Feat.bjo", "Feat.bjo", "Feat (2).bjo"}));

    // The destination is named as the user gave it.
    r = runCli({"extract", demo, "/", "nothing-at-all"});
    // "/" is echoed as given. A pattern that matches nothing gives "0 of 0" without writing.
    EXPECT_EQ(r.out, "0 of 0 files written to /\n");
}

// An archive that is no regular file is copied to a private temporary first: a pipe by name, or
// standard input as "-".
TEST_F(CliCommandLine, ArchiveFromAPipeOrStandardInput)
{
    const std::string bytes = tallowmere::testing::demoArchive();
    const std::string fifo = dir.file("fifo");
    // Opening a named pipe for writing blocks until a reader opens it, so the writer runs on its
    // own thread while runCli reads on this one.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        // An ASSERT inside the lambda returns only from the lambda, not from the test.
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    });
    const CliResult piped = runCli({"list", fifo, "*.pie"});
    // Joined after the run so the writer thread is finished before the test goes on.
    writer.join();
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, "item0\ticevan.pie\tIMD\tcomponents\\bodies\n"
                         "item22\tscavTruck.pie\tIMD\tcomponents\\bodies\n");

    // This process's standard input is pointed at the archive file for the one run, then restored
    // from the saved duplicate.
    const int saved = ::dup(STDIN_FILENO);
    const int in = ::open(demo.c_str(), O_RDONLY);
    ASSERT_GE(in, 0);
    ::dup2(in, STDIN_FILENO);
    ::close(in);
    // "-" as the archive operand means standard input.
    const CliResult standard = runCli({"header", "-"});
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    EXPECT_EQ(standard.status, 0) << standard.err;
    EXPECT_NE(standard.out.find("Entries:       30\n"), std::string::npos) << standard.out;
}

namespace {

// Runs `args` with `bytes` on standard input.
CliResult withInput(const std::string& bytes, const std::vector<std::string>& args, const TempDir& dir)
{
    // Same swap of standard input as in ArchiveFromAPipeOrStandardInput. The file is removed
    // afterwards so later calls can reuse the name.
    const std::string file = dir.write("input.bin", bytes);
    const int saved = ::dup(STDIN_FILENO);
    const int in = ::open(file.c_str(), O_RDONLY);
    ::dup2(in, STDIN_FILENO);
    ::close(in);
    const CliResult result = runCli(args);
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    fs::remove(file);
    return result;
}

// Runs `args` while another thread writes `bytes` into the pipe `fifo`.
CliResult withPipe(const std::string& bytes, const std::string& fifo, const std::vector<std::string>& args)
{
    // Loops because a write to a pipe may take fewer bytes than were offered. It stops on any
    // error and returns quietly if the pipe cannot be opened.
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd < 0)
            return;
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (put <= 0)
                break;
            done += static_cast<std::size_t>(put);
        }
        ::close(fd);
    });
    const CliResult result = runCli(args);
    writer.join();
    return result;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // Replaces left to right, resuming after the inserted text, so a replacement that contains
    // from is never replaced again; an empty from returns text unchanged. For example,
    // replaceAll("-: -", "-", "ARCHIVE") gives "ARCHIVE: ARCHIVE".
    for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

// Every command that reads an archive reads it from standard input ("-") and from a pipe as it
// reads it from a file: the same output, the same exit status, the same files written.
TEST_F(CliCommandLine, EveryReadingCommandTakesStandardInputAndPipes)
{
    const std::string bytes = tallowmere::testing::demoArchive();
    const std::string fifo = dir.file("fifo");
    // One pipe serves every "pipe" run; each withPipe call opens it and closes it again.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // ARCHIVE and OUT stand for the archive and a fresh output folder.
    const std::vector<std::vector<std::string>> commands = {
        {"list", "-l", "ARCHIVE"},
        {"header", "--json", "ARCHIVE"},
        {"entry", "ARCHIVE", "3"},
        {"cat", "ARCHIVE", "weapons.json"},
        {"names", "ARCHIVE"},
        {"refs", "ARCHIVE"},
        {"verify", "ARCHIVE"},
        {"verify", "--json", "ARCHIVE"},
        {"extract", "--dirs", "ARCHIVE", "OUT"},
        {"unpack", "ARCHIVE", "OUT"},
        {"render", "ARCHIVE", "22", "OUT/truck.png"},
        {"convert", "ARCHIVE", "22", "OUT/truck.obj"},
    };
    // Numbers the output folders out0, out1 and so on across all commands and sources, so no run
    // sees another run's files.
    int run = 0;
    for (const std::vector<std::string>& command : commands) {
        std::map<std::string, std::set<std::string>> written;
        std::map<std::string, CliResult> results;
        // Each command runs three times: the archive by path, "-" with the archive on standard
        // input, and the pipe.
        for (const std::string how : {"file", "-", "pipe"}) {
            SCOPED_TRACE(command[0] + " from " + how);
            const std::string out = dir.file("out" + std::to_string(run++));
            fs::create_directory(out);
            std::vector<std::string> args;
            const std::string archive = how == std::string("file") ? demo
                                        : how == std::string("-")  ? "-"
                                                                   : fifo;
            for (const std::string& arg : command)
                args.push_back(arg == "ARCHIVE" ? archive : replaceAll(arg, "OUT", out));
            // unpack creates its destination itself, so the folder made above is removed first;
            // filesIn still reads it after the run.
            if (command[0] == "unpack")
                fs::remove(out); // made by unpack
            CliResult result = how == std::string("file") ? runCli(args)
                               : how == std::string("-")  ? withInput(bytes, args, dir)
                                                          : withPipe(bytes, fifo, args);
            EXPECT_EQ(result.status, 0) << result.err;
            // The archive as messages name it: its path, or "-".
            const auto named = [&](std::string text) {
                text = replaceAll(text, out, "OUT");
                if (archive != "-")
                    return replaceAll(text, archive, "ARCHIVE");
                // For example, "\n-: " becomes "\nARCHIVE: " and "\"-\"" becomes "\"ARCHIVE\"".
                for (const char* form : {"\"-\"", ": -: ", "\n-: "})
                    text = replaceAll(text, form, replaceAll(form, "-", "ARCHIVE"));
                // A leading "-: " has no newline before it, so it is handled here; substr(1) drops
                // only the dash.
                return text.rfind("-: ", 0) == 0 ? "ARCHIVE" + text.substr(1) : text;
            };
            result.out = named(result.out);
            result.err = named(result.err);
            written[how] = filesIn(out);
            results[how] = result;
        }
        // The file run is the reference: output, errors and the files written must all match it.
        for (const std::string how : {"-", "pipe"}) {
            SCOPED_TRACE(command[0] + " from " + how);
            EXPECT_EQ(results[how].out, results["file"].out);
            EXPECT_EQ(results[how].err, results["file"].err);
            EXPECT_EQ(written[how], written["file"]);
        }
    }
    // Reading "-" must never create a file of that name in the test folder.
    EXPECT_FALSE(fs::exists(dir.file("-")));
}

// Names from catalogues and archives never reach a terminal raw, and a TAB or line break in a
// name never splits the text listing; JSON and data sent to a file stay exact.
TEST_F(CliCommandLine, ControlCharactersAreEscaped)
{
    TempDir catalogues;
    // The name field holds a TAB and an ESC (0x1b) byte.
    catalogues.write("Files.txt", "42,a\tb\x1b[31m.txt,T,\n");
    // A one-entry archive whose entry the catalogue line names, as the listing below shows.
    const std::string archive =
        dir.write("c.wdg", ArchiveWriter().wdg4().list(1, {{0x0E778391u, 0x42, "x"}}).build());

    CliResult r = runCli({"list", "--catalogues", catalogues.path(), archive});
    // The TAB becomes the two characters backslash-t, so the line keeps exactly four TAB-separated
    // fields, while the ESC passes through.
    EXPECT_EQ(r.out, "item0\ta\\tb\x1b[31m.txt\tT\t\n")
        << "to a file or pipe only TAB and line breaks are escaped";
    std::ostringstream out, err;
    // Calls run directly with an Environment that marks standard output as a terminal, where the
    // ESC is also written as "\x1b".
    tallowmere::cli::Environment env;
    env.stdoutIsTerminal = true;
    EXPECT_EQ(tallowmere::cli::run({"list", "--catalogues", catalogues.path(), archive}, out, err, env), 0);
    EXPECT_EQ(out.str(), "item0\ta\\tb\\x1b[31m.txt\tT\t\n");
    r = runCli({"list", "--json", "--catalogues", catalogues.path(), archive});
    EXPECT_NE(r.out.find("\"file\":\"a\\tb\\u001b[31m.txt\""), std::string::npos) << r.out;

    // A directory already sits where the entry's file would go, so extraction fails with status 1.
    // The path in the message is escaped, and the next check finds no raw ESC in standard error.
    fs::create_directories(dest + "/a\tb\x1b[31m.txt");
    r = runCli({"extract", "--catalogues", catalogues.path(), archive, dest});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Couldn't access the file " + dest + "/a\\tb\\x1b[31m.txt: Is a directory."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    // An internal name with control characters is escaped in header output on a terminal and
    // written raw otherwise.
    const std::string titled = dir.write("t.wdg", ArchiveWriter().wdg5(1, "\x1b]0;title\x07").build());
    std::ostringstream header, headerErr;
    EXPECT_EQ(tallowmere::cli::run({"header", titled}, header, headerErr, env), 0) << headerErr.str();
    EXPECT_NE(header.str().find("Internal name: \\x1b]0;title\\x07\n"), std::string::npos) << header.str();
    EXPECT_NE(runCli({"header", titled}).out.find("Internal name: \x1b]0;title\x07\n"), std::string::npos);
    // A pattern echoed in an error is escaped too.
    r = runCli({"list", demo, "\x1b]0;title\x07"});
    EXPECT_EQ(r.err, "tallowmere-cli: \\x1b]0;title\\x07: not found in the archive's list\n");
}

// "-" is standard output for gen, catalogue --output, pack, render and convert.
TEST_F(CliCommandLine, DashIsStandardOutput)
{
    const std::string listing =
        dir.write("listing.txt", "name=[n]: k type=[t]: u dir=[d]\nentry = [e] hash=h\n");
    // A resource list with one directory line and one file line, from which catalogue writes two
    // lines.
    const std::string list = dir.write("base.wrf", "directory \"stats\"\nfile SWEAPON \"weapons.json\"\n");
    const CliResult toFile = runCli({"catalogue", "-o", dir.file("Files.txt"), list});
    EXPECT_EQ(toFile.out, "1 resource list read, 2 lines written to " + dir.file("Files.txt") + "\n");
    // With -o -, the catalogue itself goes to standard output and matches the file byte for byte,
    // so the summary line is not printed there.
    const CliResult dash = runCli({"catalogue", "-o", "-", list});
    EXPECT_EQ(dash.status, 0) << dash.err;
    EXPECT_EQ(dash.out, readFile(dir.file("Files.txt")));

    const CliResult generated = runCli({"gen", listing, dir.file("gen.txt")});
    ASSERT_EQ(generated.status, 0) << generated.err;
    // gen takes "-" as its output in the same way.
    const CliResult genDash = runCli({"gen", listing, "-"});
    EXPECT_EQ(genDash.status, 0) << genDash.err;
    EXPECT_EQ(genDash.out, readFile(dir.file("gen.txt")));
    EXPECT_FALSE(fs::exists(dir.file("-")));

    // An archive, a picture drawn and a picture converted: the bytes the file would hold.
    ASSERT_EQ(runCli({"unpack", demo, dir.file("files")}).status, 0);
    // Each case pairs a run that writes a file with the same run writing to "-".
    const struct
    {
        std::vector<std::string> toFile;
        std::vector<std::string> toOutput;
    } outputs[] = {
        {{"pack", dir.file("files"), dir.file("packed.wdg")}, {"pack", dir.file("files"), "-"}},
        {{"render", demo, "22", dir.file("truck.png")}, {"render", demo, "22", "-"}},
        {{"convert", demo, "4", dir.file("page.png")}, {"convert", demo, "4", "-"}},
    };
    for (const auto& c : outputs) {
        SCOPED_TRACE(c.toOutput[0]);
        const CliResult file = runCli(c.toFile);
        ASSERT_EQ(file.status, 0) << file.err;
        const CliResult output = runCli(c.toOutput);
        EXPECT_EQ(output.status, 0) << output.err;
        // Standard error stays empty, so nothing about the run is mixed into the written bytes.
        EXPECT_EQ(output.err, "");
        EXPECT_EQ(output.out, readFile(c.toFile.back()));
        EXPECT_FALSE(fs::exists(dir.file("-")));
    }
    // The packed file verifies, and the loop showed that "-" produced the same bytes.
    EXPECT_EQ(runCli({"verify", dir.file("packed.wdg")}).status, 0);

    // Not to a terminal, and nothing to back up.
    std::ostringstream out, err;
    // When standard output is a terminal, pack refuses "-" with status 1 and writes nothing to
    // out.
    tallowmere::cli::Environment terminal;
    terminal.stdoutIsTerminal = true;
    EXPECT_EQ(tallowmere::cli::run({"pack", dir.file("files"), "-"}, out, err, terminal), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              "tallowmere-cli: -: An archive is not written to a terminal (redirect standard output)\n");
    // --backup has nothing to back up when the output is "-", so it is a usage error (2) and
    // nothing is written.
    const CliResult backup = runCli({"pack", "--backup", dir.file("files"), "-"});
    EXPECT_EQ(backup.status, 2);
    EXPECT_EQ(backup.out, "");
}

TEST_F(CliCommandLine, TooManyEntriesNamesTheLimit)
{
    ArchiveWriter writer;
    // 5002 entries is one more than the 5001 limit the error names.
    writer.wdg5(1, "big").list(0x50);
    // Keys counting up from 0x1000 keep every entry distinct; the contents are empty.
    for (std::uint32_t i = 0; i < 5002; ++i)
        writer.entry(0x1000 + i, "");
    const CliResult r = runCli({"header", dir.write("big.wdg", writer.build())});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tallowmere-cli: " + dir.file("big.wdg") +
                         ": Subscript out of range (an archive holds at most 5001 entries)\n");
}
