// The names the user gave, kept across runs: the file's lines, and writers that keep each other's
// names and what the file is (a link, a read-only file, something that is no file).

#include "catalogue/RememberedNames.h"
#include "files/TemporaryCleanup.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"
#include "tests/support/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>

using namespace tallowmere;
using namespace tallowmere::testing;
namespace fs = std::filesystem;

namespace {

std::string lineOf(const std::string& name, const std::string& type = "IMD",
                   const std::string& directory = "")
{
    return hashKey(fileNameHash(name)) + "," + name + "," + type + "," + directory;
}

RememberedNames namesOf(std::initializer_list<const char*> names)
{
    RememberedNames made;
    for (const char* name : names)
        made.add(name, "IMD", "models");
    return made;
}

} // namespace

TEST(RememberedNames, takesOnlyLinesWhoseNameHashesToTheirKey)
{
    const struct
    {
        const char* what;
        std::string line;
        bool taken;
    } cases[] = {
        {"a whole line", lineOf("mytank.pie", "IMD", "models\\tanks"), true},
        {"a key in capitals", "A5BE375,icevan.pie,IMD,", true},
        {"no directory column", hashKey(fileNameHash("a.png")) + ",a.png,IMAGE", true},
        {"a key of another name", hashKey(fileNameHash("a.png")) + ",b.png,IMAGE,", false},
        {"a key that is no hash", "xyz,a.png,IMAGE,", false},
        {"an empty name", hashKey(fileNameHash("a.png")) + ",,IMAGE,", false},
        {"an empty line", "", false},
    };
    for (const auto& one : cases) {
        RememberedNames names;
        EXPECT_EQ(names.addLine(one.line), one.taken) << one.what;
        EXPECT_EQ(names.size(), one.taken ? 1u : 0u) << one.what;
    }
}

TEST(RememberedNames, theNameGivenLastWinsAndTheFileHasNoRowLimit)
{
    RememberedNames names;
    for (int i = 0; i < 6000; ++i)
        names.add("file" + std::to_string(i) + ".png", "IMAGE", "");
    names.add("file7.png", "TEXPAGE", "texpages");
    EXPECT_EQ(names.size(), 6000u);
    const RememberedNames::Row* row = names.find(fileNameHash("FILE7.PNG"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ((*row)[2], "TEXPAGE");
    EXPECT_EQ((*row)[3], "texpages");
    ASSERT_NE(names.find(fileNameHash("file5999.png")), nullptr);

    RememberedNames reread;
    TempDir dir;
    ASSERT_EQ(rememberNames(dir.file("Names.txt"), names), "");
    ASSERT_TRUE(loadRememberedNames(dir.file("Names.txt"), reread));
    EXPECT_EQ(reread.text(), names.text());
}

TEST(RememberedNames, rememberingAddsToTheFileAndMakesItsFolder)
{
    TempDir dir;
    const std::string path = dir.path() + "/data/Tallowmere/Names.txt";
    ASSERT_EQ(rememberNames(path, namesOf({"a.pie"})), "");
    ASSERT_EQ(rememberNames(path, namesOf({"b.pie"})), "");
    RememberedNames names;
    ASSERT_TRUE(loadRememberedNames(path, names));
    EXPECT_NE(names.find(fileNameHash("a.pie")), nullptr);
    EXPECT_NE(names.find(fileNameHash("b.pie")), nullptr);
}

// Writers in other processes at the same time: each one's names are all there at the end.
TEST(RememberedNames, writersAtTheSameTimeKeepEachOthersNames)
{
    TempDir dir;
    const std::string path = dir.file("Names.txt");
    constexpr int kWriters = 6;
    constexpr int kRounds = 15;
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool ok = true;
            for (int round = 0; round < kRounds; ++round) {
                RememberedNames names;
                names.add("w" + std::to_string(writer) + "r" + std::to_string(round) + ".pie", "IMD", "");
                ok = ok && rememberNames(path, names).empty();
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    RememberedNames names;
    ASSERT_TRUE(loadRememberedNames(path, names));
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kWriters * kRounds));
}

TEST(RememberedNames, aLinkedFileIsWrittenThroughAndTheLinkStays)
{
    TempDir dir;
    dir.write("real.txt", lineOf("old.pie") + "\n");
    fs::create_symlink(dir.file("real.txt"), dir.file("Names.txt"));
    ASSERT_EQ(rememberNames(dir.file("Names.txt"), namesOf({"new.pie"})), "");
    EXPECT_TRUE(fs::is_symlink(dir.file("Names.txt")));
    RememberedNames names;
    ASSERT_TRUE(loadRememberedNames(dir.file("real.txt"), names));
    EXPECT_NE(names.find(fileNameHash("old.pie")), nullptr);
    EXPECT_NE(names.find(fileNameHash("new.pie")), nullptr);
}

TEST(RememberedNames, aNamesFileThatIsNoFileIsLeftAsItIs)
{
    TempDir dir;
    fs::create_directory(dir.file("Names.txt"));
    EXPECT_NE(rememberNames(dir.file("Names.txt"), namesOf({"new.pie"})), "");
    EXPECT_TRUE(fs::is_directory(dir.file("Names.txt")));
    RememberedNames names;
    EXPECT_FALSE(loadRememberedNames(dir.file("Names.txt"), names));
}

TEST(RememberedNames, aReadOnlyNamesFileIsLeftAsItIs)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes read-only files";
    TempDir dir;
    const std::string before = lineOf("old.pie") + "\n";
    dir.write("Names.txt", before);
    ::chmod(dir.file("Names.txt").c_str(), 0444);
    EXPECT_NE(rememberNames(dir.file("Names.txt"), namesOf({"new.pie"})), "");
    EXPECT_EQ(readFile(dir.file("Names.txt")), before);
}

// A signal while the names are written leaves the names file as it was, no temporary beside it,
// and no lock held: the next run remembers as usual.
TEST(RememberedNames, aSignalWhileWritingLeavesTheFileAsItWas)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir dir;
        const std::string path = dir.file("Names.txt");
        const std::string before = lineOf("old.pie") + "\n";
        dir.write("Names.txt", before);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Long directories make a file of some 30 MB: long enough to write for the signal to
            // come while the temporary is there.
            RememberedNames many;
            const std::string directory(300, 'd');
            for (int i = 0; i < 100000; ++i)
                many.add("f" + std::to_string(i) + ".pie", "IMD", directory);
            const TemporaryCleanupOnSignals cleanup;
            ::_exit(rememberNames(path, many).empty() ? 0 : 1);
        }
        bool appeared = false;
        for (int i = 0; i < 20000 && !appeared; ++i) {
            for (const auto& item : fs::directory_iterator(dir.path()))
                appeared = appeared || item.path().filename().string().rfind(".tallowmere-", 0) == 0;
            if (!appeared)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::kill(child, signal);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(appeared) << "the names were never written";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the names were written before the signal came";
        EXPECT_EQ(readFile(path), before);
        for (const auto& item : fs::directory_iterator(dir.path()))
            EXPECT_NE(item.path().filename().string().rfind(".tallowmere-", 0), 0u) << item.path();
        EXPECT_EQ(rememberNames(path, namesOf({"new.pie"})), "");
        RememberedNames names;
        ASSERT_TRUE(loadRememberedNames(path, names));
        EXPECT_EQ(names.size(), 2u);
    }
}

// A rewrite keeps what the file holds besides rows (comments, lines of another program) where
// they stood, and the rows whose name no longer matches their key.
TEST(RememberedNames, aRewriteKeepsTheLinesThatNameNothing)
{
    TempDir dir;
    const std::string path = dir.file("Names.txt");
    const std::string before = "# my names, kept by hand\n" + lineOf("a.pie") + "\n" + "\n" +
                               hashKey(fileNameHash("x.png")) + ",y.png,IMAGE,\n" + "some note\n" +
                               lineOf("b.pie") + "\n";
    dir.write("Names.txt", before);
    ASSERT_EQ(rememberNames(path, namesOf({"c.pie"})), "");
    EXPECT_EQ(readFile(path), before + lineOf("c.pie", "IMD", "models") + "\n");

    // A name given again moves behind the others, as the newest; the lines stay where they were.
    ASSERT_EQ(rememberNames(path, namesOf({"a.pie"})), "");
    EXPECT_EQ(readFile(path), "# my names, kept by hand\n\n" + hashKey(fileNameHash("x.png")) +
                                  ",y.png,IMAGE,\nsome note\n" + lineOf("b.pie") + "\n" +
                                  lineOf("c.pie", "IMD", "models") + "\n" + lineOf("a.pie", "IMD", "models") +
                                  "\n");
}

// Written, the file stays within its bound: the names given longest ago make room, the names
// just given and the other lines stay. Lines that alone pass the bound leave the file as it was.
TEST(RememberedNames, aWriteKeepsTheFileWithinItsBound)
{
    TempDir dir;
    const std::string path = dir.file("Names.txt");
    RememberedNames many;
    for (int i = 0; i < 100; ++i)
        many.add("old" + std::to_string(i) + ".png", "TEXPAGE", "texpages");
    dir.write("Names.txt", "# comment\n" + many.text());
    const std::size_t bound = 2000;
    ASSERT_EQ(rememberNames(path, namesOf({"new.pie"}), bound), "");
    const std::string text = readFile(path);
    EXPECT_LE(text.size(), bound);
    EXPECT_EQ(text.rfind("# comment\n", 0), 0u) << text;
    RememberedNames reread;
    ASSERT_TRUE(loadRememberedNames(path, reread));
    EXPECT_NE(reread.find(fileNameHash("new.pie")), nullptr);
    EXPECT_NE(reread.find(fileNameHash("old99.png")), nullptr);
    EXPECT_EQ(reread.find(fileNameHash("old0.png")), nullptr);

    dir.write("Names.txt", "#" + std::string(bound, 'x') + "\n");
    const std::string error = rememberNames(path, namesOf({"new.pie"}), bound);
    EXPECT_NE(error.find("not remembered"), std::string::npos) << error;
    EXPECT_EQ(readFile(path), "#" + std::string(bound, 'x') + "\n");
}

// A reader for one archive takes only the rows of its names; a file with no line end at its end
// and lines ending in CR are read as well.
TEST(RememberedNames, aReaderTakesOnlyTheNamesItAsksFor)
{
    TempDir dir;
    dir.write("Names.txt",
              "# comment\r\n" + lineOf("a.pie") + "\r\n" + lineOf("b.pie") + "\n" + lineOf("c.pie"));
    const std::unordered_set<std::uint32_t> wanted{fileNameHash("a.pie"), fileNameHash("c.pie"),
                                                   fileNameHash("absent.png")};
    RememberedNames names;
    ASSERT_TRUE(loadRememberedNames(dir.file("Names.txt"), names, nullptr, &wanted));
    EXPECT_EQ(names.size(), 2u);
    ASSERT_NE(names.find(fileNameHash("a.pie")), nullptr);
    EXPECT_EQ((*names.find(fileNameHash("a.pie")))[1], "a.pie");
    EXPECT_NE(names.find(fileNameHash("c.pie")), nullptr);
    EXPECT_EQ(names.find(fileNameHash("b.pie")), nullptr);
}

// What tells a reader that another program remembered names since it read the file.
TEST(RememberedNames, theStampChangesWithEveryWrite)
{
    TempDir dir;
    const std::string path = dir.file("Names.txt");
    const RememberedNamesStamp missing = rememberedNamesStamp(path);
    EXPECT_FALSE(missing.exists);
    ASSERT_EQ(rememberNames(path, namesOf({"a.pie"})), "");
    const RememberedNamesStamp first = rememberedNamesStamp(path);
    EXPECT_TRUE(first.exists);
    EXPECT_NE(first, missing);
    EXPECT_EQ(rememberedNamesStamp(path), first);
    // Each write puts a new file in place of the old one.
    ASSERT_EQ(rememberNames(path, namesOf({"b.pie"})), "");
    EXPECT_NE(rememberedNamesStamp(path), first);
}
