// What verify finds in archives laid out wrong, and what it only notes.

#include "archive/ArchiveVerifier.h"
#include "archive/ArchiveError.h"
#include "archive/ArchiveLoader.h"
#include "archive/ArchiveRecords.h"
#include "archive/ArchiveWriter.h"
#include "archive/WdgFormat.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/DemoArchives.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

EntrySpec entryOf(std::uint32_t name, std::string data)
{
    EntrySpec made;
    made.nameHash = name;
    made.data = std::move(data);
    return made;
}

// WDG4, two lists of two entries:
//   0 header, 8 table (2 x 12), 32 directory A (2 x 20), 72 data "aaaa" "bbbbbb",
//   82 directory B (2 x 20), 122 data "cc" "dddd"; the file ends at 128.
std::string base()
{
    return ArchiveWriter()
        .wdg4()
        .list(0x11, {entryOf(0x21, "aaaa"), entryOf(0x22, "bbbbbb")})
        .list(0x12, {entryOf(0x23, "cc"), entryOf(0x24, "dddd")})
        .build();
}

std::string joined(const std::vector<VerifyFinding>& findings)
{
    std::string text;
    for (const VerifyFinding& finding : findings)
        text += finding.where + ": " + finding.what + "\n";
    return text;
}

struct Case
{
    const char* name;
    std::function<void(std::string&)> damage;
    const char* problem; // in the problems' text; null: no problem
    const char* note;    // in the notes' text; null: none (when there is no problem)
};

TEST(ArchiveVerifierTest, findsProblemsAndNotes)
{
    ASSERT_EQ(base().size(), 128u);
    const Case cases[] = {
        {"intact", [](std::string&) {}, nullptr, nullptr},
        {"truncated inside the data", [](std::string& b) { b.resize(125); },
         "list 2 entry 2 (row 3, hash 24): its data (4 bytes at byte 124) runs past the end", nullptr},
        {"directory past the end", [](std::string& b) { put32(b, 8 + 12 + 4, 120); },
         "resource list 2 (hash 12): its directory of 2 entries at byte 120 ends at byte 160, past the end",
         nullptr},
        {"directory over the table", [](std::string& b) { put32(b, 8 + 4, 16); },
         "overlaps the header or the resource-list table", nullptr},
        {"directories overlapping", [](std::string& b) { put32(b, 8 + 12 + 4, 52); },
         "overlaps the directory of resource list 1", nullptr},
        {"data over a directory", [](std::string& b) { put32(b, 32 + 8, 12); },
         "overlaps the directory of resource list 2", nullptr},
        {"counts past the file", [](std::string& b) { put32(b, 8 + 8, 1000); }, "past the end of the file",
         nullptr},
        {"table past the end", [](std::string& b) { put32(b, 4, 50); },
         "the table of 50 resource lists would end", nullptr},
        {"foreign magic", [](std::string& b) { b[3] = '6'; }, "does not begin with WDG4 or WDG5", nullptr},
        {"same name hash twice", [](std::string& b) { put32(b, 32 + 20 + 4, 0x21); }, nullptr,
         "has the same name hash as row 0"},
        {"shared data",
         [](std::string& b) {
             put32(b, 82 + 20 + 8, 0);
             put32(b, 82 + 20 + 12, 2);
         },
         nullptr, "is shared with list 2 entry 1"},
        {"bytes behind the end", [](std::string& b) { b += "xyz"; }, nullptr,
         "bytes 128 to 130 (3 bytes) belong to no record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = base();
        c.damage(bytes);
        const VerifyReport report = verifyArchive(MemorySource(bytes));
        const std::string problems = joined(report.problems);
        const std::string notes = joined(report.notes);
        if (c.problem) {
            EXPECT_NE(problems.find(c.problem), std::string::npos) << problems;
        } else {
            EXPECT_EQ(problems, "");
        }
        // A damaged layout leaves bytes no record accounts for: notes beside a problem are not
        // checked.
        if (c.note) {
            EXPECT_NE(notes.find(c.note), std::string::npos) << notes;
        } else if (!c.problem) {
            EXPECT_EQ(notes, "");
        }
    }
}

TEST(ArchiveVerifierTest, theDemoArchivesAreClean)
{
    for (const std::string& archive : {demoArchive(), demoArchive4()}) {
        const VerifyReport report = verifyArchive(MemorySource(archive));
        EXPECT_EQ(joined(report.problems) + joined(report.notes), "");
        EXPECT_GT(report.entries, 0u);
    }
}

} // namespace

namespace {

// Verify, the loader and the writers judge an archive by one reading of its records: an archive
// verify passes is one the loader reads, and the writers refuse to make one it would not.
TEST(ArchiveVerifierTest, agreesWithTheLoader)
{
    const struct
    {
        const char* name;
        std::function<std::string()> archive;
        bool readable;
    } cases[] = {
        {"intact", base, true},
        {"one entry more than the entry table holds",
         [] {
             ArchiveWriter writer;
             writer.wdg4().list(1);
             for (std::uint32_t i = 0; i <= static_cast<std::uint32_t>(wdg::kEntryCapacity); ++i)
                 writer.entry(0x100 + i, "");
             return writer.build();
         },
         false},
        {"required-archive names without a NUL, whose texts run on past the text budget",
         [] {
             ArchiveWriter writer;
             writer.wdg5(0x01010101u, "abcdefghijklmnop");
             for (int i = 0; i < 700; ++i)
                 writer.required(0x01010101u, "qrstuvwxyz012345");
             return writer.list(1, {entryOf(2, "x")}).build();
         },
         false},
        {"an empty list whose unused directory offset lies past the end",
         [] {
             std::string bytes = base();
             put32(bytes, 8 + 12 + 8, 0);      // list 2 holds no entries
             put32(bytes, 8 + 12 + 4, 100000); // and its directory lies nowhere
             return bytes;
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = std::make_shared<MemorySource>(c.archive());
        const LoadOutcome loaded = loadArchive(source, "x.wdg", Catalogues(), {});
        const VerifyReport report = verifyArchive(*source);
        EXPECT_EQ(loaded.status == LoadStatus::Loaded, c.readable) << loaded.error;
        EXPECT_EQ(report.ok(), c.readable) << joined(report.problems);
        bool recordsRead = true;
        ArchiveRecords records;
        try {
            records = readArchiveRecords(*source);
        } catch (const ArchiveError&) {
            recordsRead = false;
        }
        EXPECT_EQ(recordsRead, c.readable);
    }

    // The writers refuse to make what the loader refuses: too many entries are refused before
    // anything is written.
    ArchiveRecords tooMany;
    tooMany.lists.resize(2);
    tooMany.lists[0].entries.resize(static_cast<std::size_t>(wdg::kEntryCapacity));
    tooMany.lists[1].entries.resize(1);
    EXPECT_NE(layoutProblem(tooMany).find("5002 entries"), std::string::npos) << layoutProblem(tooMany);
    tooMany.lists[1].entries.clear();
    EXPECT_EQ(layoutProblem(tooMany), "");
}

} // namespace
