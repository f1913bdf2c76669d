// Zip packages (today's `.wz`) read into the entry table: names, folders and types from their
// paths, bytes read back exactly whether stored or deflated, and every hostile package built
// here byte by byte either refused with its reason or loaded with the bad files left out and
// noted.

#include "archive/ArchiveError.h"
#include "archive/ArchiveLoader.h"
#include "archive/EntryLookup.h"
#include "archive/FileListFilter.h"
#include "archive/zip/ZipSource.h"
#include "catalogue/Catalogues.h"
#include "extract/ExtractEngine.h"
#include "references/ContentIndex.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace tallowmere;
using tallowmere::testing::TempDir;
using tallowmere::testing::ZipFileFields;
using tallowmere::testing::ZipWriter;
namespace fs = std::filesystem;

namespace {

Catalogues shipped()
{
    Catalogues catalogues;
    const CatalogueLoadResult result = loadCatalogues(TALLOWMERE_PROGRAM_DIR, catalogues);
    EXPECT_TRUE(result.ok) << result.message;
    return catalogues;
}

LoadOutcome load(const std::string& bytes, const Catalogues& catalogues = {})
{
    return loadArchive(std::make_shared<MemorySource>(bytes), "test.wz", catalogues, {});
}

std::string text(std::size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::string out;
    // Words from a small set: compressible, as the game's texts are, but not trivially.
    static const char* const words[] = {"weapon", "body", "\"id\": ", "12",    "\n",
                                        "Cannon", "{",    "}",        "MG1Mk1"};
    while (out.size() < length)
        out += words[random() % 9];
    out.resize(length);
    return out;
}

std::string bytesOf(const LoadedArchive& archive, int row)
{
    std::string error;
    const std::optional<std::string> data = entryBytes(archive, row, UINT64_MAX, &error);
    EXPECT_TRUE(data) << error;
    return data.value_or(std::string());
}

bool hasNote(const LoadedArchive& archive, const std::string& part)
{
    for (const std::string& note : archive.notes)
        if (note.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST(ZipPackage, filesAreNamedTypedAndReadBackWhetherStoredOrDeflated)
{
    const std::string weapons = text(300000, 1);
    const std::string page = text(5000, 2);
    const std::string model = "PIE 3\nTEXTURE 0 page-7.png 256 256\n";
    const std::string strings = "_(\"hello\")\n";
    const std::string package = ZipWriter()
                                    .file("stats/weapons.json", weapons, true)
                                    .file("texpages/page-7.png", page)
                                    .file("components/bodies/mybody.pie", model, true)
                                    .file("messages/strings/names.txt", strings)
                                    .file("empty.txt", "")
                                    .comment("my mod")
                                    .build();
    LoadOutcome outcome = load(package, shipped());
    ASSERT_EQ(outcome.status, LoadStatus::Loaded) << outcome.error;
    const LoadedArchive& archive = *outcome.archive;
    EXPECT_EQ(archive.format, ArchiveFormat::Zip);
    EXPECT_EQ(archive.packageComment, "my mod");
    EXPECT_TRUE(archive.notes.empty());
    ASSERT_EQ(archive.entries.count(), 5);
    ASSERT_EQ(archive.zipMembers.size(), 5u);

    struct Expected
    {
        const char* name;
        const char* directory;
        const char* type;
        const std::string* data;
    };
    const std::string empty;
    const Expected expected[] = {
        {"weapons.json", "stats", "SWEAPON", &weapons},          // the name catalogue
        {"page-7.png", "texpages", "TEXPAGE", &page},            // the extension
        {"mybody.pie", "components\\bodies", "IMD", &model},     // the extension
        {"names.txt", "messages\\strings", "STR_RES", &strings}, // the folder (txt has two types)
        {"empty.txt", "", "", &empty},
    };
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(expected[row].name);
        const Entry& entry = archive.entries[row];
        EXPECT_EQ(entry.name, expected[row].name);
        EXPECT_EQ(entry.directory, expected[row].directory);
        EXPECT_EQ(entry.type, expected[row].type);
        EXPECT_EQ(entry.size, expected[row].data->size());
        EXPECT_EQ(bytesOf(archive, row), *expected[row].data);
    }
    EXPECT_EQ(archive.zipMembers[0].method, 8);
    EXPECT_EQ(archive.zipMembers[1].method, 0);
    EXPECT_EQ(archive.zipMembers[0].modified(), "2025-12-14 12:00:00");
}

TEST(ZipPackage, aDeflatedFileReadsTheSameInAnyOrderAndInAnyPieces)
{
    const std::string big = text(ZipSource::kWholeFileLimit + 300000, 3); // streamed, never held whole
    const std::string small = text(70000, 4);                             // held whole when read out of order
    LoadOutcome outcome = load(ZipWriter().file("a.txt", small, true).file("b.txt", big, true).build());
    ASSERT_EQ(outcome.status, LoadStatus::Loaded) << outcome.error;
    const ByteSource& source = *outcome.archive->source;
    const auto aAt = static_cast<std::uint64_t>(outcome.archive->entries[0].dataOffset);
    const auto bAt = static_cast<std::uint64_t>(outcome.archive->entries[1].dataOffset);

    std::mt19937 random(5);
    for (int read = 0; read < 60; ++read) {
        const bool inBig = read % 2 == 0;
        const std::string& data = inBig ? big : small;
        const std::size_t from = random() % data.size();
        const std::size_t length = std::min<std::size_t>(1 + random() % 9000, data.size() - from);
        std::string got(length, '\0');
        ASSERT_EQ(source.readAt((inBig ? bAt : aAt) + from, got.data(), length), length);
        ASSERT_EQ(got, data.substr(from, length)) << (inBig ? "b" : "a") << " at " << from;
    }
    // A read across the end of one file goes on into the next.
    std::string across(200, '\0');
    ASSERT_EQ(source.readAt(bAt - 100, across.data(), 200), 200u);
    EXPECT_EQ(across, small.substr(small.size() - 100) + big.substr(0, 100));
}

// Each hostile package: refused whole with its reason, or loaded with the named file left out
// and its reason noted, or loaded with a note and every file kept.
TEST(ZipPackage, hostilePackagesAreRefusedOrTheirBadFilesLeftOutWithTheReason)
{
    const std::string good = "fine";
    auto one = [&](ZipFileFields fields) {
        return ZipWriter().file("ok.txt", good).file(std::move(fields)).build();
    };
    auto named = [&](const char* name) {
        ZipFileFields fields;
        fields.name = name;
        fields.data = "x";
        return one(fields);
    };
    ZipFileFields link;
    link.name = "link";
    link.data = "/etc/passwd";
    link.externalAttributes = 0120777u << 16;
    ZipFileFields encrypted;
    encrypted.name = "secret.txt";
    encrypted.data = "xxxxxxxxxxxx";
    encrypted.flags = 1;
    ZipFileFields bzip2;
    bzip2.name = "b.txt";
    bzip2.data = "x";
    bzip2.method = 12;
    ZipFileFields bomb;
    bomb.name = "bomb.txt";
    bomb.data = std::string(1000, 'a');
    bomb.deflate = true;
    bomb.size = 200u << 20;
    ZipFileFields huge = bomb;
    huge.name = "huge.txt";
    huge.size = 0x7FFFFFFF;
    ZipFileFields stretched;
    stretched.name = "big.txt";
    stretched.data = "x";
    stretched.size = 3000;
    stretched.compressedSize = 1;

    std::string noEnd = ZipWriter().file("a.txt", "a").build();
    noEnd.resize(noEnd.size() - 22);
    std::string directoryOutside = ZipWriter().file("a.txt", "a").build();
    directoryOutside[directoryOutside.size() - 6] = '\x7F'; // directory offset's low byte
    std::string cutRecord = ZipWriter().file("a.txt", "a").build();
    cutRecord[cutRecord.size() - 10] = '\x09'; // directory size: 9 bytes
    std::string twoClaimed = ZipWriter().file("a.txt", "a").build();
    twoClaimed[twoClaimed.size() - 14] = '\x02'; // two files on this disk
    twoClaimed[twoClaimed.size() - 12] = '\x02'; // and in all
    std::string split = ZipWriter().file("a.txt", "a").build();
    split[split.size() - 14] = '\x02'; // two files on this disk, one in all
    std::string noLocal = ZipWriter().file("a.txt", "a").file("b.txt", "b").build();
    noLocal[30 + 5 + 1] = 'X'; // the second file's local header

    struct Case
    {
        const char* what;
        std::string package;
        const char* failure; // the load fails with this in its message
        const char* note;    // else a note holds this
        int rows;            // and these rows are listed
    };
    const Case cases[] = {
        {"parent folder", named("../../evil.txt"), nullptr, "leaves the package's folder", 1},
        {"deeper parent", named("stats/../../evil.txt"), nullptr, "leaves the package's folder", 1},
        {"absolute path", named("/etc/evil"), nullptr, "an absolute path", 1},
        {"drive letter", named("C:evil.txt"), nullptr, "a drive letter", 1},
        {"backslash", named("stats\\evil.json"), nullptr, "backslash", 1},
        {"dot folder", named("./stats/x.json"), nullptr, "\".\" folder", 1},
        {"symbolic link", one(link), nullptr, "a symbolic link", 1},
        {"encrypted", one(encrypted), nullptr, "encrypted", 1},
        {"other method", one(bzip2), nullptr, "method 12", 1},
        {"deflate bomb", one(bomb), nullptr, "more than deflate can give", 1},
        {"over the cap", one(huge), nullptr, "MiB a file may have here", 1},
        {"stored sizes differ", one(stretched), nullptr, "sizes differ", 1},
        {"stored twice", ZipWriter().file("a.txt", "1").file("a.txt", "2").build(), nullptr, "stored 2 times",
         2},
        {"equal but for case", ZipWriter().file("Stats/a.json", "1").file("stats/a.json", "2").build(),
         nullptr, "equal but for case", 2},
        {"one extra folder",
         ZipWriter().file("mymod/stats/a.json", "1").file("mymod/texpages/b.png", "2").build(), nullptr,
         "every file sits under \"mymod/\"", 2},
        {"no end record", noEnd, "no end record", nullptr, 0},
        {"directory outside the file", directoryOutside, "central directory is damaged", nullptr, 0},
        {"record cut short", cutRecord, "central directory is damaged", nullptr, 0},
        {"count the directory cannot hold", twoClaimed, "claims 2 files", nullptr, 0},
        {"split across files", split, "split across several files", nullptr, 0},
        {"local header missing", noLocal, "local header is missing", nullptr, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        LoadOutcome outcome = load(test.package);
        if (test.failure) {
            ASSERT_EQ(outcome.status, LoadStatus::Failed);
            EXPECT_NE(outcome.error.find(test.failure), std::string::npos) << outcome.error;
            continue;
        }
        ASSERT_EQ(outcome.status, LoadStatus::Loaded) << outcome.error;
        EXPECT_TRUE(hasNote(*outcome.archive, test.note)) << ::testing::PrintToString(outcome.archive->notes);
        EXPECT_EQ(outcome.archive->entries.count(), test.rows);
    }
    // Files the game's own packages keep at their top level are no extra folder.
    LoadOutcome statsOnly = load(ZipWriter().file("stats/a.json", "1").file("stats/b.json", "2").build());
    ASSERT_EQ(statsOnly.status, LoadStatus::Loaded);
    EXPECT_TRUE(statsOnly.archive->notes.empty());
}

// A file whose bytes do not match its CRC, or whose compressed data is damaged, is an error that
// names it; the extraction writes nothing for it and leaves no part of it behind.
TEST(ZipPackage, damagedDataIsAnErrorNamingTheFileAndNothingOfItIsExtracted)
{
    const std::string data = text(200000, 6);
    ZipFileFields badCrcStored;
    badCrcStored.name = "stats/stored.json";
    badCrcStored.data = data;
    badCrcStored.crc = 1234;
    ZipFileFields badCrcDeflated = badCrcStored;
    badCrcDeflated.name = "stats/deflated.json";
    badCrcDeflated.deflate = true;
    std::string damaged = ZipWriter().file("stats/damaged.json", data, true).build();
    damaged[30 + 18 + 40] ^= 0x55; // inside the deflate stream

    const struct
    {
        std::string package;
        const char* name;
        const char* message;
    } cases[] = {
        {ZipWriter().file(badCrcStored).build(), "stats/stored.json", "does not match its CRC"},
        {ZipWriter().file(badCrcDeflated).build(), "stats/deflated.json", "does not match its CRC"},
        {damaged, "stats/damaged.json", "damaged"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        LoadOutcome outcome = load(test.package);
        ASSERT_EQ(outcome.status, LoadStatus::Loaded) << outcome.error;
        std::string error;
        EXPECT_FALSE(entryBytes(*outcome.archive, 0, UINT64_MAX, &error));
        EXPECT_NE(error.find(test.name), std::string::npos) << error;
        EXPECT_NE(error.find(test.message), std::string::npos) << error;

        TempDir dir;
        std::vector<ExtractProblem> problems;
        ExtractCallbacks callbacks;
        callbacks.question = [&](const ExtractProblem& problem) {
            problems.push_back(problem);
            return ExtractAnswer::Ignore;
        };
        extractFiles(*outcome.archive, {{"item0", true}}, dir.path(), true, true, callbacks);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].kind, ExtractProblemKind::Read);
        EXPECT_NE(problems[0].readError.find(test.name), std::string::npos) << problems[0].readError;
        for (const auto& item : fs::recursive_directory_iterator(dir.path()))
            EXPECT_FALSE(item.is_regular_file()) << "left behind: " << item.path();
    }
}

TEST(ZipPackage, anEmptyPackageIsAPackageWithNoFiles)
{
    LoadOutcome outcome = load(ZipWriter().comment("nothing yet").build());
    ASSERT_EQ(outcome.status, LoadStatus::Loaded) << outcome.error;
    EXPECT_EQ(outcome.archive->format, ArchiveFormat::Zip);
    EXPECT_EQ(outcome.archive->entries.count(), 0);
    EXPECT_EQ(outcome.archive->packageComment, "nothing yet");
}

// In a package a file's folders are part of its name: the same name in two folders is two files,
// and only the same path stored twice is a duplicate the list hides.
TEST(ZipPackage, theDuplicatesFilterComparesWholePaths)
{
    LoadOutcome outcome = load(ZipWriter()
                                   .file("texpages/page-7.png", "1")
                                   .file("texpages/high/page-7.png", "2")
                                   .file("texpages/page-7.png", "3")
                                   .build());
    ASSERT_EQ(outcome.status, LoadStatus::Loaded) << outcome.error;
    std::vector<int> rows;
    for (const FileListItem& item : fileListItems(outcome.archive->entries, ViewFilters{}))
        rows.push_back(item.row);
    EXPECT_EQ(rows, (std::vector<int>{0, 1}));
    ViewFilters all;
    all.duplicates = true;
    EXPECT_EQ(fileListItems(outcome.archive->entries, all).size(), 3u);
}

// A package's files are named by their own paths: the names its texts mention never rename them,
// while the links between them still hold.
TEST(ZipPackage, namesFromContentsNeverRenameAPackagesFiles)
{
    LoadOutcome outcome =
        load(ZipWriter()
                 .file("components/bodies/mybody.pie", "PIE 3\nTEXTURE 0 page-7.png 256 256\n")
                 .file("texpages/page-7.png", "png")
                 .file("stats/list.txt", "other\\folder\\page-7.png\n")
                 .build());
    ASSERT_EQ(outcome.status, LoadStatus::Loaded) << outcome.error;
    Entries entries = outcome.archive->entries;
    const ContentIndex index(
        entries, scanContents(entries, *outcome.archive->source, fileNameExtensions(TypeCatalogue())));
    EXPECT_EQ(index.applyNames(entries), 0);
    EXPECT_EQ(entries[1].name, "page-7.png");
    EXPECT_EQ(entries[1].directory, "texpages");
    EXPECT_EQ(index.uses(0), (std::vector<int>{1}));
}
