// export-wz from the command line: its arguments, its exit status and report, and what a signal
// in the middle of it leaves.
#include "tests/cli/support/CliRunner.h"

#ifdef TALLOWMERE_CLI_PICTURES
#include "tests/support/ArchiveWriter.h"
#include "tests/support/DemoArchives.h"
#include "tests/support/MapArchive.h"
#include "tests/support/MapWriter.h"
#include "wz/PackageCheck.h"
#include "wz/WzZip.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

using namespace tallowmere;
using namespace tallowmere::testing;
namespace fs = std::filesystem;

// Each bad value must exit with status 2, name what the option takes, and create no output.
TEST(CliExportWz, UsageErrorsAreStatusTwoAndWriteNothing)
{
    const TempDir dir;
    const std::string maps =
        dir.write("maps.wdg", mapArchive({playableMap(2, "One"), playableMap(4, "Two")}));
    struct Case
    {
        std::vector<std::string> options;
        const char* says;
    };
    const Case cases[] = {
        {{"--tileset", "desert"}, "--tileset takes arizona, urban or rockies"},
        {{"--objects", "xml"}, "--objects takes bjo or json"},
        {{"--players", "11"}, "--players takes 1 to 10"},
        {{"--map", "0"}, "--map takes a map's number from 1"},
        {{"--mod", "My Mod"}, "--mod takes a name of lower case letters"},
        {{"--name", "rush"}, "--name and --players apply to one map"}, // two maps
        {{"--name", "../.."}, "--name needs a letter or digit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        std::vector<std::string> args{"export-wz"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // "out" does not exist before the run, so the check below shows a usage error creates no
        // folder.
        args.insert(args.end(), {maps, dir.file("out")});
        const CliResult r = runCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir.file("out")));
    }
}

// Map 2 has no terrain types. The run exits with status 1 and names the archive, the map's number
// and the reason, yet maps 1 and 3 are still written.
TEST(CliExportWz, AMapThatCannotGoIsAnErrorNamingItAndTheOthersAreWritten)
{
    MapFilesSpec noTerrain = playableMap(2, "Bare");
    noTerrain.terrain = "none";
    const TempDir dir;
    const std::string maps =
        dir.write("maps.wdg", mapArchive({playableMap(2, "One"), noTerrain, playableMap(4, "Two")}));
    const CliResult r = runCli({"export-wz", "--json", maps, dir.file("out")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("maps.wdg: map 2 (map2): it has no terrain types (ttypes.ttp)"), std::string::npos)
        << r.err;
    // Package names come from the player count and the lower-cased map name: 2 players and "One"
    // give "2c-one.wz".
    EXPECT_TRUE(fs::exists(dir.file("out/2c-one.wz")));
    EXPECT_TRUE(fs::exists(dir.file("out/4c-two.wz")));
    // Exactly two entries, so the refused map leaves nothing behind in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("out")), fs::directory_iterator()), 2);
    const QJsonArray report = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
    // The JSON report has one object per map in archive order, the refused one included with
    // "written" false.
    ASSERT_EQ(report.size(), 3);
    EXPECT_EQ(report[0].toObject()[QStringLiteral("package")].toString(), QStringLiteral("2c-one.wz"));
    EXPECT_EQ(report[0].toObject()[QStringLiteral("level")].toString(), QStringLiteral("one-T1"));
    EXPECT_FALSE(report[1].toObject()[QStringLiteral("written")].toBool());
    EXPECT_EQ(report[2].toObject()[QStringLiteral("players")].toInt(), 4);

    // A destination that is a file is refused.
    const CliResult file = runCli({"export-wz", maps, maps});
    EXPECT_EQ(file.status, 1);
    EXPECT_NE(file.err.find("not a folder"), std::string::npos) << file.err;
}

// The demo archive holds the game's own 4c-urban-chaos as an old archive does (map 2: its .gam and
// features in one list, its map, terrain types, structures and droids in another) beside a map whose
// files are only their tags (map 1).
TEST(CliExportWz, TheDemoArchivesRealMapBecomesAPackageInTheGamesLayout)
{
    const TempDir dir;
    const std::string demo = dir.write("demo.wdg", demoArchive());
    const CliResult r = runCli({"export-wz", demo, dir.file("out")});
    // Map 1's list also holds map 2's features and .gam, all without names: which belong to which
    // map cannot be told, so map 1 is refused with that reason.
    EXPECT_EQ(r.status, 1) << "map 1 cannot go";
    // Status 1 comes only from map 1. Map 2 is still written, and its tileset is reported as
    // guessed from its terrain types.
    EXPECT_NE(r.err.find("map 1 (map1): its resource list holds 2 feat.bjo files without names"),
              std::string::npos)
        << r.err;
    EXPECT_NE(
        r.out.find("4c-demo-2.wz: written from map 2 (map2)\n"
                   "  level demo-2-T1, 4 players, tileset urban, guessed from the map's terrain types\n"),
        std::string::npos)
        << r.out;

    std::string error;
    const std::optional<PackageFiles> files = unzipPackage(readFile(dir.file("out/4c-demo-2.wz")), error);
    ASSERT_TRUE(files) << error;
    std::vector<std::string> paths;
    for (const auto& file : *files)
        paths.push_back(file.path);
    // The .lev file sits at the top of the zip, the .gam under multiplay/maps, and the map's own
    // files in a folder named after the package, in this order.
    EXPECT_EQ(paths, (std::vector<std::string>{
                         "4c-demo-2.xplayers.lev", "multiplay/maps/4c-demo-2.gam",
                         "multiplay/maps/4c-demo-2/game.map", "multiplay/maps/4c-demo-2/ttypes.ttp",
                         "multiplay/maps/4c-demo-2/struct.bjo", "multiplay/maps/4c-demo-2/feat.bjo",
                         "multiplay/maps/4c-demo-2/dinit.bjo"}));
    // checkMapPackage returns the package's problems; an empty list means the package passes it.
    EXPECT_TRUE(checkMapPackage(*files).empty());
}

TEST(CliExportWz, ASignalAtAnyMomentLeavesOnlyWholePackages)
{
    // The built program is run as a separate process, so a real signal can stop it part way
    // through.
    const std::string program = std::string(TALLOWMERE_PROGRAM_DIR) + "/tallowmere-cli";
    std::vector<MapFilesSpec> specs;
    // Forty 128x128 maps make the run long enough for later signals to land mid-run. `% 200` keeps
    // heights under 200, for example x=127, y=127, i=39 gives 293 % 200 = 93.
    for (int i = 0; i < 40; ++i) {
        MapFilesSpec map = playableMap(2, "Map" + std::to_string(i));
        map.map = MapWriter(128, 128)
                      .heights([i](std::uint32_t x, std::uint32_t y) {
                          return (x + y + static_cast<std::uint32_t>(i)) % 200;
                      })
                      .build();
        specs.push_back(std::move(map));
    }
    const TempDir dir;
    const std::string maps = dir.write("maps.wdg", mapArchive(specs));
    // Signals sent ever later, so that they fall between packages, inside one and after the last.
    int step = 0;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        for (const int delayMs : {0, 5, 20, 60, 150, 400}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + " after " + std::to_string(delayMs) + " ms");
            // Three signals times six delays give eighteen runs, each with its own folder, out0 to
            // out17.
            const std::string out = dir.file("out" + std::to_string(step++));
            fs::create_directory(out);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            // In the child, execl replaces the process. _exit(127) is reached only if exec fails,
            // and it skips the test process's exit handlers.
            if (child == 0) {
                ::execl(program.c_str(), program.c_str(), "export-wz", "--quiet", maps.c_str(), out.c_str(),
                        static_cast<char*>(nullptr));
                ::_exit(127);
            }
            // A delay of 0 can signal the child before it has written anything; an empty folder
            // also passes the checks below.
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            ::kill(child, signal);
            int status = 0;
            ::waitpid(child, &status, 0);
            // No temporary file may remain, and every file left must unzip and pass the package
            // check, so each package is either whole or absent.
            EXPECT_FALSE(leftoverTemporaries(out));
            for (const auto& item : fs::directory_iterator(out)) {
                std::string error;
                const std::optional<PackageFiles> files = unzipPackage(readFile(item.path().string()), error);
                ASSERT_TRUE(files) << item.path() << ": " << error;
                EXPECT_TRUE(checkMapPackage(*files).empty()) << item.path();
            }
        }
    }
}

#endif
