// Names that survive a pack (remembered names, names kept inside the archive, a plain folder
// packed), and one reading of the arguments that name entries for every command.

#include "archive/ArchiveRecords.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/DemoArchives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <tuple>

using namespace tallowmere;
using namespace tallowmere::testing;
namespace fs = std::filesystem;

namespace {

// A mod as its author keeps it: files in folders, no list, no manifest. Its model names its
// texture page, as the game's models do.
void writeMod(const TempDir& dir)
{
    fs::create_directories(dir.file("mymod/models/tanks"));
    fs::create_directories(dir.file("mymod/texpages"));
    dir.write("mymod/models/tanks/mytank.pie", "PIE 3\nTYPE 10200\nTEXTURE 0 page-77-mine.png 256 256\n");
    dir.write("mymod/texpages/page-77-mine.png", std::string("\x89PNG\r\n\x1a\n", 8) + "not really");
    dir.write("mymod/body.json", "{\"Body\": {\"model\": \"mytank.pie\"}}\n");
}

CliResult run(int status, const std::vector<std::string>& args, const std::string& userDir = {})
{
    const CliResult result = runCli(args, false, userDir);
    EXPECT_EQ(result.status, status) << args[0] << "\n" << result.out << result.err;
    return result;
}

// Each line of list: file, type, directory, by key.
std::string lineOf(const std::string& listing, const std::string& file)
{
    std::size_t start = 0;
    while (start < listing.size()) {
        const std::size_t end = listing.find('\n', start);
        const std::string line = listing.substr(start, end - start);
        if (line.find("\t" + file + "\t") != std::string::npos)
            return line;
        start = end == std::string::npos ? listing.size() : end + 1;
    }
    return {};
}

// Every entry as (list hash, name hash, type hash, data): what an archive holds, in any order.
std::multiset<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::string>>
contentsOf(const std::string& path)
{
    const std::string bytes = readFile(path);
    MemorySource source(bytes);
    const ArchiveRecords records = readArchiveRecords(source);
    std::multiset<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::string>> all;
    for (const ResourceListRecord& list : records.lists)
        for (const EntryRecord& record : list.entries)
            all.emplace(list.nameHash, record.nameHash, record.typeHash,
                        record.passThrough() ? std::string("-")
                                             : bytes.substr(list.dataAt(record), record.size));
    return all;
}

std::set<std::uint32_t> listsOf(const std::string& path)
{
    MemorySource source(readFile(path));
    std::set<std::uint32_t> lists;
    for (const ResourceListRecord& list : readArchiveRecords(source).lists)
        lists.insert(list.nameHash);
    return lists;
}

} // namespace

TEST(CliNaming, aModPackedFromAFolderReopensWithItsAuthorsNamesOnTheSameMachine)
{
    TempDir dir;
    TempDir user;
    writeMod(dir);
    run(0, {"pack", dir.file("mymod"), dir.file("mymod.wdg")}, user.path());

    const CliResult listed = run(0, {"list", dir.file("mymod.wdg")}, user.path());
    EXPECT_NE(lineOf(listed.out, "mytank.pie").find("\tIMD\tmodels\\tanks"), std::string::npos) << listed.out;
    EXPECT_NE(lineOf(listed.out, "page-77-mine.png").find("\ttexpages"), std::string::npos) << listed.out;
    EXPECT_NE(lineOf(listed.out, "body.json"), "") << listed.out;
    const CliResult json = run(0, {"list", "--json", dir.file("mymod.wdg")}, user.path());
    EXPECT_NE(json.out.find("\"file\":\"mytank.pie\""), std::string::npos);
    EXPECT_NE(json.out.find("\"nameSource\":\"remembered\""), std::string::npos) << json.out;
    const CliResult entry = run(0, {"entry", dir.file("mymod.wdg"), "mytank.pie"}, user.path());
    EXPECT_NE(entry.out.find("\nnamed by a remembered name\n"), std::string::npos) << entry.out;
    const CliResult header = run(0, {"header", dir.file("mymod.wdg")}, user.path());
    EXPECT_NE(header.out.find(" remembered, "), std::string::npos) << header.out;

    // Without the remembered names the model loses its directory (the stats mention only its
    // name), and without the archive's texts too it is only a hash: the names came from them.
    const CliResult forgotten = run(0, {"list", "--no-remember", dir.file("mymod.wdg")}, user.path());
    EXPECT_EQ(lineOf(forgotten.out, "mytank.pie"), "item1\tmytank.pie\tIMD\t") << forgotten.out;
    const CliResult unnamed =
        run(0, {"list", "--no-remember", "--no-content-names", dir.file("mymod.wdg")}, user.path());
    EXPECT_EQ(lineOf(unnamed.out, "mytank.pie"), "") << unnamed.out;
    // And unpack writes the files under the author's paths.
    run(0, {"unpack", dir.file("mymod.wdg"), dir.file("out")}, user.path());
    EXPECT_EQ(readFile(dir.file("out/models/tanks/mytank.pie")),
              readFile(dir.file("mymod/models/tanks/mytank.pie")));
}

TEST(CliNaming, namesEmbeddedInTheArchiveNameItOnAMachineThatRemembersNothing)
{
    TempDir dir;
    TempDir author;
    TempDir fresh;
    writeMod(dir);
    run(0, {"pack", "--embed-names", dir.file("mymod"), dir.file("mymod.wdg")}, author.path());

    const CliResult listed = run(0, {"list", dir.file("mymod.wdg")}, fresh.path());
    EXPECT_NE(lineOf(listed.out, "mytank.pie").find("\tIMD\tmodels\\tanks"), std::string::npos) << listed.out;
    EXPECT_NE(lineOf(listed.out, "page-77-mine.png").find("\ttexpages"), std::string::npos) << listed.out;
    EXPECT_NE(lineOf(listed.out, "tallowmere-names.wrf").find("\ttallowmere"), std::string::npos)
        << listed.out;
    EXPECT_FALSE(fs::exists(fresh.file("Names.txt")));

    // Unpacked and packed again without the manifest, the names entry is not taken for a list
    // of the archive, and embedding again replaces it.
    run(0, {"unpack", "--no-remember", dir.file("mymod.wdg"), dir.file("out")});
    fs::remove(dir.file("out/archive.manifest"));
    run(0, {"pack", "--embed-names", "--strict", dir.file("out"), dir.file("again.wdg")});
    EXPECT_EQ(listsOf(dir.file("again.wdg")), listsOf(dir.file("mymod.wdg")));
    EXPECT_EQ(contentsOf(dir.file("again.wdg")).size(), contentsOf(dir.file("mymod.wdg")).size());
}

TEST(CliNaming, noRememberLeavesTheNamesFileAlone)
{
    TempDir dir;
    TempDir user;
    writeMod(dir);
    run(0, {"pack", "--no-remember", dir.file("mymod"), dir.file("mymod.wdg")}, user.path());
    EXPECT_FALSE(fs::exists(user.file("Names.txt")));
    run(0, {"pack", dir.file("mymod"), dir.file("mymod.wdg")}, user.path());
    EXPECT_NE(readFile(user.file("Names.txt")).find(",mytank.pie,IMD,models\\tanks"), std::string::npos);

    // A file added is remembered too, with the folder the user says the game loads it from.
    run(0, {"add", "--dir", "models/extra", dir.file("mymod.wdg"), dir.write("newtank.pie", "PIE 3\n")},
        user.path());
    EXPECT_NE(readFile(user.file("Names.txt")).find(",newtank.pie,IMD,models\\extra"), std::string::npos);
    const CliResult listed = run(0, {"list", dir.file("mymod.wdg")}, user.path());
    EXPECT_NE(lineOf(listed.out, "newtank.pie").find("\tmodels\\extra"), std::string::npos) << listed.out;
}

TEST(CliNaming, aPlainFolderWithAFileOfNoKnownTypeIsRefusedNamingIt)
{
    TempDir dir;
    writeMod(dir);
    dir.write("mymod/notes.qqq", "?");
    const CliResult refused = run(1, {"pack", dir.file("mymod"), dir.file("mymod.wdg")});
    EXPECT_NE(refused.err.find("notes.qqq"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(dir.file("mymod.wdg")));
}

// Unpacked and packed without its manifest, the demo keeps every list and entry: the files whose
// names the archive doesn't know carry their hashes, and so do the lists.
TEST(CliNaming, unpackThenPackWithoutTheManifestKeepsEveryListAndEntry)
{
    TempDir dir;
    dir.write("demo.wdg", demoArchive());
    run(0, {"unpack", dir.file("demo.wdg"), dir.file("u")});
    fs::remove(dir.file("u/archive.manifest"));
    const CliResult packed = run(0, {"pack", dir.file("u"), dir.file("again.wdg")});
    auto before = contentsOf(dir.file("demo.wdg"));
    const auto after = contentsOf(dir.file("again.wdg"));
    // Pass-through entries have no data file, so no list line can bring them back: they are
    // the one thing only the manifest keeps.
    for (auto it = before.begin(); it != before.end();)
        it = std::get<3>(*it) == "-" ? before.erase(it) : std::next(it);
    EXPECT_EQ(after, before) << packed.err;
    EXPECT_EQ(listsOf(dir.file("again.wdg")), listsOf(dir.file("demo.wdg")));
}

TEST(CliNaming, filesNothingPacksAreReportedAndStrictRefusesThem)
{
    TempDir dir;
    dir.write("demo.wdg", demoArchive());
    run(0, {"unpack", dir.file("demo.wdg"), dir.file("u")});
    dir.write("u/stats/extra.json", "{}");
    const CliResult noted = run(0, {"pack", dir.file("u"), dir.file("a.wdg")});
    EXPECT_NE(noted.err.find("not packed: stats/extra.json"), std::string::npos) << noted.err;
    const CliResult strict = run(1, {"pack", "--strict", dir.file("u"), dir.file("b.wdg")});
    EXPECT_NE(strict.err.find("stats/extra.json"), std::string::npos) << strict.err;
    EXPECT_FALSE(fs::exists(dir.file("b.wdg")));

    // A line added to a list the manifest doesn't hold is reported too: the pack follows the
    // manifest, so the edit would be lost.
    const std::string list = readFile(dir.file("u/stats.wrf"));
    dir.write("u/stats.wrf", list + "file SWEAPON \"extra.json\"\n");
    const CliResult edited = run(0, {"pack", dir.file("u"), dir.file("c.wdg")});
    EXPECT_NE(edited.err.find("stats.wrf line"), std::string::npos) << edited.err;
}

TEST(CliNaming, manifestLabelsNameTheHashBesideThem)
{
    TempDir dir;
    dir.write("demo.wdg", demoArchive());
    run(0, {"unpack", dir.file("demo.wdg"), dir.file("u")});
    const std::string manifest = readFile(dir.file("u/archive.manifest"));
    // weapons.json is a MISCDATA entry that the catalogue calls SWEAPON.
    const std::size_t line = manifest.find("\"weapons.json\"");
    ASSERT_NE(line, std::string::npos) << manifest;
    const std::size_t start = manifest.rfind('\n', line) + 1;
    const std::string text = manifest.substr(start, manifest.find('\n', line) - start);
    EXPECT_NE(text.find("type E778391 \"MISCDATA\""), std::string::npos) << text;
}

// A name that several entries show is no choice of one of them.
TEST(CliNaming, deleteRefusesANameOfSeveralEntriesUnlessAll)
{
    TempDir dir;
    dir.write("demo.wdg", demoArchive());
    const std::string before = readFile(dir.file("demo.wdg"));
    const CliResult refused = run(1, {"delete", dir.file("demo.wdg"), "Feat.bjo"});
    EXPECT_NE(refused.err.find("item11"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("item17"), std::string::npos) << refused.err;
    EXPECT_EQ(readFile(dir.file("demo.wdg")), before);

    run(0, {"delete", "--all", dir.file("demo.wdg"), "Feat.bjo"});
    const CliResult listed = run(0, {"list", dir.file("demo.wdg")});
    EXPECT_EQ(lineOf(listed.out, "Feat.bjo"), "") << listed.out;

    // A key and a pattern select as they do for extract.
    dir.write("two.wdg", before);
    run(0, {"delete", dir.file("two.wdg"), "item1", "*.ogg"});
    const CliResult rest = run(0, {"list", "--duplicates", dir.file("two.wdg")});
    const CliResult all = run(0, {"list", "--duplicates", dir.file("demo.wdg")});
    const auto count = [](const std::string& text, const std::string& name) {
        std::size_t found = 0;
        for (std::size_t at = text.find("\t" + name + "\t"); at != std::string::npos;
             at = text.find("\t" + name + "\t", at + 1))
            ++found;
        return found;
    };
    EXPECT_EQ(count(rest.out, "weapons.json"), count(all.out, "weapons.json") - 1);
    EXPECT_EQ(lineOf(rest.out, "lrgexpl.ogg"), "");
    EXPECT_NE(lineOf(rest.out, "icevan.pie"), "");
}

// Every command that takes an entry reads it as list shows it: a row, a key, a name.
TEST(CliNaming, everyCommandNamesEntriesAsListDoes)
{
    TempDir dir;
    dir.write("demo.wdg", demoArchive());
    const std::string demo = dir.file("demo.wdg");
    const std::string crane = run(0, {"cat", demo, "23"}).out;
    ASSERT_FALSE(crane.empty());
    const struct
    {
        std::vector<std::string> args;
    } cases[] = {
        {{"cat", demo, "page-2-crane.png"}},
        {{"cat", demo, "item23"}},
        {{"cat", demo, "page-2-*"}},
    };
    for (const auto& one : cases)
        EXPECT_EQ(run(0, one.args).out, crane) << one.args[2];
    EXPECT_EQ(run(0, {"entry", demo, "page-2-crane.png"}).out, run(0, {"entry", demo, "23"}).out);
    EXPECT_EQ(run(0, {"entry", demo, "item23"}).out, run(0, {"entry", demo, "23"}).out);
    const CliResult several = run(1, {"entry", demo, "Game.map"});
    EXPECT_NE(several.err.find("item12"), std::string::npos) << several.err;
    EXPECT_NE(several.err.find("item24"), std::string::npos) << several.err;
    run(1, {"refs", demo, "no-such-file.png"});

    run(0, {"unpack", demo, dir.file("u")});
    EXPECT_EQ(readFile(dir.file("u/page-2-crane.png")), crane);
}
