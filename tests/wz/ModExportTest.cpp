// The mod package and the report, through exportWz as the window and the command line call it:
// where each entry lands (or why it does not), what the report claims, and the memory a large
// mod takes.
#include "archive/ArchiveLoader.h"
#include "imageformats/ImageFormats.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/CataloguedArchive.h"
#include "tests/support/MapArchive.h"
#include "tests/support/MapWriter.h"
#include "tests/support/PcxWriter.h"
#include "wz/WzExport.h"
#include "wz/WzZip.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace tallowmere;
using namespace tallowmere::testing;
namespace fs = std::filesystem;

namespace {

struct ModRun
{
    std::vector<PackageReport> reports;
    std::string text;   // the report as a user reads it
    PackageFiles files; // the mod's files, read back from its zip; none when it was not written
};

std::unique_ptr<LoadedArchive> loadNamed(const TempDir& folder, const CataloguedArchive& named)
{
    Catalogues catalogues;
    for (const std::string& line : named.nameLines)
        catalogues.names.addLine(line);
    LoadOutcome outcome = loadArchive(folder.write("named.wdg", named.bytes), catalogues, {});
    if (outcome.status != LoadStatus::Loaded)
        throw std::runtime_error(outcome.error);
    return std::move(outcome.archive);
}

ModRun exportMod(const std::vector<CataloguedEntry>& entries)
{
    registerImageFormats();
    const TempDir folder;
    const auto archive = loadNamed(folder, cataloguedArchive(entries));
    WzExportOptions options;
    options.modName = "mymod";
    ModRun run;
    run.reports = exportWz(*archive, folder.path(), options);
    run.text = reportText(run.reports);
    if (fs::exists(folder.file("mymod.wz"))) {
        std::string error;
        const auto files = unzipPackage(readFile(folder.file("mymod.wz")), error);
        if (!files)
            throw std::runtime_error(error);
        run.files = *files;
    }
    return run;
}

std::vector<std::string> pathsOf(const PackageFiles& files)
{
    std::vector<std::string> paths;
    for (const PackageFile& file : files)
        paths.push_back(file.path);
    return paths;
}

std::string fileOf(const PackageFiles& files, const std::string& path)
{
    for (const PackageFile& file : files)
        if (file.path == path)
            return file.bytes;
    return "(missing)";
}

bool says(const std::string& text, const std::string& line)
{
    return text.find(line) != std::string::npos;
}

// A 2 x 2 24-bit PCX page.
std::string pcxPage()
{
    return PcxWriter(2, 2, 8, 3).lines(std::string(24, '\x40')).build();
}

} // namespace

TEST(ModExport, NamesThatWouldLeaveThePackageAreLeftOutAsExtractionRefusesThem)
{
    const ModRun run = exportMod({
        {"../../x.txt", "stats", "climbs by its name"},
        {"..\\y.txt", "stats", "climbs by its name, Windows-style"},
        {"z.txt", "a\\..\\..\\b", "climbs by its folder"},
        {"c:w.txt", "stats", "names a drive"},
        {"good.json", "stats", "{}"},
    });
    EXPECT_EQ(pathsOf(run.files), std::vector<std::string>{"stats/good.json"}) << run.text;
    for (const char* shown :
         {"../../x.txt (row 0)", "..\\y.txt (row 1)", "z.txt (row 2)", "c:w.txt (row 3)"}) {
        SCOPED_TRACE(shown);
        EXPECT_TRUE(says(run.text, std::string("left out: ") + shown)) << run.text;
    }
}

TEST(ModExport, AFileWithoutAFolderGoesWhereTheArchivesListPutsItOrIsLeftOut)
{
    const ModRun run = exportMod({
        {"truck.pie", "", "PIE 2\nTYPE 200\nLEVELS 1\n"},
        {"lonely.txt", "", "nobody names me"},
        {"mod.wrf", "wrf", "directory \"components/bodies\"\nfile IMD \"truck.pie\"\n"},
    });
    EXPECT_EQ(pathsOf(run.files), (std::vector<std::string>{"components/bodies/truck.pie", "wrf/mod.wrf"}))
        << run.text;
    EXPECT_TRUE(says(run.text, "left out: lonely.txt (row 1): no folder is known for it")) << run.text;
    EXPECT_TRUE(says(run.text, "warning: truck.pie (row 0): it has no folder; placed in components/bodies/"))
        << run.text;
}

TEST(ModExport, PagesModelsAndListsAreReportedAsWhatThePackageHolds)
{
    const std::string png = "\x89PNG a page already converted";
    const ModRun run = exportMod({
        // Two pages at one path: the first is kept, and the report says so of it.
        {"page-9.png", "texpages", png},
        {"page-9.pcx", "texpages", pcxPage()},
        {"page-8.pcx", "texpages", pcxPage()},
        {"tank.pie", "components\\bodies", "PIE 2\nTEXTURE 0 page-8.pcx 256 256\nLEVELS 1\n"},
        // A page neither the mod nor the game holds.
        {"ghost.pie", "components\\bodies", "PIE 2\nTEXTURE 0 page-404.pcx 256 256\nLEVELS 1\n"},
        // Two lists at one path, and a list naming only what the mod holds as it holds it.
        {"same.wrf", "wrf", "directory \"texpages\"\nfile TEXPAGE \"page-8.pcx\"\n"},
        {"same.wrf", "wrf", "directory \"texpages\"\nfile TEXPAGE \"page-9.png\"\n"},
        {"plain.wrf", "wrf", "directory \"components/bodies\"\nfile IMD \"tank.pie\"\n"},
        // The program's own names entry is no game data.
        {"tallowmere-names.wrf", "tallowmere", "file WRF \"tallowmere-names.wrf\"\n"},
    });
    ASSERT_EQ(run.reports.size(), 1u);
    ASSERT_TRUE(run.reports[0].written) << run.text;
    EXPECT_EQ(
        pathsOf(run.files),
        (std::vector<std::string>{"texpages/page-9.png", "texpages/page-8.png", "components/bodies/tank.pie",
                                  "components/bodies/ghost.pie", "wrf/same.wrf", "wrf/plain.wrf"}))
        << run.text;
    EXPECT_EQ(fileOf(run.files, "texpages/page-9.png"), png);
    EXPECT_TRUE(says(run.text, "carried: texpages/page-9.png\n")) << run.text;
    EXPECT_FALSE(says(run.text, "converted: texpages/page-9.png")) << run.text;
    EXPECT_TRUE(says(run.text, "left out: page-9.pcx (row 1): page-9.png (row 0) already gives")) << run.text;
    EXPECT_TRUE(says(run.text, "converted: texpages/page-8.png: PNG from page-8.pcx")) << run.text;
    EXPECT_TRUE(says(run.text, "converted: components/bodies/tank.pie: its TEXTURE line")) << run.text;
    EXPECT_FALSE(says(run.text, "converted: components/bodies/ghost.pie")) << run.text;
    EXPECT_TRUE(says(run.text, "warning: components/bodies/ghost.pie: its TEXTURE line names page-404.png"))
        << run.text;
    EXPECT_EQ(fileOf(run.files, "wrf/same.wrf"), "directory \"texpages\"\nfile TEXPAGE \"page-8.png\"\n");
    EXPECT_TRUE(says(run.text, "left out: same.wrf (row 6): same.wrf (row 5) already gives wrf/same.wrf"))
        << run.text;
    EXPECT_TRUE(says(run.text, "converted: wrf/same.wrf")) << run.text;
    EXPECT_TRUE(says(run.text, "carried: wrf/plain.wrf\n")) << run.text;
    EXPECT_TRUE(says(run.text, "left out: tallowmere-names.wrf (row 8)")) << run.text;
}

// The report of a package that was not written claims nothing it would have held; files written
// from scratch are not "converted".
TEST(ModExport, TheReportListsOnlyWhatWrittenPackagesHold)
{
    registerImageFormats();
    const TempDir folder;
    MapFilesSpec rush = playableMap(4, "Rush");
    rush.game.clear();
    const std::string archivePath = folder.write("maps.wdg", mapArchive({rush}));
    LoadOutcome outcome = loadArchive(archivePath, Catalogues{}, {});
    ASSERT_EQ(outcome.status, LoadStatus::Loaded) << outcome.error;
    const std::string out = folder.path() + "/out";
    fs::create_directories(out);

    const std::vector<PackageReport> written = exportWz(*outcome.archive, out, {});
    ASSERT_EQ(written.size(), 1u);
    ASSERT_TRUE(written[0].written) << reportText(written);
    const std::string text = reportText(written);
    const std::string package = written[0].package.substr(0, written[0].package.size() - 3);
    EXPECT_TRUE(says(text, "created: " + package + ".xplayers.lev")) << text;
    EXPECT_TRUE(says(text, "created: multiplay/maps/" + package + ".gam")) << text;
    EXPECT_FALSE(says(text, "converted: " + package + ".xplayers.lev")) << text;
    EXPECT_FALSE(says(text, ".gam: written")) << text;

    // A folder in the way: the map is not exported, and its report holds no file nor level.
    fs::remove(out + "/" + written[0].package);
    fs::create_directory(out + "/" + written[0].package);
    const std::vector<PackageReport> failed = exportWz(*outcome.archive, out, {});
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_FALSE(failed[0].written);
    const std::string failedText = reportText(failed);
    for (const char* claim : {"carried:", "converted:", "created:", "level "})
        EXPECT_FALSE(says(failedText, claim)) << failedText;
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(reportJson(failed))).array().at(0).toObject();
    EXPECT_FALSE(json.contains(QStringLiteral("level")));
    for (const char* list : {"carried", "converted", "created"})
        EXPECT_TRUE(json.value(QLatin1String(list)).toArray().isEmpty()) << list;
    EXPECT_FALSE(json.value(QStringLiteral("written")).toBool());
}

// A mod of many large entries sharing one block is written holding one entry at a time: with
// the address space limited to what the program had plus a little more than two entries, the
// export still succeeds (holding every file, or the whole zip, would not fit).
TEST(ModExport, AModIsWrittenHoldingOneFileAtATime)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory needs more address space than the limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer's shadow memory needs more address space than the limit leaves";
#endif
#endif
    registerImageFormats();
    constexpr std::size_t kEntrySize = 4 << 20;
    constexpr int kEntries = 16;
    std::string block(kEntrySize, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 7) % 13);
    std::vector<CataloguedEntry> entries;
    for (int i = 0; i < kEntries; ++i)
        entries.push_back({"big" + std::to_string(i) + ".bin", "data", i == 0 ? block : std::string()});
    const TempDir folder;
    const auto archive = loadNamed(folder, cataloguedArchive(entries, true));
    ASSERT_EQ(archive->entries.count(), kEntries);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
        const rlimit limit{now + 6 * kEntrySize + (16 << 20), now + 6 * kEntrySize + (16 << 20)};
        ::setrlimit(RLIMIT_AS, &limit);
        WzExportOptions options;
        options.modName = "big";
        const std::vector<PackageReport> reports = exportWz(*archive, folder.path(), options);
        ::_exit(reports.size() == 1 && reports[0].written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the export died (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the mod could not be written within the limit";
    std::string error;
    const auto files = unzipPackage(readFile(folder.file("big.wz")), error);
    ASSERT_TRUE(files) << error;
    ASSERT_EQ(files->size(), static_cast<std::size_t>(kEntries));
    EXPECT_EQ((*files)[kEntries - 1].path, "data/big15.bin");
    EXPECT_EQ((*files)[kEntries - 1].bytes, block);
}
