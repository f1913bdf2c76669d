/*
 * Exercises the export of game archives into .wz map packages and mod packages, end to end. Test
 * archives are built in memory with the support writers, written into a TempDir and loaded through
 * loadArchive. They are then handed to findMapSources, describeMap, buildMapPackage, exportWz or
 * buildModPackage. The results are read back with the same readers the package checks use, such as
 * readMapObjects, unzipPackage, checkMapPackage and checkModPackage. The lower-level tests pin the
 * level, .gam and object file layouts that the later export tests depend on through goodPackage
 * and exportWz. Several tests run a table of cases through one check under SCOPED_TRACE, so a
 * failure names its case.
 */
#include "archive/ArchiveLoader.h"
#include "formats/GameMap.h"
#include "formats/MapFiles.h"
#include "gamehash/GameHash.h"
#include "imageformats/ImageFormats.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/MapArchive.h"
#include "tests/support/MapWriter.h"
#include "tests/support/PcxWriter.h"
#include "wz/LevelFiles.h"
#include "wz/MapPackage.h"
#include "wz/ModPackage.h"
#include "wz/ObjectFiles.h"
#include "wz/PackageCheck.h"
#include "wz/WzExport.h"
#include "wz/WzZip.h"

#include <gtest/gtest.h>

#include <QImage>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <thread>

using namespace tallowmere;
using namespace tallowmere::testing;
namespace fs = std::filesystem;

namespace {

// Loads with empty catalogues and default options. Any outcome but Loaded becomes a runtime_error
// carrying the loader's message, so a test stops at the load rather than going on with an empty
// archive pointer.
std::unique_ptr<LoadedArchive> load(const std::string& path)
{
    LoadOutcome outcome = loadArchive(path, Catalogues{}, {});
    if (outcome.status != LoadStatus::Loaded)
        throw std::runtime_error(outcome.error);
    return std::move(outcome.archive);
}

// Formats the hash in lower-case hexadecimal without padding, the key form the catalogue lines
// below are built from. Every hash used here has eight digits, so padding never matters.
std::string hexKey(std::uint32_t hash)
{
    std::ostringstream text;
    text << std::hex << hash;
    return text.str();
}

// Returns the bytes of the first file with exactly this path. A missing path yields the text
// "(missing)", so any comparison or search on the result fails visibly instead of throwing.
std::string fileOf(const PackageFiles& files, const std::string& path)
{
    for (const PackageFile& file : files)
        if (file.path == path)
            return file.bytes;
    return "(missing)";
}

// A mod's files as it makes them when written.
PackageFiles madeFiles(const BuiltMod& mod)
{
    PackageFiles files;
    // Each streamed file is produced only when make is called. A failed make, or a byte count
    // different from the size the package declared, throws with the file's path and the maker's
    // error.
    for (const StreamedFile& file : mod.files) {
        std::string error;
        const std::optional<std::string> bytes = file.make(error);
        if (!bytes || bytes->size() != file.size)
            throw std::runtime_error(file.path + ": " + error);
        files.push_back({file.path, *bytes});
    }
    return files;
}

PackageFiles filesOfZip(const std::string& path)
{
    std::string error;
    // Reads the whole package from disk and unpacks it into path and bytes pairs. It throws the
    // unzip error, so a broken package stops the test.
    const std::optional<PackageFiles> files = unzipPackage(readFile(path), error);
    if (!files)
        throw std::runtime_error(error);
    return *files;
}

// A map package that passes the checks: the one the exporter makes of a playable map.
PackageFiles goodPackage(const TempDir& folder)
{
    // One playable four-player map named Rush, packaged from its first source with default
    // options. The check tests alter this baseline one file at a time.
    auto archive = load(folder.write("one.wdg", mapArchive({playableMap(4, "Rush")})));
    const std::vector<MapSource> sources = findMapSources(*archive);
    return buildMapPackage(*archive, sources.at(0), {}).files;
}

} // namespace

TEST(LevelFiles, GameSettingsAndLevelFileLayouts)
{
    GameSettings settings;
    settings.scrollMinX = 1;
    settings.scrollMinY = 2;
    settings.scrollMaxX = 63;
    settings.scrollMaxY = 62;
    // Longer than the stored name. It reads back cut to its first 19 characters, and the file's
    // last byte stays zero.
    settings.levelName = "a-name-longer-than-twenty-bytes";
    const std::string gam = writeGameSettings(settings);
    // The settings file has a fixed size of 52 bytes whatever the name's length. It begins with
    // the tag game followed by the four bytes shown.
    ASSERT_EQ(gam.size(), 52u);
    EXPECT_EQ(gam.substr(0, 8), std::string("game\x08\0\0\0", 8));
    const GameSettingsResult read = readGameSettings(gam);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.value.scrollMinY, 2u);
    EXPECT_EQ(read.value.scrollMaxX, 63u);
    EXPECT_EQ(read.value.levelName, "a-name-longer-than-");
    EXPECT_EQ(gam[51], '\0');

    // With the Urban tileset the level names type 14 and dataset MULTI_CAM_2, and its game line
    // points at the .gam named by the last argument. The keys are padded so every value starts in
    // the same column.
    EXPECT_EQ(writeLevelFile("rush-T1", 4, Tileset::Urban, "4c-rush"),
              "level   rush-T1\nplayers 4\ntype    14\ndataset MULTI_CAM_2\ngame    "
              "\"multiplay/maps/4c-rush.gam\"\n");
}

TEST(ObjectFiles, BinaryFilesAreWrittenInTheVersionTheGameReads)
{
    struct Case
    {
        const char* what;
        std::string input;
        std::size_t recordSize;
    };
    // Each input is in a version other than 8. The expected output is a 12-byte header plus one
    // record in the layout the game reads: 120 bytes for a structure, 76 for a feature or droid.
    const Case cases[] = {
        {"structures of version 5", objectFile("stru", 5, {objectRecord("A0HQ", 3, 640, 640, 1, 64)}), 120},
        {"structures of version 20",
         objectFile("stru", 20, {objectRecord("A0HQ", 3, 640, 640, 1, 200, 0, 60)}), 120},
        {"features of version 20",
         objectFile("feat", 20, {objectRecord("Tree1", 3, 640, 640, 0, 110, 0, 60)}), 76},
        {"droids of version 20", objectFile("dint", 20, {objectRecord("Truck", 3, 640, 640, 1, 96, 0, 60)}),
         76},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MapObjectsResult input = readMapObjects(c.input);
        ASSERT_TRUE(input.ok) << input.error;
        const std::string written = writeObjectsBinary(input.value);
        ASSERT_EQ(written.size(), 12 + c.recordSize);
        const MapObjectsResult back = readMapObjects(written);
        ASSERT_TRUE(back.ok) << back.error;
        // Every input comes back as version 8 with no trailing bytes.
        EXPECT_EQ(back.value.version, 8u);
        EXPECT_EQ(back.trailingBytes, 0u);
        EXPECT_EQ(back.value.objects[0].name, input.value.objects[0].name);
        // Structures and droids keep player 1, while features come back with player 0.
        EXPECT_EQ(back.value.objects[0].player, 1u * (input.value.kind != ObjectKind::Feature));
        EXPECT_EQ(back.value.objects[0].x, 640u);
        if (input.value.kind == ObjectKind::Structure) {
            // The byte at offset 76 of the written structure record is 1 for both structure
            // inputs, including the version-5 one.
            EXPECT_EQ(written[12 + 76], 1) << "a structure is written as built";
        }
    }
    // A file of the layout the game reads keeps its records' own bytes.
    std::string record = objectRecord("A0HQ", 3, 640, 640, 1, 120);
    // A byte deep inside a version-8 record is altered. Records already in that layout are copied
    // unchanged, so the output equals the input byte for byte.
    record[100] = 'x';
    const std::string same = objectFile("stru", 8, {record});
    EXPECT_EQ(writeObjectsBinary(readMapObjects(same).value), same);
}

TEST(ObjectFiles, JsonNamesScavengersTurnsDegreesAndCountsModules)
{
    // Four structures with ids 5 to 8: a generator turned 90 degrees, a module on the generator's
    // tile, and two player-7 buildings on other tiles.
    const std::string structures =
        objectFile("stru", 8,
                   {objectRecord("A0PowerGenerator", 5, 640, 640, 0, 120, 90),
                    objectRecord("A0PowMod1", 6, 650, 650, 0, 120), // the same tile
                    objectRecord("A0BaBaFactory", 7, 1280, 1280, 7, 120, 45),
                    objectRecord("A0CommandCentre", 8, 2560, 1280, 7, 120, 0)});
    struct Case
    {
        int players;
        const char* says;
        bool present;
    };
    // Rotation becomes a fraction of 65536 per full turn: 90 of 360 degrees gives 65536 / 4 =
    // 16384, and 45 degrees gives 8192.
    const Case cases[] = {
        {4, "\"player\": \"scavenger\"", true}, // player 7 on a map of 4
        {4, "\"startpos\": 7", false},
        {8, "\"startpos\": 7", true}, // player 7 is a player on a map of 8; scavengers are 8
        {8, "\"player\": \"scavenger\"", false},
        {4, "\"rotation\": [16384, 0, 0]", true}, // 90 degrees
        {4, "\"rotation\": [8192, 0, 0]", true},  // 45 degrees
        {4, "\"modules\": 1", true},
        {4, "A0PowMod1", false}, // no object of its own
        {4, "\"structure_0005\"", true},
    };
    const MapObjects objects = readMapObjects(structures).value;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.players) + " " + c.says);
        // Each case writes with a fresh, empty set of taken ids, so the cases do not affect one
        // another.
        std::set<std::uint32_t> taken;
        std::uint32_t next = 100;
        const std::string json = writeObjectsJson(objects, c.players, taken, next);
        EXPECT_EQ(json.find(c.says) != std::string::npos, c.present) << json;
    }
    // Ids are one space over the three files, and never 0: the game refuses those.
    const MapObjects features = readMapObjects(objectFile("feat", 8,
                                                          {objectRecord("OilResource", 0, 64, 64, 0, 76),
                                                           objectRecord("Tree", 5, 64, 64, 0, 76),
                                                           objectRecord("Tree", 0, 64, 64, 0, 76)}))
                                    .value;
    const MapObjects droidFile =
        readMapObjects(objectFile("dint", 8, {objectRecord("ConstructionDroid", 9, 64, 64, 2, 76)})).value;
    // With ids 5 to 8, 0, 5, 0 and 9 in use over the three files, the first free id comes out as
    // 10, one past the droid's 9.
    std::uint32_t next = firstFreeObjectId({&objects, &features, &droidFile});
    EXPECT_EQ(next, 10u);
    // The three files are written in turn with one shared taken set and counter. Ids the
    // structures claim therefore count as clashes for the features and droids written after them.
    std::set<std::uint32_t> taken;
    const std::string structuresJson = writeObjectsJson(objects, 4, taken, next);
    const std::string featuresJson = writeObjectsJson(features, 4, taken, next);
    const std::string droids = writeObjectsJson(droidFile, 4, taken, next);
    // Neither id-0 feature keeps 0, and the feature repeating structure id 5 is renumbered too.
    // The three features take 10, 11 and 12 from the counter.
    EXPECT_EQ(featuresJson.find("\"id\": 0,"), std::string::npos) << featuresJson;
    for (const char* id : {"\"feature_0010\"", "\"id\": 10,", "\"feature_0011\"", "\"id\": 11,"})
        EXPECT_NE(featuresJson.find(id), std::string::npos) << id << " in " << featuresJson;
    EXPECT_NE(featuresJson.find("\"feature_0012\""), std::string::npos) << "5 is a structure's already";
    // The droid's id 9 is still free, so it is kept, and its player 2 becomes its start position.
    EXPECT_NE(droids.find("\"id\": 9,"), std::string::npos) << droids;
    EXPECT_NE(droids.find("\"template\": \"ConstructionDroid\""), std::string::npos) << droids;
    EXPECT_NE(droids.find("\"startpos\": 2"), std::string::npos) << droids;
    // Scavengers are player 7 on a four-player map but player 10 on a ten-player map.
    EXPECT_EQ(scavengerPlayer(4), 7);
    EXPECT_EQ(scavengerPlayer(10), 10);
}

TEST(ObjectFiles, StartPositionsComeFromStructuresAndDroids)
{
    // Builds a version-8 structure file with one 120-byte record per owner. All records share id 1
    // and one position, so only the owners differ.
    auto owners = [](std::vector<std::uint32_t> players) {
        std::vector<std::string> records;
        for (const std::uint32_t player : players)
            records.push_back(objectRecord("X", 1, 64, 64, player, 120));
        return readMapObjects(objectFile("stru", 8, records)).value;
    };
    struct Case
    {
        std::vector<std::uint32_t> players;
        int starts;
    };
    // A lone player 3 gives 4 positions, so the count runs from player 0 up to the highest counted
    // owner. Player 7 alone, or beside only 0 and 1, gives no position. With all of 0 to 7 present
    // it counts as the eighth. No structures give 0.
    const Case cases[] = {
        {{0, 1, 7}, 2}, {{0, 1, 2, 3}, 4}, {{3}, 4}, {{0, 1, 2, 3, 4, 5, 6, 7}, 8}, {{7}, 0}, {{}, 0},
    };
    for (const Case& c : cases) {
        const MapObjects objects = owners(c.players);
        // No droid file is passed, and a failure is labelled by its owner count.
        EXPECT_EQ(startPositions(&objects, nullptr), c.starts) << c.players.size();
    }
}

TEST(PackageCheck, FindsWhatTheGameWouldRefuseOrPlayWrongly)
{
    const TempDir folder;
    const PackageFiles good = goodPackage(folder);
    ASSERT_FALSE(good.empty());
    // The unaltered package raises no problem, so each case below fails only because of the one
    // file it changes.
    EXPECT_TRUE(checkMapPackage(good).empty());
    const std::string mapPath = "multiplay/maps/4c-rush/game.map";
    // Copies the good package with one path's bytes replaced. A path the package lacks leaves the
    // copy unchanged.
    auto with = [&](const std::string& path, std::string bytes) {
        PackageFiles files = good;
        for (PackageFile& file : files)
            if (file.path == path)
                file.bytes = std::move(bytes);
        return files;
    };
    // Copies the good package with one path renamed, keeping its bytes.
    auto renamed = [&](const std::string& from, const std::string& to) {
        PackageFiles files = good;
        for (PackageFile& file : files)
            if (file.path == from)
                file.path = to;
        return files;
    };
    // The zones older maps hold after their gateways are skipped by the game, as by the reader.
    EXPECT_TRUE(checkMapPackage(
                    with(mapPath, MapWriter(16, 16).gateway(1, 1, 4, 1).build() + std::string(1989, '\x01')))
                    .empty());
    // A second .gam beside the first makes the package a map pack, which the check refuses.
    PackageFiles twoLevels = good;
    twoLevels.push_back({"multiplay/maps/4c-other.gam", fileOf(good, "multiplay/maps/4c-rush.gam")});
    std::string tileBeyond = MapWriter(16, 16).tile(3, 3, 78, 0).build(); // arizona has 78 tiles
    struct Case
    {
        const char* what;
        PackageFiles files;
        const char* says;
    };
    // The cut map keeps a header still claiming 16 x 16 tiles. Terrain types must have a version
    // from 7 to 39. The level's player count must fit the start positions the objects give.
    const Case cases[] = {
        {"an upper-case name", renamed(mapPath, "multiplay/maps/4c-rush/Game.map"), "lower case"},
        {"a map pack", twoLevels, "one level file and one .gam"},
        {"a map of version 9", with(mapPath, MapWriter(16, 16, 9).build()), "version 9 not supported"},
        {"a map cut short", with(mapPath, fileOf(good, mapPath).substr(0, 400)), "claims 16 x 16 tiles"},
        {"a side of one tile", with(mapPath, MapWriter(1, 16).build()), "above 1 tile"},
        {"a tile beyond the tileset", with(mapPath, tileBeyond), "tile number 78 is beyond the arizona"},
        {"no terrain types", renamed("multiplay/maps/4c-rush/ttypes.ttp", "multiplay/maps/4c-rush/x.ttp"),
         "ttypes.ttp is missing"},
        {"terrain types of version 40", with("multiplay/maps/4c-rush/ttypes.ttp", terrainFile(40)),
         "7 to 39"},
        {"bytes after the structures",
         with("multiplay/maps/4c-rush/struct.bjo", fileOf(good, "multiplay/maps/4c-rush/struct.bjo") + "x"),
         "1 bytes after the last record"},
        {"structures of version 9",
         with("multiplay/maps/4c-rush/struct.bjo",
              objectFile("stru", 9, {objectRecord("A", 1, 64, 64, 0, 120)})),
         "version 9 is not one the game reads"},
        {"more players than start positions",
         with("4c-rush.xplayers.lev", writeLevelFile("rush-T1", 5, Tileset::Arizona, "4c-rush")),
         "5 players, but the map's objects give 4 start positions"},
        {"a level naming another .gam",
         with("4c-rush.xplayers.lev", writeLevelFile("rush-T1", 4, Tileset::Arizona, "4c-else")),
         "game line"},
    };
    // Each case needs at least one problem and passes if any message contains the expected text.
    // Only the first message is printed on failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> problems = checkMapPackage(c.files);
        ASSERT_FALSE(problems.empty());
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [&](const std::string& problem) {
            return problem.find(c.says) != std::string::npos;
        })) << problems.front();
    }
}

TEST(WzExport, EveryGoodMapIsWrittenAndEveryBadOneIsNamedWithNothingWritten)
{
    // Five maps, three of them unusable in different ways. The export must report each one in
    // archive order and write only the two good ones.
    MapFilesSpec noTerrain = playableMap(2, "NoTerrain");
    noTerrain.terrain = "tty"; // no tag: the map has no terrain types
    MapFilesSpec version9 = playableMap(2, "Nine");
    version9.map = MapWriter(16, 16, 9).build();
    MapFilesSpec tileBeyond = playableMap(2, "Beyond");
    tileBeyond.map = MapWriter(16, 16).tile(0, 0, 81, 0).build(); // beyond every tileset
    const TempDir folder;
    const std::string path =
        folder.write("maps.wdg", mapArchive({playableMap(4, "Dune"), noTerrain, version9, tileBeyond,
                                             playableMap(8, "Sk-Harbour-T1", 40)}));
    auto archive = load(path);
    ASSERT_EQ(findMapSources(*archive).size(), 5u);
    const std::string out = folder.path() + "/out";
    fs::create_directory(out);
    // There is one report per map, in the order findMapSources gives, whether or not its package
    // was written.
    const std::vector<PackageReport> reports = exportWz(*archive, out, {});
    ASSERT_EQ(reports.size(), 5u);
    struct Expected
    {
        bool written;
        const char* says; // the package's name, or the error
    };
    const Expected expected[] = {
        {true, "4c-dune.wz"},
        {false, "it has no terrain types (ttypes.ttp)"},
        {false, "version 9 not supported"},
        {false, "tile number 81 is beyond"},
        {true, "8c-harbour.wz"},
    };
    // A written report is searched for its package name, a refused one for its error. Every
    // subject starts with map and its 1-based number.
    for (std::size_t i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reports[i].written, expected[i].written);
        EXPECT_NE((reports[i].written ? reports[i].package : reports[i].error).find(expected[i].says),
                  std::string::npos)
            << reports[i].package << ": " << reports[i].error;
        EXPECT_EQ(reports[i].subject.rfind("map " + std::to_string(i + 1) + " ", 0), 0u)
            << reports[i].subject;
    }
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(out))
        written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    // Only the two good packages reach the folder; a refused map leaves no file behind.
    EXPECT_EQ(written, (std::vector<std::string>{"4c-dune.wz", "8c-harbour.wz"}));

    const PackageFiles dune = filesOfZip(out + "/4c-dune.wz");
    std::vector<std::string> paths;
    for (const PackageFile& file : dune)
        paths.push_back(file.path);
    // Paths come in a fixed order: the level file at the root, the .gam, then the map folder with
    // map, terrain types and the three object files.
    EXPECT_EQ(paths,
              (std::vector<std::string>{
                  "4c-dune.xplayers.lev", "multiplay/maps/4c-dune.gam", "multiplay/maps/4c-dune/game.map",
                  "multiplay/maps/4c-dune/ttypes.ttp", "multiplay/maps/4c-dune/struct.bjo",
                  "multiplay/maps/4c-dune/feat.bjo", "multiplay/maps/4c-dune/dinit.bjo"}));
    // Dune becomes the level dune-T1 and the package 4c-dune. The title Sk-Harbour-T1 likewise
    // gives 8c-harbour.
    EXPECT_NE(fileOf(dune, "4c-dune.xplayers.lev").find("level   dune-T1\nplayers 4\n"), std::string::npos);
    EXPECT_TRUE(checkMapPackage(dune).empty());
    // The map of version 40 is carried as it is.
    EXPECT_EQ(readGameMap(fileOf(filesOfZip(out + "/8c-harbour.wz"), "multiplay/maps/8c-harbour/game.map"))
                  .map.version,
              40u);
}

TEST(WzExport, ADamagedArchiveOrOneChangingWhileReadNamesTheMapAndTheOthersStillGo)
{
    const std::string bytes =
        mapArchive({playableMap(2, "First"), playableMap(4, "Second"), playableMap(3, "Third")});
    const TempDir folder;
    struct Case
    {
        const char* what;
        bool cutBeforeLoading;
    };
    // One case cuts the file before loading. The other loads the whole file and cuts it
    // afterwards, so the loaded archive promises data the file no longer holds when the export
    // reads it.
    for (const Case c : {Case{"cut short", true}, Case{"cut while exporting", false}}) {
        SCOPED_TRACE(c.what);
        // The last map's files lie at the end: cut them off.
        const std::string path =
            folder.write("maps.wdg", c.cutBeforeLoading ? bytes.substr(0, bytes.size() - 700) : bytes);
        auto archive = load(path);
        if (!c.cutBeforeLoading)
            fs::resize_file(path, bytes.size() - 700);
        // Each case gets its own output folder, so the second case's checks cannot see the first
        // case's packages.
        const std::string out = folder.path() + "/out-" + std::to_string(c.cutBeforeLoading);
        fs::create_directory(out);
        const std::vector<PackageReport> reports = exportWz(*archive, out, {});
        ASSERT_EQ(reports.size(), 3u);
        EXPECT_TRUE(reports[0].written) << reports[0].error;
        EXPECT_TRUE(reports[1].written) << reports[1].error;
        EXPECT_FALSE(reports[2].written);
        // The failing map is named by its number with its name in brackets.
        EXPECT_EQ(reports[2].subject, "map 3 (map3)");
        EXPECT_NE(reports[2].error.find("cannot be read"), std::string::npos) << reports[2].error;
        // Both earlier maps are still packaged, and the unreadable one leaves no file.
        EXPECT_TRUE(fs::exists(out + "/2c-first.wz"));
        EXPECT_TRUE(fs::exists(out + "/4c-second.wz"));
        EXPECT_FALSE(fs::exists(out + "/3c-third.wz"));
    }
}

TEST(WzExport, ChoicesNameTheMapAndPickItsTilesetAndObjectForm)
{
    const TempDir folder;
    auto archive = load(folder.write("maps.wdg", mapArchive({playableMap(4, "")})));
    WzExportOptions options;
    // Choices are keyed by the map's 1-based number. Here the first map gets a name, a tileset and
    // a player count, and objects are written as JSON.
    options.objects = ObjectForm::Json;
    options.choices[1].name = "../../Up There";
    options.choices[1].tileset = Tileset::Rockies;
    options.choices[1].players = 2;
    // The export goes straight into the test folder, beside the archive itself.
    const std::vector<PackageReport> reports = exportWz(*archive, folder.path(), options);
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_TRUE(reports[0].written) << reports[0].error;
    // The name stays inside the folder, whatever it says.
    const PackageFiles files = filesOfZip(folder.file("2c-up-there.wz"));
    // Rockies is written as dataset MULTI_CAM_3. With the JSON choice the structures go to
    // struct.json, which holds scavenger objects.
    EXPECT_NE(fileOf(files, "2c-up-there.xplayers.lev").find("dataset MULTI_CAM_3"), std::string::npos);
    EXPECT_NE(fileOf(files, "multiplay/maps/2c-up-there/struct.json").find("\"player\": \"scavenger\""),
              std::string::npos);
    // The report tells where the tileset came from.
    EXPECT_EQ(reports[0].tileset, "rockies, chosen");

    // Two maps of one name: the second takes its number too, and neither replaces the other.
    auto twins =
        load(folder.write("twins.wdg", mapArchive({playableMap(2, "Twin"), playableMap(2, "Twin")})));
    const std::vector<PackageReport> both = exportWz(*twins, folder.path(), {});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].package, "2c-twin.wz");
    EXPECT_EQ(both[1].package, "2c-twin-2.wz");
    EXPECT_TRUE(fs::exists(folder.file("2c-twin.wz")) && fs::exists(folder.file("2c-twin-2.wz")));

    // Without a .gam or level file the archive's name and the map's number name it.
    auto unnamed = load(folder.write("unnamed.wdg", mapArchive({playableMap(2, "")})));
    EXPECT_EQ(describeMap(*unnamed, findMapSources(*unnamed).at(0)).name, "maps-1");
    // More players than start positions: refused.
    options.choices[1].players = 5;
    const std::vector<PackageReport> tooMany = exportWz(*archive, folder.path(), options);
    EXPECT_FALSE(tooMany.at(0).written);
    EXPECT_NE(tooMany[0].error.find("start positions"), std::string::npos) << tooMany[0].error;
}

TEST(WzExport, ALevelFileInTheArchiveNamesTheMapAndItsTileset)
{
    ArchiveWriter writer;
    // The list at 0x61000000 covers six map files under consecutive hashes from 0x61000100, in the
    // order droids, features, map, structures, tags, terrain.
    writer.wdg5(3, "mine");
    const MapFilesSpec map = playableMap(4, "");
    writer.list(0x61000000u);
    std::uint32_t hash = 0x61000100u;
    for (const std::string* data :
         {&map.droids, &map.features, &map.map, &map.structures, &map.tags, &map.terrain})
        writer.entry(hash++, *data);
    // A level file naming the .gam of the folder the list gives the map's files.
    writer.entry(0x61000200u, "level Sk-Rolling-T1\nplayers 4\ntype 14\ndataset MULTI_CAM_2\n"
                              "game \"multiplay/maps/map1.gam\"\n");
    const TempDir folder;
    const std::string path = folder.write("mine.wdg", writer.build());
    // Named by a catalogue, or without a name and known by its text.
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named);
        Catalogues catalogues;
        // The catalogue line maps the level's hex hash to mine.lev of type MISCDATA, with no
        // folder.
        if (named)
            catalogues.names.addLine(hexKey(0x61000200u) + ",mine.lev,MISCDATA,");
        LoadOutcome outcome = loadArchive(path, catalogues, {});
        ASSERT_EQ(outcome.status, LoadStatus::Loaded);
        const MapDescription description =
            describeMap(*outcome.archive, findMapSources(*outcome.archive).at(0));
        // MULTI_CAM_2 in the level yields Urban. Sk-Rolling-T1 yields the name rolling, without
        // its Sk- prefix and -T1 suffix.
        EXPECT_EQ(description.tileset.tileset, Tileset::Urban);
        EXPECT_EQ(description.tileset.reason, TilesetReason::LevelFile);
        EXPECT_EQ(description.name, "rolling");
    }
    // A level naming the map's .gam by its own name: the archive holds the .gam under that name's
    // hash, though the list shows it by its number.
    ArchiveWriter byHash;
    byHash.wdg5(3, "mine");
    byHash.list(0x61000000u);
    hash = 0x61000100u;
    for (const std::string* data :
         {&map.droids, &map.features, &map.map, &map.structures, &map.tags, &map.terrain})
        byHash.entry(hash++, *data);
    byHash.entry(fileNameHash("2c-hills.gam"), gameFile("", 16, 16));
    byHash.entry(
        0x61000200u,
        "level Sk-Hills\nplayers 2\ntype 14\ndataset MULTI_CAM_3\ngame \"multiplay/maps/2c-hills.gam\"\n");
    LoadOutcome hashed = loadArchive(folder.write("hash.wdg", byHash.build()), Catalogues{}, {});
    ASSERT_EQ(hashed.status, LoadStatus::Loaded);
    const MapDescription named = describeMap(*hashed.archive, findMapSources(*hashed.archive).at(0));
    // The name comes out as hills, and MULTI_CAM_3 gives Rockies, the same dataset the chosen
    // Rockies was written as earlier.
    EXPECT_EQ(named.name, "hills");
    EXPECT_EQ(named.tileset.tileset, Tileset::Rockies);

    // A text that does not begin with a level is no level file: the guess from the terrain stands.
    ArchiveWriter plain;
    plain.wdg5(3, "mine");
    plain.list(0x61000000u);
    hash = 0x61000100u;
    for (const std::string* data :
         {&map.droids, &map.features, &map.map, &map.structures, &map.tags, &map.terrain})
        plain.entry(hash++, *data);
    plain.entry(0x61000200u,
                "players 4\nlevel Sk-Rolling-T1\ndataset MULTI_CAM_2\ngame \"multiplay/maps/map1.gam\"\n");
    LoadOutcome outcome = loadArchive(folder.write("plain.wdg", plain.build()), Catalogues{}, {});
    ASSERT_EQ(outcome.status, LoadStatus::Loaded);
    const MapDescription guessed = describeMap(*outcome.archive, findMapSources(*outcome.archive).at(0));
    // The tileset falls back to the terrain-type guess, Arizona, and not the Urban that the
    // dataset line would give.
    EXPECT_EQ(guessed.tileset.reason, TilesetReason::TerrainTypes);
    EXPECT_EQ(guessed.tileset.tileset, Tileset::Arizona);
}

TEST(WzExport, TheWriterLosesNothing)
{
    const TempDir folder;
    const std::string archivePath = folder.write("maps.wdg", mapArchive({playableMap(4, "Dune")}));
    auto archive = load(archivePath);
    const std::string out = folder.path() + "/out";
    fs::create_directory(out);

    // A FIFO where the package goes is refused and left alone.
    ASSERT_EQ(::mkfifo((out + "/4c-dune.wz").c_str(), 0600), 0);
    std::vector<PackageReport> reports = exportWz(*archive, out, {});
    EXPECT_FALSE(reports.at(0).written);
    EXPECT_TRUE(fs::is_fifo(out + "/4c-dune.wz"));
    fs::remove(out + "/4c-dune.wz");

    // A link is followed: the link stays, the file it names gets the package.
    fs::create_directory(out + "/real");
    folder.write("out/real/target.wz", "an older package");
    // The link is relative to out, so it names out/real/target.wz.
    fs::create_symlink("real/target.wz", out + "/4c-dune.wz");
    reports = exportWz(*archive, out, {});
    ASSERT_TRUE(reports.at(0).written) << reports[0].error;
    EXPECT_TRUE(fs::is_symlink(out + "/4c-dune.wz"));
    // The link's target now holds a whole, valid package in place of the old text.
    EXPECT_TRUE(checkMapPackage(filesOfZip(out + "/real/target.wz")).empty());
    fs::remove(out + "/4c-dune.wz");

    // A read-only package already there is kept as it is, even for the administrator.
    folder.write("out/4c-dune.wz", "an older package");
    // The owner may only read. The export still refuses when run as root, who could write the file
    // regardless of its permissions.
    fs::permissions(out + "/4c-dune.wz", fs::perms::owner_read);
    reports = exportWz(*archive, out, {});
    EXPECT_FALSE(reports.at(0).written);
    EXPECT_NE(reports[0].error.find("write-protected"), std::string::npos) << reports[0].error;
    EXPECT_EQ(readFile(out + "/4c-dune.wz"), "an older package");
    fs::remove(out + "/4c-dune.wz");

    // The archive itself, by name or by a link, is not replaced.
    const std::string selfPath = folder.write("4c-dune.wz", readFile(archivePath));
    auto self = load(selfPath);
    reports = exportWz(*self, folder.path(), {});
    EXPECT_FALSE(reports.at(0).written);
    EXPECT_NE(reports[0].error.find("archive being exported"), std::string::npos) << reports[0].error;
    EXPECT_EQ(readFile(selfPath), readFile(archivePath));

    // A read-only folder: an error, and nothing left behind.
    if (::geteuid() != 0) {
        fs::create_directory(out + "/locked");
        fs::permissions(out + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
        reports = exportWz(*archive, out + "/locked", {});
        EXPECT_FALSE(reports.at(0).written);
        EXPECT_TRUE(fs::is_empty(out + "/locked"));
        // Restores write access so the folder can be removed afterwards.
        fs::permissions(out + "/locked", fs::perms::owner_all);
    }

    // Two exports into one folder at once: each package is whole, no temporary is left.
    auto other = load(archivePath);
    std::thread second([&] { exportWz(*other, out, {}); });
    exportWz(*archive, out, {});
    second.join();
    EXPECT_TRUE(checkMapPackage(filesOfZip(out + "/4c-dune.wz")).empty());
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_NE(entry.path().filename().string().rfind(".tallowmere-", 0), 0u) << entry.path();
}

TEST(ModPackage, PagesBecomePngSoundsOggAndWhatCannotGoIsListed)
{
    registerImageFormats();
    // A 2 x 2 24-bit PCX page.
    const std::string pcx = PcxWriter(2, 2, 8, 3)
                                .lines(std::string("\xff\x00\x00\x00\x00\xff\x00\x00"
                                                   "\x00\xff\x00\x00\x00\x00\xff\x00"
                                                   "\x00\x00\x00\x00\x00\x00\x00\x00",
                                                   24))
                                .build();
    // A short WAV: 16-bit mono, 8000 Hz, 800 frames.
    std::string wav = "RIFF";
    // Appends the low bytes of value in little-endian order, the byte order of WAV headers.
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    // The RIFF size counts the 36 header bytes after it plus the 1600 data bytes.
    put(36 + 1600, 4);
    wav += "WAVEfmt ";
    // Format chunk: 16 bytes long, PCM, one channel, 8000 Hz, 16000 bytes per second (8000 frames
    // of 2 bytes), 2-byte frames, 16 bits per sample.
    put(16, 4), put(1, 2), put(1, 2), put(8000, 4), put(16000, 4), put(2, 2), put(16, 2);
    wav += "data";
    put(1600, 4);
    // Writes 800 samples of a sawtooth rising 800 per frame from 0 to 31200 and restarting every
    // 40 frames, a 200 Hz tone at 8000 Hz.
    for (int i = 0; i < 800; ++i)
        put(static_cast<std::uint32_t>((i % 40) * 800), 2);

    ArchiveWriter writer;
    writer.wdg5(9, "mod");
    // Unnamed entries: the list shows "$HASH", and nothing tells where the game would look for them.
    writer.list(0x71000000u, {});
    writer.entry(0x71000001u, "PIE 2\nTYPE 200\nTEXTURE 0 page-9.pcx 256 256\nLEVELS 1\n");
    const TempDir folder;
    auto unnamed = load(folder.write("mod.wdg", writer.build()));
    // With no entry named, nothing can be packaged. The report carries an error and lists the one
    // PIE as left out.
    const BuiltMod none = buildModPackage(*unnamed, "mymod", {});
    EXPECT_FALSE(none.report.error.empty());
    ASSERT_EQ(none.report.leftOut.size(), 1u);
    EXPECT_NE(none.report.leftOut[0].find("has no name"), std::string::npos);

    // With names from a catalogue.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"truck.pie", "PIE 2\nTYPE 200\nTEXTURE 0 Page-9.PCX 256 256\nLEVELS 1\n"},
        {"page-9.pcx", pcx},
        {"beep.wav", wav},
        {"body.txt", "Body1,Viper,1,2\nBody2,Cobra,3,4\n"},
        {"rules.slo", "script"},
        {"mod.wrf", "directory \"components/bodies\"\nfile IMD \"truck.pie\"\nfile IMD \"gone.pie\"\n"
                    "directory \"texpages\"\nfile TEXPAGE \"page-9.pcx\"\n"},
    };
    // Catalogue folders use backslashes, while the package paths use forward slashes.
    const char* directories[] = {"components\\bodies", "texpages", "audio\\sfx", "stats", "script", "wrf"};
    ArchiveWriter named;
    named.wdg5(9, "mod");
    named.list(0x72000000u, {});
    Catalogues catalogues;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Entry i gets hash 0x72000001 + i, and the catalogue gives it the matching file name and
        // folder.
        named.entry(0x72000001u + static_cast<std::uint32_t>(i), entries[i].second);
        catalogues.names.addLine(hexKey(0x72000001u + static_cast<std::uint32_t>(i)) + "," +
                                 entries[i].first + ",MISCDATA," + directories[i]);
    }
    LoadOutcome outcome = loadArchive(folder.write("named.wdg", named.build()), catalogues, {});
    ASSERT_EQ(outcome.status, LoadStatus::Loaded) << outcome.error;
    const BuiltMod built = buildModPackage(*outcome.archive, "mymod", {});
    ASSERT_TRUE(built.report.error.empty()) << built.report.error;
    // Makes every streamed file and checks its size before the package is checked.
    const PackageFiles files = madeFiles(built);
    EXPECT_TRUE(checkModPackage(files).empty());
    std::vector<std::string> paths;
    for (const PackageFile& file : files)
        paths.push_back(file.path);
    // Only four files go in: the PIE, the PCX page as PNG, the WAV as Ogg, and the WRF. The stats
    // and script entries are left out.
    EXPECT_EQ(paths, (std::vector<std::string>{"components/bodies/truck.pie", "texpages/page-9.png",
                                               "audio/sfx/beep.ogg", "wrf/mod.wrf"}));
    // The PIE's texture reference keeps the spelling Page-9, but its extension becomes .png to
    // match the converted page.
    EXPECT_NE(fileOf(files, "components/bodies/truck.pie").find("TEXTURE 0 Page-9.png 256 256"),
              std::string::npos);
    QImage page;
    const std::string png = fileOf(files, "texpages/page-9.png");
    ASSERT_TRUE(
        page.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"));
    // The PNG decodes at the PCX's 2 x 2 size, and its first pixel reads back as red.
    EXPECT_EQ(page.size(), QSize(2, 2));
    EXPECT_EQ(page.pixel(0, 0), qRgb(255, 0, 0));
    // An Ogg stream starts with the capture pattern OggS.
    EXPECT_EQ(fileOf(files, "audio/sfx/beep.ogg").substr(0, 4), "OggS");
    const std::string wrf = fileOf(files, "wrf/mod.wrf");
    // The WRF follows the conversion: the page is listed under its PNG name, and the line for
    // gone.pie, which the archive does not hold, is dropped.
    EXPECT_NE(wrf.find("file TEXPAGE \"page-9.png\""), std::string::npos) << wrf;
    EXPECT_EQ(wrf.find("gone.pie"), std::string::npos) << wrf;
    // The stats file is listed first, then the script, in entry order.
    ASSERT_EQ(built.report.leftOut.size(), 2u);
    EXPECT_NE(built.report.leftOut[0].find("comma-separated stats"), std::string::npos);
    EXPECT_NE(built.report.leftOut[1].find("no longer reads these scripts"), std::string::npos);
}
