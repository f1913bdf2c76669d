// Editing an archive before it is saved: what each change does to the records, what it shows as
// pending, what it refuses, and the archive the changes add up to.

#include "pack/ArchiveDocument.h"
#include "archive/ArchiveRecords.h"
#include "archive/ArchiveVerifier.h"
#include "archive/EntryNaming.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"
#include "pack/ArchiveEdits.h"
#include "pack/ArchiveSave.h"
#include "pack/EmbeddedNames.h"
#include "tests/support/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

constexpr std::uint32_t kList = 0x5E6F7081u;

Catalogues catalogues()
{
    Catalogues c;
    c.types.addLine("IMD,2fa8c31,pie");
    c.types.addLine("TEXT,abc,txt");
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        c.names.addLine(hashKey(fileNameHash(name)) + "," + name + ",TEXT,texts");
    return c;
}

EntrySpec entryOf(std::uint32_t name, std::string data, std::uint8_t flag = 0, std::uint8_t page = 0)
{
    EntrySpec made;
    made.nameHash = name;
    made.data = std::move(data);
    made.softwareFlag = flag;
    made.texturePage = page;
    return made;
}

class Document : public ::testing::Test
{
protected:
    Document()
    {
        ArchiveWriter writer;
        writer.wdg5(7, "orig").required(1, "mp").list(kList);
        writer.entry(entryOf(fileNameHash("a.txt"), "alpha", 1, 2));
        writer.entry(entryOf(fileNameHash("b.txt"), "bravo"));
        writer.list(fileNameHash("second.wrf")).entry(entryOf(fileNameHash("c.txt"), "charlie"));
        m_bytes = writer.build();
        std::string error;
        doc = ArchiveDocument::open(std::make_shared<MemorySource>(m_bytes), "mem.wdg", m_catalogues, &error);
        EXPECT_TRUE(doc) << error;
    }

    // The archive the document saves, as records read back from disk.
    ArchiveRecords saved()
    {
        const SaveResult result = saveArchive(dir.file("out.wdg"), doc->plan());
        EXPECT_TRUE(result.ok()) << result.error;
        return readArchiveRecords(MemorySource(readFile(dir.file("out.wdg"))));
    }

    Catalogues m_catalogues = catalogues();
    std::string m_bytes;
    std::unique_ptr<ArchiveDocument> doc;
    TempDir dir;
};

TEST_F(Document, AnArchiveOpenedAndSavedUnchangedIsByteIdentical)
{
    EXPECT_EQ(doc->pendingChanges(), 0);
    saved();
    EXPECT_EQ(readFile(dir.file("out.wdg")), m_bytes);
}

TEST_F(Document, EachChangeShowsItsStateAndCountsOnce)
{
    const std::string file = dir.write("new.pie", "PIE 2\n");
    ASSERT_EQ(doc->addFile(0, file, "new.pie", "IMD"), "");
    ASSERT_EQ(doc->replaceData(0, 1, dir.write("b2.txt", "bravo two")), "");
    ASSERT_EQ(doc->setDeleted(1, 0, true), "");
    ASSERT_EQ(doc->setPage(0, 0, 9), "");
    ASSERT_EQ(doc->setType(0, 0, "IMD"), "");
    const std::vector<DocumentEntry>& first = doc->state().lists[0].entries;
    EXPECT_EQ(doc->change(first[0]), EntryChange::Changed);
    EXPECT_EQ(doc->changedFields(first[0]), (std::vector<std::string>{"type", "page"}));
    EXPECT_EQ(doc->change(first[1]), EntryChange::Replaced);
    EXPECT_EQ(doc->change(first[2]), EntryChange::Added);
    EXPECT_EQ(doc->change(doc->state().lists[1].entries[0]), EntryChange::Deleted);
    EXPECT_EQ(doc->pendingChanges(), 4);

    // Putting a field back as it was is no change.
    ASSERT_EQ(doc->setPage(0, 0, 2), "");
    ASSERT_EQ(doc->setType(0, 0, "MISCDATA"), "");
    EXPECT_EQ(doc->change(first[0]), EntryChange::Unchanged);
    EXPECT_EQ(doc->pendingChanges(), 3);
}

TEST_F(Document, TheSavedArchiveHoldsTheChangesAndKeepsTheRest)
{
    ASSERT_EQ(doc->addFile(1, dir.write("new.pie", "PIE 2\n"), "new.pie", "IMD"), "");
    ASSERT_EQ(doc->replaceData(0, 0, dir.write("a2", "ALPHA!")), "");
    ASSERT_EQ(doc->setDeleted(0, 1, true), "");
    ASSERT_EQ(doc->setInternalId(99), "");
    ASSERT_EQ(doc->setInternalName("renamed"), "");
    const ArchiveRecords records = saved();
    EXPECT_EQ(records.internalId, 99u);
    EXPECT_EQ(nameFieldText(records.internalName), "renamed");
    ASSERT_EQ(records.lists.size(), 2u);
    ASSERT_EQ(records.lists[0].entries.size(), 1u);
    // Replacing keeps the entry's type, flag and page.
    const EntryRecord& replaced = records.lists[0].entries[0];
    EXPECT_EQ(replaced.size, 6u);
    EXPECT_EQ(replaced.softwareFlag, 1);
    EXPECT_EQ(replaced.texturePage, 2);
    ASSERT_EQ(records.lists[1].entries.size(), 2u);
    EXPECT_EQ(records.lists[1].entries[1].nameHash, fileNameHash("new.pie"));
    EXPECT_EQ(records.lists[1].entries[1].typeHash, typeNameHash("IMD"));
    EXPECT_TRUE(verifyArchive(MemorySource(readFile(dir.file("out.wdg")))).ok());
}

TEST_F(Document, RefusalsChangeNothing)
{
    const std::string file = dir.write("x.txt", "x");
    struct Case
    {
        const char* what;
        std::function<std::string(ArchiveDocument&)> edit;
        const char* says;
    };
    const Case cases[] = {
        {"adding a name another entry's hash holds",
         [&](ArchiveDocument& d) { return d.addFile(0, file, "A.TXT", "TEXT"); },
         "which a.txt already holds"},
        {"renaming onto a held hash", [](ArchiveDocument& d) { return d.rename(0, 1, "c.txt"); },
         "which c.txt"},
        {"a file that is missing",
         [&](ArchiveDocument& d) { return d.addFile(0, file + ".gone", "z", "TEXT"); }, "No such file"},
        {"a folder for data", [&](ArchiveDocument& d) { return d.replaceData(0, 0, dir.path()); },
         "not a regular"},
        {"a flag past a byte", [](ArchiveDocument& d) { return d.setFlag(0, 0, 256); }, "0 to 255"},
        {"a page past a byte", [](ArchiveDocument& d) { return d.setPage(0, 0, 300); }, "0 to 255"},
        {"a long internal name", [](ArchiveDocument& d) { return d.setInternalName("sixteen-letters!"); },
         "at most 15"},
        {"a list with a held hash", [](ArchiveDocument& d) { return d.addList("SECOND.WRF"); }, "already"},
        {"an entry out of range", [](ArchiveDocument& d) { return d.setDeleted(5, 0, true); }, "no such"},
        {"no type", [&](ArchiveDocument& d) { return d.addFile(0, file, "q.zzz", ""); }, "Choose a type"},
    };
    for (const Case& c : cases) {
        const int before = doc->pendingChanges();
        const std::string problem = c.edit(*doc);
        EXPECT_NE(problem.find(c.says), std::string::npos) << c.what << ": " << problem;
        EXPECT_EQ(doc->pendingChanges(), before) << c.what;
    }
    saved();
    EXPECT_EQ(readFile(dir.file("out.wdg")), m_bytes);
}

TEST_F(Document, ADeletedEntryFreesItsHashAndCannotComeBackOverItsSuccessor)
{
    ASSERT_EQ(doc->setDeleted(0, 0, true), "");
    ASSERT_EQ(doc->addFile(0, dir.write("a.txt", "new a"), "a.txt", "TEXT"), "");
    const std::string refused = doc->setDeleted(0, 0, false);
    EXPECT_NE(refused.find("holds its hash"), std::string::npos) << refused;
    EXPECT_TRUE(doc->state().lists[0].entries[0].deleted);
}

TEST_F(Document, RestoringAStateUndoesEveryKindOfChange)
{
    const DocumentState before = doc->state();
    ASSERT_EQ(doc->removeList(1), "");
    ASSERT_EQ(doc->addList("third.wrf"), "");
    ASSERT_EQ(doc->renameList(0, "first.wrf"), "");
    ASSERT_EQ(doc->setRequired({}), "");
    EXPECT_EQ(doc->pendingChanges(), 4);
    doc->restore(before);
    EXPECT_EQ(doc->pendingChanges(), 0);
    saved();
    EXPECT_EQ(readFile(dir.file("out.wdg")), m_bytes);
}

bool sameState(const DocumentState& one, const DocumentState& other)
{
    if (one.version != other.version || one.internalName != other.internalName ||
        one.internalId != other.internalId || !(one.required == other.required) ||
        one.lists.size() != other.lists.size())
        return false;
    for (std::size_t i = 0; i < one.lists.size(); ++i)
        if (one.lists[i].nameHash != other.lists[i].nameHash || one.lists[i].name != other.lists[i].name ||
            one.lists[i].originalIndex != other.lists[i].originalIndex ||
            one.lists[i].entries != other.lists[i].entries)
            return false;
    return true;
}

// Steps kept as changes take the document back through every state it had, and forward again,
// holding only what each step touched.
TEST_F(Document, EveryStepUndoesAndRedoesHoldingOnlyWhatItTouched)
{
    const std::string file = dir.write("f", "file data");
    const std::function<std::string(ArchiveDocument&)> edits[] = {
        [&](ArchiveDocument& d) { return d.addFile(0, file, "new1.txt", "TEXT"); },
        [](ArchiveDocument& d) { return d.setDeleted(0, 0, true); },
        [&](ArchiveDocument& d) { return d.replaceData(1, 0, file); },
        [](ArchiveDocument& d) { return d.setInternalName("later"); },
        [&](ArchiveDocument& d) { return d.addFile(1, file, "new2.txt", "TEXT"); },
        [](ArchiveDocument& d) { return d.addList("third.wrf"); },
        [](ArchiveDocument& d) { return d.setDeleted(0, 2, true); },
        [](ArchiveDocument& d) { return d.removeList(0); },
        [](ArchiveDocument& d) { return d.setFlag(0, 1, 7); },
    };
    std::vector<DocumentState> states{doc->state()};
    std::vector<DocumentChange> steps;
    for (const auto& edit : edits) {
        ASSERT_EQ(edit(*doc), "");
        steps.push_back(DocumentChange::between(states.back(), doc->state()));
        states.push_back(doc->state());
    }
    // A step of one entry holds that entry, before and after; not the archive.
    EXPECT_EQ(steps[1].entriesHeld(), 2u);
    EXPECT_EQ(steps[0].entriesHeld(), 1u);
    EXPECT_EQ(steps[3].entriesHeld(), 0u);
    for (std::size_t i = steps.size(); i-- > 0;) {
        doc->undo(steps[i]);
        EXPECT_TRUE(sameState(doc->state(), states[i])) << "undo of step " << i;
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        doc->redo(steps[i]);
        EXPECT_TRUE(sameState(doc->state(), states[i + 1])) << "redo of step " << i;
    }
}

TEST_F(Document, ANewArchiveIsAnEmptyWdg5WithOneList)
{
    doc = ArchiveDocument::makeNew(ArchiveDocument::kNewListName, m_catalogues);
    EXPECT_EQ(doc->pendingChanges(), 0);
    const ArchiveRecords records = saved();
    EXPECT_EQ(records.version, 5);
    ASSERT_EQ(records.lists.size(), 1u);
    EXPECT_EQ(records.lists[0].nameHash, fileNameHash("new.wrf"));
    EXPECT_TRUE(records.lists[0].entries.empty());
}

TEST_F(Document, AWdg4ArchiveHasNoHeaderToSet)
{
    const std::string bytes = ArchiveWriter().wdg4().list(kList).entry(1, "x").build();
    std::string error;
    doc = ArchiveDocument::open(std::make_shared<MemorySource>(bytes), "four.wdg", m_catalogues, &error);
    ASSERT_TRUE(doc) << error;
    EXPECT_NE(doc->setInternalId(3).find("WDG4"), std::string::npos);
    EXPECT_EQ(doc->pendingChanges(), 0);
}

// The names the user gave are the ones added and renamed, not those the archive had; a replaced,
// deleted or undone entry gives none. A name that is no real name of its hash is never one.
TEST_F(Document, TheNamesGivenAreThoseAddedAndRenamedWhileTheyLast)
{
    const std::string file = dir.write("f", "file data");
    const DocumentState opened = doc->state();
    ASSERT_EQ(doc->addFile(1, file, "new.pie", "IMD"), "");
    ASSERT_EQ(doc->addFile(1, file, "gone.txt", "TEXT"), "");
    ASSERT_EQ(doc->rename(0, 1, "d.txt"), "");
    ASSERT_EQ(doc->replaceData(0, 0, file), "");
    ASSERT_EQ(doc->setDeleted(1, 2, true), "");
    const RememberedNames given = doc->givenNames();
    ASSERT_EQ(given.size(), 2u);
    const RememberedNames::Row* model = given.find(fileNameHash("new.pie"));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ((*model)[1], "new.pie");
    EXPECT_EQ((*model)[2], "IMD");
    const RememberedNames::Row* renamed = given.find(fileNameHash("d.txt"));
    ASSERT_NE(renamed, nullptr);
    // A renamed entry keeps the type it showed (the catalogue's for its old name), which it now
    // holds in its record too.
    EXPECT_EQ((*renamed)[2], "TEXT");
    // Every live entry with a real name is one the archive can name in itself.
    EXPECT_EQ(doc->entryNames().size(), 4u); // a.txt, d.txt, c.txt, new.pie
    EXPECT_FALSE(doc->holdsEmbeddedNames());
    doc->restore(opened);
    EXPECT_TRUE(doc->givenNames().empty());
}

// The names entry is put in once: embedding again replaces its data where it is, keeping the names
// it gave files still there.
TEST_F(Document, EmbeddingNamesTwiceKeepsOneNamesEntry)
{
    ASSERT_EQ(doc->addFile(0, dir.write("mine.pie", "PIE 2\n"), "mine.pie", "IMD"), "");
    ArchivePlan plan = doc->plan();
    embedNames(plan, doc->entryNames());
    ASSERT_TRUE(saveArchive(dir.file("out.wdg"), plan).ok());
    std::string error;
    doc = ArchiveDocument::open(dir.file("out.wdg"), m_catalogues, &error);
    ASSERT_TRUE(doc) << error;
    EXPECT_TRUE(doc->holdsEmbeddedNames());
    ASSERT_EQ(doc->addFile(0, dir.write("more.pie", "PIE 2\n"), "more.pie", "IMD"), "");
    plan = doc->plan();
    embedNames(plan, doc->entryNames());
    ASSERT_TRUE(saveArchive(dir.file("again.wdg"), plan).ok());
    const std::string bytes = readFile(dir.file("again.wdg"));
    const ArchiveRecords records = readArchiveRecords(MemorySource(bytes));
    int held = 0;
    std::string text;
    for (const ResourceListRecord& list : records.lists)
        for (const EntryRecord& entry : list.entries)
            if (entry.nameHash == fileNameHash(kEmbeddedNamesFile)) {
                ++held;
                EXPECT_EQ(entry.typeHash, typeNameHash(kEmbeddedNamesType));
                text = bytes.substr(list.dataAt(entry), entry.size);
            }
    EXPECT_EQ(held, 1);
    EXPECT_NE(text.find("file IMD \"more.pie\""), std::string::npos) << text;
    // Reopened without the names from its contents, the document knows the first model only by
    // its hash: the names entry saved before still names it.
    EXPECT_NE(text.find("file IMD \"mine.pie\""), std::string::npos) << text;
}

// The editor refuses a name whose hash an entry holds, and says "the game could not tell them
// apart" exactly where the command line's add refuses it as another file's name: where the holder
// is known by another real name of that hash. Its own name in other letters, or a name for an
// unnamed entry, is a second entry of the same file.
TEST(DocumentCollision, TheEditorAndTheCommandLineTellCollisionsAlike)
{
    // "AQ.txt" and "BA.txt" have the same hash: 0x41 * 16 + 0x51 = 0x42 * 16 + 0x41.
    ASSERT_EQ(fileNameHash("AQ.txt"), fileNameHash("BA.txt"));
    Catalogues known = catalogues();
    known.names.addLine(hashKey(fileNameHash("AQ.txt")) + ",AQ.txt,TEXT,docs");
    ArchiveWriter writer;
    writer.wdg5(1, "c").list(kList);
    writer.entry(entryOf(fileNameHash("AQ.txt"), "aq"));
    writer.entry(entryOf(fileNameHash("unnamed.txt"), "u"));
    const std::string bytes = writer.build();
    const MemorySource source(bytes);
    const std::vector<Entry> entries = nameEntries(readArchiveRecords(source), source, known);
    std::string error;
    const std::unique_ptr<ArchiveDocument> doc =
        ArchiveDocument::open(std::make_shared<MemorySource>(bytes), "c.wdg", known, &error);
    ASSERT_TRUE(doc) << error;
    TempDir dir;
    const std::string file = dir.write("f", "f");
    const struct
    {
        const char* name;
        bool collides; // another file's name: the command line refuses it without --replace
    } cases[] = {
        {"BA.txt", true},
        {"aq.TXT", false},
        {"unnamed.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nameCollision(entries, c.name) >= 0, c.collides);
        EXPECT_EQ(doc->collisionWith(c.name, 9, 0) != nullptr, c.collides);
        const std::string refused = doc->addFile(0, file, c.name, "TEXT");
        EXPECT_NE(refused.find("already holds"), std::string::npos) << refused;
        EXPECT_EQ(refused.find("could not tell them apart") != std::string::npos, c.collides) << refused;
        EXPECT_EQ(doc->pendingChanges(), 0);
    }
    EXPECT_EQ(doc->addFile(0, file, "new.txt", "TEXT"), "");
}

} // namespace

namespace {

// A rename keeps the type the entry shows (here the catalogue's, which the record lacks) and its
// folder; a name typed with a folder gives both.
TEST_F(Document, ARenameKeepsTypeAndFolderUnlessTheNameGivesThem)
{
    const struct
    {
        const char* typed;
        const char* name;
        const char* directory;
    } cases[] = {
        {"mynames.txt", "mynames.txt", "texts"},
        {"messages\\strings\\names2.txt", "names2.txt", "messages\\strings"},
        {"messages/strings/names3.txt", "names3.txt", "messages\\strings"},
        {"\\names4.txt", "names4.txt", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        doc->restore(doc->original());
        ASSERT_EQ(doc->rename(0, 0, c.typed), "");
        const DocumentEntry& entry = doc->state().lists[0].entries[0];
        EXPECT_EQ(entry.name, c.name);
        EXPECT_EQ(entry.directory, c.directory);
        EXPECT_EQ(entry.type, "TEXT");
        EXPECT_EQ(entry.record.typeHash, typeNameHash("TEXT"));
        const RememberedNames given = doc->givenNames();
        const RememberedNames::Row* row = given.find(fileNameHash(c.name));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ((*row)[2], "TEXT");
        EXPECT_EQ((*row)[3], c.directory);
    }
}

// A folder set on several entries at once is a pending change of each, kept with their names.
TEST_F(Document, AFolderSetOnSeveralEntriesIsPendingAndRemembered)
{
    for (const std::size_t index : {0u, 1u})
        ASSERT_EQ(doc->setDirectory(0, index, "/stats/mine/"), "");
    EXPECT_EQ(doc->pendingChanges(), 2);
    EXPECT_EQ(doc->changedFields(doc->state().lists[0].entries[1]), std::vector<std::string>{"folder"});
    const RememberedNames given = doc->givenNames();
    for (const char* name : {"a.txt", "b.txt"}) {
        const RememberedNames::Row* row = given.find(fileNameHash(name));
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ((*row)[3], "stats\\mine") << name;
    }
    EXPECT_NE(doc->setDirectory(0, 0, "bad\"folder"), "");
}

// A new file's folder: the one given, else as the catalogue places the name and its type.
TEST_F(Document, ANewFilesFolderIsTheOneGivenElseTheCataloguesChoice)
{
    const std::string file = dir.write("x.pie", "PIE 2\n");
    ASSERT_EQ(doc->addFile(0, file, "b.txt2", "TEXT"), "");
    ASSERT_EQ(doc->addFile(0, file, "tank.pie", "IMD", std::string("components/weapons")), "");
    ASSERT_EQ(doc->addFile(0, file, "root.pie", "IMD", std::string()), "");
    const std::vector<DocumentEntry>& added = doc->state().lists[0].entries;
    EXPECT_EQ(added[2].directory, "texts") << "the catalogue's TEXT files named like it lie there";
    EXPECT_EQ(added[3].directory, "components\\weapons");
    EXPECT_EQ(added[4].directory, "");
}

// A list named by the user is shown and remembered by that name; a new archive's first list too.
TEST_F(Document, ListNamesTheUserGaveAreRemembered)
{
    ASSERT_EQ(doc->addList("mine.wrf"), "");
    EXPECT_EQ(doc->state().lists.back().name, "mine.wrf");
    const RememberedNames given = doc->givenNames();
    ASSERT_NE(given.find(fileNameHash("mine.wrf")), nullptr);
    EXPECT_EQ((*given.find(fileNameHash("mine.wrf")))[2], "WRF");

    const std::unique_ptr<ArchiveDocument> made = ArchiveDocument::makeNew("new.wrf", m_catalogues);
    EXPECT_EQ(made->state().lists[0].name, "new.wrf");
    EXPECT_NE(made->givenNames().find(fileNameHash("new.wrf")), nullptr);
}

// Data read when it was dropped is saved although the file it came from is gone.
TEST_F(Document, DataReadWhenAddedIsSavedWithoutItsFile)
{
    ASSERT_EQ(doc->addData(0, "/gone/weapons.json", "{\"w\": 1}", "weapons.json", "TEXT"), "");
    ASSERT_EQ(doc->replaceData(0, 1, "/gone/b.txt", std::string("new bravo")), "");
    const ArchiveRecords records = saved();
    const std::string bytes = readFile(dir.file("out.wdg"));
    ASSERT_EQ(records.lists[0].entries.size(), 3u);
    EXPECT_EQ(bytes.substr(records.lists[0].dataAt(records.lists[0].entries[1]), 9), "new bravo");
    EXPECT_EQ(bytes.substr(records.lists[0].dataAt(records.lists[0].entries[2]), 8), "{\"w\": 1}");
}

} // namespace
