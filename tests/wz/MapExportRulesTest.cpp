// How maps are found, named and counted when exported: the rules that decide what the game plays.
#include "archive/ArchiveLoader.h"
#include "archive/MapSources.h"
#include "formats/MapFiles.h"
#include "formats/TextParts.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/MapArchive.h"
#include "tests/support/MapWriter.h"
#include "tests/support/ZipWriter.h"
#include "wz/LevelFiles.h"
#include "wz/MapPackage.h"
#include "wz/ObjectFiles.h"
#include "wz/PackageCheck.h"
#include "wz/PackageNames.h"
#include "wz/WzExport.h"
#include "wz/WzZip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace tallowmere;
using namespace tallowmere::testing;
namespace fs = std::filesystem;

using tallowmere::testing::ZipWriter;

namespace {

// Loads the archive at `path` with empty catalogues and default options. If the status is anything
// but Loaded, it throws with the loader's error text, so a test stops at the exception instead of
// reaching through a missing archive. The archive is moved out of the outcome, and the caller owns
// it.
std::unique_ptr<LoadedArchive> load(const std::string& path)
{
    LoadOutcome outcome = loadArchive(path, Catalogues{}, {});
    if (outcome.status != LoadStatus::Loaded)
        throw std::runtime_error(outcome.error);
    return std::move(outcome.archive);
}

// Reads a written package back from disk and unzips it. An empty optional from unzipPackage
// becomes an exception carrying its error text. The caller gets a copy of the files.
PackageFiles filesOfZip(const std::string& path)
{
    std::string error;
    const std::optional<PackageFiles> files = unzipPackage(readFile(path), error);
    if (!files)
        throw std::runtime_error(error);
    return *files;
}

// Returns the bytes of the first file whose path matches exactly. When none matches, it returns
// the "(missing)" marker, so a file that is absent still fails an EXPECT_EQ against expected bytes
// that are empty.
std::string fileOf(const PackageFiles& files, const std::string& path)
{
    for (const PackageFile& file : files)
        if (file.path == path)
            return file.bytes;
    return "(missing)";
}

// Checks whether any line holds `text` as a substring. An empty `text` matches as soon as there is
// one line, and an empty `lines` never matches.
bool mentions(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// A map of its own name whose structures are told apart by their ids (from `idBase`).
MapFilesSpec mapWithoutTags(int players, const std::string& name, std::uint32_t idBase)
{
    MapFilesSpec map = playableMap(players, name);
    // Empties the map's tags so it carries none of its own; the first test then has to match its
    // files up by the list they sit in.
    map.tags.clear();
    std::vector<std::string> structures;
    // Gives each player one command centre with id idBase + player, set 128 further along x per
    // player, with the same y for all. For example, player 1 with idBase 2000 gets id 2001 at x =
    // 3 * 128 + 64 = 448 and y = 320.
    for (int player = 0; player < players; ++player)
        structures.push_back(objectRecord("A0CommandCentre", idBase + static_cast<std::uint32_t>(player),
                                          static_cast<std::uint32_t>(2 + player) * 128 + 64, 2 * 128 + 64,
                                          static_cast<std::uint32_t>(player), 120));
    map.structures = objectFile("stru", 8, structures);
    return map;
}

// Exports with the game's maps read from a list that is not there: the built-in list.
WzExportOptions withBuiltInList()
{
    WzExportOptions options;
    // A path that cannot exist makes every test that uses these options name its packages against
    // the same fixed list, whatever game data the machine has.
    options.gameMaps = "/nonexistent/mp.wz";
    return options;
}

} // namespace

TEST(MapSources, MapsWithoutTagListsAreGroupedByTheirListsAndEachGoesWhole)
{
    const TempDir folder;
    for (const int count : {3, 6}) {
        SCOPED_TRACE(count);
        std::vector<MapFilesSpec> maps;
        const char* names[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"};
        for (int i = 0; i < count; ++i)
            maps.push_back(mapWithoutTags(2 + i % 3, names[i], 1000 * static_cast<std::uint32_t>(i + 1)));
        // The count goes into both the archive name and the output folder, so the 3-map and 6-map
        // runs never overwrite each other's files.
        auto archive = load(folder.write("maps" + std::to_string(count) + ".wdg", mapArchive(maps)));
        ASSERT_EQ(findMapSources(*archive).size(), static_cast<std::size_t>(count));
        const std::string out = folder.path() + "/out" + std::to_string(count);
        fs::create_directory(out);
        const std::vector<PackageReport> reports = exportWz(*archive, out, withBuiltInList());
        ASSERT_EQ(reports.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(names[i]);
            ASSERT_TRUE(reports[i].written) << reports[i].error;
            // Built the same way as the map: i = 3 (Delta) gives 2 + 3 % 3 = 2 players, so the
            // folder is "2c-delta" and the package is "2c-delta.wz".
            const std::string folderName = std::to_string(2 + i % 3) + "c-" + lower(names[i]);
            EXPECT_EQ(reports[i].package, folderName + ".wz");
            const PackageFiles files = filesOfZip(out + "/" + folderName + ".wz");
            // Each package holds its own map's objects, none of another's.
            EXPECT_EQ(fileOf(files, "multiplay/maps/" + folderName + "/struct.bjo"), maps[i].structures);
            EXPECT_EQ(fileOf(files, "multiplay/maps/" + folderName + "/dinit.bjo"), maps[i].droids);
        }
    }

    // Two maps' files in one list, known only by their tags: which goes with which is a guess, so
    // each map is refused with that reason and nothing is written.
    ArchiveWriter writer;
    writer.wdg5(5, "mixed");
    // One list holds every entry written after it, so both maps' files end up in the same list.
    writer.list(0x71000000u);
    // Each entry gets the next hash, ten in all, five per map.
    std::uint32_t hash = 0x71000100u;
    for (const MapFilesSpec& map : {mapWithoutTags(2, "One", 100), mapWithoutTags(3, "Two", 200)})
        for (const std::string* data : {&map.map, &map.terrain, &map.structures, &map.features, &map.droids})
            writer.entry(hash++, *data);
    auto mixed = load(folder.write("mixed.wdg", writer.build()));
    const std::vector<MapSource> sources = findMapSources(*mixed);
    // Both maps are still found as sources, so the refusal comes from the export step, not from
    // the search.
    ASSERT_EQ(sources.size(), 2u);
    const std::string out = folder.path() + "/mixed";
    fs::create_directory(out);
    const std::vector<PackageReport> reports = exportWz(*mixed, out, withBuiltInList());
    ASSERT_EQ(reports.size(), 2u);
    for (const PackageReport& report : reports) {
        EXPECT_FALSE(report.written);
        EXPECT_NE(report.error.find("without guessing"), std::string::npos) << report.error;
    }
    // Neither refused map leaves any file behind, not even a partial package.
    EXPECT_TRUE(fs::is_empty(out));
}

TEST(WzExport, NoPackageOfARunReplacesAnother)
{
    const TempDir folder;
    struct Case
    {
        const char* what;
        std::vector<MapFilesSpec> maps;
        std::string mod;
        std::vector<std::string> packages; // the maps' packages, in order
    };
    // In the first case, the third "Twin" cannot take 2c-twin, which the first map holds, and it
    // cannot take 2c-twin-3, which the second map holds, so it gets 2c-twin-2. In the second case,
    // the mod takes 2c-twin, which pushes the map to 2c-twin-2.
    const Case cases[] = {
        {"a numbered name another map already has",
         {playableMap(2, "Twin"), playableMap(2, "Twin-3"), playableMap(2, "Twin")},
         "",
         {"2c-twin.wz", "2c-twin-3.wz", "2c-twin-2.wz"}},
        {"a mod named like a map's package", {playableMap(2, "Twin")}, "2c-twin", {"2c-twin-2.wz"}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = folder.path() + "/run" + std::to_string(++run);
        fs::create_directory(out);
        auto archive = load(folder.write("run" + std::to_string(run) + ".wdg",
                                         mapArchive(c.maps, {{"readme.txt", "a mod's text"}})));
        WzExportOptions options = withBuiltInList();
        options.modName = c.mod;
        const std::vector<PackageReport> reports = exportWz(*archive, out, options);
        // ASSERT_GE rather than ASSERT_EQ, because the report list may hold more than the maps'
        // packages: every archive here also carries a readme entry. The maps' reports are expected
        // first, in map order.
        ASSERT_GE(reports.size(), c.packages.size());
        std::vector<std::string> packages;
        for (const PackageReport& report : reports)
            packages.push_back(report.package);
        std::vector<std::string> unique = packages;
        std::sort(unique.begin(), unique.end());
        // After sorting, std::unique returns end only when no two neighbours are equal, so any
        // repeated package name fails here.
        EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end()) << "two packages of one name";
        for (std::size_t i = 0; i < c.packages.size(); ++i) {
            EXPECT_EQ(reports[i].package, c.packages[i]);
            EXPECT_TRUE(reports[i].written) << reports[i].error;
            // The package on disk is this map's: its level names it.
            const std::string folderName = c.packages[i].substr(0, c.packages[i].size() - 3);
            // The package's level file must name this report's level after "level" and three
            // spaces. A missing level file reads as "(missing)" and fails this check too.
            EXPECT_NE(fileOf(filesOfZip(out + "/" + c.packages[i]), folderName + ".xplayers.lev")
                          .find("level   " + reports[i].level),
                      std::string::npos);
        }
    }
}

// A folder holds the packages of earlier exports, which the game loads together: a map of
// another player count named like one there takes a number, while exporting the same map again
// replaces its own package under its own name.
TEST(WzExport, LevelsOfPackagesAlreadyInTheFolderAreNotGivenTwice)
{
    const TempDir folder;
    const std::string out = folder.path() + "/maps";
    fs::create_directory(out);
    // Every call exports a map named "Twin" into the same `out` folder, so earlier packages stay
    // there. Only the archive file name changes from call to call.
    auto exportOne = [&](int players, const std::string& name) {
        auto archive = load(folder.write(name + std::to_string(players) + ".wdg",
                                         mapArchive({playableMap(players, "Twin")}, {})));
        const std::vector<PackageReport> reports = exportWz(*archive, out, withBuiltInList());
        EXPECT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports.at(0).written) << reports.at(0).error;
        return reports.at(0).package;
    };
    EXPECT_EQ(exportOne(2, "a"), "2c-twin.wz");
    // The 4-player map has a different prefix, yet "twin" is already taken by 2c-twin.wz in the
    // folder, so it becomes 4c-twin-2. The third call exports 2 players again and gets back
    // 2c-twin.wz, replacing its own package.
    EXPECT_EQ(exportOne(4, "b"), "4c-twin-2.wz");
    EXPECT_EQ(exportOne(2, "c"), "2c-twin.wz");
}

TEST(ObjectFiles, EveryPlayerTheObjectsNameCounts)
{
    // Every record uses id 1 at (64, 64); only the owner and the object name vary.
    auto owners = [](std::vector<std::pair<std::uint32_t, const char*>> objects) {
        std::vector<std::string> records;
        for (const auto& [player, name] : objects)
            records.push_back(objectRecord(name, 1, 64, 64, player, 120));
        return readMapObjects(objectFile("stru", 8, records)).value;
    };
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::uint32_t, const char*>> objects;
        int starts;
    };
    // Each case expects one more than the highest owner of a player object. Owners holding only
    // scavenger objects (7 in the first two cases, 10 in the fifth) are not counted, and neither
    // is owner 200. For example, "nine players" has owners 0, 5, 7 and 8, which gives 9 even
    // though owners 1 to 4 and 6 own nothing.
    const Case cases[] = {
        {"seven players and the scavengers at 7",
         {{0, "HQ"}, {1, "HQ"}, {2, "HQ"}, {3, "HQ"}, {4, "HQ"}, {5, "HQ"}, {6, "HQ"}, {7, "A0BaBaFactory"}},
         7},
        // The game's 7c-Thales: the scavengers hold oil derricks, which any side may hold.
        {"seven players and the scavengers at 7 with derricks",
         {{0, "HQ"}, {6, "HQ"}, {7, "A0BaBaFactory"}, {7, "A0ResourceExtractor"}, {7, "BarbarianBuggy"}},
         7},
        {"eight players",
         {{0, "HQ"}, {1, "HQ"}, {2, "HQ"}, {3, "HQ"}, {4, "HQ"}, {5, "HQ"}, {6, "HQ"}, {7, "HQ"}},
         8},
        {"nine players", {{0, "HQ"}, {5, "HQ"}, {7, "HQ"}, {8, "HQ"}}, 9},
        {"ten players and the scavengers at 10", {{0, "HQ"}, {9, "HQ"}, {10, "A0BaBaFactory"}}, 10},
        {"an owner beyond every slot is no player", {{0, "HQ"}, {200, "HQ"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MapObjects objects = owners(c.objects);
        EXPECT_EQ(startPositions(&objects, nullptr), c.starts);
    }
}

TEST(WzExport, PlayersComeFromTheLevelFileElseEveryOwnerAndMayBeChosenUpToTen)
{
    const TempDir folder;
    // 7, 9 and 10 players, each written with its own count and its scavengers kept.
    auto archive = load(folder.write(
        "many.wdg", mapArchive({playableMap(7, "Seven"), playableMap(9, "Nine"), playableMap(10, "Ten")})));
    const std::string out = folder.path() + "/many";
    fs::create_directory(out);
    const std::vector<PackageReport> reports = exportWz(*archive, out, withBuiltInList());
    ASSERT_EQ(reports.size(), 3u);
    const int players[] = {7, 9, 10};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(reports[i].written) << reports[i].error;
        EXPECT_EQ(reports[i].players, players[i]);
        // rfind with position 0 tests for a prefix, so the 9-player package must begin with "9c-".
        EXPECT_EQ(reports[i].package.rfind(std::to_string(players[i]) + "c-", 0), 0u) << reports[i].package;
    }
    // --players 10 on a map of ten is taken; below its start positions it is warned about.
    WzExportOptions options = withBuiltInList();
    // Map numbers start at 1: {3} selects only the third map, "Ten", and choices[3] applies to it.
    options.maps = {3};
    options.choices[3].players = 10;
    const std::vector<PackageReport> ten = exportWz(*archive, folder.path(), options);
    ASSERT_EQ(ten.size(), 1u);
    EXPECT_TRUE(ten[0].written) << ten[0].error;
    // Choosing 4 players keeps players 0 to 3 of the ten-player map, so its objects from players 4
    // to 9 are dropped, and the warning names that range.
    options.choices[3].players = 4;
    const std::vector<PackageReport> fewer = exportWz(*archive, out, options);
    ASSERT_EQ(fewer.size(), 1u);
    EXPECT_TRUE(mentions(fewer[0].warnings, "drops the structures and droids of players 4 to 9"));

    // The archive's level file says 3 players: it is taken, and the fourth start is warned about.
    ArchiveWriter writer;
    writer.wdg5(3, "level");
    writer.list(0x61000000u);
    const MapFilesSpec map = playableMap(4, "");
    std::uint32_t hash = 0x61000100u;
    for (const std::string* data : {&map.droids, &map.features, &map.map, &map.structures, &map.terrain})
        writer.entry(hash++, *data);
    // The level entry gets a hash of its own, apart from the five map files. Its "players 3" is
    // what the description is expected to report.
    writer.entry(0x61000200u, "level Sk-Trio-T1\nplayers 3\ntype 14\ndataset MULTI_CAM_1\n"
                              "game \"multiplay/maps/map1.gam\"\n");
    auto withLevel = load(folder.write("level.wdg", writer.build()));
    const MapDescription description = describeMap(*withLevel, findMapSources(*withLevel).at(0));
    EXPECT_EQ(description.players, 3);
    EXPECT_EQ(description.playersFrom, "the archive's level file");
    // The map itself still has 4 start positions; the player count comes from the level file, not
    // from the starts.
    EXPECT_EQ(description.startPositions, 4);

    // A structure of player 200 is refused, and so is a start position past every player.
    MapFilesSpec owned = playableMap(2, "Owned");
    // The third structure's owner, 200, is beyond every player slot. The export must refuse it and
    // name that player in its error.
    owned.structures = objectFile("stru", 8,
                                  {objectRecord("A0CommandCentre", 1, 320, 320, 0, 120),
                                   objectRecord("A0CommandCentre", 2, 640, 640, 1, 120),
                                   objectRecord("A0LightFactory", 3, 960, 960, 200, 120)});
    auto ownedArchive = load(folder.write("owned.wdg", mapArchive({owned})));
    const std::vector<PackageReport> refused = exportWz(*ownedArchive, out, withBuiltInList());
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_FALSE(refused[0].written);
    EXPECT_NE(refused[0].error.find("player 200"), std::string::npos) << refused[0].error;
}

TEST(PackageCheck, WhatWouldCrashTheGameOrWrapItsIdsIsRefused)
{
    const TempDir folder;
    auto archive = load(folder.write("one.wdg", mapArchive({playableMap(4, "Rush")})));
    // A package built with default options is the base; each case below changes or adds exactly
    // one file of a copy of it.
    const PackageFiles good = buildMapPackage(*archive, findMapSources(*archive).at(0), {}).files;
    ASSERT_FALSE(good.empty());
    const std::string mapFolder = "multiplay/maps/4c-rush/";
    // Every file at `path` gets the new bytes, and if there is none, the file is appended. Each
    // call works on its own copy of `good`.
    auto with = [&](const std::string& path, std::string bytes) {
        PackageFiles files = good;
        bool found = false;
        for (PackageFile& file : files)
            if (file.path == path) {
                file.bytes = bytes;
                found = true;
            }
        if (!found)
            files.push_back({path, std::move(bytes)});
        return files;
    };
    // Removes every file at `path` from the copy it was given.
    auto withoutFile = [](PackageFiles files, const std::string& path) {
        files.erase(std::remove_if(files.begin(), files.end(),
                                   [&](const PackageFile& file) { return file.path == path; }),
                    files.end());
        return files;
    };
    // A structure file in JSON whose start position is 2147483647, the largest signed 32-bit
    // value.
    const std::string hugeStart =
        "{\n    \"structure_0001\": {\n        \"name\": \"A0CommandCentre\",\n"
        "        \"id\": 1,\n        \"position\": [320, 320, 0],\n"
        "        \"rotation\": [0, 0, 0],\n        \"startpos\": 2147483647\n    }\n}\n";
    struct Case
    {
        const char* what;
        PackageFiles files;
        const char* says;
    };
    // The three size cases each go past 256 tiles on one side or the other. With an id of
    // 0xFFFFFFFF, one more than that wraps a 32-bit value to 0, which is what the check names.
    const Case cases[] = {
        {"512 x 128 tiles", with(mapFolder + "game.map", MapWriter(512, 128).build()), "at most 256"},
        {"257 x 128 tiles", with(mapFolder + "game.map", MapWriter(257, 128).build()), "at most 256"},
        {"128 x 257 tiles", with(mapFolder + "game.map", MapWriter(128, 257).build()), "at most 256"},
        {"an id of 0xFFFFFFFF",
         with(mapFolder + "feat.bjo",
              objectFile("feat", 8, {objectRecord("Tree1", 0xFFFFFFFFu, 64, 64, 0, 76)})),
         "wrap to 0"},
        {"a structure of player 200",
         with(mapFolder + "struct.bjo", objectFile("stru", 8,
                                                   {objectRecord("A0CommandCentre", 1, 64, 64, 0, 120),
                                                    objectRecord("A0CommandCentre", 2, 320, 64, 1, 120),
                                                    objectRecord("A0CommandCentre", 3, 64, 320, 2, 120),
                                                    objectRecord("A0CommandCentre", 4, 320, 320, 3, 120),
                                                    objectRecord("A0LightFactory", 5, 640, 640, 200, 120)})),
         "player 200"},
        {"a start position of 2147483647", with(mapFolder + "struct.json", hugeStart),
         "is not a player of 0 to 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackageFiles files = c.files;
        // The start-position case drops struct.bjo, leaving struct.json as the package's only
        // structure file.
        if (std::string(c.what).find("2147483647") != std::string::npos)
            files = withoutFile(files, mapFolder + "struct.bjo");
        const std::vector<std::string> problems = checkMapPackage(files);
        // On failure, the message shows the first problem found, or "no problem" when the check
        // found nothing.
        EXPECT_TRUE(mentions(problems, c.says)) << (problems.empty() ? "no problem" : problems.front());
    }
    // 256 on a side is the most, and passes.
    EXPECT_FALSE(
        mentions(checkMapPackage(with(mapFolder + "game.map", MapWriter(256, 64).build())), "at most 256"));
}

TEST(ObjectFiles, RotationsAreRoundedAsTheGameRoundsThem)
{
    struct Case
    {
        std::uint32_t degrees;
        std::uint32_t rotation;
    };
    // 12 degrees are 2184.53 65536ths of a turn: 2185, not 2184.
    for (const Case c : {Case{0, 0}, Case{12, 2185}, Case{90, 16384}, Case{359, 65354}, Case{372, 2185}}) {
        SCOPED_TRACE(c.degrees);
        // 90 degrees gives exactly 16384, and 359 gives 65353.96, which rounds to 65354. 372
        // degrees is one full turn past 12 and gives the same 2185.
        EXPECT_EQ(jsonRotation(c.degrees), c.rotation);
    }
}

TEST(WzExport, LevelNamesAreOnesTheGameAcceptsAndUniqueAsLevels)
{
    const TempDir folder;
    const std::string out = folder.path() + "/names";
    fs::create_directory(out);
    // Names from the archive are changed, and the report says how.
    auto archive = load(folder.write(
        "names.wdg", mapArchive({playableMap(2, "2fast"), playableMap(2, "Averyveryverylongname"),
                                 playableMap(3, "Hill"), playableMap(5, "Hill")})));
    const std::vector<PackageReport> reports = exportWz(*archive, out, withBuiltInList());
    ASSERT_EQ(reports.size(), 4u);
    struct Expected
    {
        const char* level;
        const char* note;
    };
    // "2fast" gets a "map-" prefix. The long name is cut to its first 16 letters,
    // "averyveryverylon", and with "-T1" it is 19 characters. The 5-player "Hill" becomes
    // hill-2-T1 even though its package prefix (5c) differs from the 3-player one's, because level
    // names must be unique across packages.
    const Expected expected[] = {
        {"map-2fast-T1", "beginning with a digit"},
        {"averyveryverylon-T1", "20 characters or more"},
        {"hill-T1", nullptr},
        {"hill-2-T1", "another package of this export"},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(reports[i].written) << reports[i].error;
        EXPECT_EQ(reports[i].level, expected[i].level);
        EXPECT_LT(reports[i].level.size(), 20u);
        if (expected[i].note != nullptr) {
            EXPECT_TRUE(mentions(reports[i].warnings, expected[i].note));
        }
    }
    // A name the user gives is never changed against a rule: it is refused with the rule.
    struct Given
    {
        const char* name;
        const char* says;
    };
    for (const Given g :
         {Given{"2fast", "begins with a digit"}, Given{"a-name-of-twenty-ch", "at most 16"}}) {
        SCOPED_TRACE(g.name);
        WzExportOptions options = withBuiltInList();
        options.maps = {3};
        options.choices[3].name = g.name;
        const std::vector<PackageReport> given = exportWz(*archive, out, options);
        ASSERT_EQ(given.size(), 1u);
        EXPECT_FALSE(given[0].written);
        EXPECT_NE(given[0].error.find(g.says), std::string::npos) << given[0].error;
    }
}

TEST(WzExport, TheGamesOwnMapsAreNeverShadowed)
{
    const TempDir folder;
    // The game's data as a zip: a map folder and a level of another name.
    const std::string mpWz = folder.write(
        "mp.wz", ZipWriter()
                     .file("multiplay/maps/4c-castle.gam", gameFile("Castle", 16, 16))
                     .file("addon.lev", "level Sk-Keep\nplayers 2\ntype 14\ndataset MULTI_CAM_1\n"
                                        "game \"multiplay/maps/2c-keep.gam\"\n")
                     .build());
    const GameMapNames names = gameMapNames(mpWz);
    EXPECT_EQ(names.from, mpWz);
    // The names come back lowercased and without a player prefix: "castle" and "keep".
    EXPECT_EQ(names.names, (std::set<std::string>{"castle", "keep"}));

    auto archive =
        load(folder.write("remakes.wdg", mapArchive({playableMap(4, "Castle"), playableMap(2, "Sk-Keep-T1"),
                                                     playableMap(4, "Rush")})));
    struct Case
    {
        const char* what;
        std::string gameMaps;
        std::vector<std::string> packages;
    };
    // With the game's data, Castle and Sk-Keep-T1 collide with its names and take "-2", while Rush
    // is free. With the built-in list, it is the other way round: castle and keep are free, and
    // rush is taken.
    const Case cases[] = {
        {"the game's data", mpWz, {"4c-castle-2.wz", "2c-keep-2.wz", "4c-rush.wz"}},
        {"the built-in list", "/nonexistent/mp.wz", {"4c-castle.wz", "2c-keep.wz", "4c-rush-2.wz"}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = folder.path() + "/out" + std::to_string(++run);
        fs::create_directory(out);
        WzExportOptions options;
        options.gameMaps = c.gameMaps;
        const std::vector<PackageReport> reports = exportWz(*archive, out, options);
        ASSERT_EQ(reports.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(reports[i].written) << reports[i].error;
            EXPECT_EQ(reports[i].package, c.packages[i]);
        }
        // Checks the report of a map that had to be renumbered: Rush (index 2) under the built-in
        // list, and Castle (index 0) under the game's data.
        EXPECT_TRUE(
            mentions(reports[c.packages[0] == "4c-castle.wz" ? 2 : 0].warnings, "the game has a map"));
    }
}

TEST(WzExport, ATilesetTheTerrainContradictsIsWarnedAbout)
{
    const TempDir folder;
    auto archive = load(folder.write("one.wdg", mapArchive({playableMap(4, "Plain")})));
    WzExportOptions options = withBuiltInList();
    // Choice 1 is the archive's only map. Urban is forced on terrain whose types match arizona.
    options.choices[1].tileset = Tileset::Urban; // the terrain types are arizona's
    const std::vector<PackageReport> reports = exportWz(*archive, folder.path(), options);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].written) << reports[0].error;
    EXPECT_TRUE(mentions(reports[0].warnings, "nearest the arizona tileset's, not the urban"));
    options.choices[1].tileset = Tileset::Arizona;
    // Once the tileset agrees with the terrain, the same export gives no tileset warning.
    EXPECT_FALSE(mentions(exportWz(*archive, folder.path(), options)[0].warnings, "nearest the"));
}
