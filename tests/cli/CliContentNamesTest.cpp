/*
 * Checks that names found inside entries' contents fill in names the catalogue lacks, and that
 * --no-content-names turns this off. The fixture builds a four-entry archive: a model whose text
 * names a texture page the catalogue knows, and a stats file that names the model, a sound under a
 * directory, and a file the archive lacks. list, header, names, refs, entry and extract are run on
 * it against exact rows, counts and states; list, header, names and entry are also run with
 * --no-content-names. The last test builds an archive whose texts name 400000 files, to check the
 * scan's limit.
 */
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/support/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

using tallowmere::fileNameHash;
using tallowmere::hashText;
using tallowmere::testing::ArchiveWriter;
using tallowmere::testing::CliResult;
using tallowmere::testing::readFile;
using tallowmere::testing::runCli;
using tallowmere::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// A model and a sound the demo catalogue has never heard of: a stat it knows names the model, the
// sound and a model the archive lacks; the model names a texture page the catalogue knows.
class CliContentNames : public ::testing::Test
{
protected:
    TempDir dir;
    // Entries are stored in this order, as rows 0 to 3. The page and the sound hold only a few
    // bytes.
    std::string mod = dir.write(
        "mod.wdg",
        ArchiveWriter()
            .wdg5(9, "mod")
            .list(0x123456)
            .entry(fileNameHash("mybody.pie"), "PIE 3\nTEXTURE 0 page-80-water-1.png 256 256\n")
            .entry(
                fileNameHash("weapons.json"),
                "{\"model\": \"mybody.pie\", \"sound\": \"audio/sfx/mysound.ogg\", \"next\": \"lost.pie\"}\n")
            .entry(fileNameHash("page-80-water-1.png"), std::string("\x89PNG\r\n\x1a\n\0\0\0\0", 12))
            .entry(fileNameHash("mysound.ogg"), std::string("OggS\0\0\0\0", 8))
            .build());
    // Hash texts of the two names that only the contents supply, used to build the expected $
    // forms and keys.
    std::string body = hashText(fileNameHash("mybody.pie"));
    std::string sound = hashText(fileNameHash("mysound.ogg"));
};

// Used because names prints keys in lower case. The unsigned char cast keeps tolower defined for
// bytes above 127.
std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

TEST_F(CliContentNames, ListAndHeaderTakeTheNamesAndCanLeaveThemOut)
{
    // The sound takes the directory audio\sfx from the path in the stats text; the model is
    // mentioned without one.
    CliResult r = runCli({"list", mod});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "item0\tmybody.pie\tMISCDATA\t\n"
                     "item1\tweapons.json\tSWEAPON\tstats\n"
                     "item2\tpage-80-water-1.png\tTEXPAGE\ttexpages\n"
                     "item3\tmysound.ogg\tMISCDATA\taudio\\sfx\n");

    // Without content names, the model and sound fall back to $ plus their hash, and the sound
    // loses its directory.
    r = runCli({"list", "--no-content-names", mod});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "item0\t$" + body +
                         "\tMISCDATA\t\nitem1\tweapons.json\tSWEAPON\tstats\nitem2\tpage-80-water-1."
                         "png\tTEXPAGE\ttexpages\nitem3\t$" +
                         sound + "\tMISCDATA\t\n");

    r = runCli({"list", "--json", mod});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("{\"row\":0,\"key\":\"item0\",\"file\":\"mybody.pie\",\"type\":\"MISCDATA\","
                         "\"directory\":\"\",\"bold\":false,"),
              std::string::npos)
        << r.out;
    // mentionedBy is row 1, the stats file whose text named the entry.
    EXPECT_NE(r.out.find("\"passThrough\":false,\"nameSource\":\"contents\",\"mentionedBy\":1}"),
              std::string::npos)
        << r.out;
    // The page is named by the catalogue, and its size 12 matches the 12 bytes stored.
    EXPECT_NE(r.out.find("\"file\":\"page-80-water-1.png\",\"type\":\"TEXPAGE\",\"directory\":\"texpages\","
                         "\"bold\":false,\"size\":12,\"nameHash\":\"7920347\",\"typeHash\":\"E778391\","
                         "\"resourceList\":\"$123456.wrf\",\"softwareFlag\":0,\"texturePage\":0,"
                         "\"passThrough\":false,\"nameSource\":\"catalogue\",\"mentionedBy\":null}"),
              std::string::npos)
        << r.out;

    r = runCli({"header", mod});
    ASSERT_EQ(r.status, 0) << r.err;
    // Two rows are named by catalogue and two from contents; turning contents off leaves 2 of 4.
    EXPECT_NE(r.out.find("Named:         4 of 4 (2 by catalogue, 2 from contents)\n"), std::string::npos)
        << r.out;
    r = runCli({"header", "--no-content-names", mod});
    EXPECT_NE(r.out.find("Named:         2 of 4\n"), std::string::npos) << r.out;
    r = runCli({"header", "--json", mod});
    EXPECT_NE(r.out.find("\"named\":2,\"namedFromContents\":2,\"namedRemembered\":0}"), std::string::npos)
        << r.out;
}

TEST_F(CliContentNames, NamesSaysWhatEachMentionDid)
{
    CliResult r = runCli({"names", mod});
    ASSERT_EQ(r.status, 0) << r.err;
    // One line per mention: key, name as mentioned, the mentioning row's key and file, and the
    // state. known is already named by the catalogue, named is named by this mention, and missing
    // is a name with no row.
    EXPECT_EQ(r.out, lower(hashText(fileNameHash("page-80-water-1.png"))) +
                         "\tpage-80-water-1.png\titem0\tmybody.pie\tknown\n" + lower(body) +
                         "\tmybody.pie\titem1\tweapons.json\tnamed\n" + lower(sound) +
                         "\taudio\\sfx\\mysound.ogg\titem1\tweapons.json\tnamed\n" +
                         lower(hashText(fileNameHash("lost.pie"))) +
                         "\tlost.pie\titem1\tweapons.json\tmissing\n");

    r = runCli({"names", "--no-content-names", mod});
    ASSERT_EQ(r.status, 0) << r.err;
    // With contents off, the same mention is reported as unnamed.
    EXPECT_NE(r.out.find("\tmybody.pie\titem1\tweapons.json\tunnamed\n"), std::string::npos) << r.out;

    r = runCli({"names", "--json", mod});
    ASSERT_EQ(r.status, 0) << r.err;
    // The directory's backslash is doubled by JSON and doubled again by C++.
    EXPECT_NE(r.out.find("{\"key\":\"" + lower(sound) +
                         "\",\"name\":\"mysound.ogg\",\"directory\":\"audio\\\\sfx\",\"mentionedBy\":1,"
                         "\"mentionedByFile\":\"weapons.json\",\"state\":\"named\"}"),
              std::string::npos)
        << r.out;
}

TEST_F(CliContentNames, RefsPrintsLinksAndMissingFiles)
{
    // MOD stands for the fixture's archive path. A row narrows the links to those from or to that
    // row, --missing exits with 1 when any mention lacks a row, row 4 does not exist, and two rows
    // are a usage error.
    const struct
    {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"refs", "MOD"},
         0,
         "item0\tmybody.pie\titem2\tpage-80-water-1.png\n"
         "item1\tweapons.json\titem0\tmybody.pie\n"
         "item1\tweapons.json\titem3\tmysound.ogg\n"},
        {{"refs", "MOD", "0"},
         0,
         "item0\tmybody.pie\titem2\tpage-80-water-1.png\nitem1\tweapons.json\titem0\tmybody.pie\n"},
        {{"refs", "--json", "MOD", "3"},
         0,
         "[\n {\"from\":1,\"fromFile\":\"weapons.json\",\"to\":3,\"toFile\":\"mysound.ogg\"}\n]\n"},
        {{"refs", "MOD", "2", "--missing"}, 0, ""},
        {{"refs", "--missing", "MOD"}, 1, "item1\tweapons.json\tlost.pie\n"},
        {{"refs", "--missing", "--json", "MOD"},
         1,
         "[\n {\"row\":1,\"file\":\"weapons.json\",\"missing\":\"lost.pie\",\"key\":\"" +
             lower(hashText(fileNameHash("lost.pie"))) + "\"}\n]\n"},
        {{"refs", "MOD", "4"}, 1, ""},
        {{"refs", "MOD", "0", "1"}, 2, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        for (std::string& arg : args)
            if (arg == "MOD")
                arg = mod;
        const CliResult r = runCli(args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << r.err;
        EXPECT_EQ(r.out, c.out) << c.args.back();
    }
}

TEST_F(CliContentNames, EntryInformationAndExtraction)
{
    // Row 3, the sound, reports the file that named it and the file that uses it.
    CliResult r = runCli({"entry", mod, "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("File info for mysound.ogg\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Texture page: 0\nnamed by the archive: weapons.json\nUsed by: weapons.json\n"),
              std::string::npos)
        << r.out;
    r = runCli({"entry", "--no-content-names", mod, "3"});
    // With contents off, nothing about the archive naming the entry appears.
    EXPECT_EQ(r.out.find("archive"), std::string::npos) << r.out;

    const std::string dest = dir.file("out");
    fs::create_directory(dest);
    // --dirs puts the sound under the directory learnt from the stats text; the model, mentioned
    // without one, lands at the top.
    r = runCli({"extract", "--dirs", mod, dest});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dest + "/audio/sfx/mysound.ogg"), std::string("OggS\0\0\0\0", 8));
    EXPECT_TRUE(fs::exists(dest + "/mybody.pie"));
}

// Texts that name more files than the scan may keep: what it keeps stays within its budget and
// the run says so. With the names from contents off, the texts are not read at all.
TEST_F(CliContentNames, TextsNamingMoreFilesThanTheScanKeepsAreCutShortWithAWord)
{
    // Two texts of 200000 distinct names each, n1000000.pie to n1199999.pie and n1200000.pie to
    // n1399999.pie, 400000 in all.
    ArchiveWriter writer;
    writer.wdg4().list(1);
    for (int part = 0; part < 2; ++part) {
        std::string text;
        for (int i = 0; i < 200000; ++i)
            text += "n" + std::to_string(1000000 + part * 200000 + i) + ".pie\n";
        // Each text is stored under the hash of its own name.
        writer.entry(fileNameHash(("names" + std::to_string(part) + ".txt").c_str()), text);
    }
    const std::string many = dir.write("many.wdg", writer.build());

    // The run still succeeds; only standard error reports that names were left out.
    CliResult r = runCli({"header", many});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("The archive's texts name more files than can be kept: "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(" names were left out.\n"), std::string::npos) << r.err;

    // With contents off, the texts are not read, so no warning appears.
    r = runCli({"header", "--no-content-names", many});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}
