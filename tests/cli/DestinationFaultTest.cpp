// Faults of the destination on real file systems: a full disk, a full inode table, a read-only
// file system (small tmpfs mounts, where the test may mount them) and a folder where a file
// should go. Each is reported, never silent; the other entries still extract; a file left
// incomplete is deleted and never counted as written; the command line fails.

#include "archive/FileListFilter.h"
#include "archive/HashText.h"
#include "cli/Cli.h"
#include "extract/ExtractEngine.h"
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
using tallowmere::testing::EntrySpec;
using tallowmere::testing::readFile;
using tallowmere::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// A tmpfs mounted for the length of a test.
class TmpfsMount
{
public:
    TmpfsMount(const std::string& where, const std::string& options, unsigned long flags) : m_where(where)
    {
        if (::mount("tmpfs", where.c_str(), "tmpfs", flags, options.c_str()) == 0)
            m_mounted = true;
        else
            m_error = std::strerror(errno);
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
    bool m_mounted = false;
    std::string m_error;
};

struct File
{
    const char* name;
    std::size_t size;
};

// Written in this order; "big.bin" does not fit a 256 KiB disk, "fits.bin" does once the
// incomplete "big.bin" is gone again.
const File kFiles[] = {{"first.bin", 1000}, {"big.bin", 400000}, {"after.bin", 1000}, {"fits.bin", 100000}};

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
        filesTxt += hashKey(hash) + "," + file.name + ",MISCDATA,\n";
        EntrySpec made;
        made.nameHash = hash++;
        made.data = dataOf(file);
        writer.entry(made);
    }
    dir.write("catalogues/Files.txt", filesTxt);
    return dir.write("faults.wdg", writer.build());
}

struct Case
{
    const char* what;
    const char* options; // tmpfs mount options; null for no mount
    unsigned long flags;
    std::map<std::string, ExtractProblemKind> problems; // by file name
    const char* reason;                                 // in every problem's message
};

// Extracts the archive into `dest` through the engine and then, into a fresh copy of the same
// destination, through the command line, and checks both against the case.
void checkFaults(const Case& c, const TempDir& dir, const std::string& archivePath, const std::string& dest,
                 const std::function<void()>& prepare)
{
    Catalogues catalogues;
    ASSERT_TRUE(loadCatalogues(dir.file("catalogues"), catalogues).ok);
    const LoadOutcome outcome = loadArchive(archivePath, catalogues, {});
    ASSERT_EQ(outcome.status, LoadStatus::Loaded) << outcome.error;
    const LoadedArchive& archive = *outcome.archive;

    std::map<std::string, std::string> expected;
    std::uint64_t bytesWritten = 0;
    for (const File& file : kFiles) {
        if (!c.problems.count(file.name)) {
            expected[file.name] = dataOf(file);
            bytesWritten += file.size;
        }
    }
    const auto written = [&dest] {
        std::map<std::string, std::string> found;
        for (const auto& item : fs::directory_iterator(dest))
            if (item.is_regular_file())
                found[item.path().filename().string()] = readFile(item.path().string());
        return found;
    };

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
    const ExtractReport report = extractFiles(archive, items, dest, true, false, callbacks);

    EXPECT_EQ(problems.size(), c.problems.size()) << c.what;
    for (const auto& [name, kind] : c.problems) {
        const auto asked = problems.find(name);
        ASSERT_NE(asked, problems.end()) << c.what << ": " << name << " was not reported";
        EXPECT_EQ(asked->second.kind, kind) << c.what << ": " << asked->second.message;
        if (kind == ExtractProblemKind::Write) {
            EXPECT_NE(
                asked->second.message.find(std::string(c.reason) + "\r\rThe incomplete file was deleted."),
                std::string::npos)
                << c.what << ": " << asked->second.message;
        }
    }
    EXPECT_EQ(written(), expected) << c.what << ": the other entries extract, nothing incomplete is left";
    EXPECT_EQ(report.written, expected.size()) << c.what;
    EXPECT_EQ(report.skipped, c.problems.size()) << c.what;
    EXPECT_EQ(report.bytesWritten, bytesWritten) << c.what;
    EXPECT_FALSE(report.complete()) << c.what;

    prepare();
    std::ostringstream out, err;
    cli::Environment env;
    env.programDir = TALLOWMERE_PROGRAM_DIR;
    const int status =
        cli::run({"extract", "--catalogues", dir.file("catalogues"), archivePath, dest}, out, err, env);
    EXPECT_EQ(status, 1) << c.what;
    EXPECT_EQ(out.str(), std::to_string(expected.size()) + " of 4 files written to " + dest + " (" +
                             std::to_string(c.problems.size()) + " skipped, 0 refused)\n")
        << c.what;
    EXPECT_NE(err.str().find(c.reason), std::string::npos) << c.what << ": " << err.str();
    EXPECT_EQ(written(), expected) << c.what;
}

} // namespace

TEST(DestinationFaults, FullDiskFullInodeTableAndReadOnlyFileSystem)
{
    // clang-format off
    const Case cases[] = {
        {"full disk",             "size=256k",             0,         {{"big.bin", ExtractProblemKind::Write}},
         "No space left on device"},
        {"no inode left",         "size=1m,nr_inodes=3",   0,         {{"after.bin", ExtractProblemKind::Create},
                                                                       {"fits.bin", ExtractProblemKind::Create}},
         "Couldn't create the file"},
        {"read-only file system", "size=1m",               MS_RDONLY, {{"first.bin", ExtractProblemKind::Create},
                                                                       {"big.bin", ExtractProblemKind::Create},
                                                                       {"after.bin", ExtractProblemKind::Create},
                                                                       {"fits.bin", ExtractProblemKind::Create}},
         "Couldn't create the file"},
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
            mount = std::make_unique<TmpfsMount>(dest, c.options, c.flags);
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
                    0,
                    {{"big.bin", ExtractProblemKind::Access}},
                    "Couldn't access the file. "};
    TempDir dir;
    const std::string archivePath = writeArchive(dir);
    const std::string dest = dir.file("dest");
    const auto prepare = [&] {
        fs::remove_all(dest);
        fs::create_directories(dest + "/big.bin");
        dir.write("dest/big.bin/inside.txt", "kept");
    };
    checkFaults(c, dir, archivePath, dest, prepare);
    EXPECT_EQ(readFile(dest + "/big.bin/inside.txt"), "kept");
}
