// Reading an archive's records and writing them again: byte for byte the same for archives in the
// canonical layout (every archive the test writer builds is), the canonical layout with every
// record and byte of data equal for any other, and a refusal before writing anything for what
// the format cannot hold. Edits are checked against a plain model of what the archive should
// hold, over random archives and random edit sequences.

#include "archive/ArchiveLoader.h"
#include "archive/ArchiveRecords.h"
#include "archive/ArchiveVerifier.h"
#include "archive/ArchiveWriter.h"
#include "pack/ArchiveEdits.h"
#include "pack/ArchiveLock.h"
#include "pack/ArchiveSave.h"
#include "tests/support/ArchiveModel.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/DemoArchives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace tallowmere;
using namespace tallowmere::testing;
namespace fs = std::filesystem;

namespace {

// Collects every byte writeArchive hands it into one string, in call order, so a rewrite can be
// compared with its input whole; write returns 0 on every call.
class StringSink final : public ArchiveSink
{
public:
    int write(const char* data, std::size_t length) override
    {
        bytes.append(data, length);
        return 0;
    }
    std::string bytes;
};

// Reads `archive` and writes it again in the canonical layout.
std::string rewrite(const std::string& archive)
{
    // Shared because the plan built below is handed the source as well as the records, and the
    // write goes through that plan.
    const auto source = std::make_shared<MemorySource>(archive);
    ArchivePlan plan = ArchivePlan::fromArchive(readArchiveRecords(*source), source);
    // An empty string passes; a non-empty one fails the test, but the rewrite goes on so the byte
    // comparison reports too.
    EXPECT_EQ(layoutProblem(plan.records), "");
    // Rearranging the records before writing makes the output canonical whatever the input layout
    // was; the layout test below depends on this.
    plan.records = canonicalLayout(plan.records);
    StringSink sink;
    const WriteResult result = writeArchive(plan, sink);
    EXPECT_TRUE(result.ok()) << result.error;
    // Reads the written bytes back against the records and the digests the write returned; an
    // empty string means they agree.
    EXPECT_EQ(confirmWritten(MemorySource(sink.bytes), plan.records, result.digests), "");
    return sink.bytes;
}

EntrySpec entryOf(std::uint32_t name, std::string data)
{
    EntrySpec made;
    made.nameHash = name;
    made.data = std::move(data);
    return made;
}

EntrySpec passThrough(std::uint32_t name)
{
    EntrySpec made;
    made.nameHash = name;
    made.passThrough = true;
    return made;
}

// Every field kept beside the data is set away from its default, so a round trip that dropped or
// reset any of them would change the bytes.
EntrySpec odd(std::uint32_t name)
{
    EntrySpec made = entryOf(name, "odd fields");
    made.typeHash = 0xFFFFFFFFu;
    made.softwareFlag = 255;
    made.texturePage = 7;
    made.unread = 0xBEEF;
    return made;
}

struct Shape
{
    const char* name;
    std::string archive;
};

// Every archive here comes from the test writer or the demo builders, which is what lets the
// byte-for-byte test expect its input back; the cases reach the edges of names, sizes, hashes and
// list counts.
std::vector<Shape> shapes()
{
    return {
        {"wdg4", ArchiveWriter().wdg4().list(1, {entryOf(2, "two"), entryOf(3, "three")}).build()},
        {"wdg4 without lists", ArchiveWriter().wdg4().build()},
        {"wdg5 without lists", ArchiveWriter().wdg5(0, "").build()},
        {"wdg5 with two required archives", ArchiveWriter()
                                                .wdg5(9, "mod")
                                                .required(1, "warzone")
                                                .required(2, "mp")
                                                .list(5, {entryOf(6, "x")})
                                                .build()},
        {"pass-through entries",
         ArchiveWriter().wdg5(1, "p").list(5, {passThrough(6), entryOf(7, "d"), passThrough(8)}).build()},
        {"unnamed entries and types",
         ArchiveWriter().wdg5(1, "u").list(0xABCDEF, {odd(0x1234567), odd(0x7654321)}).build()},
        {"empty lists among others",
         ArchiveWriter().wdg5(1, "e").list(1).list(2, {entryOf(3, "three")}).list(4).build()},
        {"several lists", ArchiveWriter()
                              .wdg4()
                              .list(1, {entryOf(2, "a")})
                              .list(3, {entryOf(4, "bb")})
                              .list(5, {entryOf(6, "ccc")})
                              .build()},
        {"16-byte names without a NUL", ArchiveWriter()
                                            .wdg5(3, "sixteen-bytes-ab")
                                            .required(4, "required-name-16")
                                            .list(1, {entryOf(2, "x")})
                                            .build()},
        {"bytes behind the NUL of a name field", ArchiveWriter()
                                                     .wdg5(3, std::string("ab\0hidden", 9))
                                                     .required(4, std::string("r\0\x7f", 3))
                                                     .build()},
        {"zero-size entries",
         ArchiveWriter().wdg5(1, "z").list(1, {entryOf(2, ""), entryOf(3, "after"), entryOf(4, "")}).build()},
        {"duplicate name hashes",
         ArchiveWriter().wdg5(1, "d").list(1, {entryOf(2, "first"), entryOf(2, "second")}).build()},
        {"as many entries as the entry table holds",
         [] {
             // One list filled to the entry table's capacity, one entry at a time: names from
             // 0x100 up and one byte of data each, the index cast to char.
             ArchiveWriter writer;
             writer.wdg4().list(1);
             for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(Entries::kCapacity); ++i)
                 writer.entry(0x100 + i, std::string(1, static_cast<char>(i)));
             return writer.build();
         }()},
        {"demo", demoArchive()},
        {"demo4", demoArchive4()},
    };
}

TEST(ArchiveRoundTripTest, canonicalArchivesAreWrittenByteForByte)
{
    for (const Shape& shape : shapes()) {
        SCOPED_TRACE(shape.name);
        EXPECT_EQ(rewrite(shape.archive), shape.archive);
    }
}

// The digest must depend on the bytes and their count only: the same however they are split among
// add calls, and different for any single-bit change or extra zero byte.
TEST(ArchiveRoundTripTest, theDigestTellsDataApartHoweverItIsSplit)
{
    const std::string data = "0123456789abcdefghijklmnopqrstuvwxyz!";
    DataDigest whole;
    whole.add(data.data(), data.size());
    // The data is 37 bytes, so cut runs 0 to 37, including both splits where one add gets nothing.
    for (std::size_t cut = 0; cut <= data.size(); ++cut) {
        DataDigest split;
        split.add(data.data(), cut);
        split.add(data.data() + cut, data.size() - cut);
        EXPECT_EQ(split.value(), whole.value()) << cut;
    }
    std::string changed = data;
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Flips the lowest bit of one byte and flips it back after checking, so each pass differs
        // from the original in exactly one bit.
        changed[i] ^= 1;
        DataDigest other;
        other.add(changed.data(), changed.size());
        EXPECT_NE(other.value(), whole.value()) << i;
        changed[i] ^= 1;
    }
    DataDigest shorter;
    shorter.add(data.data(), data.size() - 1);
    // Eight zero bytes against seven: the inputs differ only in length, with no non-zero byte to
    // tell them apart.
    DataDigest zeroes;
    zeroes.add(std::string(8, '\0').data(), 8);
    DataDigest fewerZeroes;
    fewerZeroes.add(std::string(7, '\0').data(), 7);
    EXPECT_NE(shorter.value(), whole.value());
    EXPECT_NE(zeroes.value(), fewerZeroes.value());
}

// The loader keeps the same records beside the table it fills, row for row.
TEST(ArchiveRoundTripTest, theLoaderKeepsEveryRecord)
{
    for (const Shape& shape : shapes()) {
        SCOPED_TRACE(shape.name);
        const auto source = std::make_shared<MemorySource>(shape.archive);
        const LoadOutcome outcome = loadArchive(source, "x.wdg", Catalogues(), {});
        ASSERT_EQ(outcome.status, LoadStatus::Loaded) << outcome.error;
        // The loader's kept records must equal a fresh read of the same source, with as many
        // entries as the table the loader filled.
        EXPECT_TRUE(outcome.archive->records == readArchiveRecords(*source));
        EXPECT_EQ(outcome.archive->records.entryCount(),
                  static_cast<std::size_t>(outcome.archive->entries.count()));
    }
}

TEST(ArchiveRoundTripTest, randomArchivesAreWrittenByteForByte)
{
    // The fixed seed makes the 200 archives the same on every run, so a failing index can be
    // rebuilt.
    std::mt19937 random(1600);
    for (int i = 0; i < 200; ++i) {
        const std::string archive = randomModel(random).build();
        ASSERT_EQ(rewrite(archive), archive) << "random archive " << i;
    }
}

// Two lists of two entries, laid out by hand in other ways; the canonical form is what the test
// writer builds from the same records and data.
struct Layout
{
    const char* name;
    bool listsReversed;   // the second list's directory and data come first
    std::size_t gap;      // bytes of filler before each directory and each entry's data
    bool dataReversed;    // within a list, the last entry's data first
    bool shared;          // the second entry of each list points at the first one's data
    std::size_t trailing; // bytes behind everything
};

// Builds a WDG4 archive by hand: magic, the list count at byte 4, a 12-byte table row per list
// (name hash, directory offset, entry count), then for each list a 20-byte directory row per entry
// (type hash, name hash, data offset, size, four zero bytes) and its data. Data offsets count from
// the end of the list's directory; with no gap, the first directory runs from 32 to 72 and its
// first entry's data sits at offset 0, byte 72.
std::string laidOut(const Layout& layout, const std::vector<ListSpec>& lists)
{
    std::string bytes = "WDG4";
    put32(bytes, 4, static_cast<std::uint32_t>(lists.size()));
    // Zero-filled now; each row is written when its list is placed, since the directory offset is
    // known only then.
    bytes.resize(8 + 12 * lists.size(), '\0');
    std::vector<std::size_t> order(lists.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = layout.listsReversed ? order.size() - 1 - i : i;
    for (const std::size_t i : order) {
        const ListSpec& list = lists[i];
        bytes.append(layout.gap, '\xAA');
        const std::size_t directory = bytes.size();
        put32(bytes, 8 + 12 * i, list.nameHash);
        put32(bytes, 8 + 12 * i + 4, static_cast<std::uint32_t>(directory));
        put32(bytes, 8 + 12 * i + 8, static_cast<std::uint32_t>(list.entries.size()));
        // Zero-filled first; the rows are written after the data, once every data offset is known.
        bytes.resize(directory + 20 * list.entries.size(), '\0');
        const std::size_t dataArea = bytes.size();
        std::vector<std::size_t> at(list.entries.size());
        for (std::size_t k = 0; k < list.entries.size(); ++k) {
            const std::size_t j = layout.dataReversed ? list.entries.size() - 1 - k : k;
            // Shared, the second entry gets no bytes of its own and takes the first entry's offset
            // below; the test gives both the same data so the written sizes match.
            if (layout.shared && j == 1) {
                continue;
            }
            bytes.append(layout.gap, '\xBB');
            at[j] = bytes.size() - dataArea;
            bytes += list.entries[j].data;
        }
        if (layout.shared)
            at[1] = at[0];
        for (std::size_t j = 0; j < list.entries.size(); ++j) {
            const std::size_t r = directory + 20 * j;
            put32(bytes, r, list.entries[j].typeHash);
            put32(bytes, r + 4, list.entries[j].nameHash);
            put32(bytes, r + 8, static_cast<std::uint32_t>(at[j]));
            put32(bytes, r + 12, static_cast<std::uint32_t>(list.entries[j].data.size()));
        }
    }
    bytes.append(layout.trailing, '\xCC');
    return bytes;
}

TEST(ArchiveRoundTripTest, otherLayoutsBecomeTheCanonicalOneWithEverythingEqual)
{
    const Layout layouts[] = {
        // name                 reversed gap dataRev shared trailing
        {"canonical", false, 0, false, false, 0},         {"gaps", false, 5, false, false, 0},
        {"lists out of order", true, 0, false, false, 0}, {"data out of order", false, 0, true, false, 0},
        {"shared data", false, 0, false, true, 0},        {"bytes behind the end", false, 0, false, false, 9},
        {"all at once", true, 3, true, true, 4},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        // Shared layouts give each list's second entry the first one's text, so the canonical
        // archive built from these entries holds the same data for every entry.
        std::vector<ListSpec> lists = {
            {0x11, {entryOf(0x21, "first"), entryOf(0x22, layout.shared ? "first" : "second")}},
            {0x12, {entryOf(0x23, "third entry"), entryOf(0x24, layout.shared ? "third entry" : "4")}}};
        ArchiveWriter canonical;
        canonical.wdg4();
        for (const ListSpec& list : lists)
            canonical.list(list.nameHash, list.entries);
        const std::string scattered = laidOut(layout, lists);
        EXPECT_EQ(rewrite(scattered), canonical.build());
        // Verify is asked only of layouts where every byte belongs to a record: no filler before
        // directories or data, nothing after the end.
        if (!layout.gap && !layout.trailing) {
            EXPECT_TRUE(verifyArchive(MemorySource(scattered)).ok());
        }
    }
}

TEST(ArchiveRoundTripTest, whatTheFormatCannotHoldIsRefusedBeforeWriting)
{
    ArchiveRecords records;
    records.lists.resize(1);
    EntryRecord big;
    // Data offsets are 32-bit fields. Laid end to end, two entries of this size start at 0 and
    // 0xFFFFFFF0, both of which fit; a third would start at 0x1FFFFFFE0, which does not, and the
    // problem then names 4 GiB.
    big.size = 0xFFFFFFF0u;
    records.lists[0].entries = {big, big};
    EXPECT_EQ(layoutProblem(records), "");
    records.lists[0].entries.push_back(big);
    EXPECT_NE(layoutProblem(records).find("4 GiB"), std::string::npos) << layoutProblem(records);

    // Saving it writes nothing: no archive and no temporary.
    const TempDir dir;
    ArchivePlan plan;
    plan.records = records;
    // Three contents for the one list, matching the three records in count.
    plan.contents.resize(1, std::vector<EntryContent>(3));
    const SaveResult result = saveArchive(dir.file("huge.wdg"), plan);
    EXPECT_NE(result.error.find("cannot be written"), std::string::npos) << result.error;
    // The folder was empty before the save, so empty after it means neither the archive nor a
    // temporary was created.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The differential test: random edits applied by the commands' own functions and saved through
// the real save, against the same edits applied to the model. Around them, what a real session
// meets: numbered backups, a second process that wants the archive while it is held, another
// program that rewrites it meanwhile, and a data file that grows before it is read.
TEST(ArchiveRoundTripTest, randomEditSequencesMatchTheModel)
{
    std::mt19937 random(16);
    const TempDir dir;
    for (int run = 0; run < 25; ++run) {
        ArchiveModel model = randomModel(random, 3, 4);
        const std::string path = dir.file("edited-" + std::to_string(run) + ".wdg");
        dir.write(fs::path(path).filename().string(), model.build());
        // Counts saves made with a backup on this archive; the backups are expected as .~1~, .~2~
        // and so on.
        int backups = 0;
        for (int step = 0; step < 8; ++step) {
            SCOPED_TRACE("run " + std::to_string(run) + " step " + std::to_string(step));
            std::string error;
            // Taken without waiting at every step and held until the step ends, so a forked
            // process meets it held and the save is handed it.
            const ArchiveLock lock = ArchiveLock::acquire(path, ArchiveLock::Wait::No, &error);
            ASSERT_TRUE(lock.ok() && lock.holdsFile()) << error;
            const auto source = FileSource::open(path, &error);
            ASSERT_TRUE(source) << error;
            // The archive before this step: what a backup must hold, and what the file keeps when
            // the save is refused.
            const std::string before = readFile(path);
            ArchivePlan plan = ArchivePlan::fromArchive(readArchiveRecords(*source), source);
            // 0 adds or replaces, 1 deletes, 2 sets the header, 3 tries the lock from another
            // process, 4 lets another program replace the archive during the save, 5 saves
            // unchanged; an edit whose condition fails saves unchanged too.
            const int kind = static_cast<int>(random() % 6);
            std::string grows; // a data file that changes before it is read
            ArchiveModel edited = model;
            if (kind == 0 && !model.lists.empty()) { // add or replace
                const std::size_t list = random() % model.lists.size();
                EntrySpec entry = randomEntry(random);
                entry.passThrough = false;
                std::vector<EntrySpec>& entries = edited.lists[list].entries;
                // Half the time, when the list has entries, the new entry takes an existing name
                // hash so addEntry must replace.
                if (!entries.empty() && random() % 2)
                    entry.nameHash = entries[random() % entries.size()].nameHash; // a replacement
                EntryRecord record;
                record.typeHash = entry.typeHash;
                record.nameHash = entry.nameHash;
                record.size = static_cast<std::uint32_t>(entry.data.size());
                record.softwareFlag = entry.softwareFlag;
                record.texturePage = entry.texturePage;
                // Low byte first: 0xBEEF becomes {0xEF, 0xBE}.
                record.unread = {static_cast<std::uint8_t>(entry.unread & 0xFF),
                                 static_cast<std::uint8_t>(entry.unread >> 8)};
                EntryContent content;
                content.path = dir.write("new-" + std::to_string(step), entry.data);
                const bool replaced = addEntry(plan, list, record, content);
                // A replaced entry keeps every field but its data.
                bool modelReplaced = false;
                // Only the first entry with the hash is replaced, as duplicates are allowed; it
                // keeps its own other fields and takes only the new data.
                for (EntrySpec& existing : entries)
                    if (!modelReplaced && existing.nameHash == entry.nameHash) {
                        existing.data = entry.data;
                        existing.passThrough = false;
                        modelReplaced = true;
                    }
                if (!modelReplaced)
                    entries.push_back(entry);
                EXPECT_EQ(replaced, modelReplaced);
                // One add in four also has its data file grown before the save.
                if (random() % 4 == 0)
                    grows = content.path;
            } else if (kind == 1 && model.entryCount() > 0) { // delete some rows
                std::set<std::size_t> rows;
                // One to three draws, as i runs from random() % 3 down to 0; the set drops
                // repeats.
                for (int i = static_cast<int>(random() % 3); i >= 0; --i)
                    rows.insert(random() % model.entryCount());
                deleteRows(plan, rows);
                std::size_t row = 0;
                // The running counter numbers rows across all lists in order, so row n is the
                // archive's nth entry.
                for (ListSpec& list : edited.lists) {
                    std::vector<EntrySpec> kept;
                    for (EntrySpec& entry : list.entries)
                        if (!rows.count(row++))
                            kept.push_back(entry);
                    list.entries = kept;
                }
            } else if (kind == 2 && model.wdg5) { // set the header
                edited.internalId = static_cast<std::uint32_t>(random());
                edited.internalName = "set-" + std::to_string(step);
                edited.required = {{static_cast<std::uint32_t>(random()), "req"}};
                plan.records.internalId = edited.internalId;
                plan.records.internalName = nameFieldOf(edited.internalName);
                // The plan keeps the name field first and the id second; the model keeps the id
                // first.
                plan.records.required = {{nameFieldOf("req"), edited.required[0].first}};
            } else if (kind == 3) { // a second process wants the archive while it is held
                // The child exits 0 when its non-waiting attempt is refused and 1 when it gets the
                // lock; _exit skips exit handlers and the flushing of stdio buffers inherited from
                // the parent.
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    std::string refused;
                    ::_exit(ArchiveLock::acquire(path, ArchiveLock::Wait::No, &refused).ok() ? 1 : 0);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    << "the second process got the lock";
            } // otherwise: save unchanged

            // Now and then another program rewrites the archive without asking for the lock.
            const bool foreign = kind == 4;
            ArchiveModel other = randomModel(random, 2, 3);
            SaveOptions options;
            options.lock = &lock;
            options.backup = random() % 2 == 0;
            // At the read-back stage the foreign program writes its archive beside the original
            // and renames it over the path, without taking the lock.
            options.step = [&](SaveStep reached) {
                if (foreign && reached == SaveStep::ReadBack) {
                    dir.write(fs::path(path).filename().string() + ".other", other.build());
                    fs::rename(path + ".other", path);
                }
            };
            // Grows the added data file after addEntry saw it and before the save reads it.
            if (!grows.empty())
                dir.write(fs::path(grows).filename().string(), readFile(grows) + "grown");
            const SaveResult saved = saveArchive(path, plan, options);
            // The file now holds the foreign archive, so it becomes the model that the next step
            // edits.
            if (foreign) {
                EXPECT_NE(saved.error.find("replaced it meanwhile"), std::string::npos) << saved.error;
                model = other;
            } else if (!grows.empty()) {
                // A save refused over a grown file names that file and leaves the archive as it
                // was.
                EXPECT_NE(saved.error.find(grows), std::string::npos) << saved.error;
                EXPECT_EQ(readFile(path), before);
            } else {
                ASSERT_TRUE(saved.ok()) << saved.error;
                model = edited;
                if (options.backup) {
                    ++backups;
                    EXPECT_EQ(saved.backup, path + ".~" + std::to_string(backups) + "~");
                    EXPECT_EQ(readFile(saved.backup), before);
                } else {
                    EXPECT_EQ(saved.backup, "");
                }
            }
            // Whatever the step did, the file must equal the model; a mismatch stops the run
            // before later steps build on it.
            ASSERT_EQ(readFile(path), model.build());
            EXPECT_TRUE(verifyArchive(*FileSource::open(path, &error)).ok());
        }
    }
    // Nothing but the archives, their backups and the added files is left in the folder: no
    // temporaries.
    for (const auto& item : fs::directory_iterator(dir.path()))
        EXPECT_NE(item.path().filename().string().rfind(".tallowmere-", 0), 0u) << item.path();
}

} // namespace
