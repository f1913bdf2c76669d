// An archive of about 6 GiB whose entries' data lies near 2^31, across 2^32 and beyond it: the
// absolute data offset D + 20 x n + data offset is formed from three 32-bit numbers and may pass
// 2^32, while the header and the directories must lie within the field reader's first 2^31 - 1
// bytes. The file is sparse: only the header, the directories and the entries' bytes take disk
// space.

#include "archive/ArchiveLoader.h"
#include "archive/FileListFilter.h"
#include "extract/ExtractEngine.h"
#include "gamehash/HashText.h"
#include "tests/support/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace tallowmere;
using tallowmere::testing::put32;
using tallowmere::testing::readFile;
using tallowmere::testing::TempDir;
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t k2To31 = std::uint64_t{1} << 31;
constexpr std::uint64_t k2To32 = std::uint64_t{1} << 32;

// Bytes that differ from piece to piece and from entry to entry, so a piece read from the wrong
// place shows.
std::string pattern(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed * 17 + (i >> 9) * 7) & 0xFFu);
    return bytes;
}

struct FarEntry
{
    const char* name; // catalogue name; null leaves the entry to its content tag
    int list;         // 0 or 1
    std::uint64_t absolute;
    std::string data;
    std::uint32_t size; // as recorded; 0 for the data's own size
};

// Owns a file descriptor for the writing.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool writeAt(int fd, const std::string& bytes, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace

TEST(SparseArchive, DataNear2To31AndAcrossAndBeyond2To32ExtractsByteForByte)
{
    // WDG4: the header, two resource-list records, the first directory right behind them and the
    // second one 64 KiB below 2^31, as near to the field reader's limit as a real directory gets.
    const std::uint64_t directories[2] = {8 + 2 * 12, k2To31 - 0x10000};
    const std::uint32_t counts[2] = {2, 4};
    const std::uint64_t dataAreas[2] = {directories[0] + 20 * counts[0], directories[1] + 20 * counts[1]};

    std::string mapData = "map " + pattern(996, 4);
    // clang-format off
    std::vector<FarEntry> entries = {
        // name            list  absolute data offset                     data                size
        {"across2g.bin",   0,    k2To31 - 5000,                           pattern(70000, 1),  0},
        {"across4g.bin",   0,    k2To32 - 64007,                          pattern(130001, 2), 0},
        {"beyond4g.bin",   1,    k2To32 + 0x100000,                       pattern(4096, 3),   0},
        {nullptr,          1,    dataAreas[1],                            mapData,            0},
        {"last.bin",       1,    dataAreas[1] + 0xFFFFFFFFu - 64999,      pattern(65000, 5),  0},
        // Starts on the last byte of the file and claims one more.
        {"pastend.bin",    1,    dataAreas[1] + 0xFFFFFFFFu,              "",                 2},
    };
    // clang-format on
    for (FarEntry& e : entries)
        if (e.size == 0)
            e.size = static_cast<std::uint32_t>(e.data.size());
    const std::uint64_t fileSize = dataAreas[1] + k2To32; // the end of "last.bin"

    // The header and the directories.
    std::string head;
    put32(head, 0, 0x34474457u); // "WDG4"
    put32(head, 4, 2);
    for (int i = 0; i < 2; ++i) {
        put32(head, 8 + 12 * static_cast<std::size_t>(i), 0x300u + static_cast<std::uint32_t>(i));
        put32(head, 12 + 12 * static_cast<std::size_t>(i), static_cast<std::uint32_t>(directories[i]));
        put32(head, 16 + 12 * static_cast<std::size_t>(i), counts[i]);
    }
    std::string records[2];
    Catalogues catalogues;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const FarEntry& e = entries[k];
        const auto list = static_cast<std::size_t>(e.list);
        const std::uint32_t nameHash = 0x1000u + static_cast<std::uint32_t>(k);
        const std::size_t r = records[list].size();
        put32(records[list], r, 0x0E778391u);
        put32(records[list], r + 4, nameHash);
        ASSERT_GE(e.absolute, dataAreas[list]);
        ASSERT_LE(e.absolute - dataAreas[list], 0xFFFFFFFFu) << "the data offset field holds 32 bits";
        put32(records[list], r + 8, static_cast<std::uint32_t>(e.absolute - dataAreas[list]));
        put32(records[list], r + 12, e.size);
        records[list].resize(r + 20, '\0');
        if (e.name)
            catalogues.names.addLine(hashKey(nameHash) + "," + e.name + ",MISCDATA,");
    }

    TempDir dir;
    const std::string path = dir.file("huge.wdg");
    {
        Descriptor file{::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
        ASSERT_GE(file.fd, 0) << std::strerror(errno);
        if (::ftruncate(file.fd, static_cast<off_t>(fileSize)) != 0)
            GTEST_SKIP() << "This file system cannot hold a sparse file of " << fileSize
                         << " bytes: " << std::strerror(errno);
        ASSERT_TRUE(writeAt(file.fd, head, 0)) << std::strerror(errno);
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(writeAt(file.fd, records[i], directories[i])) << std::strerror(errno);
        for (const FarEntry& e : entries)
            ASSERT_TRUE(writeAt(file.fd, e.data, e.absolute)) << std::strerror(errno);
        struct stat info
        {};
        ASSERT_EQ(::fstat(file.fd, &info), 0);
        ASSERT_EQ(static_cast<std::uint64_t>(info.st_size), fileSize);
        const auto allocated = static_cast<std::uint64_t>(info.st_blocks) * 512;
        if (allocated > 64u * 1024 * 1024)
            GTEST_SKIP() << "This file system does not keep files sparse (" << allocated
                         << " bytes allocated for " << fileSize << ")";
        std::cout << "Sparse archive: " << fileSize << " bytes, " << allocated << " allocated\n";
    }

    const LoadOutcome outcome = loadArchive(path, catalogues, {});
    ASSERT_EQ(outcome.status, LoadStatus::Loaded) << outcome.error;
    const LoadedArchive& archive = *outcome.archive;
    ASSERT_EQ(archive.entries.count(), static_cast<int>(entries.size()));
    for (int row = 0; row < archive.entries.count(); ++row)
        EXPECT_EQ(static_cast<std::uint64_t>(archive.entries[row].dataOffset),
                  entries[static_cast<std::size_t>(row)].absolute)
            << "row " << row;
    // The content tag is read at 64-bit offsets too: the map file is named from it.
    EXPECT_EQ(archive.entries[3].name, "Game.map");
    EXPECT_EQ(archive.entries[3].directory, "Map1");

    const std::string dest = dir.file("dest");
    ASSERT_TRUE(fs::create_directory(dest));
    std::vector<ExtractItem> items;
    for (const FileListItem& line : fileListItems(archive.entries, ViewFilters()))
        items.push_back({line.key, false});
    ASSERT_EQ(items.size(), entries.size());
    std::vector<ExtractProblem> problems;
    ExtractCallbacks callbacks;
    callbacks.question = [&](const ExtractProblem& problem) {
        problems.push_back(problem);
        return ExtractAnswer::Ignore;
    };
    const ExtractReport report = extractFiles(archive, items, dest, true, true, callbacks);

    EXPECT_EQ(report.written, 5u);
    EXPECT_EQ(report.skipped, 1u);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, ExtractProblemKind::Read);
    EXPECT_EQ(problems[0].row, 5) << "the entry that claims a byte beyond the file";
    EXPECT_FALSE(fs::exists(dest + "/pastend.bin"));
    for (const FarEntry& e : entries) {
        if (e.size != e.data.size())
            continue;
        const std::string out = dest + "/" + (e.name ? e.name : "Map1/Game.map");
        const std::string written = readFile(out);
        EXPECT_EQ(written.size(), e.data.size()) << out;
        EXPECT_TRUE(written == e.data) << out << " differs from the archive's bytes at " << e.absolute;
    }
}
