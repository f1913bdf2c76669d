// The archive editor's changes and the command line's add, delete and set are two ways to the same
// archive: random sequences of the same edits, made both ways, must give byte-identical files.

#include "catalogue/Catalogues.h"
#include "gamehash/GameHash.h"
#include "pack/ArchiveDocument.h"
#include "pack/ArchiveSave.h"
#include "tests/cli/support/CliRunner.h"

#include <gtest/gtest.h>

#include <random>

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

// Where an entry the test made or started with is, by name, in the editor's lists.
struct Named
{
    // The entry's name is how the command line finds it for delete and replace, while list and
    // index are how the editor finds it.
    std::string name;
    std::size_t list;
    // Set once, when the entry is made or added, and never adjusted when other entries are
    // deleted.
    std::size_t index;
};

class EditorAgainstCli : public ::testing::TestWithParam<unsigned>
{
protected:
    // Builds one archive and writes its bytes twice: one copy for the command line, one opened by
    // the editor. Both sides start identical, and m_live starts with all six entries, s00.txt to
    // s12.txt, at indices 0 to 2 of their lists.
    void SetUp() override
    {
        // Gives the editor's catalogue the "TEXT" type that addFile is given.
        m_catalogues.types.addLine("TEXT,abc,txt");
        ArchiveWriter writer;
        writer.wdg5(5, "start").required(2, "mp");
        const char* lists[] = {"one.wrf", "two.wrf"};
        for (std::size_t i = 0; i < 2; ++i) {
            writer.list(fileNameHash(lists[i]));
            for (int j = 0; j < 3; ++j) {
                const std::string name = "s" + std::to_string(i) + std::to_string(j) + ".txt";
                EntrySpec entry;
                entry.nameHash = fileNameHash(name);
                entry.typeHash = typeNameHash("TEXT");
                entry.data = "starting data of " + name;
                writer.entry(entry);
                m_live.push_back({name, i, static_cast<std::size_t>(j)});
            }
        }
        m_cliArchive = dir.write("cli.wdg", writer.build());
        std::string error;
        m_document = ArchiveDocument::open(dir.write("editor.wdg", writer.build()), m_catalogues, &error);
        ASSERT_TRUE(m_document) << error;
    }

    // Runs one command and requires it to succeed. A fatal assertion here returns only from this
    // helper; the test goes on, but the failure is recorded.
    void cli(const std::vector<std::string>& args)
    {
        const CliResult result = runCli(args);
        ASSERT_EQ(result.status, 0) << result.err;
    }

    // Maps the list index to the list file names used in SetUp.
    std::string listName(std::size_t list) const { return list == 0 ? "one.wrf" : "two.wrf"; }

    Catalogues m_catalogues;
    TempDir dir;
    std::string m_cliArchive;
    std::unique_ptr<ArchiveDocument> m_document;
    std::vector<Named> m_live;
    // Counts the files written so far, so each new file and entry name is unique across steps.
    int m_files = 0;
};

TEST_P(EditorAgainstCli, RandomEditsGiveTheSameBytes)
{
    // Each seed replays the same sequence of edits.
    std::mt19937 random(GetParam());
    const auto pick = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    std::string log;
    for (int step = 0; step < 14; ++step) {
        // With no live entry, only kinds 0 to 2 are drawn, so delete and replace always find an
        // entry. Kinds 3 and 4 both delete, which makes deleting twice as likely as the other
        // edits.
        const std::size_t kind = pick(m_live.empty() ? 3 : 6);
        if (kind == 0) { // add a new file to a list
            const std::size_t list = pick(2);
            const std::string name = "n" + std::to_string(++m_files) + ".txt";
            const std::string file = dir.write("file" + std::to_string(m_files),
                                               std::string(pick(40), 'a' + static_cast<char>(pick(26))));
            ASSERT_EQ(m_document->addFile(list, file, name, "TEXT"), "");
            // The new entry is the last one in its list, so its index is that list's size minus
            // one.
            m_live.push_back({name, list, m_document->state().lists[list].entries.size() - 1});
            cli({"add", m_cliArchive, file, "--name", name, "--type", "TEXT", "--list", listName(list)});
            log += " add " + name;
        } else if (kind == 1) { // the header's ID and name
            const std::uint32_t id = static_cast<std::uint32_t>(pick(100000));
            const std::string name = "name" + std::to_string(pick(1000));
            ASSERT_EQ(m_document->setInternalId(id), "");
            ASSERT_EQ(m_document->setInternalName(name), "");
            cli({"set", m_cliArchive, "--id", std::to_string(id), "--name", name});
            log += " set";
        } else if (kind == 2) { // the required archives
            if (pick(2) == 0) {
                ASSERT_EQ(m_document->setRequired({}), "");
                cli({"set", m_cliArchive, "--no-requires"});
            } else {
                RequiredRecord one;
                one.id = static_cast<std::uint32_t>(pick(9));
                one.name = nameFieldOf("req" + std::to_string(one.id));
                RequiredRecord two = one;
                // For example, one.id 3 gives records 3 and 13, both named "req3". The second
                // --require below repeats one.id in its name to match.
                two.id += 10;
                ASSERT_EQ(m_document->setRequired({one, two}), "");
                cli({"set", m_cliArchive, "--require",
                     std::to_string(one.id) + ":req" + std::to_string(one.id), "--require",
                     std::to_string(two.id) + ":req" + std::to_string(one.id)});
            }
            log += " requires";
        } else if (kind == 3 || kind == 4) { // delete an entry
            // Erasing from m_live keeps later picks from deleting or replacing an entry that is
            // already gone.
            const std::size_t at = pick(m_live.size());
            const Named gone = m_live[at];
            m_live.erase(m_live.begin() + static_cast<std::ptrdiff_t>(at));
            ASSERT_EQ(m_document->setDeleted(gone.list, gone.index, true), "");
            cli({"delete", m_cliArchive, gone.name});
            log += " delete " + gone.name;
        } else { // replace an entry's data
            const Named& target = m_live[pick(m_live.size())];
            const std::string file =
                dir.write("file" + std::to_string(++m_files), "replacement " + std::to_string(pick(1000)));
            ASSERT_EQ(m_document->replaceData(target.list, target.index, file), "");
            // Adding under an existing name and list replaces that entry's data, the command
            // line's counterpart of replaceData.
            cli({"add", m_cliArchive, file, "--name", target.name, "--type", "TEXT", "--list",
                 listName(target.list)});
            log += " replace " + target.name;
        }
    }
    const std::string saved = dir.file("saved.wdg");
    // The editor's result goes through the save path. The log names the edits if the bytes differ.
    const SaveResult result = saveArchive(saved, m_document->plan());
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(readFile(saved), readFile(m_cliArchive)) << "edits:" << log;
}

// Seeds 1 to 24; the range's end is excluded.
INSTANTIATE_TEST_SUITE_P(Seeds, EditorAgainstCli, ::testing::Range(1u, 25u));

} // namespace
