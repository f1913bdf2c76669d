/*
 * Builds a map's files in memory, and an archive that holds them. The object, terrain and game
 * files each start with a four-byte tag, followed by little-endian 32-bit fields. playableMap
 * fills a MapFilesSpec from a MapWriter map, fixed object places and these file builders.
 * mapArchive hands each MapFilesSpec's files to an ArchiveWriter, one resource list per map. The
 * helpers share no state, so a MapFilesSpec filled by hand goes into mapArchive just as well.
 */
#include "tests/support/MapArchive.h"

#include "gamehash/GameHash.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/MapWriter.h"

namespace tallowmere::testing {
namespace {

// Writes `value` low byte first: 0x01020304 becomes 04 03 02 01.
void append32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

constexpr std::uint16_t kArizonaTerrain[96] = {
    1, 0, 2, 2, 0, 2, 2, 2, 2, 1, 1, 1, 0, 7, 7, 7, 7, 7, 8, 6, 4, 4, 6, 3, 3, 3, 2, 4, 1, 4, 7, 7,
    7, 7, 4, 4, 2, 2, 2, 2, 1, 4, 0, 4, 4, 8, 8, 2, 4, 4, 4, 4, 4, 4, 4, 9, 9, 6, 9, 6, 4, 4, 9, 9,
    9, 9, 9, 9, 9, 9, 9, 8, 4, 4, 4, 8, 5, 6, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0};

} // namespace

std::string objectRecord(const std::string& name, std::uint32_t id, std::uint32_t x, std::uint32_t y,
                         std::uint32_t player, std::size_t size, std::uint32_t direction,
                         std::size_t nameSize)
{
    std::string record = name;
    // The name is cut or padded with zeros to exactly nameSize bytes, so the six numbers always
    // start at offset nameSize (40 by default).
    record.resize(nameSize, '\0');
    for (const std::uint32_t value : {id, x, y, 0u, direction, player})
        append32(record, value);
    // With the defaults, the name and six numbers take 64 bytes, so a size of 120 adds 56 zero
    // bytes; a size below nameSize + 24 cuts the numbers off.
    record.resize(size, '\0');
    return record;
}

std::string objectFile(const char* tag, std::uint32_t version, const std::vector<std::string>& records)
{
    std::string out(tag, 4);
    append32(out, version);
    append32(out, static_cast<std::uint32_t>(records.size()));
    for (const std::string& record : records)
        out += record;
    return out;
}

std::string terrainFile(std::uint32_t version, std::size_t count)
{
    std::string out = "ttyp";
    append32(out, version);
    append32(out, static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        // Types past the 96 in the table are written as 0, so any count still gives count two-byte
        // entries.
        const std::uint16_t type = i < 96 ? kArizonaTerrain[i] : 0;
        out.push_back(static_cast<char>(type & 0xFF));
        out.push_back(static_cast<char>(type >> 8));
    }
    return out;
}

std::string gameFile(const std::string& levelName, std::uint32_t width, std::uint32_t height)
{
    std::string out = "game";
    // Seven 32-bit fields: 8, four zeros, then width and height; with the 20-byte name the file is
    // 52 bytes.
    for (const std::uint32_t value : {8u, 0u, 0u, 0u, 0u, width, height})
        append32(out, value);
    std::string name = levelName;
    name.resize(20, '\0');
    return out + name;
}

MapFilesSpec playableMap(int players, const std::string& levelName, std::uint32_t mapVersion)
{
    constexpr std::uint32_t side = 16;
    MapWriter map(side, side, mapVersion);
    // Heights come first because tile() below overwrites the height on the diagonal: tile (2,3)
    // gets (14 + 9) % 40 = 23, while (3,3) gets 10.
    map.heights([](std::uint32_t x, std::uint32_t y) { return (x * 7 + y * 3) % 40; });
    for (std::uint32_t i = 0; i < side; ++i)
        map.tile(i, i, static_cast<std::uint16_t>(i % 20), 10);
    MapFilesSpec files;
    files.map = map.build();
    files.terrain = terrainFile();
    std::vector<std::string> structures;
    std::vector<std::string> droids;
    const std::uint32_t corners[][2] = {{2, 2},  {13, 13}, {13, 2}, {2, 13}, {7, 2},
                                        {7, 13}, {2, 7},   {13, 7}, {5, 10}, {10, 5}};
    // Only ten places exist in `corners`, so players past the tenth get no HQ or truck. Corner
    // {2,2} puts player 0's HQ at 2*128+64 = 320, 320 and its truck at 448, 320, with ids 100 and
    // 200.
    for (int player = 0; player < players && player < 10; ++player) {
        const auto at = [&](int i) { return corners[player][i] * 128 + 64; };
        const auto owner = static_cast<std::uint32_t>(player);
        structures.push_back(objectRecord("A0CommandCentre", 100 + owner, at(0), at(1), owner, 120));
        droids.push_back(objectRecord("ConstructionDroid", 200 + owner, at(0) + 128, at(1), owner, 76));
    }
    // The scavengers take player 7, or the slot after the last player on maps of more than seven.
    const auto scavengers = static_cast<std::uint32_t>(players > 7 ? players : 7);
    structures.push_back(objectRecord("A0BaBaFactory", 300, 8 * 128 + 64, 8 * 128 + 64, scavengers, 120, 90));
    files.structures = objectFile("stru", 8, structures);
    files.features = objectFile("feat", 8,
                                {objectRecord("OilResource", 400, 5 * 128 + 64, 5 * 128 + 64, 0, 76),
                                 objectRecord("OilResource", 401, 10 * 128 + 64, 10 * 128 + 64, 0, 76)});
    files.droids = objectFile("dint", 8, droids);
    // Without a level name the map has no .gam, and mapArchive writes "none" in its place.
    if (!levelName.empty())
        files.game = gameFile(levelName, side, side);
    return files;
}

std::string mapArchive(const std::vector<MapFilesSpec>& maps,
                       const std::vector<std::pair<std::string, std::string>>& others)
{
    ArchiveWriter writer;
    writer.wdg5(77, "maps");
    // One counter numbers both the lists and the entries. A map with a tag list and a .gam takes
    // 0x51000000 for its list and ...01 to ...07 for its entries, so the next map's list is
    // 0x51000008.
    std::uint32_t hash = 0x51000000u;
    for (const MapFilesSpec& files : maps) {
        writer.list(hash++);
        // The list names map files six to a map, in the order they come.
        for (const std::string* data :
             {&files.droids, &files.features, &files.map, &files.structures, &files.tags, &files.terrain})
            if (!data->empty()) // a map saved without a tag list has five files
                writer.entry(hash++, *data);
        // The .gam slot is always written, as "none" when the map has no game file, so every map's
        // list ends with it.
        writer.entry(hash++, files.game.empty() ? std::string("none") : files.game);
    }
    if (!others.empty()) {
        // The others' list and entries are keyed by the hash of their names, not by the counter,
        // so their hashes don't depend on how many maps come before.
        writer.list(fileNameHash("others.wrf"));
        for (const auto& [name, data] : others)
            writer.entry(fileNameHash(name), data);
    }
    return writer.build();
}

} // namespace tallowmere::testing
