// Faults of the destination on real file systems: a full disk, a full inode table, a read-only
// file system (small tmpfs mounts, where the test may mount them) and a folder where a file
// should go. Each is reported with the system's reason, never silent; the other entries still
// extract; an existing file that could not be replaced is kept as it was; an incomplete copy is
// deleted and never counted as written; the command line fails.

#include "archive/FileListFilter.h"
#include "cli/Cli.h"
#include "extract/ExtractEngine.h"
#include "gamehash/HashText.h"
#include "tests/support/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <sys/mount.h>

using namespace tallowmere;
using tallowmere::testing::ArchiveWriter;
using tallowmere::testing::readFile;
using tallowmere::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// A tmpfs mounted for the length of a test.
class TmpfsMount
{
public:
    TmpfsMount(const std::string& where, const std::string& options) : m_where(where), m_options(options)
    {
        if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0)
            m_mounted = true;
        else
            m_error = std::strerror(errno);
    }
    bool remountReadOnly()
    {
        return ::mount("tmpfs", m_where.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, m_options.c_str()) == 0;
    }
    ~TmpfsMount()
    {
        if (m_mounted)
            ::umount(m_where.c_str());
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& error() const { return m_error; }

private:
    std::string m_where;
    std::string m_options;
    bool m_mounted = false;
    std::string m_error;
};

struct File
{
    const char* name;
    std::size_t size;
    const char* directory;
};

// Written in this order; "big.bin" does not fit a 256 KiB disk, "fits.bin" does once the
// incomplete "big.bin" is gone again. With sub-folders, "first.bin" goes into "sub".
const File kFiles[] = {
    {"first.bin", 1000, "sub"}, {"big.bin", 400000, ""}, {"after.bin", 1000, ""}, {"fits.bin", 100000, ""}};

std::string dataOf(const File& file)
{
    std::string data(file.size, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 13 + file.size) & 0xFFu);
    return data;
}

// Writes the archive and its catalogue into `dir`; returns the archive's path.
std::string writeArchive(const TempDir& dir)
{
    std::string filesTxt;
    ArchiveWriter writer;
    writer.wdg5(1, "faults").list(0x50);
    std::uint32_t hash = 0x2000;
    for (const File& file : kFiles) {
        filesTxt += hashKey(hash) + "," + file.name + ",MISCDATA," + file.directory + "\n";
        writer.entry(hash++, dataOf(file));
    }
    dir.write("catalogues/Files.txt", filesTxt);
    return dir.write("faults.wdg", writer.build());
}

struct Case
{
    const char* what;
    const char* options;                                // tmpfs mount options; null for no mount
    bool readOnly;                                      // remounted read-only once the old files are in place
    bool dirs;                                          // extract with sub-folders
    std::map<std::string, std::string> old;             // files in the destination beforehand
    std::map<std::string, ExtractProblemKind> problems; // by file name
    int error;                                          // every problem's error number
};

// The regular files under `dest`, relative to it, with their contents.
std::map<std::string, std::string> filesIn(const std::string& dest)
{
    std::map<std::string, std::string> found;
    for (const auto& item : fs::recursive_directory_iterator(dest))
        if (item.is_regular_file())
            found[fs::relative(item.path(), dest).string()] = readFile(item.path().string());
    return found;
}

// Extracts the archive into `dest` through the engine and then, into a fresh copy of the same
// destination, through the command line, and checks both against the case. `prepare` makes the
// destination and puts the case's old files into it.
void checkFaults(const Case& c, const TempDir& dir, const std::string& archivePath, const std::string& dest,
                 const std::function<void()>& prepare)
{
    Catalogues catalogues;
    ASSERT_TRUE(loadCatalogues(dir.file("catalogues"), catalogues).ok);
    const LoadOutcome outcome = loadArchive(archivePath, catalogues, {});
    ASSERT_EQ(outcome.status, LoadStatus::Loaded) << outcome.error;
    const LoadedArchive& archive = *outcome.archive;

    // What the destination holds afterwards: the new file, or the old one where it failed.
    std::map<std::string, std::string> expected = c.old;
    std::uint64_t bytesWritten = 0;
    for (const File& file : kFiles) {
        if (!c.problems.count(file.name)) {
            const std::string where = c.dirs && *file.directory ? std::string(file.directory) + "/" : "";
            expected[where + file.name] = dataOf(file);
            bytesWritten += file.size;
        }
    }
    const std::string reason = std::strerror(c.error);

    prepare();
    std::vector<ExtractItem> items;
    for (const FileListItem& line : fileListItems(archive.entries, ViewFilters()))
        items.push_back({line.key, false});
    std::map<std::string, ExtractProblem> problems;
    ExtractCallbacks callbacks;
    callbacks.question = [&](const ExtractProblem& problem) {
        problems[fs::path(problem.path).filename().string()] = problem;
        return ExtractAnswer::Ignore;
    };
    const ExtractReport report = extractFiles(archive, items, dest, true, c.dirs, callbacks);

    EXPECT_EQ(problems.size(), c.problems.size()) << c.what;
    for (const auto& [name, kind] : c.problems) {
        const auto asked = problems.find(name);
        ASSERT_NE(asked, problems.end()) << c.what << ": " << name << " was not reported";
        EXPECT_EQ(asked->second.kind, kind) << c.what << ": " << asked->second.path;
        EXPECT_EQ(asked->second.error, c.error) << c.what << ": " << name;
        EXPECT_EQ(asked->second.copyBegun, kind == ExtractProblemKind::Write) << c.what << ": " << name;
        EXPECT_TRUE(asked->second.leftover.empty()) << c.what << ": " << asked->second.leftover;
    }
    EXPECT_EQ(filesIn(dest), expected)
        << c.what << ": the other entries extract, old files are kept, nothing incomplete is left";
    EXPECT_EQ(report.written, 4 - c.problems.size()) << c.what;
    EXPECT_EQ(report.skipped, c.problems.size()) << c.what;
    EXPECT_EQ(report.bytesWritten, bytesWritten) << c.what;
    EXPECT_TRUE(report.folderFallbacks.empty()) << c.what << ": only written files went elsewhere";
    EXPECT_FALSE(report.complete()) << c.what;

    prepare();
    std::ostringstream out, err;
    cli::Environment env;
    env.programDir = TALLOWMERE_PROGRAM_DIR;
    std::vector<std::string> args = {"extract", "--catalogues", dir.file("catalogues"), archivePath, dest};
    if (c.dirs)
        args.insert(args.begin() + 1, "--dirs");
    const int status = cli::run(args, out, err, env);
    EXPECT_EQ(status, 1) << c.what;
    EXPECT_EQ(out.str(), std::to_string(4 - c.problems.size()) + " of 4 files written to " + dest + " (" +
                             std::to_string(c.problems.size()) + " skipped, 0 refused)\n")
        << c.what;
    for (const auto& [name, kind] : c.problems)
        EXPECT_NE(err.str().find(name + ": " + reason + "."), std::string::npos)
            << c.what << ": the system's reason for " << name << " in " << err.str();
    if (c.dirs) {
        EXPECT_NE(err.str().find("Couldn't create the file " + dest + "/first.bin: " + reason +
                                 ". (It was tried there because the folder " + dest +
                                 "/sub/ could not be made: " + reason + ".) Skipping this file"),
                  std::string::npos)
            << err.str();
    }
    for (const char* advice : {"Choose Ignore", "New Folder", "Make sure", "went into", "was written to"})
        EXPECT_EQ(err.str().find(advice), std::string::npos) << c.what << ": " << err.str();
    EXPECT_EQ(filesIn(dest), expected) << c.what;
}

} // namespace

TEST(DestinationFaults, FullDiskFullInodeTableAndReadOnlyFileSystem)
{
    using Kind = ExtractProblemKind;
    // clang-format off
    const Case cases[] = {
        {"full disk",             "size=256k",           false, false, {{"big.bin", "old big.bin"}},
         {{"big.bin", Kind::Write}}, ENOSPC},
        // The root and "after.bin" take two inodes, "first.bin" the third.
        {"no inode left",         "size=1m,nr_inodes=3", false, false, {{"after.bin", "old after.bin"}},
         {{"big.bin", Kind::Create}, {"after.bin", Kind::Create}, {"fits.bin", Kind::Create}}, ENOSPC},
        // "sub" cannot be made either; nothing is said of where a file went that was not written.
        {"read-only file system", "size=1m",             true,  true,  {{"first.bin", "old first.bin"}},
         {{"first.bin", Kind::Create}, {"big.bin", Kind::Create}, {"after.bin", Kind::Create},
          {"fits.bin", Kind::Create}}, EROFS},
    };
    // clang-format on
    TempDir dir;
    const std::string archivePath = writeArchive(dir);
    const std::string dest = dir.file("dest");
    ASSERT_TRUE(fs::create_directory(dest));
    for (const Case& c : cases) {
        std::unique_ptr<TmpfsMount> mount;
        const auto prepare = [&] {
            mount.reset();
            mount = std::make_unique<TmpfsMount>(dest, c.options);
            if (!mount->mounted())
                return;
            for (const auto& [name, content] : c.old)
                dir.write("dest/" + name, content);
            if (c.readOnly) {
                ASSERT_TRUE(mount->remountReadOnly()) << std::strerror(errno);
            }
        };
        prepare();
        if (!mount->mounted())
            GTEST_SKIP() << "Cannot mount a tmpfs here (" << mount->error()
                         << "): the full-disk and read-only cases need one";
        checkFaults(c, dir, archivePath, dest, prepare);
    }
}

TEST(DestinationFaults, AFolderWhereAFileShouldGo)
{
    const Case c = {"a folder where a file should go",
                    nullptr,
                    false,
                    false,
                    {{"after.bin", "old after.bin"}, {"big.bin/inside.txt", "kept"}},
                    {{"big.bin", ExtractProblemKind::Access}},
                    EISDIR};
    TempDir dir;
    const std::string archivePath = writeArchive(dir);
    const std::string dest = dir.file("dest");
    const auto prepare = [&] {
        fs::remove_all(dest);
        fs::create_directories(dest + "/big.bin");
        for (const auto& [name, content] : c.old)
            dir.write("dest/" + name, content);
    };
    checkFaults(c, dir, archivePath, dest, prepare);
    EXPECT_EQ(readFile(dest + "/big.bin/inside.txt"), "kept");
}
