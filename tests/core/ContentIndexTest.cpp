/*
 * Tests how the texts inside an archive are scanned for file names, and how the resulting index
 * names entries and links them. Archives are built in memory with ArchiveWriter and loaded with
 * loadArchive against a Catalogues. scanContents then reads entry data through a ByteSource under
 * ScanLimits and returns a ContentScan of mentions, and ContentIndex joins that scan with the
 * entries to give uses and usedBy links, one ContentName per row, and applyNames, which writes
 * names into an Entries vector. The tests pin down which words count as names, which entries are
 * read and in what order, the byte and memory limits, read failures, and which source names an
 * entry first.
 */
#include "references/ContentIndex.h"
#include "archive/ArchiveError.h"
#include "archive/ArchiveLoader.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"
#include "tests/support/ArchiveWriter.h"

#include <gtest/gtest.h>

using namespace tallowmere;
using tallowmere::testing::ArchiveWriter;

namespace {

// The extension set from a default TypeCatalogue. TheTypeCatalogueAddsItsExtensions shows that
// "cfg" is absent until a type line adds it.
const std::set<std::string> kExtensions = fileNameExtensions(TypeCatalogue());

// Checks that each mention's hash equals fileNameHash of its file name, then returns the mentions
// as (fileName, directory) pairs in scan order. cutAtEnd is passed through to findNameMentions.
std::vector<std::pair<std::string, std::string>> mentionsOf(std::string_view text, bool cutAtEnd = false)
{
    std::vector<std::pair<std::string, std::string>> found;
    for (const NameMention& mention : findNameMentions(text, kExtensions, cutAtEnd)) {
        EXPECT_EQ(mention.hash, fileNameHash(mention.fileName));
        found.emplace_back(mention.fileName, mention.directory);
    }
    return found;
}

using Found = std::vector<std::pair<std::string, std::string>>;

std::uint32_t hashOf(const char* name)
{
    return fileNameHash(name);
}

// Loads the bytes as an archive named "t.wdg" from a MemorySource. A status other than Loaded is
// recorded with its error text, so callers ASSERT_TRUE on the returned pointer before using it.
std::unique_ptr<LoadedArchive> load(const std::string& bytes, const Catalogues& catalogues)
{
    LoadOutcome outcome = loadArchive(std::make_shared<MemorySource>(bytes), "t.wdg", catalogues, {});
    EXPECT_EQ(outcome.status, LoadStatus::Loaded) << outcome.error;
    return std::move(outcome.archive);
}

// Scans every entry of the archive through its own source and builds the index over the same
// entries the scan saw.
ContentIndex scanned(const LoadedArchive& archive, const ScanLimits& limits = {})
{
    return ContentIndex(archive.entries, scanContents(archive.entries, *archive.source, kExtensions, limits));
}

// A small mod: a model that names its texture page, a stat that names the model and a sound, and
// the mod's own resource list naming the stat. Only the resource list and one page are in the
// catalogue; one entry is a map file named by its tag, whose hash a text also mentions.
struct ModArchive
{
    // Only known.txt is in the name catalogue; modArchive adds it before the archive is loaded.
    Catalogues catalogues;
    std::string bytes;
};

ModArchive modArchive()
{
    ModArchive mod;
    // hashKey of the name's hash forms the key cell, followed by name, type and directory, as in a
    // Files.txt row.
    mod.catalogues.names.addLine(hashKey(hashOf("known.txt")) + ",known.txt,TEXT,messages");
    const std::string model = "PIE 3\nTYPE 200\nTEXTURE 0 page-99-mod.png 256 256\nLEVELS 1\n";
    // The stat names rows 0, 3, 5 and 6 by name, and also "nothere.pcx", which has no entry and so
    // becomes the only mention without a target.
    const std::string stat =
        "{\"MyBody\": {\"model\": \"mybody.pie\", \"sound\": \"audio/sfx/mysound.ogg\",\n"
        " \"help\": \"other\\\\known.txt\", \"map\": \"Feat.bjo\", \"gone\": \"nothere.pcx\"}}\n";
    // The "directory" line above the file line is what later gives mystats.json the directory
    // "stats".
    const std::string list = "directory \"stats\"\nfile SBODY \"mystats.json\"\n";
    // The row numbers in the trailing comments follow the order in which the entries are added.
    mod.bytes = ArchiveWriter()
                    .wdg5(7, "mod")
                    .list(0x123456)
                    .entry(hashOf("mybody.pie"), model)  // 0: named by the stat
                    .entry(hashOf("mystats.json"), stat) // 1: named by the list
                    .entry(hashOf("page-99-mod.png"), std::string("\x89PNG\r\n\x1a\n\0\0", 10)) // 2
                    .entry(hashOf("mysound.ogg"), std::string("OggS\0\0\0", 7)) // 3: from "audio/sfx/..."
                    .entry(hashOf("mymod.wrf"), list)                           // 4: nothing names it
                    .entry(hashOf("known.txt"), "catalogued text\n")            // 5: "known.txt"
                    .entry(hashOf("Feat.bjo"), std::string("feat\1\0\0\0", 8))  // 6: a map file
                    .build();
    return mod;
}

} // namespace

TEST(NameMentions, WordsWithAFileExtension)
{
    // Taken together, the cases show these rules. Only known extensions count, so .zip and .jpeg
    // do not. A bare ".pie" or a trailing "pie." is no name, and a sentence's final dot is
    // dropped. "/" becomes "\", and "." steps are removed from directories. Paths with "..", a
    // leading "/" or a drive letter keep the file name but give no directory.
    const struct
    {
        const char* text;
        Found found;
    } cases[] = {
        {"TEXTURE 0 page-7.png 256 256", {{"page-7.png", ""}}},
        {"\"model\": \"Body1.PIE\",", {{"Body1.PIE", ""}}},
        {"include(\"script/campaign/libcampaign.js\");", {{"libcampaign.js", "script\\campaign"}}},
        {"file WAV \"audio\\sfx\\boom.ogg\"", {{"boom.ogg", "audio\\sfx"}}},
        {"./texpages/./tile.pcx", {{"tile.pcx", "texpages"}}},
        {"see notes.txt.", {{"notes.txt", ""}}},
        {"a.pie,b.wav;c.json", {{"a.pie", ""}, {"b.wav", ""}, {"c.json", ""}}},
        {"version 1.0 and www.example.com", {}},
        {"archive.zip image.jpeg .pie pie.", {}},
        {"../../etc/passwd.txt", {{"passwd.txt", ""}}},
        {"/abs/path.lev C:\\game\\x.gam", {{"path.lev", ""}, {"x.gam", ""}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mentionsOf(c.text), c.found) << c.text;
}

TEST(NameMentions, AWordCutByTheEndOfWhatWasReadIsLeftOut)
{
    // "model.json" cut after "model.js" would be a different, wrong name.
    EXPECT_EQ(mentionsOf("a.pie model.js", true), (Found{{"a.pie", ""}}));
    // Without cutAtEnd, the final word is taken as written.
    EXPECT_EQ(mentionsOf("a.pie model.js", false), (Found{{"a.pie", ""}, {"model.js", ""}}));
}

TEST(NameMentions, TheTypeCatalogueAddsItsExtensions)
{
    TypeCatalogue types;
    types.addLine("AUDIOCFG,98e33c7,cfg");
    // The default set lacks cfg, so "x.cfg" is no name until the type line supplies the extension.
    EXPECT_TRUE(findNameMentions("load x.cfg", kExtensions).empty());
    ASSERT_EQ(findNameMentions("load x.cfg", fileNameExtensions(types)).size(), 1u);
}

TEST(ContentIndex, TextsNameWhatTheCataloguesLeftUnnamed)
{
    const ModArchive mod = modArchive();
    auto archive = load(mod.bytes, mod.catalogues);
    ASSERT_TRUE(archive);
    // A copy of the entries before naming, so the test can tell which rows changed.
    const Entries before = archive->entries;
    const ContentIndex index = scanned(*archive);

    // applyNames returns how many rows it renamed: rows 0 to 3.
    EXPECT_EQ(index.applyNames(archive->entries), 4);
    const struct
    {
        int row;
        const char* name;
        const char* directory;
        int mentionedBy;
    } named[] = {
        {0, "mybody.pie", "", 1},
        {1, "mystats.json", "stats", 4}, // its list gives its directory
        {2, "page-99-mod.png", "", 0},
        {3, "mysound.ogg", "audio\\sfx", 1},
    };
    for (const auto& n : named) {
        const Entry& entry = archive->entries[n.row];
        EXPECT_EQ(entry.name, n.name);
        EXPECT_EQ(entry.directory, n.directory) << n.name;
        EXPECT_EQ(entry.mentionedBy, n.mentionedBy) << n.name;
        EXPECT_EQ(entry.type, before[n.row].type) << "the type stays";
    }
    // Nothing mentions the list itself; the catalogue's and the tag's names stay.
    for (const int row : {4, 5, 6}) {
        // Rows 4 to 6 are unchanged. A mentionedBy of -1 marks a row that no text named.
        EXPECT_EQ(archive->entries[row].name, before[row].name);
        EXPECT_EQ(archive->entries[row].directory, before[row].directory);
        EXPECT_EQ(archive->entries[row].mentionedBy, -1);
    }
    EXPECT_EQ(archive->entries[5].name, "known.txt");
    EXPECT_EQ(archive->entries[6].name, "Feat.bjo");
}

TEST(ContentIndex, LinksAndMissingFiles)
{
    const ModArchive mod = modArchive();
    const auto archive = load(mod.bytes, mod.catalogues);
    ASSERT_TRUE(archive);
    const ContentIndex index = scanned(*archive);

    // uses(row) lists the rows a row's text names, in row order, and usedBy is the reverse. The
    // stat's "other\\known.txt" still links to row 5, and its "Feat.bjo" links to the map file in
    // row 6.
    EXPECT_EQ(index.uses(0), (std::vector<int>{2}));
    EXPECT_EQ(index.uses(1), (std::vector<int>{0, 3, 5, 6}));
    EXPECT_EQ(index.uses(4), (std::vector<int>{1}));
    EXPECT_EQ(index.usedBy(0), (std::vector<int>{1}));
    EXPECT_EQ(index.usedBy(5), (std::vector<int>{1}));
    EXPECT_TRUE(index.usedBy(4).empty());
    EXPECT_TRUE(index.uses(2).empty()) << "binary data is not read";

    // A mention with no target names a file that no entry holds.
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < index.scan().mentions.size(); ++i)
        if (index.targets(i).empty())
            missing.push_back(index.scan().mentions[i].name.fileName);
    EXPECT_EQ(missing, (std::vector<std::string>{"nothere.pcx"}));
}

// A model draws a ".pcx" page from the ".png" of the same name when only that is there, and back:
// the links and the names a text gives follow it. A name that is there as written keeps to it.
TEST(ContentIndex, APageFoundUnderTheOtherOfPcxAndPng)
{
    // No catalogue is used, so only the texts can name these rows.
    Catalogues none;
    const auto archive = load(ArchiveWriter()
                                  .wdg4()
                                  .list(1)
                                  .entry(hashOf("old.pie"), "PIE 2\nTEXTURE 0 page-7-old.pcx 256 256\n") // 0
                                  .entry(hashOf("new.pie"), "PIE 3\nTEXTURE 0 Page-8-New.png 0 0\n")     // 1
                                  .entry(hashOf("both.pie"), "PIE 3\nTEXTURE 0 both.pcx 0 0\n")          // 2
                                  .entry(hashOf("page-7-old.png"), std::string("\x89PNG\r\n\x1a\n", 8))  // 3
                                  .entry(hashOf("page-8-new.pcx"), std::string("\x0a\x05\x01\x08", 4))   // 4
                                  .entry(hashOf("both.pcx"), std::string("\x0a\x05\x01\x08", 4))         // 5
                                  .entry(hashOf("both.png"), std::string("\x89PNG\r\n\x1a\n", 8))        // 6
                                  .build(),
                              none);
    ASSERT_TRUE(archive);
    Entries entries = archive->entries;
    const ContentIndex index = scanned(*archive);
    // old.pie asks for a .pcx, but only the .png exists, so it links to row 3. new.pie asks for
    // "Page-8-New.png", only a .pcx exists, and the match ignores case, giving row 4. both.pie's
    // .pcx exists, so it stays on row 5.
    EXPECT_EQ(index.uses(0), (std::vector<int>{3}));
    EXPECT_EQ(index.uses(1), (std::vector<int>{4}));
    EXPECT_EQ(index.uses(2), (std::vector<int>{5}));
    EXPECT_EQ(index.usedBy(3), (std::vector<int>{0}));
    EXPECT_TRUE(index.usedBy(6).empty());
    for (std::size_t i = 0; i < index.scan().mentions.size(); ++i)
        EXPECT_FALSE(index.targets(i).empty()) << index.scan().mentions[i].name.fileName;

    // The swapped name keeps the text's spelling, so row 4 becomes "Page-8-New.pcx". Row 6 is used
    // by no model and keeps its earlier name.
    index.applyNames(entries);
    EXPECT_EQ(entries[3].name, "page-7-old.png");
    EXPECT_EQ(entries[4].name, "Page-8-New.pcx");
    EXPECT_EQ(entries[5].name, "both.pcx");
    EXPECT_EQ(entries[6].name, archive->entries[6].name);
}

TEST(ContentIndex, TwoNamesForOneHashNameNothing)
{
    // Precondition: the test only means something if the two names share one hash.
    ASSERT_EQ(hashOf("aq.pie"), hashOf("ba.pie")); // two names the game's hash cannot tell apart
    Catalogues none;
    const auto archive = load(ArchiveWriter()
                                  .wdg4()
                                  .list(1)
                                  .entry(hashOf("aq.pie"), "PIE 3\n")
                                  .entry(hashOf("one.txt"), "uses aq.pie and AQ.PIE\n")
                                  .entry(hashOf("two.txt"), "uses ba.pie\n")
                                  .build(),
                              none);
    ASSERT_TRUE(archive);
    Entries entries = archive->entries;
    const ContentIndex index = scanned(*archive);
    // name(row) gives the row's naming state. The two spellings of aq.pie count as a single
    // candidate, and the two candidates are listed in sorted order.
    const ContentName& name = index.name(0);
    EXPECT_EQ(name.state, ContentName::State::Ambiguous);
    EXPECT_EQ(name.candidates, (std::vector<std::string>{"aq.pie", "ba.pie"}));
    // An ambiguous name is not applied, so nothing is renamed.
    EXPECT_EQ(index.applyNames(entries), 0);
    EXPECT_EQ(entries[0].name, archive->entries[0].name);
    EXPECT_NE(index.infoLines(entries, 0).find("not named by the archive"), std::string::npos);
    // Links follow the hash, so both texts are users of row 0 even though neither gives it a name.
    EXPECT_EQ(index.usedBy(0), (std::vector<int>{1, 2})) << "both still use it";
}

TEST(ContentScan, NeverReadsMoreThanItsLimits)
{
    Catalogues none;
    // 10000 spaces with "late.pie\n" written at offset 9990, inside the last ten bytes.
    std::string big(10000, ' ');
    big.replace(9990, 9, "late.pie\n");
    const auto archive = load(ArchiveWriter()
                                  .wdg4()
                                  .list(1)
                                  .entry(hashOf("a.txt"), "first.pie " + std::string(200, ' '))
                                  .entry(hashOf("b.txt"), big)
                                  .entry(hashOf("c.txt"), "third.pie\n")
                                  .build(),
                              none);
    ASSERT_TRUE(archive);
    // ScanLimits is given as {per-entry limit, total budget}. In "entry limit", b is read only to
    // 5000 bytes, so late.pie is missed and b counts as unread. In "budget", the 1000 bytes go to
    // a (210) and 790 of b; b and c count as unread, and only first.pie is found. A budget of 0
    // reads nothing and leaves all three rows unread.
    const struct
    {
        const char* what;
        ScanLimits limits;
        std::uint64_t bytesRead;
        int unread;
        std::vector<std::string> found;
    } cases[] = {
        {"all", {1 << 20, 1 << 20}, 210 + 10000 + 10, 0, {"first.pie", "late.pie", "third.pie"}},
        {"entry limit", {5000, 1 << 20}, 210 + 5000 + 10, 1, {"first.pie", "third.pie"}},
        {"budget", {1 << 20, 1000}, 1000, 2, {"first.pie"}},
        {"no budget", {1 << 20, 0}, 0, 3, {}},
    };
    for (const auto& c : cases) {
        const ContentScan scan = scanContents(archive->entries, *archive->source, kExtensions, c.limits);
        EXPECT_EQ(scan.bytesRead, c.bytesRead) << c.what;
        EXPECT_EQ(scan.unread, c.unread) << c.what;
        std::vector<std::string> found;
        for (const FoundMention& m : scan.mentions)
            found.push_back(m.name.fileName);
        EXPECT_EQ(found, c.found) << c.what;
    }
}

TEST(ContentScan, AReadFailureEndsTheScanWithWhatItFound)
{
    // A source whose bytes after the first text cannot be read, like a file on a failing disk.
    class FailingSource final : public ByteSource
    {
    public:
        // Serves the bytes from the string, but throws ArchiveError for any read that starts at or
        // after failFrom.
        explicit FailingSource(std::string bytes, std::uint64_t failFrom)
            : m_bytes(std::move(bytes)), m_failFrom(failFrom)
        {}
        std::uint64_t size() const override { return m_bytes.size(); }
        std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t length) const override
        {
            if (offset >= m_failFrom)
                throw ArchiveError("Input/output error");
            return m_bytes.copy(buffer, length, static_cast<std::size_t>(offset));
        }

    private:
        std::string m_bytes;
        std::uint64_t m_failFrom;
    };
    Catalogues none;
    const std::string bytes = ArchiveWriter()
                                  .wdg4()
                                  .list(1)
                                  .entry(hashOf("a.txt"), "first.pie\n")
                                  .entry(hashOf("b.txt"), "second.pie\n")
                                  .build();
    const auto archive = load(bytes, none);
    ASSERT_TRUE(archive);
    // failFrom is row 1's data offset, so reading a.txt succeeds and the first read of b.txt
    // throws.
    const FailingSource failing(bytes, static_cast<std::uint64_t>(archive->entries[1].dataOffset));
    const ContentScan scan = scanContents(archive->entries, failing, kExtensions);
    // The scan does not throw. It stores the exception's message and keeps the mentions it found
    // before the failure.
    EXPECT_EQ(scan.error, "Input/output error");
    ASSERT_EQ(scan.mentions.size(), 1u);
    EXPECT_EQ(scan.mentions[0].name.fileName, "first.pie");
}

TEST(ContentIndex, EntryInformationLines)
{
    const ModArchive mod = modArchive();
    auto archive = load(mod.bytes, mod.catalogues);
    ASSERT_TRUE(archive);
    const ContentIndex index = scanned(*archive);
    index.applyNames(archive->entries);
    // The info lines are separated by "\r". Row 0 shows the text that named it, followed by its
    // uses and its users.
    EXPECT_EQ(index.infoLines(archive->entries, 0),
              "named by the archive: mystats.json\rUses: page-99-mod.png\rUsed by: mystats.json\r");
    // Row 5 was named by the catalogue, so it has no "named by the archive" line and only its
    // user.
    EXPECT_EQ(index.infoLines(archive->entries, 5), "Used by: mystats.json\r");
}

TEST(ContentIndex, ARepeatedNameAndAHashManyEntriesShareCostTheirSumNotTheirProduct)
{
    // One text naming a model a hundred thousand times, and two thousand empty entries with the
    // model's hash: every one of them is used by the text, yet the index keeps one mention.
    std::string text;
    // The text holds 100000 copies of "a.pie "; the 2000 entries below share that name's hash.
    for (int i = 0; i < 100000; ++i)
        text += "a.pie ";
    ArchiveWriter writer;
    writer.wdg4().list(1).entry(hashOf("names.txt"), text);
    for (int i = 0; i < 2000; ++i)
        writer.entry(hashOf("a.pie"), "");
    Catalogues none;
    const auto archive = load(writer.build(), none);
    ASSERT_TRUE(archive);
    const ContentIndex index = scanned(*archive);
    ASSERT_EQ(index.scan().mentions.size(), 1u);
    EXPECT_EQ(index.targets(0).size(), 2000u);
    const std::vector<int> used = index.uses(0);
    ASSERT_EQ(used.size(), 2000u);
    // The text is row 0, so the entries sharing the hash are rows 1 to 2000.
    EXPECT_EQ(used.front(), 1);
    EXPECT_EQ(used.back(), 2000);
    EXPECT_EQ(index.usedBy(1234), (std::vector<int>{0}));
    EXPECT_EQ(index.name(1234).name, "a.pie");
    // Each of the 2000 rows gets the one unambiguous name, so all of them count as named.
    EXPECT_EQ(index.namedCount(), 2000);
}

TEST(ContentScan, TheMentionsKeptStayWithinTheBudget)
{
    std::string text;
    // 5000 distinct names, one per line, all in one entry.
    for (int i = 0; i < 5000; ++i)
        text += "name" + std::to_string(i) + ".pie\n";
    Catalogues none;
    const auto archive = load(ArchiveWriter().wdg4().list(1).entry(hashOf("names.txt"), text).build(), none);
    ASSERT_TRUE(archive);
    const struct
    {
        const char* what;
        std::uint64_t budget;
        bool allKept;
    } cases[] = {
        {"room for all", 8u << 20, true},
        {"room for a few", text.size() + 4096, false},
    };
    for (const auto& c : cases) {
        const ContentScan scan =
            scanContents(archive->entries, *archive->source, kExtensions, {1 << 20, c.budget});
        EXPECT_EQ(scan.bytesRead, text.size()) << c.what;
        // Every mention is either kept or counted in mentionsLeftOut, and the whole text is read
        // in both cases.
        EXPECT_EQ(scan.mentions.size() + static_cast<std::size_t>(scan.mentionsLeftOut), 5000u) << c.what;
        EXPECT_EQ(scan.mentionsLeftOut == 0, c.allKept) << c.what;
        std::uint64_t kept = 0;
        for (const FoundMention& found : scan.mentions)
            kept += sizeof(FoundMention) + found.name.fileName.size() + found.name.directory.size();
        EXPECT_LE(kept, c.budget) << c.what;
    }
}

TEST(ContentScan, ReadsInFileOrderAndTrustsNamesThatSayWhatTheDataIs)
{
    // Records what the scan reads, offset and length.
    class RecordingSource final : public ByteSource
    {
    public:
        // Serves the bytes from the string and records every read's offset and length, in call
        // order.
        explicit RecordingSource(std::string bytes) : m_bytes(std::move(bytes)) {}
        std::uint64_t size() const override { return m_bytes.size(); }
        std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t length) const override
        {
            reads.emplace_back(offset, length);
            return m_bytes.copy(buffer, length, static_cast<std::size_t>(offset));
        }
        mutable std::vector<std::pair<std::uint64_t, std::size_t>> reads;

    private:
        std::string m_bytes;
    };
    Catalogues catalogues;
    // The catalogued types decide what is read. The TEXPAGE and MISCDATA rows are never read,
    // while the IMD row is read whole in one call.
    catalogues.names.addLine(hashKey(hashOf("shot.png")) + ",shot.png,TEXPAGE,texpages");
    catalogues.names.addLine(hashKey(hashOf("body.pie")) + ",body.pie,IMD,components");
    catalogues.names.addLine(hashKey(hashOf("notes.dat")) + ",notes.dat,MISCDATA,");
    const std::string first = "mentions first.pie " + std::string(1500, ' ');
    const std::string last = "mentions last.pie  " + std::string(1500, ' ');
    std::string bytes = ArchiveWriter()
                            .wdg4()
                            .list(1)
                            .entry(hashOf("unnamed.txt"), first) // 0: no name: its first bytes decide
                            .entry(hashOf("shot.png"), "text that is never read, a.pie\n")
                            .entry(hashOf("body.pie"), last) // 2: a model, read at once
                            .entry(hashOf("notes.dat"), "no text of the game's, b.pie\n") // 3: never read
                            .build();
    // Rows 0 and 2 trade places in the file: row 2's data comes first.
    const auto recordOf = [&bytes](const char* name) {
        // Locates an entry record by the four bytes of its hash; the record is taken to start four
        // bytes before them, with the data offset at record + 8.
        std::string key(4, '\0');
        tallowmere::testing::put32(key, 0, hashOf(name));
        return bytes.find(key) - 4;
    };
    const std::size_t record0 = recordOf("unnamed.txt");
    const std::size_t record2 = recordOf("body.pie");
    const std::uint32_t offset0 = tallowmere::testing::get32(bytes, record0 + 8);
    // Swaps the data offsets of rows 0 and 2, so the file order no longer matches the row order.
    tallowmere::testing::put32(bytes, record0 + 8, tallowmere::testing::get32(bytes, record2 + 8));
    tallowmere::testing::put32(bytes, record2 + 8, offset0);

    const auto archive = load(bytes, catalogues);
    ASSERT_TRUE(archive);
    const RecordingSource source(bytes);
    const ContentScan scan = scanContents(archive->entries, source, kExtensions);
    const auto at0 = static_cast<std::uint64_t>(archive->entries[0].dataOffset);
    const auto at2 = static_cast<std::uint64_t>(archive->entries[2].dataOffset);
    // Confirms the swap took effect: row 2's data now comes before row 0's.
    ASSERT_LT(at2, at0);
    // Reads go in file order. Row 2, a model, is read whole. Unnamed row 0 is read first as 1024
    // bytes, which decide whether it is read at all, and then as the rest.
    const std::vector<std::pair<std::uint64_t, std::size_t>> expected = {
        {at2, last.size()}, {at0, 1024}, {at0 + 1024, first.size() - 1024}};
    EXPECT_EQ(source.reads, expected);
    ASSERT_EQ(scan.mentions.size(), 2u);
    // Row 0 now holds the bytes written for row 2, and row 2 those written for row 0.
    EXPECT_EQ(scan.mentions[0].row, 0) << "mentions stay in row order";
    EXPECT_EQ(scan.mentions[0].name.fileName, "last.pie");
    EXPECT_EQ(scan.mentions[1].row, 2);
    EXPECT_EQ(scan.mentions[1].name.fileName, "first.pie");
}

// A resource list among the archive's texts is read as one: the "directory" line above a file
// line gives that file its directory, as the game's lists give them.
TEST(ContentScan, AResourceListGivesItsFilesTheirDirectories)
{
    // The comment line is skipped, and a "directory" line with an empty string gives the files
    // after it no directory.
    const std::string list = "/* the mod */\n"
                             "directory \"models/tanks\"\n"
                             "file IMD \"mytank.pie\"\n"
                             "directory \"texpages\"\n"
                             "file TEXPAGE \"page-77-mine.png\"\n"
                             "directory \"\"\n"
                             "file SBODY \"plain.json\"\n";
    const std::string bytes = ArchiveWriter()
                                  .wdg4()
                                  .list(1, {{0x5C66u, hashOf("names.wrf"), list},
                                            {0x4E14u, hashOf("mytank.pie"), "PIE 3\n"},
                                            {0x4E15u, hashOf("page-77-mine.png"), "x"},
                                            {0x4E16u, hashOf("plain.json"), "{}"}})
                                  .build();
    // An empty Catalogues, so only the list can name rows 1 to 3.
    auto archive = load(bytes, Catalogues());
    ASSERT_TRUE(archive);
    const ContentIndex index = scanned(*archive);
    index.applyNames(archive->entries);
    const struct
    {
        int row;
        const char* name;
        const char* directory;
    } named[] = {
        {1, "mytank.pie", "models\\tanks"},
        {2, "page-77-mine.png", "texpages"},
        {3, "plain.json", ""},
    };
    for (const auto& n : named) {
        EXPECT_EQ(archive->entries[n.row].name, n.name);
        EXPECT_EQ(archive->entries[n.row].directory, n.directory) << n.name;
    }
}

// Who names an entry first: the name catalogue, the remembered names (a map file's too: the name
// the user gave it, over its tag's), and only then the archive's texts.
TEST(ContentIndex, RememberedNamesComeAfterTheCatalogueAndBeforeTheTexts)
{
    Catalogues catalogues;
    catalogues.names.addLine(hashKey(hashOf("catalogued.pie")) + ",catalogued.pie,IMD,cat");
    // Three names are remembered with type IMD and directory "mine", including the map file's
    // name.
    for (const char* name : {"catalogued.pie", "remembered.pie", "Feat.bjo"})
        catalogues.remembered.add(name, "IMD", "mine");
    // The text mentions every one of them, with a directory of its own.
    const std::string text = "other/catalogued.pie other/remembered.pie other/texted.pie";
    const std::string bytes = ArchiveWriter()
                                  .wdg4()
                                  .list(1, {{0x4E14u, hashOf("catalogued.pie"), "a"},
                                            {0x4E14u, hashOf("remembered.pie"), "b"},
                                            {0x4E14u, hashOf("texted.pie"), "c"},
                                            {0x0E778391u, hashOf("Feat.bjo"), "feat and more"},
                                            {0x0E778391u, hashOf("readme.txt"), text}})
                                  .build();
    auto archive = load(bytes, catalogues);
    ASSERT_TRUE(archive);
    scanned(*archive).applyNames(archive->entries);
    const struct
    {
        int row;
        const char* name;
        const char* directory;
        bool remembered;
    } named[] = {
        {0, "catalogued.pie", "cat", false},
        {1, "remembered.pie", "mine", true},
        {2, "texted.pie", "other", false},
        {3, "Feat.bjo", "mine", true},
    };
    for (const auto& n : named) {
        const Entry& entry = archive->entries[n.row];
        EXPECT_EQ(entry.name, n.name);
        EXPECT_EQ(entry.directory, n.directory) << n.name;
        EXPECT_EQ(entry.remembered, n.remembered) << n.name;
    }
    // The remembered type is shown while the record still has that type.
    EXPECT_EQ(archive->entries[1].type, "IMD");
}
