/*
 * Checks the name and type catalogues against the hash functions and against archives. shipped()
 * loads the catalogues from the files beside the program, and demo() loads them from the demo
 * lists written to a temporary folder. load() opens an in-memory archive with one set of
 * catalogues and returns its entries, optionally with its header. Every catalogue row must be
 * findable, and its key must equal the hash of its name. Real file names must come back with their
 * type and folder, and both sets of catalogues must name the demo archives alike.
 */
#include "archive/ArchiveLoader.h"
#include "catalogue/Catalogues.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/DemoArchives.h"

#include <gtest/gtest.h>

#include <sstream>

// The catalogues beside the program, built from the game's own resource lists.

using namespace tallowmere;
using tallowmere::testing::ArchiveWriter;
using tallowmere::testing::EntrySpec;
using tallowmere::testing::TempDir;

namespace {

Catalogues shipped()
{
    Catalogues catalogues;
    const CatalogueLoadResult result = loadCatalogues(TALLOWMERE_PROGRAM_DIR, catalogues);
    // A failed load is reported with its message, but the catalogues are still returned, so the
    // calling test goes on to check their content.
    EXPECT_TRUE(result.ok) << result.message;
    return catalogues;
}

Catalogues demo()
{
    TempDir dir;
    // Both lists are written into one folder under these file names, the folder that
    // loadCatalogues is then given.
    dir.write("Files.txt", tallowmere::testing::demoFilesTxt());
    dir.write("Types.txt", tallowmere::testing::demoTypesTxt());
    Catalogues catalogues;
    EXPECT_TRUE(loadCatalogues(dir.path(), catalogues).ok);
    return catalogues;
}

std::vector<Entry> load(const std::string& bytes, const Catalogues& catalogues,
                        ArchiveHeader* header = nullptr)
{
    // A non-Loaded status is reported with its error text.
    LoadOutcome outcome = loadArchive(std::make_shared<MemorySource>(bytes), "a.wdg", catalogues, {});
    EXPECT_EQ(outcome.status, LoadStatus::Loaded) << outcome.error;
    // A missing archive yields no entries, so the callers' size checks fail instead of reading
    // through a null pointer.
    if (!outcome.archive)
        return {};
    if (header)
        *header = outcome.archive->header;
    return {outcome.archive->entries.begin(), outcome.archive->entries.end()};
}

} // namespace

TEST(ShippedCatalogues, EveryLineIsSearchable)
{
    const Catalogues c = shipped();
    ASSERT_GT(c.names.rowCount(), 0);
    // Each catalogue must stay within its own kSearchableRows limit.
    EXPECT_LE(c.names.rowCount(), NameCatalogue::kSearchableRows);
    EXPECT_LE(c.types.rowCount(), TypeCatalogue::kSearchableRows);
    // No blank line or empty key cuts the search short: the last line of each is found.
    const NameCatalogue::Row& last = c.names.row(c.names.rowCount() - 1);
    ASSERT_NE(c.names.FindFileName(last[0]), nullptr);
    // A name row holds its key in column 0 and its file name in column 1; the row found by key
    // must carry the same name.
    EXPECT_EQ((*c.names.FindFileName(last[0]))[1], last[1]);
    EXPECT_EQ(c.types.FindType(c.types.cell(c.types.rowCount() - 1, 1)), c.types.rowCount() - 1);
    // Each key is the game's hash of its name.
    for (int row = 0; row < c.names.rowCount(); ++row)
        ASSERT_EQ(c.names.row(row)[0], hashKey(fileNameHash(c.names.row(row)[1]))) << c.names.row(row)[1];
    for (int row = 0; row < c.types.rowCount(); ++row)
        ASSERT_EQ(c.types.cell(row, 1), hashKey(typeNameHash(c.types.cell(row, 0)))) << c.types.cell(row, 0);
}

// An archive as the game builds one from its resource lists: real names under their real hashes,
// worked out apart from the code (a few lines of Python over the bytes), and real type hashes.
TEST(ShippedCatalogues, NameAnArchiveOfTheGamesFiles)
{
    struct Real
    {
        std::uint32_t hash;
        const char* name;
        const char* type;
        const char* directory;
    };
    const Real files[] = {
        {0xA5BE375u, "icevan.pie", "IMD", "components\\bodies"},
        {0x69B937Eu, "weapons.json", "SWEAPON", "stats"},
        {0x1A46BB4u, "names.txt", "STR_RES", "messages\\strings"},
        {0xD1E5817u, "lrgexpl.ogg", "WAV", "audio\\sfx\\explons"},
        {0xA0A4783u, "rules.js", "JAVASCRIPT", "script"},
        {0x7175444u, "brief1a.txt", "SMSG", "messages"},
    };
    std::vector<EntrySpec> entries;
    for (const Real& file : files) {
        // Each listed hash is checked against fileNameHash first, so a mismatch points at the hash
        // function and not at the naming.
        EXPECT_EQ(fileNameHash(file.name), file.hash) << file.name;
        EntrySpec entry;
        entry.nameHash = file.hash;
        entry.typeHash = typeNameHash(file.type);
        entry.data = "data of " + std::string(file.name);
        entries.push_back(entry);
    }
    EntrySpec unnamedModel; // a model missing from the lists: named by its type
    unnamedModel.nameHash = 0x1234567u;
    unnamedModel.typeHash = 0x4E14u; // IMD
    unnamedModel.data = "PIE 3\n";
    entries.push_back(unnamedModel);

    ArchiveHeader header;
    // The archive holds one list, and the header must show it as "cam1a.wrf (7)", the same as the
    // seven entries written into it.
    const std::vector<Entry> loaded =
        load(ArchiveWriter().wdg5(1, "cam1").list(0xE527B36u /* cam1a.wrf */, entries).build(), shipped(),
             &header);
    ASSERT_EQ(loaded.size(), std::size(files) + 1);
    EXPECT_EQ(header.resourceLists, std::vector<std::string>{"cam1a.wrf (7)"});
    for (std::size_t i = 0; i < std::size(files); ++i) {
        EXPECT_EQ(loaded[i].name, files[i].name);
        EXPECT_EQ(loaded[i].type, files[i].type) << files[i].name;
        EXPECT_EQ(loaded[i].directory, files[i].directory) << files[i].name;
    }
    // The uncatalogued model is named by "$" and its hash in hex, 0x1234567 giving $1234567, plus
    // the extension that goes with its type, IMD.
    EXPECT_EQ(loaded.back().name, "$1234567.pie");
    EXPECT_EQ(loaded.back().type, "IMD");
}

// The run command shows the demo archive with the shipped catalogues: its catalogue names are
// real names found there, and its "$" names stay "$" names.
TEST(ShippedCatalogues, NameTheDemoArchivesAsTheDemoCatalogueDoes)
{
    const Catalogues real = shipped();
    const Catalogues small = demo();
    for (const std::string& archive :
         {tallowmere::testing::demoArchive(), tallowmere::testing::demoArchive4()}) {
        ArchiveHeader realHeader;
        ArchiveHeader smallHeader;
        const std::vector<Entry> a = load(archive, real, &realHeader);
        const std::vector<Entry> b = load(archive, small, &smallHeader);
        // For both demo archive forms, the header lists and every entry's name, type, folder and
        // catalogued flag must match between the two sets of catalogues.
        EXPECT_EQ(realHeader.resourceLists, smallHeader.resourceLists);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].name, b[i].name) << i;
            EXPECT_EQ(a[i].type, b[i].type) << i;
            EXPECT_EQ(a[i].directory, b[i].directory) << i;
            EXPECT_EQ(a[i].catalogued, b[i].catalogued) << i;
        }
    }
    const std::vector<Entry> entries = load(tallowmere::testing::demoArchive(), real);
    // The indexes below pick out entries whose names take different forms: catalogue names with
    // folders, "$" names with and without an extension, a "$" type, a "(1)" prefix, and plain
    // names that are not "$" forms.
    ASSERT_EQ(entries.size(), 30u);
    EXPECT_EQ(entries[0].name, "icevan.pie");
    EXPECT_EQ(entries[22].name, "scavTruck.pie");
    EXPECT_EQ(entries[22].directory, "components\\bodies");
    EXPECT_EQ(entries[6].name, "$BAD1DEA.js");
    EXPECT_EQ(entries[7].name, "$C0FFEE");
    EXPECT_EQ(entries[8].type, "$1234");
    EXPECT_EQ(entries[16].name, "(1) $10000007.gam");
    EXPECT_EQ(entries[24].name, "Game.map");
    EXPECT_EQ(entries[25].name, "tertilesc2hw");
    EXPECT_EQ(entries[26].name, "body.json");
    EXPECT_EQ(entries[29].name, "DInit.bjo");
    EXPECT_EQ(entries[29].directory, "Map2");
}
