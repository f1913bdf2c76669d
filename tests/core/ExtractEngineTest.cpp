/*
 * Drives extractFiles, which writes the listed entries of a loaded archive under a destination
 * folder, and checks its ExtractReport, the questions it asks and the progress it reports.
 * Archives are built in memory, named through a catalogue and listed through fileListItems as a
 * file list would show them. Questions go to a callback that Script answers from a queue with
 * Retry, Ignore or Abort. Output passes through an OutputFiles: a file is created under a
 * temporary name, written in pieces, closed, then committed over its final name or discarded.
 * FaultyFiles injects failures into that path, CountingFiles replaces the disk entirely, and
 * swapping an archive's source makes reads fail, raise a signal or return data that is never
 * stored.
 */
#include "extract/ExtractEngine.h"
#include "archive/ArchiveError.h"
#include "archive/FileListFilter.h"
#include "extract/Folders.h"
#include "gamehash/HashText.h"
#include "tests/support/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <deque>
#include <filesystem>
#include <optional>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using namespace tallowmere;
using tallowmere::testing::ArchiveWriter;
using tallowmere::testing::readFile;
using tallowmere::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// One entry of a test archive, named through the catalogue.
struct File
{
    std::string name;
    std::string directory;
    std::string data;
    // Pass-through entries are listed only when the filters show them, and they are never written.
    bool passThrough = false;
};

// Writes a WDG5 archive with a single list and one record per file. File i gets the hash 0x1000 +
// i and a catalogue row naming that hash with the file's name, type MISCDATA and directory. The
// rows go into the caller's catalogues, which must then be passed to loadBytes for the names to
// appear.
std::string archiveBytes(const std::vector<File>& files, Catalogues& catalogues)
{
    ArchiveWriter writer;
    writer.wdg5(1, "test").list(0x100);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto hash = static_cast<std::uint32_t>(0x1000 + i);
        catalogues.names.addLine(hashKey(hash) + "," + files[i].name + ",MISCDATA," + files[i].directory);
        tallowmere::testing::EntrySpec record;
        record.nameHash = hash;
        record.data = files[i].data;
        record.passThrough = files[i].passThrough;
        writer.entry(record);
    }
    return writer.build();
}

// A failed load records a test failure and hands back an empty pointer.
std::unique_ptr<LoadedArchive> loadBytes(const std::string& bytes, const Catalogues& catalogues)
{
    LoadOutcome outcome = loadArchive(std::make_shared<MemorySource>(bytes), "test.wdg", catalogues, {});
    EXPECT_EQ(outcome.status, LoadStatus::Loaded) << outcome.error;
    return std::move(outcome.archive);
}

// Builds and loads in one step with catalogues of its own, for tests that never touch the bytes.
std::unique_ptr<LoadedArchive> archiveOf(const std::vector<File>& files)
{
    Catalogues catalogues;
    return loadBytes(archiveBytes(files, catalogues), catalogues);
}

// The file list's lines under `filters`, with the rows in `selected` selected.
std::vector<ExtractItem> listed(const LoadedArchive& archive, const ViewFilters& filters = {},
                                const std::set<int>& selected = {})
{
    std::vector<ExtractItem> items;
    // Each line's key names the entry for the engine, while its row number decides selection, so a
    // row the filters hide cannot be selected.
    for (const FileListItem& line : fileListItems(archive.entries, filters))
        items.push_back({line.key, selected.count(line.row) != 0});
    return items;
}

// Every path under `root`, relative to it; folders end in "/".
std::set<std::string> tree(const std::string& root)
{
    std::set<std::string> paths;
    // The iterator does not descend through directory links, so a link to an outside folder
    // appears here as one path and its target's files are not counted.
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        std::string relative = fs::relative(item.path(), root).string();
        if (item.is_directory())
            relative += "/";
        paths.insert(relative);
    }
    return paths;
}

// Answers the engine's questions from a script and records progress and questions.
struct Script
{
    // Answers are used front first, one per question; running out fails the test and aborts the
    // run.
    std::deque<ExtractAnswer> answers;
    std::function<void(const ExtractProblem&)> onQuestion; // runs before the answer is given
    std::vector<ExtractProblem> problems;
    std::vector<int> progress;
    // Passed on as callbacks.files; tests that leave it null write through the engine's own
    // output.
    OutputFiles* files = nullptr;

    // The lambdas capture this, so a Script must stay at one address while a run uses them. Tests
    // reset it by assignment, which keeps the address, and take fresh callbacks afterwards.
    ExtractCallbacks callbacks()
    {
        ExtractCallbacks callbacks;
        callbacks.progress = [this](int percent) { progress.push_back(percent); };
        callbacks.question = [this](const ExtractProblem& problem) {
            problems.push_back(problem);
            if (onQuestion)
                onQuestion(problem);
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected question, kind " << static_cast<int>(problem.kind) << ": "
                              << problem.path;
                return ExtractAnswer::Abort;
            }
            const ExtractAnswer answer = answers.front();
            answers.pop_front();
            return answer;
        };
        callbacks.files = files;
        return callbacks;
    }
};

// The disk, with failures put in on request and every piece written recorded.
class FaultyFiles final : public OutputFiles
{
public:
    int failCreates = 0;        // this many creations fail with EACCES
    int failWriteNumber = -1;   // the write with this 0-based number (over the run) fails
    int writeError = ENOSPC;    //   with this error
    bool failNextClose = false; // the next close fails with EIO
    int commitError = 0;        // the next rename over the final name fails with this
    int discardError = 0;       // every deletion of a temporary reports this (and still deletes it)
    // The length of each successful write, across all files and in order; a failed write is not
    // recorded.
    std::vector<std::size_t> pieces;

    // Opens the real folder on disk and wraps it, so every file it creates passes through the
    // failure switches above.
    FolderOpening openFolder(const std::string& location, const std::vector<std::string>& components) override
    {
        FolderOpening opening = m_disk.openFolder(location, components);
        if (opening.folder)
            opening.folder = std::make_unique<Folder>(*this, std::move(opening.folder));
        return opening;
    }

private:
    class File final : public OutputFile
    {
    public:
        File(FaultyFiles& owner, std::unique_ptr<OutputFile> file) : m_owner(owner), m_file(std::move(file))
        {}
        int write(const char* data, std::size_t length) override
        {
            // The counter advances on every write, failed ones included. With failWriteNumber 1
            // and a 100000-byte entry, the first piece of 64000 succeeds and the second, of 36000,
            // fails.
            if (m_owner.m_writes++ == m_owner.failWriteNumber)
                return m_owner.writeError;
            m_owner.pieces.push_back(length);
            return m_file->write(data, length);
        }
        int close() override
        {
            // The real close always runs first, so an injected EIO still leaves the file closed.
            const int error = m_file->close();
            if (m_owner.failNextClose) {
                m_owner.failNextClose = false;
                return EIO;
            }
            return error;
        }
        int commit() override
        {
            // std::exchange clears commitError, so only the first commit after it is set fails.
            if (const int error = std::exchange(m_owner.commitError, 0))
                return error;
            return m_file->commit();
        }
        int discard() override
        {
            // The real deletion always happens, which is why a reported discard error still leaves
            // no temporary on disk.
            const int error = m_file->discard();
            return m_owner.discardError ? m_owner.discardError : error;
        }
        std::string temporaryPath() const override { return m_file->temporaryPath(); }

    private:
        FaultyFiles& m_owner;
        std::unique_ptr<OutputFile> m_file;
    };

    class Folder final : public OutputFolder
    {
    public:
        Folder(FaultyFiles& owner, std::unique_ptr<OutputFolder> folder)
            : m_owner(owner), m_folder(std::move(folder))
        {}
        Replaceable replaceable(const std::string& name) override { return m_folder->replaceable(name); }
        std::unique_ptr<OutputFile> create(const std::string& name, int* error) override
        {
            // While failCreates is positive, each creation fails with EACCES and nothing is made
            // on disk.
            if (m_owner.failCreates > 0) {
                --m_owner.failCreates;
                *error = EACCES;
                return nullptr;
            }
            auto file = m_folder->create(name, error);
            return file ? std::make_unique<File>(m_owner, std::move(file)) : nullptr;
        }

    private:
        FaultyFiles& m_owner;
        std::unique_ptr<OutputFolder> m_folder;
    };

    // The real disk behind the wrappers; m_writes numbers writes over the whole run, not per file.
    DiskOutputFiles m_disk;
    int m_writes = 0;
};

class ExtractEngine : public ::testing::Test
{
protected:
    // dest is a fresh folder inside the TempDir. It is declared after dir, so dir exists before
    // dest's initializer calls dir.file.
    void SetUp() override { ASSERT_TRUE(fs::create_directory(dest)); }

    TempDir dir;
    std::string dest = dir.file("dest");
    Script script;
};

} // namespace

// DirExists accepts a folder with or without a trailing slash and rejects files, missing paths and
// any path shorter than two characters, counting a two-byte UTF-8 character as one. That is why
// "./" passes while "." and "/" do not.
TEST(Folders, DirExists)
{
    TempDir dir;
    dir.write("file", "x");
    EXPECT_TRUE(DirExists(dir.path()));
    EXPECT_TRUE(DirExists(dir.path() + "/"));
    EXPECT_FALSE(DirExists(dir.file("file")));
    EXPECT_FALSE(DirExists(dir.file("missing")));
    EXPECT_FALSE(DirExists("/")) << "fewer than two characters";
    EXPECT_FALSE(DirExists("."));
    EXPECT_FALSE(DirExists(""));
    EXPECT_TRUE(DirExists("./"));
    EXPECT_FALSE(DirExists("\xc3\xa9")) << "one character in two bytes";
}

// MakePath accepts doubled and trailing slashes and succeeds on a folder that already exists. When
// a level is a plain file, it returns false and creates nothing beneath it.
TEST(Folders, MakePathCreatesEveryMissingLevelAndStopsAtTheFirstFailure)
{
    TempDir dir;
    EXPECT_TRUE(MakePath(dir.path() + "/a/b//c/"));
    EXPECT_TRUE(DirExists(dir.file("a/b/c")));
    EXPECT_TRUE(MakePath(dir.file("a/b/c"))) << "an existing folder";

    dir.write("plain", "x");
    EXPECT_FALSE(MakePath(dir.file("plain/sub/")));
    EXPECT_FALSE(fs::exists(dir.file("plain/sub")));
}

// Data is copied in pieces of at most 64000 bytes, so 128001 bytes take 64000, 64000 and 1, and an
// empty entry takes no write at all.
TEST_F(ExtractEngine, PiecesOfAtMost64000BytesAndExactOutputSize)
{
    struct Case
    {
        std::size_t size;
        std::vector<std::size_t> pieces;
    };
    const Case cases[] = {
        {0, {}}, {1, {1}}, {64000, {64000}}, {64001, {64000, 1}}, {128001, {64000, 64000, 1}},
    };
    for (const Case& c : cases) {
        std::string data(c.size, '\0');
        // The byte pattern changes with the position, so a piece written twice, dropped or out of
        // order would not compare equal.
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>(i * 7 + i / 251);
        const auto archive = archiveOf({{"out.bin", "", data}});
        FaultyFiles files;
        script.files = &files;
        const ExtractReport report =
            extractFiles(*archive, listed(*archive), dest, true, false, script.callbacks());
        EXPECT_TRUE(report.complete()) << c.size;
        EXPECT_EQ(files.pieces, c.pieces) << c.size;
        EXPECT_EQ(readFile(dest + "/out.bin"), data) << c.size;
    }
}

// Even with no bytes to copy, an existing file of that name is replaced by an empty one and
// counted as written.
TEST_F(ExtractEngine, ZeroByteEntryReplacesAnExistingFile)
{
    dir.write("dest/empty.txt", "old content");
    const auto archive = archiveOf({{"empty.txt", "", ""}});
    const ExtractReport report =
        extractFiles(*archive, listed(*archive), dest, true, false, script.callbacks());
    EXPECT_EQ(report.written, 1u);
    EXPECT_TRUE(fs::exists(dest + "/empty.txt"));
    EXPECT_EQ(fs::file_size(dest + "/empty.txt"), 0u);
    EXPECT_EQ(script.progress, (std::vector<int>{0, 0})) << "a byte total of 0 keeps the bar at 0";
}

// Backslashes in the directory become folders under the destination. Separators at either end and
// empty levels between them are dropped. A directory of two characters or fewer makes no folder,
// and with createdirs false every file goes straight into the destination.
TEST_F(ExtractEngine, DirectoryTextsBecomeSubFolders)
{
    struct Case
    {
        const char* directory;
        bool createdirs;
        const char* expected; // relative to the destination
    };
    const Case cases[] = {
        {"Map1", true, "Map1/f"},
        {"\\Map1", true, "Map1/f"},
        {"Map1\\", true, "Map1/f"},
        {"\\Map1\\", true, "Map1/f"},
        {"texpages\\sub", true, "texpages/sub/f"},
        {"\\texpages\\sub\\", true, "texpages/sub/f"},
        {"abc\\\\def", true, "abc/def/f"}, // an empty level names the same place
        {"ab", true, "f"},                 // two characters or fewer: no sub-folder
        {"a", true, "f"},
        {"\\a", true, "f"},
        {"", true, "f"},
        {"texpages\\sub", false, "f"},
    };
    for (const Case& c : cases) {
        fs::remove_all(dest);
        fs::create_directory(dest);
        const auto archive = archiveOf({{"f", c.directory, "data"}});
        const ExtractReport report =
            extractFiles(*archive, listed(*archive), dest, true, c.createdirs, script.callbacks());
        EXPECT_EQ(report.written, 1u) << c.directory;
        EXPECT_EQ(readFile(dest + "/" + c.expected), "data") << c.directory;
        EXPECT_TRUE(report.folderFallbacks.empty());
    }
}

// A trailing slash on the destination makes no difference: the file still lands at dest/Map1/f and
// the run is complete.
TEST_F(ExtractEngine, ADestinationEndingInASeparatorNamesTheSamePlace)
{
    const auto archive = archiveOf({{"f", "Map1", "data"}});
    const ExtractReport report =
        extractFiles(*archive, listed(*archive), dest + "/", true, true, script.callbacks());
    EXPECT_TRUE(report.complete());
    EXPECT_EQ(readFile(dest + "/Map1/f"), "data");
}

// A plain file named like the folder blocks it. The entry is then written in the destination
// itself without a question. The fallback records the folder with a trailing slash, ENOTDIR, and
// the path the file went to instead.
TEST_F(ExtractEngine, AFolderThatCannotBeMadeFallsBackToTheDestination)
{
    dir.write("dest/Map1", "a file where the folder should go");
    const auto archive = archiveOf({{"Game.map", "Map1", "map data"}});
    const ExtractReport report =
        extractFiles(*archive, listed(*archive), dest, true, true, script.callbacks());
    EXPECT_TRUE(report.complete());
    EXPECT_EQ(readFile(dest + "/Game.map"), "map data");
    EXPECT_EQ(readFile(dest + "/Map1"), "a file where the folder should go");
    EXPECT_EQ(report.folderFallbacks,
              (std::vector<ExtractReport::FolderFallback>{{dest + "/Map1/", ENOTDIR, dest + "/Game.map"}}));
    EXPECT_TRUE(script.problems.empty());
}

// The level that could not be made is named, not the whole sub-folder path below it.
TEST_F(ExtractEngine, AFileWhereAnOuterLevelShouldGoIsTheFolderNamed)
{
    dir.write("dest/sub", "a file where the folder should go");
    const auto archive = archiveOf({{"deep.txt", "sub\\dir", "deep"}});
    const ExtractReport report =
        extractFiles(*archive, listed(*archive), dest, true, true, script.callbacks());
    EXPECT_TRUE(report.complete());
    EXPECT_EQ(report.folderFallbacks,
              (std::vector<ExtractReport::FolderFallback>{{dest + "/sub/", ENOTDIR, dest + "/deep.txt"}}));
}

// Three entries of one name (the map files of three maps) and a file from an earlier run, under
// each policy. Replace keeps the window's way and notes the path it replaced within the run.
TEST_F(ExtractEngine, OverwritePolicies)
{
    struct Case
    {
        const char* what;
        OverwritePolicy policy;
        std::set<std::string> files;
        std::string featBjo; // what Feat.bjo holds afterwards
        std::uint64_t written, kept;
        std::vector<std::string> replacedInRun;
        std::uint64_t inPlace; // files of this run on disk afterwards
        bool complete;
    };
    // clang-format off
    const Case cases[] = {
        {"replace", OverwritePolicy::Replace, {"Feat.bjo", "old.txt"},                                                 "map3", 4, 0, {"Feat.bjo"}, 2, true},
        {"skip",    OverwritePolicy::Skip,    {"Feat.bjo", "old.txt"},                                                 "map1", 1, 3, {},           1, true},
        {"rename",  OverwritePolicy::Rename,  {"Feat.bjo", "Feat (2).bjo", "Feat (3).bjo", "old.txt", "old (2).txt"}, "map1", 4, 0, {},           4, true},
        {"fail",    OverwritePolicy::Fail,    {"Feat.bjo", "old.txt"},                                                 "map1", 1, 0, {},           1, false},
    };
    // clang-format on
    // Three maps' files of one name: the path is written three times.
    const auto archive = archiveOf({{"Feat.bjo", "Map1", "map1"},
                                    {"Feat.bjo", "Map2", "map2"},
                                    {"Feat.bjo", "Map3", "map3"},
                                    {"old.txt", "", "new"}});
    // With createdirs off, all three Feat.bjo entries target one path. Replace writes all four and
    // lists that path once in replacedInRun, though it is replaced twice; old.txt, from before the
    // run, is not listed. Skip writes the first and keeps three. Rename numbers the copies from 2,
    // before the extension. Fail writes the first, stops at the second and names it in existing,
    // so old.txt is never reached.
    for (const Case& c : cases) {
        fs::remove_all(dest);
        fs::create_directory(dest);
        dir.write("dest/old.txt", "from an earlier run");
        ExtractCallbacks callbacks = script.callbacks();
        callbacks.overwrite = c.policy;
        std::vector<std::string> told;
        // Called once per file written, so its count must equal report.written.
        callbacks.written = [&](const std::string& path) { told.push_back(path); };
        ViewFilters everything;
        everything.duplicates = true; // the two Feat.bjo lines differ only in their directory
        const ExtractReport report =
            extractFiles(*archive, listed(*archive, everything), dest, true, false, callbacks);
        EXPECT_EQ(tree(dest), c.files) << c.what;
        EXPECT_EQ(readFile(dest + "/Feat.bjo"), c.featBjo) << c.what;
        EXPECT_EQ(report.written, c.written) << c.what;
        EXPECT_EQ(report.kept, c.kept) << c.what;
        std::vector<std::string> replaced;
        for (const std::string& path : c.replacedInRun)
            replaced.push_back(dest + "/" + path);
        EXPECT_EQ(report.replacedInRun, replaced) << c.what;
        EXPECT_EQ(report.filesInPlace(), c.inPlace) << c.what;
        EXPECT_EQ(report.complete(), c.complete) << c.what;
        EXPECT_EQ(told.size(), c.written) << c.what;
        EXPECT_EQ(readFile(dest + "/old.txt"),
                  c.policy == OverwritePolicy::Replace ? "new" : "from an earlier run")
            << c.what;
        EXPECT_EQ(report.existing, c.policy == OverwritePolicy::Fail ? dest + "/Feat.bjo" : "") << c.what;
    }
    EXPECT_TRUE(script.problems.empty());

    // parseOverwritePolicy matches lower-case names only, so "Rename" is rejected.
    OverwritePolicy parsed = OverwritePolicy::Replace;
    EXPECT_TRUE(parseOverwritePolicy("rename", parsed));
    EXPECT_EQ(parsed, OverwritePolicy::Rename);
    EXPECT_FALSE(parseOverwritePolicy("Rename", parsed));
}

// A directory link below the destination is never written through. The engine asks a FolderLink
// question naming the link and the file it was about to write. onQuestion removes the link in
// every row, so the answer alone decides: Ignore refuses the entry, and Retry finds a real folder
// and writes into it.
TEST_F(ExtractEngine, ALinkOnTheWayToASubFolderIsRefusedUntilItIsGone)
{
    struct Case
    {
        const char* directory;
        const char* link; // made in the destination, to a folder outside it
        ExtractAnswer answer;
        const char* landed; // relative to the destination; null when refused
    };
    const Case cases[] = {
        {"stats", "stats", ExtractAnswer::Ignore, nullptr},
        {"deep\\stats", "deep/stats", ExtractAnswer::Ignore, nullptr},
        {"stats", "stats", ExtractAnswer::Retry, "stats/weapons.txt"}, // the user removes the link first
    };
    for (const Case& c : cases) {
        fs::remove_all(dest);
        fs::create_directory(dest);
        const std::string outside = dir.write("outside/weapons.txt", "outside");
        const std::string link = dest + "/" + c.link;
        fs::create_directories(fs::path(link).parent_path());
        fs::create_directory_symlink(dir.file("outside"), link);
        script = Script();
        // The second answer is spare; the single-problem assertion shows it is never asked for.
        script.answers = {c.answer, ExtractAnswer::Ignore};
        script.onQuestion = [&](const ExtractProblem&) { fs::remove(link); };
        const auto archive = archiveOf({{"weapons.txt", c.directory, "weapons"}});
        const ExtractReport report =
            extractFiles(*archive, listed(*archive), dest, true, true, script.callbacks());
        ASSERT_EQ(script.problems.size(), 1u) << c.directory;
        EXPECT_EQ(script.problems[0].kind, ExtractProblemKind::FolderLink);
        EXPECT_EQ(script.problems[0].link, link);
        EXPECT_EQ(script.problems[0].path, link + "/weapons.txt");
        EXPECT_EQ(readFile(outside), "outside") << "nothing is written through the link";
        EXPECT_EQ(tree(dir.file("outside")), std::set<std::string>{"weapons.txt"});
        if (c.landed) {
            EXPECT_TRUE(report.complete());
            EXPECT_EQ(readFile(dest + "/" + c.landed), "weapons");
        } else {
            EXPECT_EQ(report.refused, 1u);
            EXPECT_EQ(report.written, 0u);
        }
    }
}

// Only links below the destination are questioned; reaching the destination itself through a link
// is accepted and writes into the link's target.
TEST_F(ExtractEngine, TheDestinationItselfMayBeALink)
{
    const std::string via = dir.file("via");
    fs::create_directory_symlink(dest, via);
    const auto archive = archiveOf({{"Game.map", "Map1", "map data"}});
    const ExtractReport report =
        extractFiles(*archive, listed(*archive), via, true, true, script.callbacks());
    EXPECT_TRUE(report.complete());
    EXPECT_EQ(readFile(dest + "/Map1/Game.map"), "map data");
}

TEST_F(ExtractEngine, SelectedOrAllUnderTheFilters)
{
    const auto archive = archiveOf({
        {"a.txt", "", "aaaa"},      // 0
        {"pass", "", "", true},     // 1 pass-through
        {"a.txt", "", "second a"},  // 2 duplicate name, hidden unless duplicates are shown
        {"b.txt", "", "bbbbbbbbb"}, // 3
    });
    struct Case
    {
        bool passThrough, duplicates, allfiles;
        std::set<int> selected;
        std::set<std::string> files;
        std::uint64_t qualifying;
    };
    // With allfiles set, every listed line is written and the selection is ignored; otherwise only
    // selected lines are. A pass-through entry is neither written nor counted in qualifying, even
    // when listed and selected. So showing pass-through and duplicates gives 3 qualifying lines
    // for 2 files.
    const Case cases[] = {
        {false, false, true, {}, {"a.txt", "b.txt"}, 2},
        {false, false, false, {3}, {"b.txt"}, 1},
        {false, false, false, {}, {}, 0},
        {true, false, false, {1}, {}, 0}, // pass-through: never written, even when selected
        {true, true, true, {}, {"a.txt", "b.txt"}, 3},
    };
    for (const Case& c : cases) {
        fs::remove_all(dest);
        fs::create_directory(dest);
        script.progress.clear();
        ViewFilters filters;
        filters.passThrough = c.passThrough;
        filters.duplicates = c.duplicates;
        const ExtractReport report = extractFiles(*archive, listed(*archive, filters, c.selected), dest,
                                                  c.allfiles, false, script.callbacks());
        EXPECT_EQ(tree(dest), c.files);
        EXPECT_EQ(report.qualifying, c.qualifying);
        EXPECT_TRUE(report.complete());
        ASSERT_FALSE(script.progress.empty());
        EXPECT_EQ(script.progress.back(), 0) << "the bar ends at 0";
    }
    // With duplicates listed, the second "a.txt" replaces the first.
    EXPECT_EQ(readFile(dest + "/a.txt"), "second a");
}

// Progress is the share of bytes done after each entry, skipped entries included: 100, 400 and
// 1000 of 1000 give 10, 40 and 100, then a closing 0. The folder at "two" makes that entry skip on
// Ignore, so 300 of the 1000 bytes are never written.
TEST_F(ExtractEngine, ProgressIsByBytesAndCountsSkippedEntries)
{
    const auto archive = archiveOf({
        {"one", "", std::string(100, '1')},
        {"two", "", std::string(300, '2')},
        {"three", "", std::string(600, '3')},
    });
    fs::create_directories(dest + "/two/keep"); // a folder where "two" should go: skipped
    script.answers = {ExtractAnswer::Ignore};
    const ExtractReport report =
        extractFiles(*archive, listed(*archive), dest, true, false, script.callbacks());
    EXPECT_EQ(script.progress, (std::vector<int>{10, 40, 100, 0}));
    EXPECT_EQ(report.written, 2u);
    EXPECT_EQ(report.skipped, 1u);
    EXPECT_EQ(report.bytesTotal, 1000u);
    EXPECT_EQ(report.bytesWritten, 700u);
    EXPECT_FALSE(report.complete());
}

// Three 3-byte entries give shares of 3/9, 6/9 and 9/9, reported as 33, 67 and 100, so shares are
// rounded to the nearest percent. The protected file is reported before anything is written, as
// write-protected with EACCES. Ignore skips it, Retry after the mode is restored replaces it, and
// Abort stops before after.txt.
TEST_F(ExtractEngine, AccessBoxForAProtectedFileWithEachAnswer)
{
    struct Case
    {
        ExtractAnswer answer;
        const char* content; // of "guarded.txt" afterwards
        std::uint64_t written, skipped;
        bool aborted;
        std::vector<int> progress;
    };
    const Case cases[] = {
        {ExtractAnswer::Ignore, "old", 2, 1, false, {33, 67, 100, 0}},
        {ExtractAnswer::Retry, "new", 3, 0, false, {33, 67, 100, 0}},
        {ExtractAnswer::Abort, "old", 1, 0, true, {33}}, // the bar keeps its last share
    };
    for (const Case& c : cases) {
        fs::remove_all(dest);
        fs::create_directory(dest);
        const std::string guarded = dir.write("dest/guarded.txt", "old");
        ::chmod(guarded.c_str(), 0444); // the read-only attribute: protected even from root
        script = Script();
        script.answers = {c.answer};
        if (c.answer == ExtractAnswer::Retry) // the user lifts the protection, then retries
            script.onQuestion = [&](const ExtractProblem&) { ::chmod(guarded.c_str(), 0644); };
        const auto archive =
            archiveOf({{"before.txt", "", "abc"}, {"guarded.txt", "", "new"}, {"after.txt", "", "abc"}});
        const ExtractReport report =
            extractFiles(*archive, listed(*archive), dest, true, false, script.callbacks());

        ASSERT_EQ(script.problems.size(), 1u);
        EXPECT_EQ(script.problems[0].kind, ExtractProblemKind::Access);
        EXPECT_EQ(script.problems[0].path, dest + "/guarded.txt");
        EXPECT_TRUE(script.problems[0].writeProtected);
        EXPECT_EQ(script.problems[0].error, EACCES);
        EXPECT_FALSE(script.problems[0].copyBegun) << "asked before anything is written";
        EXPECT_EQ(readFile(guarded), c.content);
        EXPECT_EQ(report.written, c.written);
        EXPECT_EQ(report.skipped, c.skipped);
        EXPECT_EQ(report.aborted, c.aborted);
        EXPECT_EQ(fs::exists(dest + "/after.txt"), !c.aborted) << "Abort ends the run at once";
        EXPECT_EQ(script.progress, c.progress);
    }
}

// Retry does not remove a folder standing where the file should go. The same path is asked about
// again as an Access problem, and Ignore then skips the entry, leaving the folder and its contents
// alone.
TEST_F(ExtractEngine, AFolderAtTheOutputPathIsNeverDeleted)
{
    dir.write("dest/name/inside.txt", "kept");
    const auto archive = archiveOf({{"name", "", "data"}});
    script.answers = {ExtractAnswer::Retry, ExtractAnswer::Ignore};
    const ExtractReport report =
        extractFiles(*archive, listed(*archive), dest, true, false, script.callbacks());
    ASSERT_EQ(script.problems.size(), 2u);
    EXPECT_EQ(script.problems[1].kind, ExtractProblemKind::Access);
    EXPECT_EQ(readFile(dest + "/name/inside.txt"), "kept");
    EXPECT_EQ(report.skipped, 1u);
}

// Both failures fall on the first file: its creation fails, Retry fails again, and Ignore skips
// it. The second file's creation then succeeds.
TEST_F(ExtractEngine, CreateBoxWithRetryAndIgnore)
{
    FaultyFiles files;
    files.failCreates = 2;
    script.files = &files;
    script.answers = {ExtractAnswer::Retry, ExtractAnswer::Ignore};
    const auto archive = archiveOf({{"first", "", "1"}, {"second", "", "2"}});
    const ExtractReport report =
        extractFiles(*archive, listed(*archive), dest, true, false, script.callbacks());
    ASSERT_EQ(script.problems.size(), 2u);
    EXPECT_EQ(script.problems[0].kind, ExtractProblemKind::Create);
    EXPECT_EQ(script.problems[0].path, dest + "/first");
    EXPECT_EQ(script.problems[0].error, EACCES);
    EXPECT_EQ(tree(dest), (std::set<std::string>{"second"}));
    EXPECT_EQ(report.skipped, 1u);
    EXPECT_EQ(report.written, 1u);
}

// These names and directories are refused with an UnsafePath question while the run carries on:
// separators, drive prefixes, dot names, embedded NULs, and directories that climb out or carry a
// drive or a NUL. Directories are checked only when createdirs uses them, and a name that merely
// contains dots is allowed.
TEST_F(ExtractEngine, HostileNamesAndDirectoriesStayInsideTheDestination)
{
    struct Case
    {
        std::string name;
        std::string directory;
        bool createdirs;
        bool refused;
    };
    const Case cases[] = {
        {"..", "", false, true},
        {".", "", false, true},
        {"../escaped.txt", "", false, true},
        {"..\\escaped.txt", "", false, true},
        {"/tmp/escaped.txt", "", false, true},
        {"C:escaped.txt", "", false, true},
        {std::string("evil\0.txt", 9), "", false, true},
        {"f.txt", "..\\..\\up", true, true},
        {"f.txt", "\\..\\up", true, true},
        {"f.txt", "a\\..\\..\\up", true, true},
        {"f.txt", "a/../../up", true, true},
        {"f.txt", "C:\\windows", true, true},
        {"f.txt", std::string("ab\0cd", 5), true, true},
        {"f.txt", "..\\..\\up", false, false}, // directories are not used: written in place
        {"..hidden..", "", false, false},      // dots alone are no hostile name
    };
    for (const Case& c : cases) {
        fs::remove_all(dest);
        fs::create_directory(dest);
        script = Script();
        script.answers = {ExtractAnswer::Ignore};
        // An empty name cannot come from a catalogue line; the others come through the loader.
        const auto archive = archiveOf({{c.name, c.directory, "payload"}, {"next.txt", "", "after"}});
        const ExtractReport report =
            extractFiles(*archive, listed(*archive), dest, true, c.createdirs, script.callbacks());
        EXPECT_EQ(tree(dir.path()).size(), tree(dest).size() + 1)
            << "only the destination itself: " << c.name;
        EXPECT_EQ(readFile(dest + "/next.txt"), "after") << "the run goes on";
        if (c.refused) {
            ASSERT_EQ(script.problems.size(), 1u) << c.name << " " << c.directory;
            EXPECT_EQ(script.problems[0].kind, ExtractProblemKind::UnsafePath);
            EXPECT_EQ(report.refused, 1u);
            EXPECT_EQ(tree(dest), (std::set<std::string>{"next.txt"}));
        } else {
            script.answers.clear();
            EXPECT_TRUE(script.problems.empty()) << c.name;
            EXPECT_TRUE(report.complete());
        }
    }
}

// Clearing the loaded entry's name hands the engine an empty name. Abort on the refusal stops the
// run before the second entry, leaving the destination empty.
TEST_F(ExtractEngine, EmptyNameIsRefusedAndAbortStopsTheRun)
{
    auto archive = archiveOf({{"x", "", "data"}, {"y", "", "more"}});
    const_cast<Entry&>(archive->entries[0]).name.clear();
    script.answers = {ExtractAnswer::Abort};
    const ExtractReport report =
        extractFiles(*archive, listed(*archive), dest, true, false, script.callbacks());
    EXPECT_TRUE(report.aborted);
    EXPECT_TRUE(tree(dest).empty());
}

// Names and directories read as Latin-1 are converted to UTF-8 before they become paths on disk,
// for the folder as well as the file.
TEST_F(ExtractEngine, Latin1NamesAreWrittenAsUtf8)
{
    const auto archive = archiveOf({{"caf\xe9.txt", "d\xe9j\xe0", "x"}});
    const ExtractReport report =
        extractFiles(*archive, listed(*archive), dest, true, true, script.callbacks());
    EXPECT_TRUE(report.complete());
    EXPECT_EQ(readFile(dest + "/d\xc3\xa9j\xc3\xa0/caf\xc3\xa9.txt"), "x");
}

// Cutting 10 bytes off the archive leaves the second entry's data short while the load still
// succeeds. The engine notices before it writes anything, reports a Read problem flagged
// archiveEnds, and keeps the earlier cut.txt.
TEST_F(ExtractEngine, TruncatedArchiveIsReportedAndTheOldFileKept)
{
    Catalogues catalogues;
    std::string bytes =
        archiveBytes({{"whole.txt", "", "complete"}, {"cut.txt", "", std::string(1000, 'c')}}, catalogues);
    bytes.resize(bytes.size() - 10);
    const auto archive = loadBytes(bytes, catalogues);
    dir.write("dest/cut.txt", "previous");
    script.answers = {ExtractAnswer::Ignore};
    const ExtractReport report =
        extractFiles(*archive, listed(*archive), dest, true, false, script.callbacks());
    ASSERT_EQ(script.problems.size(), 1u);
    EXPECT_EQ(script.problems[0].kind, ExtractProblemKind::Read);
    EXPECT_EQ(script.problems[0].path, dest + "/cut.txt");
    EXPECT_TRUE(script.problems[0].archiveEnds);
    EXPECT_FALSE(script.problems[0].copyBegun) << "found before anything is written";
    EXPECT_EQ(readFile(dest + "/cut.txt"), "previous");
    EXPECT_EQ(readFile(dest + "/whole.txt"), "complete");
    EXPECT_EQ(report.written, 1u);
    EXPECT_EQ(report.skipped, 1u);
    EXPECT_FALSE(report.complete());
}

namespace {

// An archive file that shrinks after it was loaded, or fails to read, after a given offset.
class FailingSource final : public ByteSource
{
public:
    // While broken is set, only reads that end at or before goodUntil are served whole. Any other
    // read either throws an ArchiveError or returns just the bytes below goodUntil, which is zero
    // when the read starts at or past it.
    FailingSource(std::string bytes, std::uint64_t goodUntil, bool throws)
        : m_bytes(std::move(bytes)), m_goodUntil(goodUntil), m_throws(throws)
    {}
    // Public so a test can make the archive readable again between attempts.
    bool broken = true;

    std::uint64_t size() const override { return m_bytes.size(); }
    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t length) const override
    {
        MemorySource whole(m_bytes);
        if (!broken || offset + length <= m_goodUntil)
            return whole.readAt(offset, buffer, length);
        if (m_throws)
            throw ArchiveError("Input/output error");
        return offset < m_goodUntil ? whole.readAt(offset, buffer, m_goodUntil - offset) : 0;
    }

private:
    std::string m_bytes;
    std::uint64_t m_goodUntil;
    bool m_throws;
};

} // namespace

// The last 20000 bytes fail to read, so the copy breaks after it has begun, once by a short read
// and once by a thrown error. Before each question, the temporary copy is already deleted and the
// old file untouched. The short read is flagged archiveEnds, and the thrown error's message
// arrives as readError. Retry meets the same failure and Ignore then skips.
TEST_F(ExtractEngine, AFailedReadWhileCopyingDeletesTheIncompleteCopyAndKeepsTheOldFile)
{
    for (const bool throws : {false, true}) {
        fs::remove_all(dest);
        fs::create_directory(dest);
        dir.write("dest/big.bin", "old big.bin");
        script = Script();
        Catalogues catalogues;
        std::string data(150000, 'd');
        const std::string bytes = archiveBytes({{"big.bin", "", data}}, catalogues);
        auto archive = loadBytes(bytes, catalogues);
        auto source = std::make_shared<FailingSource>(bytes, bytes.size() - 20000, throws);
        archive->source = source;

        script.answers = {ExtractAnswer::Retry, ExtractAnswer::Ignore};
        script.onQuestion = [&](const ExtractProblem& problem) {
            EXPECT_EQ(problem.kind, ExtractProblemKind::Read);
            EXPECT_EQ(tree(dest), std::set<std::string>{"big.bin"})
                << "the incomplete copy is gone before the question, the old file still there";
            EXPECT_EQ(readFile(problem.path), "old big.bin");
            EXPECT_TRUE(problem.copyBegun);
            EXPECT_TRUE(problem.leftover.empty());
            EXPECT_EQ(problem.archiveEnds, !throws);
            EXPECT_EQ(problem.readError, throws ? "Input/output error" : "");
        };
        ExtractReport report =
            extractFiles(*archive, listed(*archive), dest, true, false, script.callbacks());
        EXPECT_EQ(script.problems.size(), 2u);
        EXPECT_EQ(report.written, 0u);
        EXPECT_EQ(report.skipped, 1u);
        EXPECT_EQ(tree(dest), std::set<std::string>{"big.bin"});
        EXPECT_EQ(readFile(dest + "/big.bin"), "old big.bin");

        // Retry once the archive reads again: the file is written whole.
        script = Script();
        script.answers = {ExtractAnswer::Retry};
        script.onQuestion = [&](const ExtractProblem&) { source->broken = false; };
        report = extractFiles(*archive, listed(*archive), dest, true, false, script.callbacks());
        EXPECT_TRUE(report.complete());
        EXPECT_EQ(readFile(dest + "/big.bin"), data);
    }
}

// 100000 bytes make two pieces, so write numbers 0 and 1 fail the first and second piece, and the
// small entry's write comes after. A refused rename is an Access problem; the other failures are
// Write problems, and none is write-protected. When discarding the temporary reports an error, its
// path and error are passed on as the leftover, even though the wrapper still deleted it.
TEST_F(ExtractEngine, AFailedWriteKeepsTheOldFileAndIsNeverCountedAsWritten)
{
    struct Case
    {
        const char* what;
        int failWrite;
        bool failClose;
        int commitError;
        int discardError;
        ExtractProblemKind kind;
        int error;
    };
    // clang-format off
    const Case cases[] = {
        // what                          write close  rename  discard kind                         error
        {"a full disk at the 2nd piece", 1,    false, 0,      0,      ExtractProblemKind::Write,  ENOSPC},
        {"a full disk at the 1st piece", 0,    false, 0,      0,      ExtractProblemKind::Write,  ENOSPC},
        {"an error on closing",          -1,   true,  0,      0,      ExtractProblemKind::Write,  EIO},
        {"the rename is refused",        -1,   false, EPERM,  0,      ExtractProblemKind::Access, EPERM},
        {"the copy cannot be deleted",   1,    false, 0,      EROFS,  ExtractProblemKind::Write,  ENOSPC},
    };
    // clang-format on
    for (const Case& c : cases) {
        fs::remove_all(dest);
        fs::create_directory(dest);
        dir.write("dest/full.bin", "the old full.bin");
        script = Script();
        FaultyFiles files;
        files.failWriteNumber = c.failWrite;
        files.failNextClose = c.failClose;
        files.commitError = c.commitError;
        files.discardError = c.discardError;
        script.files = &files;
        script.answers = {ExtractAnswer::Ignore};
        const auto archive = archiveOf({{"full.bin", "", std::string(100000, 'f')}, {"small", "", "s"}});
        const ExtractReport report =
            extractFiles(*archive, listed(*archive), dest, true, false, script.callbacks());
        ASSERT_EQ(script.problems.size(), 1u) << c.what;
        const ExtractProblem& problem = script.problems[0];
        EXPECT_EQ(problem.kind, c.kind) << c.what;
        EXPECT_EQ(problem.error, c.error) << c.what;
        EXPECT_EQ(problem.path, dest + "/full.bin") << c.what;
        EXPECT_TRUE(problem.copyBegun) << c.what;
        EXPECT_FALSE(problem.writeProtected) << c.what;
        if (c.discardError) {
            EXPECT_EQ(problem.leftoverError, c.discardError) << c.what;
            EXPECT_EQ(problem.leftover.rfind(dest + "/" + kTemporaryPrefix, 0), 0u) << problem.leftover;
        } else {
            EXPECT_TRUE(problem.leftover.empty()) << c.what;
        }
        EXPECT_EQ(tree(dest), (std::set<std::string>{"full.bin", "small"}))
            << c.what << ": no temporary left";
        EXPECT_EQ(readFile(dest + "/full.bin"), "the old full.bin") << c.what;
        // Only small counts as written; after Ignore the failed file counts as skipped.
        EXPECT_EQ(report.written, 1u) << c.what;
        EXPECT_EQ(report.skipped, 1u) << c.what;
        EXPECT_FALSE(report.complete()) << c.what;
    }
}

namespace {

// An archive whose reading sends the process a signal once it passes a given offset.
class SignallingSource final : public ByteSource
{
public:
    // Raises the signal before serving any read that reaches past signalAt, so a caught signal
    // interrupts the copy just before that piece lands.
    SignallingSource(std::string bytes, std::uint64_t signalAt, int signal)
        : m_bytes(std::move(bytes)), m_signalAt(signalAt), m_signal(signal)
    {}

    std::uint64_t size() const override { return m_bytes.size(); }
    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t length) const override
    {
        if (offset + length > m_signalAt)
            ::raise(m_signal);
        return MemorySource(m_bytes).readAt(offset, buffer, length);
    }

private:
    std::string m_bytes;
    std::uint64_t m_signalAt;
    int m_signal;
};

} // namespace

// The copy runs in a forked child, so the signal ends only the child. Pieces end at 64000, 128000,
// 192000 and 256000 bytes of data, so the read crossing 200000 is the fourth, and three pieces,
// 192000 bytes, are already in the temporary file. Whatever the signal, the old big.bin stays.
// With cleanup armed, a catchable signal also deletes the temporary and the process still ends by
// that signal.
TEST_F(ExtractEngine, AKilledRunLeavesTheOldFileAndNoIncompleteFileUnderItsName)
{
    struct Case
    {
        int signal;
        bool cleanup;       // the run is guarded by TemporaryCleanupOnSignals
        bool temporaryLeft; // the incomplete copy is still there, under its temporary name
    };
    const Case cases[] = {
        {SIGKILL, true, true}, // cannot be caught: the copy stays, under a temporary name only
        {SIGTERM, true, false}, {SIGINT, true, false},  {SIGQUIT, true, false}, {SIGPIPE, true, false},
        {SIGXFSZ, true, false}, {SIGUSR1, true, false}, {SIGALRM, true, false}, {SIGTERM, false, true},
    };
    for (const Case& c : cases) {
        fs::remove_all(dest);
        fs::create_directory(dest);
        dir.write("dest/big.bin", "the old big.bin");
        Catalogues catalogues;
        const std::string bytes = archiveBytes({{"big.bin", "", std::string(300000, 'b')}}, catalogues);
        auto archive = loadBytes(bytes, catalogues);
        const auto dataAt = static_cast<std::uint64_t>(archive->entries[0].dataOffset);
        archive->source = std::make_shared<SignallingSource>(bytes, dataAt + 200000, c.signal); // 4th piece
        const std::vector<ExtractItem> items = listed(*archive);

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Core dumps are turned off, so signals whose default action dumps core, such as
            // SIGQUIT and SIGXFSZ, leave no core file behind.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            std::optional<TemporaryCleanupOnSignals> cleanup;
            if (c.cleanup)
                cleanup.emplace();
            extractFiles(*archive, items, dest, true, false, {});
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.signal << ": status " << status;

        EXPECT_EQ(readFile(dest + "/big.bin"), "the old big.bin") << c.signal;
        std::set<std::string> names = tree(dest);
        names.erase("big.bin");
        if (c.temporaryLeft) {
            ASSERT_EQ(names.size(), 1u) << c.signal;
            EXPECT_EQ(names.begin()->rfind(kTemporaryPrefix, 0), 0u) << *names.begin();
            EXPECT_EQ(fs::file_size(dest + "/" + *names.begin()), 192000u) << "three pieces were written";
        } else {
            EXPECT_TRUE(names.empty()) << c.signal << ": " << *names.begin();
        }
    }
}

// With no question callback, every question is taken as Abort, so the blocking folder ends the run
// and free is never written.
TEST_F(ExtractEngine, NoAnswererMeansAbort)
{
    fs::create_directories(dest + "/blocked/x");
    const auto archive = archiveOf({{"blocked", "", "1"}, {"free", "", "2"}});
    ExtractCallbacks callbacks;
    const ExtractReport report = extractFiles(*archive, listed(*archive), dest, true, false, callbacks);
    EXPECT_TRUE(report.aborted);
    EXPECT_FALSE(fs::exists(dest + "/free"));
}

// A missing destination stops the run before anything else: no folder is made, not even the
// entry's sub-folder, and progress is never reported.
TEST_F(ExtractEngine, AMissingDestinationStartsNothing)
{
    const auto archive = archiveOf({{"f", "Map1", "1"}});
    const ExtractReport report =
        extractFiles(*archive, listed(*archive), dest + "/missing", true, true, script.callbacks());
    EXPECT_TRUE(report.destinationMissing);
    EXPECT_FALSE(report.complete());
    EXPECT_TRUE(tree(dest).empty());
    EXPECT_TRUE(script.progress.empty());
}

namespace {

// Any number of bytes that are never looked at, and files that count what they are given.
class HugeSource final : public ByteSource
{
public:
    // Reports 2^40 bytes so that any offset is inside; readAt claims each read is complete without
    // filling the buffer.
    std::uint64_t size() const override { return std::uint64_t{1} << 40; }
    std::size_t readAt(std::uint64_t, char*, std::size_t length) const override { return length; }
};

class CountingFiles final : public OutputFiles
{
public:
    // Counts files created and bytes handed to write; nothing is stored.
    std::uint64_t created = 0;
    std::uint64_t bytes = 0;
    std::uint64_t looks = 0;     // names looked at before writing
    std::set<std::string> names; // the names put in place

    FolderOpening openFolder(const std::string&, const std::vector<std::string>&) override
    {
        FolderOpening opening;
        opening.folder = std::make_unique<Folder>(*this);
        return opening;
    }

private:
    struct Counter final : OutputFile
    {
        Counter(CountingFiles& owner, const std::string& name) : m_owner(owner), m_name(name) {}
        int write(const char*, std::size_t length) override
        {
            m_owner.bytes += length;
            return 0;
        }
        int close() override { return 0; }
        // Only a commit puts a name in place, and replaceable reports a name as existing exactly
        // when it was committed earlier in the run.
        int commit() override
        {
            m_owner.names.insert(m_name);
            return 0;
        }
        int discard() override { return 0; }
        std::string temporaryPath() const override { return {}; }
        CountingFiles& m_owner;
        std::string m_name;
    };
    struct Folder final : OutputFolder
    {
        explicit Folder(CountingFiles& owner) : m_owner(owner) {}
        Replaceable replaceable(const std::string& name) override
        {
            ++m_owner.looks;
            Replaceable replaceable;
            replaceable.exists = m_owner.names.count(name) != 0;
            return replaceable;
        }
        std::unique_ptr<OutputFile> create(const std::string& name, int*) override
        {
            ++m_owner.created;
            return std::make_unique<Counter>(m_owner, name);
        }
        CountingFiles& m_owner;
    };
};

} // namespace

// Items are keyed directly with itemKey, bypassing the file list, and none is selected, so
// allfiles picks all 4500. Three entries of 0xFFFFFF00 bytes push the total past 2^32, which a
// 32-bit total would wrap.
TEST_F(ExtractEngine, NoCapOnTheNumberOfItemsOrTheByteTotal)
{
    // 4500 items, more than 4000, and a byte total past 2^32.
    LoadedArchive archive;
    archive.source = std::make_shared<HugeSource>();
    std::vector<ExtractItem> items;
    for (int row = 0; row < 4500; ++row) {
        Entry entry;
        entry.name = "f" + std::to_string(row);
        entry.size = row < 3 ? 0xFFFFFF00u : 1u;
        entry.dataOffset = 0;
        archive.entries.append(entry);
        items.push_back({itemKey(row), false});
    }
    CountingFiles files;
    script.files = &files;
    const ExtractReport report = extractFiles(archive, items, dest, true, false, script.callbacks());
    EXPECT_EQ(report.qualifying, 4500u);
    EXPECT_EQ(files.created, 4500u);
    const std::uint64_t total = 3 * std::uint64_t{0xFFFFFF00u} + 4497;
    EXPECT_EQ(report.bytesTotal, total);
    EXPECT_EQ(files.bytes, total);
    EXPECT_TRUE(report.complete());
    // One report per item plus a closing 0 gives 4501 values.
    ASSERT_EQ(script.progress.size(), 4501u);
    // The first entry is about a third of the total. After the third, 3 × 0xFFFFFF00 out of 3 ×
    // 0xFFFFFF00 + 4497 bytes still rounds to 100.
    EXPECT_EQ(script.progress[0], 33);
    EXPECT_EQ(script.progress[2], 100);
    for (const int percent : script.progress)
        ASSERT_TRUE(percent >= 0 && percent <= 100);
    EXPECT_EQ(script.progress.back(), 0);
}

// Many entries of one name with --overwrite rename: each copy finds its number without trying
// every number taken before it, so the names looked at grow with the entries, not their square.
TEST_F(ExtractEngine, RenamingManyCopiesOfOneNameLooksAtEachNameOnce)
{
    // The 3000 rows alternate: other on even rows and same.txt on odd, 1500 of each. Under Rename,
    // the first of each keeps its name and the rest take (2) to (1500), so (1501) never appears.
    // At most two lookups per entry keeps the search linear.
    LoadedArchive archive;
    archive.source = std::make_shared<HugeSource>();
    std::vector<ExtractItem> items;
    constexpr int kCopies = 3000;
    for (int row = 0; row < kCopies; ++row) {
        Entry entry;
        entry.name = row % 2 ? "same.txt" : "other";
        entry.size = 1;
        entry.dataOffset = 0;
        archive.entries.append(entry);
        items.push_back({itemKey(row), false});
    }
    CountingFiles files;
    script.files = &files;
    ExtractCallbacks callbacks = script.callbacks();
    callbacks.overwrite = OverwritePolicy::Rename;
    const ExtractReport report = extractFiles(archive, items, dest, true, false, callbacks);
    EXPECT_TRUE(report.complete());
    EXPECT_EQ(report.filesInPlace(), std::uint64_t{kCopies});
    ASSERT_EQ(files.names.size(), std::size_t{kCopies});
    EXPECT_TRUE(files.names.count("same (1500).txt"));
    EXPECT_TRUE(files.names.count("other (1500)"));
    EXPECT_FALSE(files.names.count("same (1501).txt"));
    EXPECT_LE(files.looks, 2u * kCopies);
}
