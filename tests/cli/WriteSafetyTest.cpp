// What the writing commands must never lose: an edit made by another run at the same time, the
// fields of a replaced entry, an entry of another list, a file of another name with the same hash,
// the files a pack reads, a write-protected archive, earlier backups, a data file that changes
// while it is read, files outside the folder packed.

#include "archive/ArchiveRecords.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"
#include "pack/ArchiveLock.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/DemoArchives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tallowmere;
using namespace tallowmere::testing;
namespace fs = std::filesystem;

namespace {

// Builds an EntrySpec from a name hash, data and type hash; every other field keeps the EntrySpec
// default. The default type is the same value the replace test below expects to survive a plain
// replace.
EntrySpec entryOf(std::uint32_t name, std::string data, std::uint32_t type = 0x0E778391u)
{
    EntrySpec made;
    made.nameHash = name;
    made.typeHash = type;
    made.data = std::move(data);
    return made;
}

// The entries of an archive file with this name hash, in load order.
std::vector<EntryRecord> entriesNamed(const std::string& archive, std::uint32_t nameHash)
{
    // Rereads the whole file from disk on each call, so it sees what the last command wrote.
    // Matches from every list are kept, first list first, which is why a name held in two lists
    // gives two results.
    std::vector<EntryRecord> found;
    for (const ResourceListRecord& list : readArchiveRecords(MemorySource(readFile(archive))).lists)
        for (const EntryRecord& entry : list.entries)
            if (entry.nameHash == nameHash)
                found.push_back(entry);
    return found;
}

// Plain substring test; an empty part is always found.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class WriteSafety : public ::testing::Test
{
protected:
    // The status check is non-fatal and prints both streams on a mismatch. The result is returned
    // either way, so a caller can still check its messages.
    CliResult expect(int status, const std::vector<std::string>& args)
    {
        const CliResult result = runCli(args);
        EXPECT_EQ(result.status, status) << result.out << result.err;
        return result;
    }

    // A fresh temporary folder for each test, so archives and backups from one test never meet
    // another.
    TempDir dir;
};

// A running tallowmere-cli whose standard error the test reads.
struct Child
{
    // Stays -1 when the pipe could not be made, since start then returns a default Child.
    pid_t pid = -1;
    int err = -1;

    // Runs the built program as a separate process, not through the in-process runCli, so that two
    // runs really contend for the archive lock. Only standard error is captured; standard output
    // is inherited.
    static Child start(const std::vector<std::string>& args)
    {
        // pipeEnds[0] is the read end and pipeEnds[1] the write end.
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            return {};
        const std::string program = std::string(TALLOWMERE_PROGRAM_DIR) + "/tallowmere-cli";
        Child child;
        child.pid = ::fork();
        // In the child, standard error becomes the pipe's write end and the unused read end is
        // closed.
        if (child.pid == 0) {
            ::dup2(pipeEnds[1], 2);
            ::close(pipeEnds[0]);
            // argv[0] is the program path, followed by the test's arguments.
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            // execv needs the list ended by a null pointer.
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        // The parent closed its copy of the write end, so a read returns 0 once the child closes
        // its standard error. The parent keeps only the read end.
        child.err = pipeEnds[0];
        return child;
    }
    // Reads standard error until it holds `text` (true) or ends (false).
    bool waitFor(const std::string& text, std::string& seen) const
    {
        char buffer[512];
        // Output is kept in `seen` across reads and across calls, so text split over two reads is
        // still found. Text already seen returns at once.
        while (!contains(seen, text)) {
            // Blocks until the child writes or closes its standard error.
            const ssize_t got = ::read(err, buffer, sizeof buffer);
            // 0 is end of output and a negative count is a read error; either way the text never
            // came.
            if (got <= 0)
                return false;
            seen.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }
    // Waits for the child and closes the read end. The result is the exit code, or 128 plus the
    // signal number, so a child killed by signal 9 gives 137.
    int finish() const
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(err);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

TEST_F(WriteSafety, twoEditsAtOnceFollowEachOther)
{
    const std::string archive = dir.write("two.wdg", ArchiveWriter().wdg5(1, "two").list(0x10).build());
    const std::string first = dir.write("first.json", "{}");
    const std::string second = dir.write("second.json", "[]");
    // The children are separate processes and do not get runCli's Environment, so the catalogue
    // folder is passed on the command line.
    const std::string catalogues = demoProgramDir();

    // While this test holds the archive, both runs begin and wait; each reads the archive only
    // once it has it, so neither undoes the other.
    std::string error;
    // Taking the lock without waiting succeeds here because nothing else holds it yet. Both ok()
    // and holdsFile() are checked before the children start.
    ArchiveLock held = ArchiveLock::acquire(archive, ArchiveLock::Wait::No, &error);
    ASSERT_TRUE(held.ok() && held.holdsFile()) << error;
    std::vector<Child> runs;
    // Two adds of different files start at once on the same archive.
    for (const std::string& file : {first, second})
        runs.push_back(Child::start({"add", "--catalogues", catalogues, archive, file}));
    // Each child gets its own buffer of what it has printed so far.
    std::vector<std::string> seen(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_TRUE(runs[i].waitFor("another program is writing it; waiting", seen[i])) << seen[i];
    // Only now can the runs take the lock, one after the other.
    held.release();
    for (const Child& run : runs)
        EXPECT_EQ(run.finish(), 0);
    // Each file is present exactly once. A run that read the archive before the other's write
    // would have dropped that file.
    EXPECT_EQ(entriesNamed(archive, fileNameHash("first.json")).size(), 1u);
    EXPECT_EQ(entriesNamed(archive, fileNameHash("second.json")).size(), 1u);

    // A lock that is not to be waited for fails at once, naming the reason.
    held = ArchiveLock::acquire(archive, ArchiveLock::Wait::No, &error);
    ASSERT_TRUE(held.ok());
    std::string refused;
    EXPECT_FALSE(ArchiveLock::acquire(archive, ArchiveLock::Wait::No, &refused).ok());
    EXPECT_TRUE(contains(refused, "another program is writing it")) << refused;
}

TEST_F(WriteSafety, aReplacedEntryKeepsEveryFieldButItsData)
{
    // The flag, page and unread bytes are set to values other than zero, so a replace that reset
    // them would show.
    EntrySpec weapons = entryOf(fileNameHash("weapons.json"), "{\"old\": 1}", 0x0E778391u);
    weapons.softwareFlag = 7;
    weapons.texturePage = 255;
    // Written as the value 0x0102 and expected back as the bytes 0x02, 0x01, low byte first.
    weapons.unread = 0x0102;
    const std::string archive =
        dir.write("a.wdg", ArchiveWriter().wdg5(1, "a").list(fileNameHash("stats.wrf"), {weapons}).build());
    // This data is 11 bytes, the size expected after every replace.
    const std::string file = dir.write("weapons.json", "{\"new\": 22}");
    const struct
    {
        std::vector<std::string> options;
        std::uint32_t type;
        std::uint8_t flag;
        std::uint8_t page;
    } cases[] = {
        {{}, 0x0E778391u, 7, 255},
        {{"--flag", "3"}, 0x0E778391u, 3, 255},
        // The flag set by the run before is kept now.
        {{"--page", "0", "--type", "SBODY"}, typeNameHash("SBODY"), 3, 0},
    };
    // The cases run in order on the same archive. The third expects flag 3 because the second run
    // set it and a replace without --flag keeps it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "no options" : c.options[0]);
        // Options come before the archive and the file.
        std::vector<std::string> args{"add"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {archive, file});
        const CliResult added = expect(0, args);
        EXPECT_TRUE(contains(added.out, "Replaced weapons.json")) << added.out;
        const std::vector<EntryRecord> found = entriesNamed(archive, fileNameHash("weapons.json"));
        // A replace must leave exactly one entry of that name, not append a second.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].typeHash, c.type);
        EXPECT_EQ(found[0].softwareFlag, c.flag);
        EXPECT_EQ(found[0].texturePage, c.page);
        EXPECT_EQ(found[0].unread, (std::array<std::uint8_t, 2>{0x02, 0x01}));
        EXPECT_EQ(found[0].size, 11u);
    }
    // A flag past a byte exits with 2, unlike the refusals elsewhere, which give 1.
    expect(2, {"add", "--flag", "256", archive, file});
}

TEST_F(WriteSafety, aNewEntryIsTypedByItsNameThenItsExtension)
{
    TempDir catalogues;
    catalogues.write("Files.txt", demoFilesTxt());
    // Adds a second type for the json extension, so the extension alone no longer picks a type.
    catalogues.write("Types.txt",
                     demoTypesTxt() + "SBODYTWO," + hashKey(typeNameHash("SBODYTWO")) + ",json\n");
    // The list starts empty, so each successful case adds a new entry.
    const std::string archive = dir.write("a.wdg", ArchiveWriter().wdg5(1, "a").list(0x10).build());
    const struct
    {
        const char* file;
        std::vector<std::string> options;
        int status;
        const char* message;
        std::uint32_t type;
    } cases[] = {
        // body.json has a row of its own: SBODY, though "json" has two types.
        {"body.json", {}, 0, "type SBODY", typeNameHash("SBODY")},
        {"other.json",
         {},
         1,
         "several types in the type catalogue (SBODY, SBODYTWO); choose one with --type",
         0},
        {"other.json", {"--type", "SBODYTWO"}, 0, "type SBODYTWO", typeNameHash("SBODYTWO")},
        {"model.pie", {}, 0, "type IMD", typeNameHash("IMD")},
    };
    // All cases add to the same archive. other.json is refused first, so it is still free for the
    // case that gives --type.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> args{"add", "--catalogues", catalogues.path()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {archive, dir.write(c.file, "data")});
        const CliResult result = expect(c.status, args);
        // Success messages go to standard output and refusals to standard error, so both are
        // searched.
        EXPECT_TRUE(contains(result.out + result.err, c.message)) << result.out << result.err;
        const std::vector<EntryRecord> found = entriesNamed(archive, fileNameHash(c.file));
        // A refused add must leave no entry of that name.
        if (c.status == 0) {
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].typeHash, c.type);
        } else {
            EXPECT_TRUE(found.empty());
        }
    }
}

TEST_F(WriteSafety, anEntryIsReplacedInTheListThatHoldsIt)
{
    const std::string archive = dir.write("demo.wdg", demoArchive());
    // The count before the add, to show that the add replaced an entry rather than adding one.
    const std::size_t count = readArchiveRecords(MemorySource(readFile(archive))).entryCount();
    const std::string body = dir.write("body.json", "{}");
    // Without --list, the add goes to the list that already holds body.json.
    const CliResult replaced = expect(0, {"add", archive, body});
    EXPECT_TRUE(contains(replaced.out, "Replaced body.json")) << replaced.out;
    const ArchiveRecords records = readArchiveRecords(MemorySource(readFile(archive)));
    EXPECT_EQ(records.entryCount(), count);
    // The new data "{}" is 2 bytes.
    EXPECT_EQ(entriesNamed(archive, fileNameHash("body.json")).at(0).size, 2u);

    // A snapshot of the archive, so each refusal can be shown to leave it byte for byte.
    const std::string before = readFile(archive);
    const struct
    {
        std::vector<std::string> args;
        const char* message;
    } refusals[] = {
        // body.json lives in stats.wrf; another list would get a second one.
        {{"add", "--list", "basic.wrf", archive, body},
         "the resource list stats.wrf holds an entry of that name"},
        // weapons.json is in two lists: which one is the user's to say.
        {{"add", archive, dir.write("weapons.json", "[]")}, "basic.wrf, $A11CE36.wrf each hold an entry"},
    };
    for (const auto& refusal : refusals) {
        const CliResult result = expect(1, refusal.args);
        EXPECT_TRUE(contains(result.err, refusal.message)) << result.err;
        EXPECT_EQ(readFile(archive), before);
    }
    // Naming the list settles the ambiguity. The weapons.json written for the refusal holds "[]",
    // which is 2 bytes.
    expect(0, {"add", "--list", "$A11CE36.wrf", archive, dir.file("weapons.json")});
    // The second match in load order is the one this test expects to be in $A11CE36.wrf.
    EXPECT_EQ(entriesNamed(archive, fileNameHash("weapons.json")).at(1).size, 2u);
}

TEST_F(WriteSafety, aNameWithTheHashOfAnotherIsRefusedUnlessReplacing)
{
    // "AQ.txt" and "BA.txt" have the same hash; the archive knows AQ.txt from one of its own texts.
    ASSERT_EQ(fileNameHash("AQ.txt"), fileNameHash("BA.txt"));
    // The archive names AQ.txt only through list.txt's text, since the catalogue below does not
    // know that name.
    const std::string archive =
        dir.write("a.wdg", ArchiveWriter()
                               .wdg5(1, "a")
                               .list(0x10, {entryOf(fileNameHash("AQ.txt"), "french"),
                                            entryOf(fileNameHash("list.txt"), "see AQ.txt for more\n")})
                               .build());
    // A catalogue that knows neither AQ.txt nor BA.txt, so the collision can only be found from
    // the archive's own text.
    TempDir catalogues;
    catalogues.write("Files.txt", "1,unrelated.txt,TEXT,\n");
    catalogues.write("Types.txt", "TEXT," + hashKey(typeNameHash("TEXT")) + ",txt\n");
    const std::string before = readFile(archive);
    const std::string colliding = dir.write("BA.txt", "british");
    // BA.txt's hash is held by an entry known as AQ.txt, so a plain add is refused and the file
    // stays the same.
    const CliResult refused = expect(1, {"add", "--catalogues", catalogues.path(), archive, colliding});
    EXPECT_TRUE(contains(refused.err, "is the hash of AQ.txt, already in the archive")) << refused.err;
    EXPECT_EQ(readFile(archive), before);

    // With --replace, the entry held under that hash takes the new data, and it is reported under
    // the name given.
    const CliResult replaced =
        expect(0, {"add", "--catalogues", catalogues.path(), "--replace", archive, colliding});
    EXPECT_TRUE(contains(replaced.out, "Replaced BA.txt")) << replaced.out;
}

TEST_F(WriteSafety, packRefusesToWriteOverWhatItReads)
{
    // Unpacking gives a folder with a manifest and the files it names, which pack reads back.
    expect(0, {"unpack", dir.write("demo.wdg", demoArchive()), dir.file("u")});
    // A second kind of input: a list file naming a directory and a file in it.
    dir.write("lists/mine.wrf", "directory \"d\"\nfile TEXT \"a.txt\"\n");
    dir.write("lists/d/a.txt", "a");
    // Each pair is a folder to pack and an output path that is one of that pack's own inputs.
    const std::string cases[][2] = {
        {dir.file("u"), dir.file("u/archive.manifest")},
        {dir.file("u"), dir.file("u/stats/body.json")},
        {dir.file("lists"), dir.file("lists/mine.wrf")},
        {dir.file("lists"), dir.file("lists/d/a.txt")},
    };
    // Each case must be refused with status 1, and the input must be left as it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c[1]);
        const std::string before = readFile(c[1]);
        const CliResult result = expect(1, {"pack", c[0], c[1]});
        EXPECT_TRUE(contains(result.err, "one of the files the archive is made from")) << result.err;
        EXPECT_EQ(readFile(c[1]), before);
    }
    // A link to an input is the input.
    fs::create_symlink(dir.file("u/archive.manifest"), dir.file("link.wdg"));
    expect(1, {"pack", dir.file("u"), dir.file("link.wdg")});
}

TEST_F(WriteSafety, aWriteProtectedArchiveIsReplacedOnlyWhenForced)
{
    const std::string archive = dir.write("demo.wdg", demoArchive());
    // Read-only for everyone.
    ASSERT_EQ(::chmod(archive.c_str(), 0444), 0);
    const std::string before = readFile(archive);
    const std::vector<std::vector<std::string>> commands = {
        {"delete", archive, "0"},
        {"set", "--id", "3", archive},
        {"add", "--list", "stats.wrf", archive, dir.write("body.json", "{}")},
        {"pack", dir.file("src"), archive},
    };
    // Gives the pack command a source folder. It is run before the loop, but after the command
    // list is built.
    expect(0, {"unpack", dir.write("other.wdg", demoArchive4()), dir.file("src")});
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        // Each writing command is refused with status 1, names --force, and leaves the archive
        // unchanged.
        const CliResult result = expect(1, command);
        EXPECT_TRUE(contains(result.err, "is write-protected, so it was left as it is")) << result.err;
        EXPECT_TRUE(contains(result.err, "--force")) << result.err;
        EXPECT_EQ(readFile(archive), before);
    }
    // The delete command with --force put right after the command name.
    std::vector<std::string> forced = commands[0];
    forced.insert(forced.begin() + 1, "--force");
    expect(0, forced);
    EXPECT_NE(readFile(archive), before);
    struct stat info
    {};
    ASSERT_EQ(::stat(archive.c_str(), &info), 0);
    // The rewritten archive keeps the 0444 mode.
    EXPECT_EQ(info.st_mode & 0777, 0444u); // the new archive keeps the old one's permissions
}

TEST_F(WriteSafety, backupsAreNumberedAndNeverReplaced)
{
    const std::string archive = dir.write("demo.wdg", demoArchive());
    const std::string original = readFile(archive);
    // Each delete changes the archive, so every backup holds a different state.
    const CliResult first = expect(0, {"delete", "--backup", archive, "0"});
    EXPECT_TRUE(contains(first.out, "the old archive is " + archive + ".~1~")) << first.out;
    const std::string afterFirst = readFile(archive);
    const CliResult second = expect(0, {"delete", "--backup", archive, "0"});
    EXPECT_TRUE(contains(second.out, "the old archive is " + archive + ".~2~")) << second.out;
    EXPECT_EQ(readFile(archive + ".~1~"), original);
    EXPECT_EQ(readFile(archive + ".~2~"), afterFirst);

    // A gap in the numbers is not filled: the next is one more than the highest.
    dir.write("demo.wdg.~9~", "an old backup");
    // The highest existing number is 9, so the next backup is 10, not 3. The existing 9 is left
    // alone.
    const CliResult third = expect(0, {"delete", "--backup", archive, "0"});
    EXPECT_TRUE(contains(third.out, ".~10~")) << third.out;
    EXPECT_EQ(readFile(archive + ".~9~"), "an old backup");

    // A new archive replaces nothing, so nothing is kept and nothing is claimed.
    expect(0, {"unpack", archive, dir.file("u")});
    // The output path does not exist, so --backup has nothing to keep.
    const CliResult fresh = expect(0, {"pack", "--backup", dir.file("u"), dir.file("new.wdg")});
    EXPECT_FALSE(contains(fresh.out, "old archive")) << fresh.out;
    EXPECT_FALSE(fs::exists(dir.file("new.wdg.~1~")));
}

TEST_F(WriteSafety, packReadsNothingOutsideItsFolder)
{
    // The file lies outside the packed folder "mod", so no case may read it.
    dir.write("private.txt", "the user's secret");
    // This folder is reachable from mod only through the link "linked".
    dir.write("elsewhere/real.txt", "linked");
    const struct
    {
        const char* name;
        std::string list; // mod/mod.wrf, empty when the manifest is written
        std::string manifest;
        const char* message;
    } cases[] = {
        {"a directory that climbs out", "directory \"..\"\nfile TEXT \"private.txt\"\n", "",
         "\"..\" leads outside the folder packed"},
        {"an absolute path", "", "file \"" + dir.file("private.txt") + "\"", "an absolute path"},
        {"a climbing path", "", "file \"../private.txt\"", "\"..\" leads outside"},
        // Names extraction would refuse to write back are not packed either.
        {"a name with a colon", "", "file \"c:private.txt\"", "\"c:private.txt\" is no name a file can take"},
        {"a name with a backslash", "", "file \"..\\\\private.txt\"", "is no name a file can take"},
        {"a link inside the folder", "file TEXT \"link.txt\"\n", "", "link.txt is a symbolic link"},
        {"a linked folder", "directory \"linked\"\nfile TEXT \"real.txt\"\n", "",
         "linked is a symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is rebuilt for every case, so a list or manifest left by the case before
        // cannot be read. Both links exist in every case, but only the cases that name them use
        // them.
        fs::remove_all(dir.file("mod"));
        fs::create_directory(dir.file("mod"));
        fs::create_symlink(dir.file("private.txt"), dir.file("mod/link.txt"));
        fs::create_symlink(dir.file("elsewhere"), dir.file("mod/linked"));
        if (!c.list.empty())
            dir.write("mod/mod.wrf", c.list);
        else
            dir.write("mod/archive.manifest",
                      "tallowmere-manifest 1\nversion 4\nlist 1\nentry type 1 name 2 " + c.manifest + "\n");
        // Every case is refused before any output is made, so mod.wdg never exists.
        const CliResult result = expect(1, {"pack", dir.file("mod"), dir.file("mod.wdg")});
        EXPECT_TRUE(contains(result.err, c.message)) << result.err;
        EXPECT_FALSE(fs::exists(dir.file("mod.wdg")));
    }
    // Links are packed when the user says so.
    dir.write("mod/mod.wrf", "file TEXT \"link.txt\"\n");
    expect(0, {"pack", "--follow-links", dir.file("mod"), dir.file("mod.wdg")});
}

TEST_F(WriteSafety, anUnknownTypeNameIsNotedOrRefused)
{
    // SBODDY is not in the demo type catalogue.
    dir.write("mod/mod.wrf", "file SBODDY \"body.json\"\n");
    dir.write("mod/body.json", "{}");
    // Without --strict an unknown type name is only noted, with the file and line it came from.
    const CliResult noted = expect(0, {"pack", dir.file("mod"), dir.file("mod.wdg")});
    EXPECT_TRUE(contains(noted.err, "mod.wrf line 1: the type \"SBODDY\" is not in the type catalogue"))
        << noted.err;
    // With --strict the same input is refused and no archive is written.
    const CliResult strict = expect(1, {"pack", "--strict", dir.file("mod"), dir.file("strict.wdg")});
    EXPECT_TRUE(contains(strict.err, "SBODDY")) << strict.err;
    EXPECT_FALSE(fs::exists(dir.file("strict.wdg")));

    // In a manifest a type hash is the user's own choice, whatever its label; a type name alone
    // is judged.
    dir.write("man/archive.manifest", "tallowmere-manifest 1\nversion 4\nlist 1\n"
                                      "entry type 12345 \"ANYLABEL\" name 2 file \"a\"\n"
                                      "entry type \"SBODDY\" name 3 file \"a\"\n");
    dir.write("man/a", "a");
    const CliResult manifest = expect(0, {"pack", dir.file("man"), dir.file("man.wdg")});
    EXPECT_TRUE(
        contains(manifest.err, "archive.manifest line 5: the type \"SBODDY\" is not in the type catalogue"))
        << manifest.err;
    // A type given as a hash is never judged, whatever its label.
    EXPECT_FALSE(contains(manifest.err, "ANYLABEL")) << manifest.err;
    // Unpacked and packed again, the demo archive gives no note: its types are hashes.
    expect(0, {"unpack", dir.write("demo.wdg", demoArchive()), dir.file("demo")});
    // The demo's types come back as hashes, so a repack prints nothing to standard error.
    EXPECT_EQ(expect(0, {"pack", dir.file("demo"), dir.file("demo2.wdg")}).err, "");

    // The archive written by this test's first pack.
    const std::string archive = dir.file("mod.wdg");
    // add notes an unknown --type too, quoting the name with single quotes.
    const CliResult typed = expect(0, {"add", "--type", "SBODDY", archive, dir.write("x.json", "{}")});
    EXPECT_TRUE(contains(typed.err, "the type 'SBODDY' is not in the type catalogue")) << typed.err;
    // With --strict, the same add is refused.
    expect(1, {"add", "--strict", "--type", "SBODDY", archive, dir.write("y.json", "{}")});
}

TEST_F(WriteSafety, aDanglingLinkAsOutputSurvives)
{
    expect(0, {"unpack", dir.write("demo.wdg", demoArchive4()), dir.file("u")});
    // The link's target is relative, so it resolves against the link's own folder. It dangles at
    // first, because "made" is created after it and the target file does not exist before the
    // pack.
    fs::create_symlink("made/by-link.wdg", dir.file("out.wdg"));
    fs::create_directory(dir.file("made"));
    // The pack writes through the dangling link.
    expect(0, {"pack", dir.file("u"), dir.file("out.wdg")});
    // The output path stays a link rather than being replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(dir.file("out.wdg")));
    // The file written at the link's target has the same bytes as the archive that was unpacked.
    EXPECT_EQ(readFile(dir.file("made/by-link.wdg")), readFile(dir.file("demo.wdg")));
}

} // namespace
