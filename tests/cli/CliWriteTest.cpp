// The commands that write archives, run in-process: unpack and pack give back the archive they
// started from, edits change only what they name, every refusal leaves the archive as it was.

#include "archive/ArchiveLoader.h"
#include "archive/ArchiveRecords.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/DemoArchives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>

using namespace tallowmere;
using namespace tallowmere::testing;
namespace fs = std::filesystem;

namespace {

// Builds an entry with the given name hash and data; the type defaults to the hash used throughout
// these tests, and every other field keeps its EntrySpec default.
EntrySpec entryOf(std::uint32_t name, std::string data, std::uint32_t type = 0x0E778391u)
{
    EntrySpec made;
    made.nameHash = name;
    made.typeHash = type;
    made.data = std::move(data);
    return made;
}

// A pass-through entry sets only its name hash and the flag, with no data or type.
EntrySpec passThrough(std::uint32_t name)
{
    EntrySpec made;
    made.nameHash = name;
    made.passThrough = true;
    return made;
}

// Walks the folder recursively for any name starting with ".tallowmere-" (rfind with position 0
// tests the prefix), so a test can check that no temporary file outlived a command.
bool leftoverTemporaries(const std::string& folder)
{
    for (const auto& item : fs::recursive_directory_iterator(folder))
        if (item.path().filename().string().rfind(".tallowmere-", 0) == 0)
            return true;
    return false;
}

// Each test gets a fresh TempDir.
class CliWrite : public ::testing::Test
{
protected:
    // Runs a command and expects its status.
    CliResult expect(int status, const std::vector<std::string>& args)
    {
        // On a status mismatch both output streams are logged, and the result is still returned so
        // that the caller can check the messages.
        const CliResult result = runCli(args);
        EXPECT_EQ(result.status, status) << result.out << result.err;
        return result;
    }

    TempDir dir;
};

TEST_F(CliWrite, unpackThenPackGivesBackTheSameBytes)
{
    // Non-default software flag, texture page and unread fields, so the round trip has to carry
    // each of them through the unpacked folder.
    EntrySpec flagged = entryOf(0x1234567, "flagged", 0xABCD);
    flagged.softwareFlag = 200;
    flagged.texturePage = 3;
    flagged.unread = 0x0102;
    // The cases cover edge layouts: a name that fills all 16 bytes with no NUL, bytes kept after a
    // name's NUL, repeated name hashes, empty lists and an archive with no lists.
    const std::pair<const char*, std::string> archives[] = {
        {"demo", demoArchive()},
        {"demo4", demoArchive4()},
        {"pass-through and unnamed",
         ArchiveWriter().wdg5(5, "mix").list(0x77, {passThrough(0x1), flagged, entryOf(0x2, "")}).build()},
        {"empty and several lists",
         ArchiveWriter().wdg4().list(0x1).list(0x2, {entryOf(0x3, "x")}).list(0x4).build()},
        {"no lists", ArchiveWriter().wdg5(0, "").build()},
        {"16-byte names without a NUL", ArchiveWriter()
                                            .wdg5(1, "abcdefghijklmnop")
                                            .required(2, "qrstuvwxyz012345")
                                            .list(9, {entryOf(8, "q")})
                                            .build()},
        {"bytes behind a name's NUL", ArchiveWriter().wdg5(1, std::string("n\0\"\\\xe9", 5)).build()},
        {"one name twice", ArchiveWriter().wdg5(1, "d").list(1, {entryOf(5, "a"), entryOf(5, "b")}).build()},
    };
    for (const auto& [name, bytes] : archives) {
        SCOPED_TRACE(name);
        // Each case unpacks into its own folder and packs to its own file, so the cases cannot
        // disturb one another.
        const std::string folder = dir.file(std::string("unpacked-") + name);
        const std::string archive = dir.write(std::string(name) + ".wdg", bytes);
        const std::string packed = dir.file(std::string(name) + "-packed.wdg");
        expect(0, {"unpack", archive, folder});
        expect(0, {"pack", folder, packed});
        // The comparison is byte for byte, so unpack followed by pack must reproduce every field
        // and every padding byte.
        EXPECT_EQ(readFile(packed), bytes);
        expect(0, {"verify", packed});
    }
    // Checked once after all cases: no successful unpack or pack may leave a temporary file
    // behind.
    EXPECT_FALSE(leftoverTemporaries(dir.path()));
}

TEST_F(CliWrite, aChangedFileComesBackChangedAndNothingElse)
{
    const std::string archive = dir.write("demo.wdg", demoArchive());
    const std::string folder = dir.file("files");
    expect(0, {"unpack", archive, folder});
    // Overwrites the unpacked file with 18 bytes of new content before packing again.
    dir.write("files/stats/weapons.json", "{\"changed\": true}\n");
    const std::string packed = dir.file("changed.wdg");
    expect(0, {"pack", folder, packed});
    expect(0, {"verify", packed});

    // Both archives are loaded with the demo file and type catalogues, so their entries get names
    // and types to compare.
    Catalogues catalogues;
    const TempDir catalogueDir;
    catalogueDir.write("Files.txt", demoFilesTxt());
    catalogueDir.write("Types.txt", demoTypesTxt());
    ASSERT_TRUE(loadCatalogues(catalogueDir.path(), catalogues).ok);
    // The same catalogues and default options are used for both loads, so any difference comes
    // from the packed bytes.
    const LoadOutcome before = loadArchive(archive, catalogues, {});
    const LoadOutcome after = loadArchive(packed, catalogues, {});
    ASSERT_EQ(before.status, LoadStatus::Loaded);
    ASSERT_EQ(after.status, LoadStatus::Loaded);
    ASSERT_EQ(before.archive->entries.count(), after.archive->entries.count());
    EXPECT_EQ(before.archive->header.resourceLists, after.archive->header.resourceLists);
    // Row 1 is the weapons.json unpacked to stats/; another entry of that name, in another list,
    // was unpacked under its hash and is unchanged.
    ASSERT_EQ(before.archive->entries[1].name, "weapons.json");
    // The counts are asserted equal first, so indexing the second archive by the first one's rows
    // stays in range.
    for (int row = 0; row < before.archive->entries.count(); ++row) {
        const Entry& old = before.archive->entries[row];
        const Entry& now = after.archive->entries[row];
        EXPECT_EQ(old.name, now.name);
        EXPECT_EQ(old.type, now.type);
        EXPECT_EQ(old.directory, now.directory);
        EXPECT_EQ(old.passThrough, now.passThrough);
        // Only row 1 changes, to the 18 bytes written above; every other row keeps its old size.
        EXPECT_EQ(now.size, row == 1 ? 18u : old.size) << old.name;
    }
}

TEST_F(CliWrite, unpackWritesListsThePackFromListsReads)
{
    // A mod folder made by hand: two lists and the files they name.
    dir.write(
        "mymod/mod.wrf",
        "directory \"stats\"\nfile SWEAPON \"weapons.json\"\ndirectory \"\"\nfile TEXT \"readme.txt\"\n");
    // A list holding only a comment packs as an empty list.
    dir.write("mymod/extra.wrf", "// nothing yet\n");
    dir.write("mymod/stats/weapons.json", "{}");
    dir.write("mymod/readme.txt", "hello");
    const std::string packed = dir.file("mymod.wdg");
    expect(0, {"pack", dir.file("mymod"), packed});

    const MemorySource source(readFile(packed));
    const ArchiveRecords records = readArchiveRecords(source);
    EXPECT_EQ(records.version, 5);
    // A folder of lists without a manifest gets version 5, internal ID 0 and the folder's name as
    // its internal name.
    EXPECT_EQ(records.internalId, 0u);
    EXPECT_EQ(nameFieldText(records.internalName), "mymod");
    ASSERT_EQ(records.lists.size(), 2u); // in name order: extra.wrf, mod.wrf
    EXPECT_EQ(records.lists[0].nameHash, fileNameHash("extra.wrf"));
    EXPECT_TRUE(records.lists[0].entries.empty());
    EXPECT_EQ(records.lists[1].nameHash, fileNameHash("mod.wrf"));
    ASSERT_EQ(records.lists[1].entries.size(), 2u);
    EXPECT_EQ(records.lists[1].entries[0].nameHash, fileNameHash("weapons.json"));
    EXPECT_EQ(records.lists[1].entries[0].typeHash, typeNameHash("SWEAPON"));
    // "hello" is 5 bytes.
    EXPECT_EQ(records.lists[1].entries[1].size, 5u);

    // Unpacked again with a catalogue that names them, the lists come back.
    const TempDir catalogues;
    // Files.txt lines are key, name, type and directory; hashKey turns each hash into its
    // catalogue key.
    catalogues.write("Files.txt", hashKey(fileNameHash("weapons.json")) + ",weapons.json,SWEAPON,stats\n" +
                                      hashKey(fileNameHash("mod.wrf")) + ",mod.wrf,WRF,wrf\n");
    expect(0, {"unpack", "--catalogues", catalogues.path(), packed, dir.file("again")});
    const std::string list = readFile(dir.file("again/mod.wrf"));
    EXPECT_NE(list.find("directory \"stats\"\nfile SWEAPON \"weapons.json\"\n"), std::string::npos) << list;
    // A name the catalogue doesn't know is written as the hash it carries, which packs back.
    EXPECT_NE(list.find(" \"$" + hashText(fileNameHash("readme.txt")) + "\"\n"), std::string::npos) << list;
}

// However a list's directory line writes the folder itself or a folder in it, the file it names is
// the one the folder holds: packed, and not reported as left out (which --strict refuses).
TEST_F(CliWrite, aFileIsPackedOnceHoweverItsListWritesItsFolder)
{
    const struct
    {
        const char* directory;
        const char* file; // inside the folder
    } cases[] = {
        {".", "maps.lev"},           {"./", "maps.lev"},          {"", "maps.lev"},
        {"stats/.", "stats/a.json"}, {"./stats", "stats/a.json"}, {"stats//", "stats/a.json"},
    };
    // Each case gets its own TempDir, so a file left by one spelling cannot satisfy another.
    for (const auto& one : cases) {
        SCOPED_TRACE(one.directory);
        const TempDir folder;
        // The list names only the base name; the directory line has to supply the folder.
        const std::string name = fs::path(one.file).filename().string();
        folder.write("mod/mod.wrf",
                     std::string("directory \"") + one.directory + "\"\nfile SBODY \"" + name + "\"\n");
        folder.write(std::string("mod/") + one.file, "level");
        // --strict turns a "not packed" note into a failure, so status 0 together with the missing
        // note shows that the file was used exactly once.
        const CliResult result = expect(0, {"pack", "--strict", folder.file("mod"), folder.file("mod.wdg")});
        EXPECT_EQ(result.err.find("not packed"), std::string::npos) << result.err;
        const MemorySource source(readFile(folder.file("mod.wdg")));
        const ArchiveRecords records = readArchiveRecords(source);
        ASSERT_EQ(records.lists.size(), 1u);
        ASSERT_EQ(records.lists[0].entries.size(), 1u);
        // "level" is 5 bytes, which proves the entry holds that file's data.
        EXPECT_EQ(records.lists[0].entries[0].size, 5u);
    }
}

// A plain folder whose files have extensions the type catalogue knows no type for: refused, with
// the way out named; --type gives them a type, and the files of known extensions keep theirs.
TEST_F(CliWrite, packTypesFilesOfUnknownExtensionsWithTheTypeGiven)
{
    // A plain folder with no lists and no manifest, holding one file of an unknown extension and
    // one of a known extension.
    dir.write("plain/notes.xyz", "notes");
    dir.write("plain/page.png", "png");
    const std::string packed = dir.file("plain.wdg");

    // The refusal names the offending file and the --type option, and no archive is written.
    const CliResult refused = expect(1, {"pack", dir.file("plain"), packed});
    EXPECT_NE(refused.err.find("notes.xyz"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--type MISCDATA"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(packed));

    const CliResult packedWithType = expect(0, {"pack", "--type", "MISCDATA", dir.file("plain"), packed});
    EXPECT_EQ(packedWithType.err, "");
    const MemorySource source(readFile(packed));
    const ArchiveRecords records = readArchiveRecords(source);
    ASSERT_EQ(records.lists.size(), 1u);
    // Types are looked up by name hash, so these checks do not depend on the order of the entries.
    std::map<std::uint32_t, std::uint32_t> typeOf;
    for (const EntryRecord& entry : records.lists[0].entries)
        typeOf[entry.nameHash] = entry.typeHash;
    EXPECT_EQ(typeOf[fileNameHash("notes.xyz")], typeNameHash("MISCDATA"));
    // A file of a known extension keeps its catalogue type even when --type is given.
    EXPECT_EQ(typeOf[fileNameHash("page.png")], typeNameHash("TEXPAGE"));

    // A type the catalogue lacks is a note, and --strict refuses it.
    const CliResult noted = expect(0, {"pack", "--type", "NOTATYPE", dir.file("plain"), dir.file("b.wdg")});
    EXPECT_NE(noted.err.find("'NOTATYPE' is not in the type catalogue"), std::string::npos) << noted.err;
    // With --strict the same note becomes a refusal, and c.wdg is never created.
    expect(1, {"pack", "--strict", "--type", "NOTATYPE", dir.file("plain"), dir.file("c.wdg")});
    EXPECT_FALSE(fs::exists(dir.file("c.wdg")));
}

// -q and --quiet each suppress the "Wrote" summary line, but the archive is still written.
TEST_F(CliWrite, packIsQuietWithQ)
{
    dir.write("plain/page.png", "png");
    const struct
    {
        std::vector<std::string> options;
        bool summary;
    } cases[] = {{{}, true}, {{"-q"}, false}, {{"--quiet"}, false}};
    // made numbers the output files, so each case writes a file of its own.
    int made = 0;
    for (const auto& one : cases) {
        std::vector<std::string> args{"pack"};
        args.insert(args.end(), one.options.begin(), one.options.end());
        const std::string packed = dir.file("out" + std::to_string(made++) + ".wdg");
        args.push_back(dir.file("plain"));
        args.push_back(packed);
        const CliResult result = expect(0, args);
        EXPECT_EQ(result.out.find("Wrote ") != std::string::npos, one.summary) << result.out;
        EXPECT_TRUE(fs::exists(packed));
    }
}

TEST_F(CliWrite, missingFilesAreNamedAndNothingIsWritten)
{
    const std::string archive = dir.write("demo.wdg", demoArchive());
    expect(0, {"unpack", archive, dir.file("files")});
    // Removes a data file that the unpacked manifest names.
    fs::remove(dir.file("files/stats/weapons.json"));
    // The target already exists with other content, and the refusal must leave that content
    // untouched.
    const std::string old = dir.write("old.wdg", "an older archive");
    const CliResult manifest = expect(1, {"pack", dir.file("files"), old});
    EXPECT_NE(manifest.err.find("files/stats/weapons.json"), std::string::npos) << manifest.err;
    // The error names both the missing file and the manifest line that refers to it.
    EXPECT_NE(manifest.err.find("archive.manifest line"), std::string::npos) << manifest.err;
    EXPECT_EQ(readFile(old), "an older archive");

    // A list-only folder naming a file that is not there fails the same way, with no archive and
    // no temporaries left.
    dir.write("lists/a.wrf", "file TEXT \"absent.txt\"\n");
    const CliResult lists = expect(1, {"pack", dir.file("lists"), dir.file("lists.wdg")});
    EXPECT_NE(lists.err.find("lists/absent.txt"), std::string::npos) << lists.err;
    EXPECT_FALSE(fs::exists(dir.file("lists.wdg")));
    EXPECT_FALSE(leftoverTemporaries(dir.path()));
}

TEST_F(CliWrite, badManifestLinesAreNamed)
{
    const struct
    {
        const char* line;
        const char* message;
    } cases[] = {
        {"entry type 1 name 2 flag 300 file \"x\"",
         "line 4: expected the software flag, a number from 0 to 255"},
        {"entry type 1 file \"x\"", "line 4: an entry needs its type and its name"},
        {"entry type 1 name 2", "line 4: an entry has either a data file"},
        {"entry type 1 name \"open", "line 4: the quoted text is not closed"},
        {"colour blue", "line 4: unknown keyword 'colour'"},
    };
    // The data file x exists, so the bad line is the only fault in each manifest.
    dir.write("m/x", "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The header lines are the manifest's magic and format number, the archive version and one
        // list.
        dir.write("m/archive.manifest",
                  std::string("tallowmere-manifest 1\nversion 4\nlist 1\n") + c.line + "\n");
        const CliResult result = expect(1, {"pack", dir.file("m"), dir.file("m.wdg")});
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(dir.file("m.wdg")));
    }
}

TEST_F(CliWrite, addReplacesByHashAndRefusesACollidingName)
{
    // "AQ.txt" and "BA.txt" have the same hash: 0x41 * 16 + 0x51 = 0x42 * 16 + 0x41.
    ASSERT_EQ(fileNameHash("AQ.txt"), fileNameHash("BA.txt"));
    const TempDir catalogues;
    // The catalogue names the hash AQ.txt, and Types.txt gives TEXT the extension txt, so .txt
    // files need no --type.
    catalogues.write("Files.txt", hashKey(fileNameHash("AQ.txt")) + ",AQ.txt,TEXT,docs\n");
    catalogues.write("Types.txt", "TEXT," + hashKey(typeNameHash("TEXT")) + ",txt\n");
    const std::string archive = dir.write(
        "a.wdg", ArchiveWriter().wdg5(1, "a").list(0x10, {entryOf(fileNameHash("AQ.txt"), "old")}).build());
    const std::string before = readFile(archive);

    // BA.txt shares the hash of the AQ.txt already stored; since the catalogue names that hash
    // AQ.txt, add refuses and the archive stays unchanged.
    const std::string colliding = dir.write("BA.txt", "other");
    const CliResult refused = expect(1, {"add", "--catalogues", catalogues.path(), archive, colliding});
    EXPECT_NE(refused.err.find("could not tell them apart"), std::string::npos) << refused.err;
    EXPECT_EQ(readFile(archive), before);

    // The same name replaces the entry in place; the 8 bytes of "new data" are checked below.
    const std::string same = dir.write("AQ.txt", "new data");
    const CliResult replaced = expect(0, {"add", "--catalogues", catalogues.path(), archive, same});
    EXPECT_NE(replaced.out.find("Replaced AQ.txt"), std::string::npos) << replaced.out;
    const std::string added = dir.write("notes.txt", "notes");
    // --list second.wrf makes a new list for the added file, and --backup keeps the previous
    // archive as archive + ".~1~".
    const CliResult fresh = expect(
        0, {"add", "--catalogues", catalogues.path(), "--list", "second.wrf", "--backup", archive, added});
    EXPECT_NE(fresh.out.find("New resource list second.wrf"), std::string::npos) << fresh.out;
    EXPECT_NE(fresh.out.find("Added notes.txt"), std::string::npos) << fresh.out;

    const ArchiveRecords records = readArchiveRecords(MemorySource(readFile(archive)));
    ASSERT_EQ(records.lists.size(), 2u);
    ASSERT_EQ(records.lists[0].entries.size(), 1u);
    EXPECT_EQ(records.lists[0].entries[0].size, 8u);
    EXPECT_EQ(records.lists[1].nameHash, fileNameHash("second.wrf"));
    EXPECT_EQ(records.lists[1].entries.at(0).typeHash, typeNameHash("TEXT"));
    // The backup is the archive as it was before this add, so it still has one list.
    EXPECT_EQ(readArchiveRecords(MemorySource(readFile(archive + ".~1~"))).lists.size(), 1u);
    expect(0, {"verify", archive});

    // AQ.dat and BA.dat collide with each other within one add; --type is needed because Types.txt
    // knows no .dat.
    const CliResult twoAtOnce = expect(1, {"add", "--catalogues", catalogues.path(), "--type", "TEXT",
                                           archive, dir.write("x/AQ.dat", "1"), dir.write("y/BA.dat", "2")});
    EXPECT_NE(twoAtOnce.err.find("added just before"), std::string::npos) << twoAtOnce.err;

    // .qqq has no type in the catalogue and no --type is given, so the error points to --type.
    const CliResult noType =
        expect(1, {"add", "--catalogues", catalogues.path(), archive, dir.write("x.qqq", "q")});
    EXPECT_NE(noType.err.find("--type"), std::string::npos) << noType.err;
}

TEST_F(CliWrite, deleteTakesRowsAndNamesOrNothing)
{
    const std::string archive = dir.write("demo.wdg", demoArchive());
    const std::string before = readFile(archive);
    // One unknown name refuses the whole command, so row 0 is not deleted either.
    const CliResult unknown = expect(1, {"delete", archive, "0", "no-such-file.txt"});
    EXPECT_NE(unknown.err.find("No entry is named no-such-file.txt"), std::string::npos) << unknown.err;
    EXPECT_EQ(readFile(archive), before);
    expect(1, {"delete", archive, "999"});
    EXPECT_EQ(readFile(archive), before);

    // The entry count is read before any deletion succeeds.
    const std::size_t count = readArchiveRecords(MemorySource(before)).entryCount();
    // weapons.json is in two lists: one name of two entries is refused unless --all.
    expect(1, {"delete", archive, "0", "weapons.json"});
    EXPECT_EQ(readFile(archive), before);
    // --all removes both weapons.json entries and row 0 (icevan.pie), three entries in all.
    const CliResult deleted = expect(0, {"delete", "--all", archive, "0", "weapons.json"});
    EXPECT_NE(deleted.out.find("row 0 (icevan.pie)"), std::string::npos) << deleted.out;
    const ArchiveRecords records = readArchiveRecords(MemorySource(readFile(archive)));
    EXPECT_EQ(records.entryCount(), count - 3); // weapons.json is in two lists
    for (const ResourceListRecord& list : records.lists)
        for (const EntryRecord& entry : list.entries)
            EXPECT_NE(entry.nameHash, fileNameHash("weapons.json"));
}

TEST_F(CliWrite, setChangesTheHeaderOfWdg5Only)
{
    const std::string archive = dir.write("demo.wdg", demoArchive());
    // --name is given in UTF-8 and stored as Latin-1 (0xE9); repeated --require options give the
    // required list in order.
    expect(0, {"set", "--id", "77", "--name", "r\xc3\xa9mod", "--require", "0:warzone", "--require", "4:mp",
               archive});
    ArchiveRecords records = readArchiveRecords(MemorySource(readFile(archive)));
    EXPECT_EQ(records.internalId, 77u);
    EXPECT_EQ(nameFieldText(records.internalName), "r\xe9mod");
    ASSERT_EQ(records.required.size(), 2u);
    EXPECT_EQ(nameFieldText(records.required[1].name), "mp");
    EXPECT_EQ(records.required[1].id, 4u);
    // --no-requires empties the required list.
    expect(0, {"set", "--no-requires", archive});
    EXPECT_TRUE(readArchiveRecords(MemorySource(readFile(archive))).required.empty());

    // Every refusal below must leave these bytes, and the WDG4 file, unchanged.
    const std::string before = readFile(archive);
    const struct
    {
        std::vector<std::string> args;
        int status;
        const char* message;
    } refusals[] = {
        {{"set", "--name", "sixteen-bytes-ab", archive},
         2,
         "--name takes at most 15 bytes, and 'sixteen-bytes-ab' has 16"},
        {{"set", "--name", "\xff", archive}, 2, "--name takes Latin-1 text"},
        {{"set", "--id", "-1", archive}, 2, "--id takes a number from 0 to 4294967295, not '-1'"},
        {{"set", "--require", "warzone", archive}, 2, "--require takes ID:NAME"},
        {{"set", "--require", "1:sixteen-bytes-ab", archive}, 2, "--require's NAME takes at most 15 bytes"},
        {{"set", "--id", "1", "-"}, 1, "'set' changes an archive file in place; standard input"},
        {{"set", archive}, 2, "'set' needs"},
        {{"set", "--id", "1", dir.write("four.wdg", demoArchive4())},
         1,
         "A WDG4 archive has no header to set"},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.message);
        const CliResult result = expect(refusal.status, refusal.args);
        EXPECT_NE(result.err.find(refusal.message), std::string::npos) << result.err;
    }
    // None of the refusals touched the archive.
    EXPECT_EQ(readFile(archive), before);
    EXPECT_EQ(readFile(dir.file("four.wdg")), demoArchive4());
}

TEST_F(CliWrite, verifyFailsOnProblemsAndNamesTheEntry)
{
    // Cuts the last byte of the 3-byte data "abc".
    std::string bytes = ArchiveWriter().wdg4().list(1, {entryOf(0xAB, "abc")}).build();
    bytes.resize(bytes.size() - 1);
    const CliResult text = expect(1, {"verify", dir.write("cut.wdg", bytes)});
    // A problem names the list and entry, both counted from 1, then the row, counted from 0, and
    // the hash.
    EXPECT_NE(text.out.find("problem: list 1 entry 1 (row 0, hash AB): its data (3 bytes"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("1 problem, 1 note"), std::string::npos) << text.out; // the cut data's 2 bytes
    const CliResult json = expect(1, {"verify", "--json", dir.file("cut.wdg")});
    EXPECT_NE(json.out.find("\"ok\": false"), std::string::npos) << json.out;
    // A missing archive also fails verify with status 1.
    expect(1, {"verify", dir.file("absent.wdg")});
}

TEST_F(CliWrite, aDamagedArchiveIsNotRewritten)
{
    std::string bytes =
        ArchiveWriter().wdg5(1, "cut").list(1, {entryOf(0xA, "kept"), entryOf(0xB, "cut short")}).build();
    bytes.resize(bytes.size() - 3);
    const std::string archive = dir.write("cut.wdg", bytes);
    const CliResult result = expect(1, {"delete", archive, "0"});
    EXPECT_NE(result.err.find("ends inside the data of the entry with name hash B (in resource list 1)"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("cut.wdg is unchanged"), std::string::npos) << result.err;
    // The message itself says where the data ends and that the file was cut: it sends the user
    // nowhere else. verify, asked all the same, finds the cut too.
    EXPECT_NE(result.err.find("end at byte " + std::to_string(bytes.size() + 3) + ", but only " +
                              std::to_string(bytes.size()) + " could be read; the archive was cut short"),
              std::string::npos)
        << result.err;
    // The message must not send the user to verify.
    EXPECT_EQ(result.err.find("verify"), std::string::npos) << result.err;
    const CliResult verified = expect(1, {"verify", archive});
    EXPECT_NE(verified.out.find("runs past the end of the file"), std::string::npos) << verified.out;
    // Neither the refused delete nor verify changed the damaged file.
    EXPECT_EQ(readFile(archive), bytes);
    EXPECT_FALSE(leftoverTemporaries(dir.path()));
}

TEST_F(CliWrite, aTargetThatIsNotARegularFileIsRefused)
{
    const std::string archive = dir.write("demo.wdg", demoArchive());
    expect(0, {"unpack", archive, dir.file("files")});
    const std::string fifo = dir.file("pipe");
    // mkfifo makes a named pipe; the pack target must be refused because it is not a regular file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const CliResult result = expect(1, {"pack", dir.file("files"), fifo});
    EXPECT_NE(result.err.find("not a regular file"), std::string::npos) << result.err;
    // The pipe is still there and was not replaced by an archive.
    EXPECT_TRUE(fs::is_fifo(fifo));
    // An unpack target that is an existing file, not a folder, is refused.
    const CliResult unpackOnFile = expect(1, {"unpack", archive, archive});
    EXPECT_NE(unpackOnFile.err.find("is not a folder"), std::string::npos) << unpackOnFile.err;
    // files already holds the unpacked archive, so a second unpack into it is refused.
    const CliResult unpackNotEmpty = expect(1, {"unpack", archive, dir.file("files")});
    EXPECT_NE(unpackNotEmpty.err.find("not empty"), std::string::npos) << unpackNotEmpty.err;
    EXPECT_FALSE(leftoverTemporaries(dir.path()));
}

TEST_F(CliWrite, everyRefusalIsOneLineNamingItsFile)
{
    const std::string archive = dir.write("demo.wdg", demoArchive());
    const std::string before = readFile(archive);
    // The file name contains an ESC control sequence; messages must show it escaped as \x1b.
    const std::string hostile = dir.write("x\x1b[2J.qqq", "q");
    const std::string hostileShown = dir.file("x\\x1b[2J.qqq");
    dir.write("lists/a.wrf", "file TEXT \"one.txt\"\nfile TEXT \"two.txt\"\n");
    const struct
    {
        std::vector<std::string> args;
        std::string subject;
        std::string message;
    } failures[] = {
        {{"delete", archive, "no\x1bsuch"}, archive, "No entry is named no\\x1bsuch; nothing was changed"},
        {{"delete", archive, "999"}, archive, "No entry at row 999: the archive has"},
        {{"add", archive, hostile}, hostileShown, "no type for the extension 'qqq'"},
        {{"add", archive, dir.file("absent.txt")}, dir.file("absent.txt"), "Couldn't add it: No such file"},
        {{"delete", dir.write("short.wdg", "WDG5"), "0"}, dir.file("short.wdg"), "; nothing was changed"},
        {{"verify", dir.file("absent.wdg")}, dir.file("absent.wdg"), "No such file"},
        {{"unpack", archive, archive}, archive, "is not a folder"},
        {{"pack", dir.file("lists"), dir.file("lists.wdg")},
         dir.file("lists"),
         "2 data files cannot be used, so nothing was written: " + dir.file("lists/one.txt") + " ("},
    };
    // Each failure must start with the program name and its subject path, contain its message, end
    // with its only newline and hold no raw ESC byte.
    for (const auto& c : failures) {
        SCOPED_TRACE(c.message);
        const CliResult result = expect(1, c.args);
        const std::string start = "tallowmere-cli: " + c.subject + ": ";
        EXPECT_EQ(result.err.rfind(start, 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // The first newline being the last character means the message is exactly one line.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err; // one line
        EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
    }
    EXPECT_EQ(readFile(archive), before);
    EXPECT_FALSE(fs::exists(dir.file("lists.wdg")));

    // Usage errors print the message and a "Try ... --help" line, compared exactly, with status 2.
    const struct
    {
        std::vector<std::string> args;
        const char* line;
    } usage[] = {
        {{"set", archive},
         "tallowmere-cli: 'set' needs --id, --name, --require or --no-requires\n"
         "Try 'tallowmere-cli set --help'.\n"},
        {{"set", "--require", "0:a", "--no-requires", archive},
         "tallowmere-cli: --require and --no-requires cannot be given together\n"
         "Try 'tallowmere-cli set --help'.\n"},
        {{"set", "--id", "x", archive},
         "tallowmere-cli: --id takes a number from 0 to 4294967295, not 'x'\nTry 'tallowmere-cli set "
         "--help'.\n"},
        {{"add", "--name", "n.txt", archive, hostile, hostile},
         "tallowmere-cli: --name names one file, but 2 were given\nTry 'tallowmere-cli add --help'.\n"},
    };
    for (const auto& c : usage) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(expect(2, c.args).err, c.line);
    }
    // The usage errors left the archive unchanged as well.
    EXPECT_EQ(readFile(archive), before);
}

TEST_F(CliWrite, progressIsDrawnOnATerminalOnly)
{
    const std::string archive = dir.write("demo.wdg", demoArchive());
    // runCli's second argument says whether standard error counts as a terminal; progress lines
    // using "\r" appear only when it does.
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal);
        const std::string folder = dir.file(terminal ? "on-terminal" : "to-file");
        const CliResult unpacked = runCli({"unpack", archive, folder}, terminal);
        ASSERT_EQ(unpacked.status, 0) << unpacked.err;
        EXPECT_EQ(unpacked.err.find("\rUnpacking: 100%") != std::string::npos, terminal) << unpacked.err;
        const CliResult packed = runCli({"pack", folder, folder + ".wdg"}, terminal);
        ASSERT_EQ(packed.status, 0) << packed.err;
        EXPECT_EQ(packed.err.find("\rWriting: 100%") != std::string::npos, terminal) << packed.err;
        if (!terminal) {
            // When not on a terminal, no carriage return may appear anywhere in either command's
            // standard error.
            EXPECT_EQ((unpacked.err + packed.err).find('\r'), std::string::npos);
        }
    }
}

TEST_F(CliWrite, eachCommandHasItsHelp)
{
    // Each write command answers --help with status 0 and text that starts with its usage line and
    // includes examples.
    for (const char* command : {"unpack", "pack", "add", "delete", "set", "verify"}) {
        const CliResult result = expect(0, {command, "--help"});
        EXPECT_EQ(result.out.rfind(std::string("Usage: tallowmere-cli ") + command, 0), 0u) << result.out;
        EXPECT_NE(result.out.find("Examples:"), std::string::npos);
    }
}

} // namespace
