/*
 * Exercises loadArchive on archives built in memory by ArchiveWriter, checking WDG4 and WDG5
 * headers, the resource-list table, directory records and data offsets, the foreign-magic
 * question, the entry limit, damaged and truncated input, and the progress and acceptance
 * callbacks. The helpers below feed bytes through a MemorySource with a small fixed catalogue, so
 * only hashes listed there resolve to names, and any other hash comes back as '$' plus hex. The
 * hand-patched tests rely on this layout. The resource-list count is at offset 4. WDG4 starts its
 * table at 8, while WDG5 has a 32-byte header with the name field at 8, the id at 24 and the
 * required count at 28, followed by 20-byte required records. Each table record is 12 bytes (hash,
 * directory offset, entry count), and each directory record is 20 bytes (type hash, name hash,
 * data offset, size, then two bytes at 16 and 17, the second being the texture page).
 */
#include "archive/ArchiveLoader.h"
#include "archive/ArchiveError.h"
#include "tests/support/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tallowmere;
using tallowmere::testing::ArchiveWriter;
using tallowmere::testing::EntrySpec;
using tallowmere::testing::put32;

namespace {

// Type hash that entry() gives by default and that the hand-built records use; it is in no
// catalogue line.
constexpr std::uint32_t kMisc = 0x0E778391u;

// Each name line holds a hex hash first and the reported name second, so 0xABC123 resolves to
// known.txt and 0x5E6F7081 to base.wrf.
Catalogues demoCatalogues()
{
    Catalogues c;
    c.names.addLine("abc123,known.txt,TEXT,dir\\sub");
    c.names.addLine("5e6f7081,base.wrf,WRF,wrf");
    c.names.addLine("feed,plain.bin,BIN,");
    c.types.addLine("IMD,2fa8c31,pie");
    return c;
}

// Only the hashes and data are set here; flags, texture page and pass-through keep their EntrySpec
// defaults unless a test changes them.
EntrySpec entry(std::uint32_t name, std::string data, std::uint32_t type = kMisc)
{
    EntrySpec made;
    made.nameHash = name;
    made.typeHash = type;
    made.data = std::move(data);
    return made;
}

// The default catalogue is rebuilt on each call. When asked is given, it counts how often the
// loader puts the foreign-magic question, and the answer is fixed for the whole call.
LoadOutcome load(const std::string& bytes, const Catalogues& catalogues = demoCatalogues(),
                 ForeignMagicAnswer answer = ForeignMagicAnswer::Abort, int* asked = nullptr)
{
    LoadCallbacks callbacks;
    callbacks.foreignMagic = [&] {
        if (asked)
            ++*asked;
        return answer;
    };
    return loadArchive(std::make_shared<MemorySource>(bytes), "/data/archives/test.wdg", catalogues,
                       callbacks);
}

// EXPECT_EQ records a wrong status but lets the test go on, so the throw keeps a missing archive
// from being dereferenced; gtest then reports the exception as a failure of that test.
const LoadedArchive& loaded(const LoadOutcome& outcome)
{
    EXPECT_EQ(outcome.status, LoadStatus::Loaded) << outcome.error;
    if (!outcome.archive)
        throw std::runtime_error("not loaded: " + outcome.error);
    return *outcome.archive;
}

} // namespace

// A WDG4 header is just the magic and the list count, so the table starts at 8. It has no id, name
// or required fields, and the loader reports '0' and 'warzone' for them. The list hash is
// catalogued, so it shows as 'base.wrf (1)' with its entry count.
TEST(ArchiveLoader, Wdg4HeaderAndTableAtOffset8)
{
    ArchiveWriter w;
    w.wdg4().list(0x5E6F7081u, {entry(0xABC123u, "hello!")});
    const std::string bytes = w.build();
    EXPECT_EQ(w.tableOffset(), 8u);
    const auto outcome = load(bytes);
    const LoadedArchive& a = loaded(outcome);
    EXPECT_EQ(a.header.version, 4);
    EXPECT_EQ(a.header.internalId, "0");
    EXPECT_EQ(a.header.internalName, "warzone");
    EXPECT_TRUE(a.header.required.empty());
    EXPECT_EQ(a.header.resourceLists, std::vector<std::string>{"base.wrf (1)"});
    ASSERT_EQ(a.entries.count(), 1);
    EXPECT_EQ(a.entries[0].name, "known.txt");
    EXPECT_EQ(a.entries[0].resourceList, "base.wrf");
}

TEST(ArchiveLoader, Wdg5HeaderWithRequiredArchives)
{
    for (int required : {0, 2}) {
        ArchiveWriter w;
        w.wdg5(4294967295u, "campaign");
        for (int i = 0; i < required; ++i)
            w.required(static_cast<std::uint32_t>(10 + i), "req" + std::to_string(i));
        w.list(0x0A11CE36u).list(0x0A11CE37u);
        // 32 header bytes plus 20 per required record: 32 with none, 32 + 2 * 20 = 72 with two.
        // Required records read back as '(id) name', so id 11 and req1 become '(11) req1'.
        EXPECT_EQ(w.tableOffset(), required ? 72u : 32u);
        const auto outcome = load(w.build());
        const LoadedArchive& a = loaded(outcome);
        EXPECT_EQ(a.header.internalId, "4294967295");
        EXPECT_EQ(a.header.internalName, "campaign");
        EXPECT_EQ(a.header.required.size(), static_cast<std::size_t>(required));
        if (required) {
            EXPECT_EQ(a.header.required[1], "(11) req1");
        }
        // Neither list hash is catalogued, so each shows as '$' plus hex without the leading zero,
        // with an entry count of 0.
        EXPECT_EQ(a.header.resourceLists, (std::vector<std::string>{"$A11CE36.wrf (0)", "$A11CE37 (0)"}));
        EXPECT_EQ(a.entries.count(), 0);
    }
}

TEST(ArchiveLoader, InternalNameFieldWithoutNulRunsIntoTheIdField)
{
    std::string bytes = ArchiveWriter().wdg5(0x41414141u, "0123456789abcdef").build();
    const auto outcome = load(bytes);
    // The 16-byte name field has no NUL, so reading runs on into the id field that follows, whose
    // four 0x41 bytes add 'AAAA'.
    EXPECT_EQ(loaded(outcome).header.internalName, "0123456789abcdefAAAA");
}

// Directory records hold data offsets relative to the data area that starts right after the
// records; the loader reports absolute file positions.
TEST(ArchiveLoader, EntryFieldsAndAbsoluteDataOffsets)
{
    EntrySpec a = entry(0xFEEDu, "0123456789");
    a.softwareFlag = 2;
    a.texturePage = 254;
    EntrySpec pass = entry(0x1u, "");
    pass.passThrough = true;
    ArchiveWriter w;
    w.wdg5(1, "x").list(0x5E6F7081u, {entry(0x2u, "abc"), a, pass});
    const std::string bytes = w.build();
    const auto outcome = load(bytes);
    const LoadedArchive& archive = loaded(outcome);
    ASSERT_EQ(archive.entries.count(), 3);
    // 32-byte header, no required records, one 12-byte list record and three 20-byte directory
    // records put the data area at 104. The 3-byte 'abc' then fills 104..106, and the second entry
    // starts at 107.
    const std::int64_t dataArea = 32 + 12 + 3 * 20;
    EXPECT_EQ(archive.entries[0].dataOffset, dataArea);
    EXPECT_EQ(archive.entries[1].dataOffset, dataArea + 3);
    EXPECT_EQ(bytes.substr(static_cast<std::size_t>(archive.entries[1].dataOffset), 10), "0123456789");
    EXPECT_EQ(archive.entries[1].size, 10u);
    EXPECT_EQ(archive.entries[1].softwareFlag, 2);
    EXPECT_EQ(archive.entries[1].texturePage, 254);
    EXPECT_TRUE(archive.entries[2].passThrough);
    // The pass-through entry has 0xFFFFFFFF as both size and offset. Its expected offset,
    // 0xFFFFFFFF + 104 = 4294967399, needs the sum taken in 64 bits.
    EXPECT_EQ(archive.entries[2].size, 4294967295u);
    EXPECT_EQ(archive.entries[2].dataOffset, 0xFFFFFFFFll + dataArea) << "summed in 64 bits";
}

// An entry is pass-through only when both its data offset and its size are 0xFFFFFFFF; either
// marker alone leaves an ordinary entry.
TEST(ArchiveLoader, PassThroughNeedsBothMarkers)
{
    ArchiveWriter w;
    w.wdg4().list(1, {entry(0x10, "abcdefgh"), entry(0x11, "abcdefgh")});
    std::string bytes = w.build();
    // 8-byte WDG4 header plus one 12-byte list record puts the directory at 20. From there, +8 is
    // the first record's data offset and 20 + 12 is the second record's size.
    const std::size_t dir = 8 + 12;
    put32(bytes, dir + 8, 0xFFFFFFFFu);       // only the data offset
    put32(bytes, dir + 20 + 12, 0xFFFFFFFFu); // only the size
    const auto outcome = load(bytes);
    const LoadedArchive& a = loaded(outcome);
    EXPECT_FALSE(a.entries[0].passThrough);
    EXPECT_FALSE(a.entries[1].passThrough);
}

TEST(ArchiveLoader, DirectoriesAreFoundByOffsetAnywhere)
{
    // A directory at D = 1000 holding 3 entries has its data area at 1060.
    std::string bytes = ArchiveWriter().wdg4().build();
    // Patches an empty WDG4 into one list whose directory sits at 1000 with three records, so the
    // loader must seek by the table's offset rather than read straight on.
    put32(bytes, 4, 1);
    put32(bytes, 8, 0x5E6F7081u);
    put32(bytes, 12, 1000);
    put32(bytes, 16, 3);
    // 1060 + 30 holds the three 10-byte data blocks, and the 'z' padding fills the gap before the
    // directory.
    bytes.resize(1060 + 30, 'z');
    // Record j has data offset 10j and size 10, so the loader adds the data area: 1060 + 20 = 1080
    // for j = 2.
    for (std::uint32_t j = 0; j < 3; ++j) {
        put32(bytes, 1000 + 20 * j, kMisc);
        put32(bytes, 1000 + 20 * j + 4, 0x100 + j);
        put32(bytes, 1000 + 20 * j + 8, 10 * j);
        put32(bytes, 1000 + 20 * j + 12, 10);
        bytes[1000 + 20 * j + 16] = 0;
        bytes[1000 + 20 * j + 17] = 0;
    }
    const auto outcome = load(bytes);
    const LoadedArchive& a = loaded(outcome);
    ASSERT_EQ(a.entries.count(), 3);
    EXPECT_EQ(a.entries[0].dataOffset, 1060);
    EXPECT_EQ(a.entries[2].dataOffset, 1080);
}

// A lowercase magic is foreign, so the callback runs once per load. Abort ends the load as
// Abandoned and Retry as RetryRequested.
TEST(ArchiveLoader, ForeignMagicAsksAndFollowsTheAnswer)
{
    const std::string lower = ArchiveWriter().magic("wdg4").list(0x5E6F7081u).build();
    int asked = 0;
    EXPECT_EQ(load(lower, demoCatalogues(), ForeignMagicAnswer::Abort, &asked).status, LoadStatus::Abandoned);
    EXPECT_EQ(load(lower, demoCatalogues(), ForeignMagicAnswer::Retry, &asked).status,
              LoadStatus::RetryRequested);
    EXPECT_EQ(asked, 2);

    // Read with the WDG5 layout whatever the magic says.
    const std::string wdg5 = ArchiveWriter().wdg5(7, "forced").magic("ZZZZ").list(0x5E6F7081u).build();
    // ReadAsWdg5 reads the 'ZZZZ' file with the WDG5 layout, so its name field is read and version
    // 5 is reported. A two-byte file cannot hold a magic and, answered Abort by default, ends
    // Abandoned.
    const auto outcome = load(wdg5, demoCatalogues(), ForeignMagicAnswer::ReadAsWdg5);
    EXPECT_EQ(loaded(outcome).header.internalName, "forced");
    EXPECT_EQ(outcome.archive->header.version, 5);

    // Too short for a magic at all.
    EXPECT_EQ(load("WD").status, LoadStatus::Abandoned);
}

TEST(ArchiveLoader, CapacityIs5001Entries)
{
    for (const int count : {5001, 5002}) {
        std::vector<EntrySpec> entries(static_cast<std::size_t>(count), entry(0x77, "x"));
        ArchiveWriter w;
        // Neither list alone nears the limit, so it counts entries across all lists: 5001 in total
        // load, and 5002 fail with no archive.
        w.wdg4().list(1, std::vector<EntrySpec>(entries.begin(), entries.begin() + 2500));
        w.list(2, std::vector<EntrySpec>(entries.begin() + 2500, entries.end()));
        const auto outcome = load(w.build());
        if (count == 5001) {
            EXPECT_EQ(loaded(outcome).entries.count(), 5001);
        } else {
            EXPECT_EQ(outcome.status, LoadStatus::Failed);
            EXPECT_EQ(outcome.error, errors::kTooManyEntries);
            EXPECT_EQ(outcome.archive, nullptr);
        }
    }
}

// Damaged archives end on the error path with a description; nothing loops or allocates without
// bound.
TEST(ArchiveLoader, DamagedCountsAndOffsetsFail)
{
    // One required record and one list put the table at 32 + 20 = 52, so table + 4 is the
    // directory offset and table + 8 is the entry count.
    ArchiveWriter w;
    w.wdg5(3, "damaged").required(1, "mp").list(0x5E6F7081u, {entry(0xABC123u, "payload!")});
    const std::string good = w.build();
    const std::size_t table = w.tableOffset();
    struct Case
    {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
        const char* error;
    };
    // Offset 4 is the resource-list count and 28 the required count. Here values of 2^31 or more
    // report overflow and large ones below it report reading past the end. 0x0CCCCCCD records of
    // 20 bytes make 2^32 + 4 bytes and must still be past the end, while a directory offset of
    // 0x7FFFFFFF reports a bad position.
    const Case cases[] = {
        {"resource-list count past the end", 4, 0xFFFF, errors::kReadPastEnd},
        {"resource-list count above 2^31", 4, 0xFFFFFFFFu, errors::kOverflow},
        {"required count past the end", 28, 1000000, errors::kReadPastEnd},
        {"required count of 0x0CCCCCCD", 28, 0x0CCCCCCDu, errors::kReadPastEnd},
        {"entry count past the end", table + 8, 0x15555556u, errors::kReadPastEnd},
        {"entry count above 2^31", table + 8, 0x80000000u, errors::kOverflow},
        {"directory beyond the end", table + 4, static_cast<std::uint32_t>(good.size()),
         errors::kReadPastEnd},
        {"directory above 2^31", table + 4, 0x80000000u, errors::kOverflow},
        {"directory near 2^31", table + 4, 0x7FFFFFFFu, errors::kBadPosition},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        put32(bytes, c.offset, c.value);
        const auto outcome = load(bytes);
        EXPECT_EQ(outcome.status, LoadStatus::Failed) << c.what;
        EXPECT_EQ(outcome.error, c.error) << c.what;
        // Even on failure, the outcome carries the internal name from the header.
        EXPECT_EQ(outcome.internalName, std::optional<std::string>("damaged")) << c.what;
    }
}

// Every prefix of a small archive ends in one of three known ways: no magic (the foreign-magic
// question, answered Abort), a number cut short (the loader's "Read past end of file"), or, once
// every directory byte is in the file, the whole archive with only entry data missing. A map
// file cut short keeps its tag's name as long as the tag's four bytes are there.
TEST(ArchiveLoader, EveryTruncatedPrefixEndsTheKnownWay)
{
    ArchiveWriter w;
    w.wdg5(3, "trunc")
        .required(1, "mp")
        .list(0x5E6F7081u, {entry(0xABC123u, "payload!"), entry(0x99, "feat1234")});
    const std::string good = w.build();
    //   0 header (32)   32 required record (20)   52 list record (12)   64 directory (2 x 20)
    // 104 "payload!"   112 "feat1234"   120 end. The last byte the loader reads is the second
    // record's texture page at 64 + 20 + 17.
    constexpr std::size_t kLoadsFrom = 64 + 20 + 17 + 1, kTag = 112, kEnd = 120;
    // Confirms the layout in the comment above before relying on kLoadsFrom = 102 and kTag = 112.
    ASSERT_EQ(good.size(), kEnd);
    ASSERT_EQ(good.substr(kTag, 4), "feat");

    for (std::size_t n = 0; n <= good.size(); ++n) {
        int asked = 0;
        const auto outcome = load(good.substr(0, n), demoCatalogues(), ForeignMagicAnswer::Abort, &asked);
        // Under four bytes there is no magic to compare, so the question is put once and Abort
        // ends the load as Abandoned.
        if (n < 4) {
            EXPECT_EQ(outcome.status, LoadStatus::Abandoned) << n;
            EXPECT_EQ(asked, 1) << n;
            continue;
        }
        EXPECT_EQ(asked, 0) << n;
        // From four bytes on, the WDG5 magic passes and the question is never asked. Up to 101
        // bytes, some header, table or directory number is cut short.
        if (n < kLoadsFrom) {
            EXPECT_EQ(outcome.status, LoadStatus::Failed) << n;
            EXPECT_EQ(outcome.error, errors::kReadPastEnd) << n;
            EXPECT_EQ(outcome.archive, nullptr) << n;
            continue;
        }
        // From 102 bytes every directory field is present, so headers and entries load in full
        // even when entry data is missing.
        ASSERT_EQ(outcome.status, LoadStatus::Loaded) << n << ": " << outcome.error;
        const LoadedArchive& archive = *outcome.archive;
        EXPECT_EQ(archive.header.internalName, "trunc") << n;
        EXPECT_EQ(archive.header.required, std::vector<std::string>{"(1) mp"}) << n;
        EXPECT_EQ(archive.header.resourceLists, std::vector<std::string>{"base.wrf (2)"}) << n;
        ASSERT_EQ(archive.entries.count(), 2) << n;
        EXPECT_EQ(archive.entries[0].name, "known.txt") << n;
        EXPECT_EQ(archive.entries[0].dataOffset, 104) << n;
        const Entry& map = archive.entries[1];
        EXPECT_EQ(map.size, 8u) << n;
        EXPECT_EQ(map.dataOffset, 112) << n;
        // Hash 0x99 is in no catalogue. Once its data's first four bytes 'feat' are in the file,
        // the loader names it Feat.bjo in Map1 and marks it a map file; before that it stays '$99'
        // with no directory.
        if (n >= kTag + 4) {
            EXPECT_EQ(map.name, "Feat.bjo") << n;
            EXPECT_EQ(map.directory, "Map1") << n;
            EXPECT_TRUE(map.mapFile) << n;
        } else {
            EXPECT_EQ(map.name, "$99") << n;
            EXPECT_EQ(map.directory, "") << n;
            EXPECT_FALSE(map.mapFile) << n;
        }
    }
}

// The path overload opens the file itself, and a missing file fails with the system's text for
// that error.
TEST(ArchiveLoader, OpeningAMissingFileFailsWithTheSystemsDescription)
{
    const auto outcome = loadArchive("/nonexistent/archive.wdg", demoCatalogues(), {});
    EXPECT_EQ(outcome.status, LoadStatus::Failed);
    EXPECT_EQ(outcome.error, "No such file or directory");
    // loadFailureMessage joins 'Error: ', the message and the path, with carriage returns between
    // them.
    EXPECT_EQ(loadFailureMessage(outcome.error, "/x/a.wdg"), "Error: \rNo such file or directory\r/x/a.wdg");
}

// The caption is the part after the last '/' (the whole string when there is none), followed by a
// fixed suffix.
TEST(ArchiveLoader, CaptionIsTheFileNamePart)
{
    EXPECT_EQ(archiveCaption("/games/wz2100/warzone.wdg"), "warzone.wdg - Tallowmere");
    EXPECT_EQ(archiveCaption("plain.wdg"), "plain.wdg - Tallowmere");
}

TEST(ArchiveLoader, ProgressEndsAtZero)
{
    ArchiveWriter w;
    w.wdg4().list(1, {entry(1, "a"), entry(2, "b")}).list(2, {entry(3, "c")});
    LoadCallbacks callbacks;
    std::vector<int> seen;
    callbacks.progress = [&](int p) { seen.push_back(p); };
    loadArchive(std::make_shared<MemorySource>(w.build()), "a.wdg", demoCatalogues(), callbacks);
    // Two lists each count for half: the first list's two entries report 0 and 25, the second
    // list's single entry 50, and the run ends with 0.
    EXPECT_EQ(seen, (std::vector<int>{0, 25, 50, 0})) << "i/n + j/n_ent/n: 0, 0.25, 0.5";
}

// The file is taken for an archive once its magic passes, or the user has it read as WDG5; the
// window names it in its caption there, before anything else of it is read or can fail.
TEST(ArchiveLoader, AcceptedOnceTheMagicPasses)
{
    ArchiveWriter good;
    good.wdg5(7, "x").list(1, {entry(1, "a")});
    const std::string wdg5 = good.build();
    std::string foreign = wdg5;
    // Lowercasing the magic makes a foreign file that is otherwise the valid WDG5 archive.
    foreign.replace(0, 4, "wdg5");

    struct Case
    {
        const char* what;
        std::string bytes;
        ForeignMagicAnswer answer;
        LoadStatus status;
        bool accepted;
    };
    // Acceptance comes once the magic passes or ReadAsWdg5 is chosen, even if reading fails later,
    // as in the 21-byte case cut inside the 32-byte header. Abort, Retry and a file too short for
    // a magic never accept.
    const Case cases[] = {
        {"WDG5", wdg5, ForeignMagicAnswer::Abort, LoadStatus::Loaded, true},
        {"WDG5 cut short after its magic", wdg5.substr(0, 21), ForeignMagicAnswer::Abort, LoadStatus::Failed,
         true},
        {"WDG4", ArchiveWriter().wdg4().build(), ForeignMagicAnswer::Abort, LoadStatus::Loaded, true},
        {"foreign, read as WDG5", foreign, ForeignMagicAnswer::ReadAsWdg5, LoadStatus::Loaded, true},
        {"foreign, abandoned", foreign, ForeignMagicAnswer::Abort, LoadStatus::Abandoned, false},
        {"foreign, another file", foreign, ForeignMagicAnswer::Retry, LoadStatus::RetryRequested, false},
        {"shorter than a magic", "WDG", ForeignMagicAnswer::Abort, LoadStatus::Abandoned, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> events;
        LoadCallbacks callbacks;
        callbacks.foreignMagic = [&] {
            events.push_back("magic?");
            return c.answer;
        };
        callbacks.accepted = [&] { events.push_back("accepted"); };
        // Consecutive progress calls collapse into one event, so events keeps the order of kinds
        // rather than every value.
        callbacks.progress = [&](int) {
            if (events.empty() || events.back() != "progress")
                events.push_back("progress");
        };
        const LoadOutcome outcome =
            loadArchive(std::make_shared<MemorySource>(c.bytes), "t.wdg", demoCatalogues(), callbacks);
        EXPECT_EQ(outcome.status, c.status) << outcome.error;
        const auto at = std::find(events.begin(), events.end(), "accepted");
        EXPECT_EQ(std::count(events.begin(), events.end(), "accepted"), c.accepted ? 1 : 0);
        // If no progress event came, find returns end, so the check only requires that acceptance
        // was recorded.
        if (c.accepted) {
            EXPECT_LT(at - events.begin(),
                      std::find(events.begin(), events.end(), "progress") - events.begin())
                << "before the first progress";
        }
    }
}
