/*
 * Loads small WDG4 archives built in memory and checks the name, type, directory and map flag each
 * entry is given. The order tried is a catalogue row for the name hash, then a remembered name,
 * then a four-letter lower-case tag at the start of the data. Last comes "$" plus the hash in hex,
 * with an extension when the type catalogue knows the type hash. Tagged entries are also grouped
 * into numbered maps, so an entry's result can depend on the entries before it in the list.
 */
#include "archive/EntryNaming.h"
#include "archive/ArchiveLoader.h"
#include "gamehash/GameHash.h"
#include "tests/support/ArchiveWriter.h"

#include <gtest/gtest.h>

using namespace tallowmere;
using tallowmere::testing::ArchiveWriter;
using tallowmere::testing::EntrySpec;

namespace {

// The type hash every entry gets unless a case gives another; the rows expect such entries to show
// the type MISCDATA.
constexpr std::uint32_t kMisc = 0x0E778391u;

// Names rows read hash key, name, type, directory, the second with an empty directory field. The
// types row reads name, hash, extension, which is what makes the "$ABC.pie" case below.
Catalogues catalogues()
{
    Catalogues c;
    c.names.addLine("abc123,known.txt,TEXT,dir\\sub");
    c.names.addLine("abc124,nodir.txt,TEXT,");
    c.types.addLine("IMD,2fa8c31,pie");
    return c;
}

// Describes one entry record for ArchiveWriter; the type defaults to kMisc and pass-through to
// off.
EntrySpec entrySpec(std::uint32_t name, std::string data, std::uint32_t type = kMisc,
                    bool passThrough = false)
{
    EntrySpec s;
    s.nameHash = name;
    s.typeHash = type;
    s.data = std::move(data);
    s.passThrough = passThrough;
    return s;
}

// Writes the specs into list 1 of a WDG4 archive, loads it from memory with the test catalogues
// and copies the entries out. A failed load is recorded and gives no entries, so callers assert
// the count before indexing.
std::vector<Entry> loadEntries(std::vector<EntrySpec> specs)
{
    const auto outcome =
        loadArchive(std::make_shared<MemorySource>(ArchiveWriter().wdg4().list(1, specs).build()), "t.wdg",
                    catalogues(), {});
    EXPECT_EQ(outcome.status, LoadStatus::Loaded) << outcome.error;
    return outcome.archive
               ? std::vector<Entry>(outcome.archive->entries.begin(), outcome.archive->entries.end())
               : std::vector<Entry>{};
}

} // namespace

// Without a catalogue row a resource list is named "$" plus the hash in upper-case hex. Of the
// three unknown hashes here, only the first also gets the .wrf extension.
TEST(EntryNaming, ResourceListNames)
{
    const Catalogues c = catalogues();
    EXPECT_EQ(resourceListName(0xABC123u, c), "known.txt");
    EXPECT_EQ(resourceListName(0x1A2B36u, c), "$1A2B36.wrf");
    EXPECT_EQ(resourceListName(0x1A2B37u, c), "$1A2B37");
    EXPECT_EQ(resourceListName(0x1A2B3Fu, c), "$1A2B3F");
}

TEST(EntryNaming, EachPathOfTheEntryRule)
{
    struct Case
    {
        const char* what;
        EntrySpec entry;
        const char* name;
        const char* type;
        const char* directory;
        bool mapFile;
    };
    // A tag is the first four bytes only when lower case: "FEAT" does not count, and "map" needs
    // its trailing blank. A tag gives a fixed name and, for the map tag, a Map directory. An entry
    // of declared size 5 and a pass-through entry are never tagged. An unknown type shows as "$"
    // and its hash.
    const Case cases[] = {
        {"catalogue name wins over a tag", entrySpec(0xABC123u, "feat-data"), "known.txt", "TEXT", "dir\\sub",
         false},
        {"catalogue row without directory", entrySpec(0xABC124u, "xxxxxx"), "nodir.txt", "TEXT", "", false},
        {"tag", entrySpec(0x1u, "map data"), "Game.map", "MISCDATA", "Map1", true},
        {"size 5 is never tagged", entrySpec(0xAu, "feat!"), "$A", "MISCDATA", "", false},
        {"upper-case tag is no tag", entrySpec(0xBu, "FEAT-data"), "$B", "MISCDATA", "", false},
        {"map without its blank is no tag", entrySpec(0xCu, "map_data"), "$C", "MISCDATA", "", false},
        {"type catalogue", entrySpec(0xABCu, "xx", 0x2FA8C31u), "$ABC.pie", "IMD", "", false},
        {"unknown type", entrySpec(0xABC123Du, "xx", 0x1234u), "$ABC123D", "$1234", "", false},
        {"pass-through is never tagged", entrySpec(0xDu, "", kMisc, true), "$D", "MISCDATA", "", false},
    };
    for (const Case& c : cases) {
        const std::vector<Entry> entries = loadEntries({c.entry});
        ASSERT_EQ(entries.size(), 1u) << c.what;
        EXPECT_EQ(entries[0].name, c.name) << c.what;
        EXPECT_EQ(entries[0].type, c.type) << c.what;
        EXPECT_EQ(entries[0].directory, c.directory) << c.what;
        EXPECT_EQ(entries[0].mapFile, c.mapFile) << c.what;
    }
}

// The six tagged entries other than game, namely dint, feat, map, stru, tagl and ttyp, fill Map1,
// and the second feat opens Map2. Game entries get no directory. Instead each takes its own count
// in parentheses plus its hash, so the game at 0x102 is "(1) $102.gam" and the one at 0x108 is
// "(2) $108.gam".
TEST(EntryNaming, MapNumbersCountSixTaggedEntriesAndGamesOnTheirOwn)
{
    const char* tags[] = {"dint", "feat", "game", "map ", "stru", "tagl", "ttyp", "feat", "game"};
    std::vector<EntrySpec> specs;
    // Hashes run up from 0x100 in list order, so each entry's index is its hash minus 0x100.
    std::uint32_t hash = 0x100;
    for (const char* tag : tags)
        specs.push_back(entrySpec(hash++, std::string(tag) + "-payload"));
    const std::vector<Entry> e = loadEntries(specs);
    ASSERT_EQ(e.size(), 9u);
    EXPECT_EQ(e[0].name, "DInit.bjo");
    EXPECT_EQ(e[2].name, "(1) $102.gam");
    EXPECT_EQ(e[2].directory, "");
    EXPECT_TRUE(e[2].mapFile);
    EXPECT_EQ(e[6].name, "TTypes.ttp");
    EXPECT_EQ(e[6].directory, "Map1") << "a game entry does not advance the map counter";
    EXPECT_EQ(e[7].name, "Feat.bjo");
    EXPECT_EQ(e[7].directory, "Map2") << "the seventh tagged entry starts map 2";
    EXPECT_EQ(e[8].name, "(2) $108.gam");
}

// The tag is read whenever its four bytes lie inside the file, whatever the declared size says:
// an archive cut short inside a map file's data still names that file. Only when the four bytes
// themselves are not all in the file is there no tag.
TEST(EntryNaming, TagIsReadWhenItsFourBytesAreInTheFile)
{
    struct Case
    {
        const char* data;
        std::size_t kept; // bytes of the entry's data left in the file
        const char* name;
        const char* directory;
        bool mapFile;
    };
    // clang-format off
    const Case cases[] = {
        {"feat12345", 9, "Feat.bjo",     "Map1", true},
        {"feat12345", 5, "Feat.bjo",     "Map1", true},
        {"feat12345", 4, "Feat.bjo",     "Map1", true},
        {"game12345", 4, "(1) $42.gam",  "",     true},
        {"feat12345", 3, "$42",          "",     false},
        {"feat12345", 0, "$42",          "",     false},
    };
    // clang-format on
    // WDG4: header 8, list record 12, one entry record 20 (its size at 32), data from 40.
    constexpr std::size_t kSizeField = 8 + 12 + 12, kData = 8 + 12 + 20;
    // Each row rebuilds the archive, sets the entry's size to 100 and cuts the file so only `kept`
    // data bytes remain. With four or more kept, the tag is still read; with three or none, the
    // entry falls back to "$42".
    for (const Case& c : cases) {
        std::string bytes = ArchiveWriter().wdg4().list(1, {entrySpec(0x42u, c.data)}).build();
        // Guards the offsets above: if the writer's layout moved, the size overwrite and the cut
        // would hit other bytes.
        ASSERT_EQ(bytes.substr(kData, 4), std::string(c.data, 4));
        tallowmere::testing::put32(bytes, kSizeField, 100); // the entry claims 100 bytes
        bytes.resize(kData + c.kept);
        const auto outcome = loadArchive(std::make_shared<MemorySource>(bytes), "t.wdg", catalogues(), {});
        ASSERT_EQ(outcome.status, LoadStatus::Loaded) << c.kept << ": " << outcome.error;
        const Entry& e = outcome.archive->entries[0];
        EXPECT_EQ(e.name, c.name) << c.data << " cut after " << c.kept;
        EXPECT_EQ(e.directory, c.directory) << c.data << " cut after " << c.kept;
        EXPECT_EQ(e.mapFile, c.mapFile) << c.data << " cut after " << c.kept;
        EXPECT_EQ(e.size, 100u) << "the declared size is kept for extraction to report";
    }
}

// Names the user gave (remembered) name what the catalogue doesn't: a resource list, and a map's
// files, which still count in the map numbers so that the maps after them keep theirs.
TEST(EntryNaming, RememberedNamesNameListsAndMapFiles)
{
    // Remembered names are stored by name, type and directory and found by the hash of the name,
    // so the entries are built with fileNameHash of the same names.
    Catalogues c = catalogues();
    const std::uint32_t game = fileNameHash("5c-bloat.gam");
    const std::uint32_t map = fileNameHash("game.map");
    c.remembered.add("mod.wrf", "WRF", "");
    c.remembered.add("5c-bloat.gam", "MISCDATA", "multiplay\\maps");
    c.remembered.add("game.map", "MISCDATA", "multiplay\\maps\\5c-bloat");
    EXPECT_EQ(resourceListName(fileNameHash("mod.wrf"), c), "mod.wrf");
    EXPECT_EQ(resourceListName(0xABC123u, c), "known.txt") << "the catalogue still comes first";

    // The archive holds a remembered game file, a remembered map file and one tagged entry. The
    // remembered names and directories win over the tags their data would give. The map file stays
    // flagged as a map file, and the tagged entry after it is in Map1.
    const auto outcome =
        loadArchive(std::make_shared<MemorySource>(
                        ArchiveWriter()
                            .wdg4()
                            .list(1, {entrySpec(game, "game-payload"), entrySpec(map, "map data"),
                                      entrySpec(0x300u, "feat-data")})
                            .build()),
                    "t.wdg", c, {});
    ASSERT_EQ(outcome.status, LoadStatus::Loaded) << outcome.error;
    const Entries& e = outcome.archive->entries;
    EXPECT_EQ(e[0].name, "5c-bloat.gam");
    EXPECT_EQ(e[0].directory, "multiplay\\maps");
    EXPECT_EQ(e[1].name, "game.map");
    EXPECT_EQ(e[1].directory, "multiplay\\maps\\5c-bloat");
    EXPECT_TRUE(e[1].mapFile);
    EXPECT_EQ(e[2].name, "Feat.bjo");
    EXPECT_EQ(e[2].directory, "Map1") << "a named map file still counts";
}
