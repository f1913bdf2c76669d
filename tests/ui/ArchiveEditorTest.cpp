// The archive editor, driven as a user drives it: its menu items in the main window, adding,
// replacing, deleting, renaming, undo and redo, saving (and failing to), the questions asked before
// pending changes could be lost, and the main window showing what was saved.

#include "ui/editor/ArchiveEditor.h"
#include "archive/ArchiveRecords.h"
#include "archive/ArchiveVerifier.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"
#include "references/ContentIndex.h"
#include "settings/DataFolders.h"
#include "tests/support/TmpfsMount.h"
#include "tests/ui/support/MainFormFixture.h"
#include "ui/editor/ArchiveEditors.h"
#include "ui/main/FileListDrag.h"
#include "ui/viewers/PreviewWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QUndoStack>
#include <QUrl>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sys/stat.h>

using namespace tallowmere;
using namespace tallowmere::testing;
namespace fs = std::filesystem;

namespace {

using Answer = Prompter::Answer;
using Kind = ScriptedPrompter::Kind;

// Every entry's data by name hash and list, read from an archive's bytes.
std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> entryData(const std::string& bytes)
{
    const MemorySource source(bytes);
    const ArchiveRecords records = readArchiveRecords(source);
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> data;
    for (const ResourceListRecord& list : records.lists)
        for (const EntryRecord& entry : list.entries)
            data[{list.nameHash, entry.nameHash}] = entry.passThrough()
                                                        ? std::string("(pass-through)")
                                                        : bytes.substr(list.dataAt(entry), entry.size);
    return data;
}

// Fails the write of every piece with `error`, as a full disk does.
class FailingSink final : public ArchiveSink
{
public:
    explicit FailingSink(int error) : m_error(error) {}
    int write(const char*, std::size_t) override { return m_error; }

private:
    int m_error;
};

class Editor : public MainFormFixture
{
protected:
    // Opens the editor on the archive the main window shows.
    ArchiveEditor* openEditor()
    {
        action("arcEditArchive")->trigger();
        EXPECT_NE(form->archive(), nullptr);
        return form->archive() ? editors()->editorFor(QString::fromStdString(form->archive()->path))
                               : nullptr;
    }
    ArchiveEditors* editors() const { return form->findChild<ArchiveEditors*>(); }
    // The editors on screen: a closed one goes at the next turn of the event loop.
    std::vector<ArchiveEditor*> shownEditors() const
    {
        std::vector<ArchiveEditor*> shown;
        for (ArchiveEditor* editor : editors()->editors())
            if (editor->isVisible())
                shown.push_back(editor);
        return shown;
    }

    template <typename T>
    T* in(ArchiveEditor* editor, const char* name) const
    {
        T* found = editor->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void trigger(ArchiveEditor* editor, const char* name) const { in<QAction>(editor, name)->trigger(); }

    // Chooses the resource list `list` and the entry line `index` of it.
    void choose(ArchiveEditor* editor, int list, int index) const
    {
        in<QListWidget>(editor, "lists")->setCurrentRow(list);
        auto* lines = in<QTreeWidget>(editor, "entries");
        lines->clearSelection();
        lines->setCurrentItem(lines->topLevelItem(index));
    }

    QString lineState(ArchiveEditor* editor, int index) const
    {
        return in<QTreeWidget>(editor, "entries")->topLevelItem(index)->text(ArchiveEditor::StateColumn);
    }

    void save(ArchiveEditor* editor) const
    {
        trigger(editor, "editSave");
        QTRY_VERIFY(!editor->saving());
    }

    // Adds `file` through the file dialog into the list shown.
    void addFile(ArchiveEditor* editor, const QString& file)
    {
        prompter.answerOpenFiles({file});
        trigger(editor, "editAdd");
        in<QPushButton>(editor, "addConfirm")->click();
    }
};

TEST_F(Editor, TheArchiveMenuEndsWithTheTwoItemsAfterASeparator)
{
    const QList<QAction*> items = child<QMenu>("archive_menu")->actions();
    ASSERT_GE(items.size(), 3);
    EXPECT_TRUE(items[items.size() - 3]->isSeparator());
    EXPECT_EQ(items[items.size() - 2]->text(), QStringLiteral("&Edit Archive..."));
    EXPECT_EQ(items[items.size() - 2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_EQ(items.last()->text(), QStringLiteral("&New Archive..."));
    // The Parts' placeholders are as they were.
    for (const char* name : {"arcAdd", "arcDelete", "arcViewfile", "fileNew"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    EXPECT_FALSE(action("arcEditArchive")->isEnabled());
    form->LoadArchive(demoPath());
    EXPECT_TRUE(action("arcEditArchive")->isEnabled());
}

TEST_F(Editor, OneEditorPerArchiveTitledWithItsFileAndPendingMark)
{
    form->LoadArchive(demoPath());
    ArchiveEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("demo.wdg - Archive Editor"));
    EXPECT_EQ(in<QLabel>(editor, "pendingLabel")->text(), QStringLiteral("No changes pending"));
    EXPECT_EQ(in<QListWidget>(editor, "lists")->count(), 5);
    EXPECT_EQ(in<QListWidget>(editor, "requiredList")->item(0)->text(), QStringLiteral("(3) mp"));
    action("arcEditArchive")->trigger();
    EXPECT_EQ(openEditor(), editor);
    // Names as the main list shows them: the texture page the model names.
    choose(editor, 3, 1);
    EXPECT_EQ(editor->lineOf(1)->text(0), QStringLiteral("page-2-crane.png"));

    choose(editor, 0, 1);
    trigger(editor, "editDelete");
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("*demo.wdg - Archive Editor"));
    EXPECT_EQ(in<QLabel>(editor, "pendingLabel")->text(), QStringLiteral("1 change pending"));
    EXPECT_TRUE(editor->lineOf(1)->font(0).strikeOut());
    EXPECT_EQ(lineState(editor, 1), QStringLiteral("deleted"));
    prompter.answerMessage(Answer::Discard);
    editor->close();
}

TEST_F(Editor, AddingShowsNameHashAndTypeFirstAndEachStepUndoes)
{
    form->LoadArchive(demoPath());
    ArchiveEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    choose(editor, 3, 0); // $A11CE38.wrf, two entries
    const QString model = write("tank.pie", "PIE 2\nTYPE 200\n");
    prompter.answerOpenFiles({model});
    trigger(editor, "editAdd");
    auto* staged = in<QTableWidget>(editor, "stagedFiles");
    ASSERT_EQ(staged->rowCount(), 1);
    EXPECT_EQ(staged->item(0, 0)->text(), QStringLiteral("tank.pie"));
    EXPECT_EQ(staged->item(0, 1)->text().toStdString(), hashText(fileNameHash("tank.pie")));
    EXPECT_EQ(qobject_cast<QComboBox*>(staged->cellWidget(0, 2))->currentText(), QStringLiteral("IMD"));
    EXPECT_EQ(in<QComboBox>(editor, "addTarget")->currentIndex(), 3);
    // The name can be changed before it goes in; the hash follows.
    staged->item(0, 0)->setText(QStringLiteral("tank2.pie"));
    EXPECT_EQ(staged->item(0, 1)->text().toStdString(), hashText(fileNameHash("tank2.pie")));
    in<QPushButton>(editor, "addConfirm")->click();
    EXPECT_TRUE(in<QWidget>(editor, "addPanel")->isHidden());
    ASSERT_EQ(in<QTreeWidget>(editor, "entries")->topLevelItemCount(), 3);
    EXPECT_EQ(editor->lineOf(2)->text(0), QStringLiteral("tank2.pie"));
    EXPECT_EQ(lineState(editor, 2), QStringLiteral("added"));

    choose(editor, 3, 0);
    prompter.answerInput(QStringLiteral("truck.pie"));
    trigger(editor, "editRename");
    EXPECT_EQ(lineState(editor, 0), QStringLiteral("changed: name"));
    prompter.answerOpenFile(write("crane.png", "new picture"));
    choose(editor, 3, 1);
    trigger(editor, "editReplace");
    EXPECT_EQ(lineState(editor, 1), QStringLiteral("replaced"));
    EXPECT_EQ(editor->document().pendingChanges(), 3);

    const struct
    {
        const char* action;
        int pending;
    } steps[] = {{"editUndo", 2}, {"editUndo", 1}, {"editUndo", 0},
                 {"editRedo", 1}, {"editRedo", 2}, {"editRedo", 3}};
    for (const auto& step : steps) {
        trigger(editor, step.action);
        EXPECT_EQ(editor->document().pendingChanges(), step.pending) << step.action;
    }
    EXPECT_EQ(editor->undoStack()->count(), 3);
    prompter.answerMessage(Answer::Discard);
    editor->close();
}

// A file whose name hashes to an entry's goes in only as that entry's new data, when the user says
// so; the question names both.
TEST_F(Editor, AHashAnotherEntryHoldsIsAskedAboutNamingBoth)
{
    const struct
    {
        Answer answer;
        bool replaced;
    } cases[] = {{Answer::No, false}, {Answer::Yes, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replaced ? "replaced" : "refused");
        prompter.clear();
        form->LoadArchive(demoPath());
        ArchiveEditor* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        choose(editor, 3, 0);
        prompter.answerMessage(c.answer);
        addFile(editor, write("ICEVAN.PIE", "PIE 2\n"));
        const std::vector<ScriptedPrompter::Prompt> said = prompter.promptsOf(Kind::Message);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0].buttons, Prompter::Buttons::YesNo);
        EXPECT_TRUE(said[0].text.contains(QStringLiteral("ICEVAN.PIE"))) << said[0].text.toStdString();
        EXPECT_TRUE(said[0].text.contains(QStringLiteral("icevan.pie already holds")))
            << said[0].text.toStdString();
        EXPECT_EQ(editor->pending(), c.replaced);
        // Refused, the file waits to be renamed; replaced, the entry keeps its list and type.
        EXPECT_EQ(in<QWidget>(editor, "addPanel")->isHidden(), c.replaced);
        EXPECT_EQ(in<QTreeWidget>(editor, "entries")->topLevelItemCount(), 2);
        choose(editor, 0, 0);
        EXPECT_EQ(lineState(editor, 0), c.replaced ? QStringLiteral("replaced") : QString());
        EXPECT_EQ(editor->lineOf(0)->text(ArchiveEditor::TypeColumn), QStringLiteral("IMD"));
        if (c.replaced)
            prompter.answerMessage(Answer::Discard);
        editor->close();
    }
}

TEST_F(Editor, FilesAndFoldersDroppedFromTheFileManagerWaitToBeAdded)
{
    form->LoadArchive(demoPath());
    ArchiveEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    write("drop/a.txt", "a");
    write("drop/sub/b.json", "{}");
    const QString single = write("c.pie", "PIE 2\n");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(programDir() + QStringLiteral("/drop")), QUrl::fromLocalFile(single)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor, &drop);
    auto* staged = in<QTableWidget>(editor, "stagedFiles");
    ASSERT_EQ(staged->rowCount(), 3);
    EXPECT_EQ(staged->item(0, 0)->text(), QStringLiteral("a.txt"));
    EXPECT_EQ(staged->item(1, 0)->text(), QStringLiteral("b.json"));
    EXPECT_EQ(staged->item(2, 0)->text(), QStringLiteral("c.pie"));
    in<QPushButton>(editor, "addCancel")->click();
    EXPECT_FALSE(editor->pending());
    editor->close();
}

// The acceptance: replace a texture and a stats file, add a model, delete an entry, save. The main
// window shows the result, the archive verifies, and every other entry keeps its bytes.
TEST_F(Editor, SavedChangesShowInTheMainWindowAndTouchNothingElse)
{
    const QString path = demoPath();
    const std::string before = readFile(path.toStdString());
    form->LoadArchive(path);
    ArchiveEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);

    const std::string texture = std::string("\x89PNG\r\n\x1a\n", 8) + "a new water page";
    const std::string stats = "{\"Body\": {\"armour\": 99}}\n";
    choose(editor, 0, 4); // page-80-water-1.png
    ASSERT_EQ(editor->lineOf(4)->text(0), QStringLiteral("page-80-water-1.png"));
    prompter.answerOpenFile(write("water.png", texture));
    trigger(editor, "editReplace");
    choose(editor, 4, 2); // body.json
    ASSERT_EQ(editor->lineOf(2)->text(0), QStringLiteral("body.json"));
    prompter.answerOpenFile(write("body.json", stats));
    trigger(editor, "editReplace");
    addFile(editor, write("tank.pie", "PIE 2\nTYPE 200\n"));
    choose(editor, 0, 5); // brief1a.txt
    ASSERT_EQ(editor->lineOf(5)->text(0), QStringLiteral("brief1a.txt"));
    trigger(editor, "editDelete");
    // The main window's line stays where it was across the reload.
    list()->setCurrentItem(list()->topLevelItem(2));
    const QString currentName = list()->currentItem()->text(0);
    save(editor);

    EXPECT_FALSE(editor->pending());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("demo.wdg - Archive Editor"));
    const std::string after = readFile(path.toStdString());
    QProcess verify;
    verify.start(QStringLiteral(TALLOWMERE_PROGRAM_DIR "/tallowmere-cli"), {QStringLiteral("verify"), path});
    ASSERT_TRUE(verify.waitForFinished(60000));
    const QString verdict = QString::fromUtf8(verify.readAllStandardOutput());
    EXPECT_EQ(verify.exitCode(), 0) << verdict.toStdString();
    EXPECT_TRUE(verdict.contains(QStringLiteral(": 0 problems"))) << verdict.toStdString();
    auto old = entryData(before);
    auto now = entryData(after);
    const std::uint32_t basic = fileNameHash("basic.wrf");
    const std::uint32_t statsList = fileNameHash("stats.wrf");
    EXPECT_EQ(now.at({basic, fileNameHash("page-80-water-1.png")}), texture);
    EXPECT_EQ(now.at({statsList, fileNameHash("body.json")}), stats);
    EXPECT_EQ(now.at({statsList, fileNameHash("tank.pie")}), "PIE 2\nTYPE 200\n");
    EXPECT_EQ(now.count({basic, fileNameHash("brief1a.txt")}), 0u);
    for (const auto& key : {std::make_pair(basic, fileNameHash("page-80-water-1.png")),
                            std::make_pair(statsList, fileNameHash("body.json")),
                            std::make_pair(basic, fileNameHash("brief1a.txt"))})
        old.erase(key);
    now.erase({statsList, fileNameHash("tank.pie")});
    now.erase({basic, fileNameHash("page-80-water-1.png")});
    now.erase({statsList, fileNameHash("body.json")});
    EXPECT_EQ(now, old);

    // The main window shows the archive as saved.
    QStringList names;
    for (int i = 0; i < list()->topLevelItemCount(); ++i)
        names << list()->topLevelItem(i)->text(0);
    // The catalogue has no name for the new model: the list shows its hash.
    EXPECT_TRUE(
        names.join(QLatin1Char(' ')).contains(QString::fromStdString(hashText(fileNameHash("tank.pie")))))
        << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("brief1a.txt")));
    ASSERT_NE(list()->currentItem(), nullptr);
    EXPECT_EQ(list()->currentItem()->text(0), currentName);
    editor->close();
}

TEST_F(Editor, SaveAsWritesTheNewFileAndLeavesTheOriginal)
{
    const QString path = demoPath();
    const std::string before = readFile(path.toStdString());
    form->LoadArchive(path);
    ArchiveEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    choose(editor, 0, 0);
    trigger(editor, "editDelete");
    const QString copy = programDir() + QStringLiteral("/copy.wdg");
    prompter.answerSaveFile(copy);
    trigger(editor, "editSaveAs");
    QTRY_VERIFY(!editor->saving());
    EXPECT_EQ(readFile(path.toStdString()), before);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("copy.wdg - Archive Editor"));
    EXPECT_EQ(entryData(readFile(copy.toStdString())).size() + 1, entryData(before).size());
    editor->close();
}

// A save that fails keeps the original's bytes and every pending change, and says why.
TEST_F(Editor, AFailedSaveLeavesTheOriginalAndThePendingChanges)
{
    const struct
    {
        const char* name;
        const char* mount; // a tmpfs under the archive, or none
        bool readOnly;
        int planted; // an error every write returns, or 0
        const char* reason;
    } cases[] = {
        {"read-only folder", "size=1m", true, 0, "Read-only file system"},
        {"full disk", "size=128k", false, 0, "No space left on device"},
        {"planted write failure", nullptr, false, ENOSPC, "No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        const QString folder = programDir() + QStringLiteral("/") + QLatin1String(c.name);
        fs::create_directory(folder.toStdString());
        std::unique_ptr<TmpfsMount> disk;
        if (c.mount) {
            disk = std::make_unique<TmpfsMount>(folder.toStdString(), c.mount);
            if (!disk->mounted()) {
                std::cout << "cannot mount a tmpfs here: " << disk->error() << "\n";
                continue;
            }
        }
        const QString path = folder + QStringLiteral("/demo.wdg");
        write((QLatin1String(c.name) + QStringLiteral("/demo.wdg")).toStdString(), demoArchive());
        const std::string before = readFile(path.toStdString());
        if (c.readOnly) {
            ASSERT_TRUE(disk->remountReadOnly());
        }
        form->LoadArchive(path);
        ArchiveEditor* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        if (c.planted)
            editor->setSinkWrapper([&c](ArchiveSink&) { return std::make_unique<FailingSink>(c.planted); });
        addFile(editor, write("big.ogg", std::string(300 * 1024, 'x')));
        prompter.answerMessage(Answer::Ok);
        save(editor);
        ASSERT_EQ(prompter.promptsOf(Kind::Message).size(), 1u);
        const QString said = prompter.promptsOf(Kind::Message)[0].text;
        EXPECT_TRUE(said.contains(QLatin1String(c.reason))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("still pending"))) << said.toStdString();
        EXPECT_EQ(readFile(path.toStdString()), before);
        EXPECT_EQ(editor->document().pendingChanges(), 1);
        for (const auto& item : fs::directory_iterator(folder.toStdString()))
            EXPECT_EQ(item.path().filename(), "demo.wdg");
        prompter.answerMessage(Answer::Discard);
        editor->close();
        form->ResetArchiveView();
    }
}

TEST_F(Editor, ACancelledSaveChangesNothing)
{
    const QString path = demoPath();
    const std::string before = readFile(path.toStdString());
    form->LoadArchive(path);
    ArchiveEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    choose(editor, 0, 0);
    trigger(editor, "editDelete");
    // The user presses Cancel while the first piece is being written.
    editor->setSinkWrapper([editor](ArchiveSink& file) {
        struct CancelAtFirst final : ArchiveSink
        {
            ArchiveSink& file;
            ArchiveEditor* editor;
            CancelAtFirst(ArchiveSink& f, ArchiveEditor* e) : file(f), editor(e) {}
            int write(const char* data, std::size_t length) override
            {
                editor->cancelSave();
                return file.write(data, length);
            }
        };
        return std::make_unique<CancelAtFirst>(file, editor);
    });
    prompter.answerMessage(Answer::Ok);
    save(editor);
    const std::vector<ScriptedPrompter::Prompt> said = prompter.promptsOf(Kind::Message);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].text.startsWith(QStringLiteral("The save was cancelled")))
        << said[0].text.toStdString();
    EXPECT_EQ(readFile(path.toStdString()), before);
    EXPECT_TRUE(editor->pending());
    prompter.answerMessage(Answer::Discard);
    editor->close();
}

// Closing the editor, closing the main window and opening another archive each ask before pending
// changes could be lost; Cancel keeps everything as it was.
TEST_F(Editor, PendingChangesAreAskedAboutBeforeTheyCouldBeLost)
{
    const struct
    {
        const char* name;
        Answer answer;
        bool editorStays;
        bool written;
    } cases[] = {
        {"cancel", Answer::Cancel, true, false},
        {"discard", Answer::Discard, false, false},
        {"save", Answer::Save, false, true},
    };
    const std::function<void()> ways[] = {
        [this] { shownEditors().front()->close(); },
        [this] { form->close(); },
        [this] { form->LoadArchive(write("other.wdg", demoArchive())); },
    };
    const char* wayNames[] = {"closing the editor", "closing the main window", "opening another archive"};
    for (std::size_t way = 0; way < std::size(ways); ++way) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(wayNames[way]) + ", " + c.name);
            makeForm();
            prompter.clear();
            const QString path = write("asked.wdg", demoArchive());
            const std::string before = readFile(path.toStdString());
            form->show();
            form->LoadArchive(path);
            ArchiveEditor* editor = openEditor();
            ASSERT_NE(editor, nullptr);
            choose(editor, 0, 0);
            trigger(editor, "editDelete");
            prompter.answerMessage(c.answer);
            ways[way]();
            QTRY_VERIFY(prompter.drained());
            ASSERT_EQ(prompter.promptsOf(Kind::Message).size(), 1u);
            EXPECT_EQ(prompter.promptsOf(Kind::Message)[0].buttons, Prompter::Buttons::SaveDiscardCancel);
            EXPECT_EQ(shownEditors().size(), c.editorStays ? 1u : 0u);
            EXPECT_EQ(readFile(path.toStdString()) != before, c.written);
            // Cancel keeps the main window open on its archive.
            EXPECT_EQ(form->isVisible(), way != 1 || c.editorStays);
            if (c.editorStays) {
                EXPECT_TRUE(shownEditors().front()->pending());
                EXPECT_EQ(form->archive()->path, path.toStdString());
                prompter.answerMessage(Answer::Discard);
                shownEditors().front()->close();
            }
        }
    }
}

TEST_F(Editor, ANewArchiveIsSavedThroughSaveAs)
{
    action("arcNewArchive")->trigger();
    ASSERT_EQ(shownEditors().size(), 1u);
    ArchiveEditor* editor = shownEditors().front();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Untitled.wdg - Archive Editor"));
    EXPECT_EQ(in<QListWidget>(editor, "lists")->count(), 1);
    in<QListWidget>(editor, "lists")->setCurrentRow(0);
    addFile(editor, write("hello.js", "hello"));
    const QString path = programDir() + QStringLiteral("/made.wdg");
    prompter.answerSaveFile(path);
    trigger(editor, "editSave");
    QTRY_VERIFY(!editor->saving());
    const std::string made = readFile(path.toStdString());
    EXPECT_TRUE(verifyArchive(MemorySource(made)).ok());
    const ArchiveRecords records = readArchiveRecords(MemorySource(made));
    EXPECT_EQ(records.version, 5);
    ASSERT_EQ(records.lists.size(), 1u);
    ASSERT_EQ(records.lists[0].entries.size(), 1u);
    EXPECT_EQ(records.lists[0].entries[0].nameHash, fileNameHash("hello.js"));
    editor->close();
}

} // namespace

namespace {

// A file added and then cut short before the save: the save fails on it, and loses nothing.
TEST_F(Editor, AFileThatChangesBeforeTheSaveFailsItAndLosesNothing)
{
    const QString path = demoPath();
    const std::string before = readFile(path.toStdString());
    form->LoadArchive(path);
    ArchiveEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    const QString file = write("grows.ogg", std::string(4096, 'o'));
    addFile(editor, file);
    write("grows.ogg", "cut short");
    prompter.answerMessage(Answer::Ok);
    save(editor);
    ASSERT_EQ(prompter.promptsOf(Kind::Message).size(), 1u);
    const QString said = prompter.promptsOf(Kind::Message)[0].text;
    EXPECT_TRUE(said.contains(QStringLiteral("grows.ogg"))) << said.toStdString();
    // It changed after it was added, before the save began.
    EXPECT_TRUE(said.contains(QStringLiteral("has changed since it was taken for the archive")))
        << said.toStdString();
    EXPECT_EQ(readFile(path.toStdString()), before);
    EXPECT_TRUE(editor->pending());
    prompter.answerMessage(Answer::Discard);
    editor->close();
}

// Preview and drags of the editor's lines are the main window's: entries whose data is in the
// archive are read from it; an added file's data is the file, not yet the archive's.
TEST_F(Editor, PreviewAndDragsReadTheArchiveForItsOwnLines)
{
    form->LoadArchive(demoPath());
    ArchiveEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    addFile(editor, write("extra.ogg", "OggS new"));
    choose(editor, 0, 2); // names.txt
    trigger(editor, "editPreview");
    auto* preview = editor->findChild<PreviewWindow*>();
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->showsMessage());
    EXPECT_EQ(preview->row(), 2);
    choose(editor, 0, 10); // the added file
    trigger(editor, "editPreview");
    EXPECT_TRUE(preview->showsMessage());
    EXPECT_TRUE(preview->message().contains(QStringLiteral("extra.ogg"))) << preview->message().toStdString();

    auto* drag = editor->findChild<FileListDrag*>();
    ASSERT_NE(drag, nullptr);
    const QStringList files = drag->extractToTemporary([](const QTreeWidgetItem&) { return true; });
    QStringList names;
    for (const QString& one : files)
        names << QFileInfo(one).fileName();
    EXPECT_TRUE(names.contains(QStringLiteral("names.txt"))) << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("extra.ogg")));
    prompter.answerMessage(Answer::Discard);
    editor->close();
}

} // namespace

namespace {

// Another program writes the archive while the editor has it open: saving would undo its work, so
// the editor asks first.
TEST_F(Editor, AnArchiveWrittenByAnotherProgramMeanwhileIsOnlyReplacedWhenTheUserSaysSo)
{
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        SCOPED_TRACE(answer == Answer::Yes ? "yes" : "no");
        prompter.clear();
        const QString path = demoPath();
        form->LoadArchive(path);
        ArchiveEditor* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        choose(editor, 0, 0);
        trigger(editor, "editDelete");
        // The other program writes a new file and renames it into place, as a safe writer does.
        const std::string theirs = ArchiveWriter().wdg5(1, "theirs").list(1).entry(2, "their data").build();
        write("theirs.wdg", theirs);
        fs::rename(programDir().toStdString() + "/theirs.wdg", path.toStdString());
        prompter.answerMessage(answer);
        save(editor);
        ASSERT_EQ(prompter.promptsOf(Kind::Message).size(), 1u);
        EXPECT_EQ(prompter.promptsOf(Kind::Message)[0].buttons, Prompter::Buttons::YesNoDefaultNo);
        EXPECT_TRUE(prompter.promptsOf(Kind::Message)[0].text.contains(QStringLiteral("replaced on disk")));
        EXPECT_EQ(readFile(path.toStdString()) == theirs, answer == Answer::No);
        EXPECT_EQ(editor->pending(), answer == Answer::No);
        if (answer == Answer::No)
            prompter.answerMessage(Answer::Discard);
        editor->close();
        form->ResetArchiveView();
    }
}

// Saving through a link writes the file it names and keeps the link; an archive added to itself
// holds its old bytes.
TEST_F(Editor, ALinkStaysALinkAndAnArchiveAddedToItselfHoldsItsOldBytes)
{
    const QString target = demoPath();
    const std::string before = readFile(target.toStdString());
    const QString link = programDir() + QStringLiteral("/link.wdg");
    fs::create_symlink(target.toStdString(), link.toStdString());
    form->LoadArchive(link);
    ArchiveEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    choose(editor, 2, 0); // $A11CE37, empty
    prompter.answerOpenFiles({target});
    trigger(editor, "editAdd");
    qobject_cast<QComboBox*>(in<QTableWidget>(editor, "stagedFiles")->cellWidget(0, 2))
        ->setCurrentText(QStringLiteral("MISCDATA"));
    in<QPushButton>(editor, "addConfirm")->click();
    save(editor);
    EXPECT_TRUE(fs::is_symlink(link.toStdString()));
    const std::string after = readFile(target.toStdString());
    EXPECT_TRUE(verifyArchive(MemorySource(after)).ok());
    EXPECT_EQ(entryData(after).at({0x0A11CE37u, fileNameHash("demo.wdg")}), before);
    editor->close();
}

} // namespace

namespace {

// The header, the required archives, the lists and an entry's fields, each through its command,
// each an undo step.
TEST_F(Editor, HeaderListsAndFieldsChangeThroughTheirCommands)
{
    form->LoadArchive(demoPath());
    ArchiveEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    choose(editor, 0, 1); // weapons.json
    const struct
    {
        const char* action;
        const char* input;
        std::function<bool()> shows;
    } steps[] = {
        {"editInternalId", "99",
         [&] { return in<QLabel>(editor, "headerLabel")->text().contains(QStringLiteral("ID 99")); }},
        {"editInternalName", "mod",
         [&] { return in<QLabel>(editor, "headerLabel")->text().contains(QStringLiteral("\"mod\"")); }},
        {"editAddRequired", "4:extra",
         [&] {
             return in<QListWidget>(editor, "requiredList")->item(2)->text() == QStringLiteral("(4) extra");
         }},
        {"editType", "IMD", [&] { return lineState(editor, 1) == QStringLiteral("changed: type"); }},
        {"editFlag", "3", [&] { return lineState(editor, 1) == QStringLiteral("changed: type, flag"); }},
        {"editPage", "7",
         [&] { return lineState(editor, 1) == QStringLiteral("changed: type, flag, page"); }},
        {"editAddList", "mine.wrf", [&] { return in<QListWidget>(editor, "lists")->count() == 6; }},
        {"editRenameList", "yours.wrf",
         [&] {
             return in<QListWidget>(editor, "lists")->item(5)->text() == QStringLiteral("yours.wrf (0)");
         }},
        {"editRemoveList", nullptr, [&] { return in<QListWidget>(editor, "lists")->count() == 5; }},
    };
    int done = 0;
    for (const auto& step : steps) {
        if (step.input)
            prompter.answerInput(QLatin1String(step.input));
        trigger(editor, step.action);
        EXPECT_TRUE(step.shows()) << step.action;
        EXPECT_EQ(editor->undoStack()->count(), ++done) << step.action;
        if (std::string(step.action) == "editAddList") {
            EXPECT_EQ(in<QListWidget>(editor, "lists")->currentRow(), 5);
        }
        if (std::string(step.action) == "editRemoveList")
            choose(editor, 0, 1);
    }
    EXPECT_EQ(editor->document().pendingChanges(), 4); // ID, name, required archives, one entry
    while (editor->undoStack()->canUndo())
        trigger(editor, "editUndo");
    EXPECT_FALSE(editor->pending());
    EXPECT_TRUE(prompter.drained());
    editor->close();
}

} // namespace

namespace {

// The user's data folder for a temporary XDG_DATA_HOME, as the program finds it.
std::string userFolderIn(const TempDir& dataHome)
{
    return userFolder(dataHome.path().c_str(), nullptr);
}

// The lines of the main window's file list, by name.
QStringList listedNames(const QTreeWidget* view)
{
    QStringList names;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        names << view->topLevelItem(i)->text(0);
    return names;
}

// Names the user gives in the editor (a file added, an entry renamed) are remembered as the command
// line remembers them, once the archive is saved: not when remembering is off, not when the save
// fails; and a names file that cannot be written only warns, the save stands.
TEST_F(Editor, NamesGivenInTheEditorAreRememberedOnceTheArchiveIsSaved)
{
    const struct
    {
        const char* name;
        bool remembering; // the setting
        int planted;      // an error every write of the archive returns, or 0
        bool blocked;     // Names.txt is a folder
        bool remembered;
        const char* says; // the one message shown, or none
    } cases[] = {
        {"saved", true, 0, false, true, nullptr},
        {"remembering off", false, 0, false, false, nullptr},
        {"the save fails", true, ENOSPC, false, false, "No space left on device"},
        {"the names file cannot be written", true, 0, true, false, "could not be remembered"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        const TempDir dataHome;
        const std::string names = userFolderIn(dataHome) + "/Names.txt";
        if (c.blocked)
            fs::create_directories(names);
        ASSERT_TRUE(settings->setValue(QStringLiteral("Settings"), kRememberNamesKey,
                                       Settings::boolText(c.remembering)));
        form->setUserFolder(QString::fromStdString(userFolderIn(dataHome)));
        const QString path = demoPath();
        form->LoadArchive(path);
        ArchiveEditor* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        if (c.planted)
            editor->setSinkWrapper([&c](ArchiveSink&) { return std::make_unique<FailingSink>(c.planted); });
        choose(editor, 4, 0); // stats.wrf
        addFile(editor, write("mytank.pie", "PIE 3\nTYPE 200\n"));
        choose(editor, 4, 2); // body.json
        prompter.answerInput(QStringLiteral("mybody.json"));
        trigger(editor, "editRename");
        if (c.says)
            prompter.answerMessage(Answer::Ok);
        save(editor);

        const std::vector<ScriptedPrompter::Prompt> said = prompter.promptsOf(Kind::Message);
        ASSERT_EQ(said.size(), c.says ? 1u : 0u);
        if (c.says) {
            EXPECT_TRUE(said[0].text.contains(QLatin1String(c.says))) << said[0].text.toStdString();
        }
        EXPECT_EQ(editor->pending(), c.planted != 0);
        const std::string text = fs::is_regular_file(names) ? readFile(names) : std::string();
        EXPECT_EQ(text.find(",mytank.pie,IMD,") != std::string::npos, c.remembered) << text;
        EXPECT_EQ(text.find(",mybody.json,") != std::string::npos, c.remembered) << text;
        // Remembered, the new model keeps its name in the editor and in the main window, which the
        // catalogue would not give it.
        if (c.remembered) {
            choose(editor, 4, 2);
            EXPECT_EQ(editor->lineOf(2)->text(0), QStringLiteral("mybody.json"));
            EXPECT_TRUE(listedNames(list()).contains(QStringLiteral("mytank.pie")))
                << listedNames(list()).join(QLatin1Char(' ')).toStdString();
        }
        if (editor->pending())
            prompter.answerMessage(Answer::Discard);
        editor->close();
        form->ResetArchiveView();
    }
}

// An entry the archive knows only by its hash takes the name of the file added in its place, and
// that name is remembered like any other given in the editor.
TEST_F(Editor, AnUnnamedEntryReplacedByANamedFileTakesItsNameAndItIsRemembered)
{
    const TempDir dataHome;
    form->setUserFolder(QString::fromStdString(userFolderIn(dataHome)));
    const std::uint32_t hash = fileNameHash("secret.ogg");
    const QString path =
        write("unnamed.wdg",
              ArchiveWriter().wdg5(1, "u").list(fileNameHash("mine.wrf")).entry(hash, "old sound").build());
    form->LoadArchive(path);
    ArchiveEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    choose(editor, 0, 0);
    ASSERT_NE(editor->lineOf(0)->text(0), QStringLiteral("secret.ogg"));
    prompter.answerMessage(Answer::Yes);
    addFile(editor, write("secret.ogg", "OggS new sound"));
    const std::vector<ScriptedPrompter::Prompt> said = prompter.promptsOf(Kind::Message);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].text.contains(QStringLiteral("the archive holds each file once")))
        << said[0].text.toStdString();
    ASSERT_EQ(in<QTreeWidget>(editor, "entries")->topLevelItemCount(), 1);
    EXPECT_EQ(editor->lineOf(0)->text(0), QStringLiteral("secret.ogg"));
    EXPECT_EQ(lineState(editor, 0), QStringLiteral("replaced"));
    save(editor);
    EXPECT_EQ(entryData(readFile(path.toStdString())).at({fileNameHash("mine.wrf"), hash}), "OggS new sound");
    EXPECT_NE(readFile(userFolderIn(dataHome) + "/Names.txt").find(",secret.ogg,"), std::string::npos);
    choose(editor, 0, 0);
    EXPECT_EQ(editor->lineOf(0)->text(0), QStringLiteral("secret.ogg"));
    editor->close();
}

// The entries of the archive at `path` named as any copy of the program names them on a machine
// that remembers nothing: by the catalogues and by what the archive's own texts say.
Entries namedAnywhere(const QString& path, const Catalogues& catalogues)
{
    LoadOutcome outcome = loadArchive(path.toStdString(), catalogues, {});
    EXPECT_EQ(outcome.status, LoadStatus::Loaded) << outcome.error;
    if (outcome.status != LoadStatus::Loaded)
        return {};
    Entries entries = outcome.archive->entries;
    const ContentIndex contents(
        entries, scanContents(entries, *outcome.archive->source, fileNameExtensions(catalogues.types)));
    contents.applyNames(entries);
    return entries;
}

const Entry* entryNamed(const Entries& entries, std::uint32_t nameHash)
{
    for (int row = 0; row < entries.count(); ++row)
        if (entries[row].nameHash == nameHash)
            return &entries[row];
    return nullptr;
}

// With "Embed names in the archive" the save keeps the names of the archive's files in an entry of
// its own, so that a machine that remembers nothing names what the catalogue doesn't know; saved
// again, that entry is brought up to date, never doubled.
TEST_F(Editor, AnArchiveSavedWithItsNamesEmbeddedIsNamedWhereNothingIsRemembered)
{
    Catalogues catalogues;
    ASSERT_TRUE(loadCatalogues(programDir().toStdString(), catalogues).ok);
    const std::uint32_t namesEntry = fileNameHash("tallowmere-names.wrf");
    for (const bool embed : {false, true}) {
        SCOPED_TRACE(embed ? "embedded" : "not embedded");
        const QString path = demoPath();
        form->LoadArchive(path);
        ArchiveEditor* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        auto* box = in<QCheckBox>(editor, "editEmbedNames");
        EXPECT_EQ(box->text(), QStringLiteral("Embed names in the archive"));
        EXPECT_FALSE(box->isChecked());
        choose(editor, 4, 0);
        addFile(editor, write("mytank.pie", "PIE 3\nTYPE 200\n"));
        box->setChecked(embed);
        save(editor);
        ASSERT_FALSE(editor->pending());

        Entries named = namedAnywhere(path, catalogues);
        const Entry* tank = entryNamed(named, fileNameHash("mytank.pie"));
        ASSERT_NE(tank, nullptr);
        EXPECT_EQ(tank->name == "mytank.pie", embed) << tank->name;
        EXPECT_EQ(entryNamed(named, namesEntry) != nullptr, embed);
        // The names of files the catalogue knows are as they were.
        const Entry* body = entryNamed(named, fileNameHash("body.json"));
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->name, "body.json");
        if (embed) {
            // The archive keeps its names: the choice stays, and the next save brings them up to
            // date in the same entry.
            EXPECT_TRUE(box->isChecked());
            choose(editor, 4, 0);
            addFile(editor, write("mytruck.pie", "PIE 3\nTYPE 200\n"));
            save(editor);
            named = namedAnywhere(path, catalogues);
            const Entry* truck = entryNamed(named, fileNameHash("mytruck.pie"));
            ASSERT_NE(truck, nullptr);
            EXPECT_EQ(truck->name, "mytruck.pie");
            int held = 0;
            for (int row = 0; row < named.count(); ++row)
                held += named[row].nameHash == namesEntry ? 1 : 0;
            EXPECT_EQ(held, 1);
        }
        editor->close();
        form->ResetArchiveView();
    }
}

// A write-protected archive is replaced only when the user says so; refused, nothing is written
// and the changes wait.
TEST_F(Editor, AWriteProtectedArchiveIsOverwrittenOnlyWhenTheUserSaysSo)
{
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        const bool yes = answer == Answer::Yes;
        SCOPED_TRACE(yes ? "yes" : "no");
        prompter.clear();
        const QString path = demoPath();
        ASSERT_EQ(::chmod(path.toStdString().c_str(), 0644), 0);
        form->LoadArchive(path);
        ASSERT_EQ(::chmod(path.toStdString().c_str(), 0444), 0);
        const std::string before = readFile(path.toStdString());
        ArchiveEditor* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        choose(editor, 0, 0);
        trigger(editor, "editDelete");
        prompter.answerMessage(answer);
        bool finished = false;
        bool saved = false;
        QObject::connect(editor, &ArchiveEditor::saveFinished, editor, [&](bool ok, const QString&) {
            finished = true;
            saved = ok;
        });
        trigger(editor, "editSave");
        QTRY_VERIFY(finished);
        EXPECT_FALSE(editor->saving());
        const std::vector<ScriptedPrompter::Prompt> said = prompter.promptsOf(Kind::Message);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0].buttons, Prompter::Buttons::YesNoDefaultNo);
        EXPECT_TRUE(said[0].text.contains(QStringLiteral("is write-protected.\rOverwrite it anyway?")))
            << said[0].text.toStdString();
        EXPECT_EQ(saved, yes);
        EXPECT_EQ(editor->pending(), !yes);
        EXPECT_EQ(readFile(path.toStdString()) != before, yes);
        EXPECT_EQ(entryData(readFile(path.toStdString())).size() + (yes ? 1 : 0), entryData(before).size());
        struct stat info
        {};
        ASSERT_EQ(::stat(path.toStdString().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0444u);
        if (editor->pending())
            prompter.answerMessage(Answer::Discard);
        editor->close();
        form->ResetArchiveView();
        ASSERT_EQ(::chmod(path.toStdString().c_str(), 0644), 0);
    }
}

} // namespace

namespace {

QString stagedType(QTableWidget* staged, int row)
{
    return qobject_cast<QComboBox*>(staged->cellWidget(row, 2))->currentText();
}

// A mod built in a new archive: each file's folder defaults from its type and can be set for
// several files at once; the names typed (the list's, a .gam's) and the folders come back as typed
// when the saved archive is read again, and a name saved without an extension becomes a ".wdg".
TEST_F(Editor, ANewArchivesFilesTakeFoldersAndKeepTheirNamesAfterTheSave)
{
    const TempDir dataHome;
    ASSERT_TRUE(settings->setValue(QStringLiteral("Settings"), kRememberNamesKey, Settings::boolText(true)));
    form->setUserFolder(QString::fromStdString(userFolderIn(dataHome)));
    action("arcNewArchive")->trigger();
    ASSERT_EQ(shownEditors().size(), 1u);
    ArchiveEditor* editor = shownEditors().front();
    in<QListWidget>(editor, "lists")->setCurrentRow(0);
    EXPECT_EQ(in<QListWidget>(editor, "lists")->item(0)->text(), QStringLiteral("new.wrf (0)"));
    prompter.answerOpenFiles({write("mytank.pie", "PIE 3\nTYPE 200\n"), write("page-99-mine.png", "\x89PNG"),
                              write("myweapon.pie", "PIE 3\nTYPE 200\n"),
                              write("5c-bloat.gam", std::string("game") + std::string(48, '\0'))});
    trigger(editor, "editAdd");
    auto* staged = in<QTableWidget>(editor, "stagedFiles");
    ASSERT_EQ(staged->rowCount(), 4);
    EXPECT_EQ(staged->horizontalHeaderItem(3)->text(), QStringLiteral("Directory"));
    EXPECT_EQ(staged->item(0, 3)->text(), QStringLiteral("components\\bodies"));
    EXPECT_EQ(staged->item(1, 3)->text(), QStringLiteral("texpages"));
    EXPECT_EQ(stagedType(staged, 3), QStringLiteral("MISCDATA"));
    // The two models chosen take the folder typed into one of them.
    staged->clearSelection();
    for (const int row : {0, 2})
        staged->selectionModel()->select(staged->model()->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    staged->item(2, 3)->setText(QStringLiteral("components/weapons"));
    EXPECT_EQ(staged->item(0, 3)->text(), QStringLiteral("components/weapons"));
    EXPECT_EQ(staged->item(1, 3)->text(), QStringLiteral("texpages"));
    staged->item(3, 3)->setText(QStringLiteral("multiplay\\maps"));
    in<QPushButton>(editor, "addConfirm")->click();
    ASSERT_TRUE(editor->pending());

    prompter.answerSaveFile(programDir() + QStringLiteral("/mymod"));
    trigger(editor, "editSave");
    QTRY_VERIFY(!editor->saving());
    EXPECT_FALSE(editor->pending());
    const std::string saved = (programDir() + QStringLiteral("/mymod.wdg")).toStdString();
    ASSERT_TRUE(fs::is_regular_file(saved));
    EXPECT_FALSE(fs::exists((programDir() + QStringLiteral("/mymod")).toStdString()));

    // Read again from the file saved, with the names remembered.
    EXPECT_EQ(in<QListWidget>(editor, "lists")->item(0)->text(), QStringLiteral("new.wrf (4)"));
    in<QListWidget>(editor, "lists")->setCurrentRow(0);
    const struct
    {
        const char* name;
        const char* type;
        const char* folder;
    } expected[] = {{"mytank.pie", "IMD", "components\\weapons"},
                    {"page-99-mine.png", "TEXPAGE", "texpages"},
                    {"myweapon.pie", "IMD", "components\\weapons"},
                    {"5c-bloat.gam", "MISCDATA", "multiplay\\maps"}};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(expected[row].name);
        EXPECT_EQ(editor->lineOf(row)->text(ArchiveEditor::FileColumn), QLatin1String(expected[row].name));
        EXPECT_EQ(editor->lineOf(row)->text(ArchiveEditor::TypeColumn), QLatin1String(expected[row].type));
        EXPECT_EQ(editor->lineOf(row)->text(ArchiveEditor::DirectoryColumn),
                  QLatin1String(expected[row].folder));
    }
    const std::string names = readFile(userFolderIn(dataHome) + "/Names.txt");
    EXPECT_NE(names.find(",new.wrf,WRF,"), std::string::npos) << names;
    editor->close();
}

// A rename keeps the type and folder the entry shows; a name typed with a folder gives both; the
// next open shows the same. Several lines chosen take one folder at once.
TEST_F(Editor, ARenameKeepsTypeAndFolderAndAFolderGoesToSeveralLines)
{
    const struct
    {
        const char* typed;
        const char* name;
        const char* folder;
    } cases[] = {{"mynames.txt", "mynames.txt", "messages\\strings"},
                 {"messages\\text\\names2.txt", "names2.txt", "messages\\text"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        prompter.clear();
        const TempDir dataHome;
        ASSERT_TRUE(
            settings->setValue(QStringLiteral("Settings"), kRememberNamesKey, Settings::boolText(true)));
        form->setUserFolder(QString::fromStdString(userFolderIn(dataHome)));
        form->LoadArchive(demoPath());
        ArchiveEditor* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        choose(editor, 0, 2); // names.txt: STR_RES in messages\strings by the catalogue
        ASSERT_EQ(editor->lineOf(2)->text(ArchiveEditor::TypeColumn), QStringLiteral("STR_RES"));
        prompter.answerInput(QLatin1String(c.typed));
        trigger(editor, "editRename");
        for (const bool afterSave : {false, true}) {
            SCOPED_TRACE(afterSave ? "saved and read again" : "before the save");
            choose(editor, 0, 2);
            EXPECT_EQ(editor->lineOf(2)->text(ArchiveEditor::FileColumn), QLatin1String(c.name));
            EXPECT_EQ(editor->lineOf(2)->text(ArchiveEditor::TypeColumn), QStringLiteral("STR_RES"));
            EXPECT_EQ(editor->lineOf(2)->text(ArchiveEditor::DirectoryColumn), QLatin1String(c.folder));
            if (!afterSave)
                save(editor);
        }
        // Two lines chosen, one folder typed.
        auto* lines = in<QTreeWidget>(editor, "entries");
        lines->clearSelection();
        lines->topLevelItem(0)->setSelected(true);
        lines->topLevelItem(1)->setSelected(true);
        prompter.answerInput(QStringLiteral("mine/here"));
        trigger(editor, "editDirectory");
        EXPECT_EQ(editor->lineOf(0)->text(ArchiveEditor::DirectoryColumn), QStringLiteral("mine\\here"));
        EXPECT_EQ(editor->lineOf(1)->text(ArchiveEditor::DirectoryColumn), QStringLiteral("mine\\here"));
        EXPECT_EQ(lineState(editor, 1), QStringLiteral("changed: folder"));
        EXPECT_EQ(editor->document().pendingChanges(), 2);
        prompter.answerMessage(Answer::Discard);
        editor->close();
        form->ResetArchiveView();
    }
}

// Files dropped from another window are read as they are dropped: the window's own copies may be
// gone by the time the archive is saved.
TEST_F(Editor, ADroppedFileIsReadWhenDroppedAndSavedAfterItsCopyIsGone)
{
    const QString path = demoPath();
    form->LoadArchive(path);
    ArchiveEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    choose(editor, 4, 0);
    const QString dropped = write("drag-copy/weapons2.json", "{\"Weapon\": 1}\n");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor, &drop);
    auto* staged = in<QTableWidget>(editor, "stagedFiles");
    ASSERT_EQ(staged->rowCount(), 1);
    qobject_cast<QComboBox*>(staged->cellWidget(0, 2))->setCurrentText(QStringLiteral("SWEAPON"));
    in<QPushButton>(editor, "addConfirm")->click();
    ASSERT_TRUE(editor->pending());
    fs::remove_all((programDir() + QStringLiteral("/drag-copy")).toStdString());
    save(editor);
    EXPECT_TRUE(prompter.promptsOf(Kind::Message).empty());
    EXPECT_FALSE(editor->pending());
    bool found = false;
    for (const auto& [key, bytes] : entryData(readFile(path.toStdString())))
        found = found || (key.second == fileNameHash("weapons2.json") && bytes == "{\"Weapon\": 1}\n");
    EXPECT_TRUE(found);
    editor->close();
}

// Another program writes into the open archive: the question says what the save will do, and the
// save does just that (the entries the editor took from the archive are read as they are now).
TEST_F(Editor, SavingOverAnArchiveWrittenInPlaceDoesWhatTheQuestionSays)
{
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        SCOPED_TRACE(answer == Answer::Yes ? "yes" : "no");
        prompter.clear();
        const QString path = demoPath();
        form->LoadArchive(path);
        ArchiveEditor* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        choose(editor, 0, 0);
        trigger(editor, "editDelete");
        // The other program writes eight bytes over names.txt's data, in the file itself.
        const std::string before = readFile(path.toStdString());
        const ArchiveRecords records = readArchiveRecords(MemorySource(before));
        const EntryRecord& names = records.lists[0].entries[2];
        ASSERT_EQ(names.nameHash, fileNameHash("names.txt"));
        std::string theirs = before;
        theirs.replace(records.lists[0].dataAt(names), 8, "THEIRS!!");
        {
            std::fstream file(path.toStdString(), std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(static_cast<std::streamoff>(records.lists[0].dataAt(names)));
            file.write("THEIRS!!", 8);
        }
        struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.toStdString().c_str(), later, 0), 0);
        prompter.answerMessage(answer);
        save(editor);
        const std::vector<ScriptedPrompter::Prompt> said = prompter.promptsOf(Kind::Message);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0].buttons, Prompter::Buttons::YesNoDefaultNo);
        EXPECT_TRUE(said[0].text.contains(QStringLiteral("may hold what the other program wrote")))
            << said[0].text.toStdString();
        const std::string now = readFile(path.toStdString());
        if (answer == Answer::No) {
            EXPECT_EQ(now, theirs);
            prompter.answerMessage(Answer::Discard);
        } else {
            const auto data = entryData(now);
            EXPECT_EQ(data.size() + 1, entryData(before).size());
            EXPECT_EQ(data.at({records.lists[0].nameHash, names.nameHash}).substr(0, 8), "THEIRS!!");
        }
        editor->close();
        form->ResetArchiveView();
    }
}

// Set Type offers the catalogue's types and MISCDATA, sets several lines at once, and asks before
// a type no catalogue knows.
TEST_F(Editor, SetTypeOffersTheKnownTypesAndWarnsOnAnUnknownOne)
{
    const struct
    {
        const char* typed;
        std::optional<Answer> warned; // the answer to the warning, when there is one
        const char* shown;
    } cases[] = {
        {"MISCDATA", std::nullopt, "MISCDATA"}, {"WAVV", Answer::No, ""}, {"WAVV", Answer::Yes, "WAVV"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.warned == Answer::No ? " refused" : ""));
        prompter.clear();
        form->LoadArchive(demoPath());
        ArchiveEditor* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        choose(editor, 4, 0);
        const QString before[] = {editor->lineOf(1)->text(ArchiveEditor::TypeColumn),
                                  editor->lineOf(2)->text(ArchiveEditor::TypeColumn)};
        auto* lines = in<QTreeWidget>(editor, "entries");
        lines->topLevelItem(1)->setSelected(true);
        lines->topLevelItem(2)->setSelected(true);
        prompter.answerInput(QLatin1String(c.typed));
        if (c.warned)
            prompter.answerMessage(*c.warned);
        trigger(editor, "editType");
        const std::vector<ScriptedPrompter::Prompt> asked = prompter.promptsOf(Kind::Input);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].choices.contains(QStringLiteral("MISCDATA")));
        EXPECT_TRUE(asked[0].choices.contains(QStringLiteral("IMD")));
        EXPECT_EQ(prompter.promptsOf(Kind::Message).size(), c.warned ? 1u : 0u);
        const bool refused = c.warned == Answer::No;
        for (const int row : {1, 2})
            EXPECT_EQ(editor->lineOf(row)->text(ArchiveEditor::TypeColumn),
                      refused ? before[row - 1] : QLatin1String(c.shown))
                << row;
        EXPECT_EQ(editor->pending(), !refused);
        if (editor->pending())
            prompter.answerMessage(Answer::Discard);
        editor->close();
        form->ResetArchiveView();
    }
}

// Files the type catalogue has no row for get the types the game's archives give them.
TEST_F(Editor, PagesSoundsAndMapFilesAreTypedWhenAdded)
{
    form->LoadArchive(demoPath());
    ArchiveEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    prompter.answerOpenFiles({write("page-1.pcx", "pcx"), write("boom.wav", "RIFF"),
                              write("game.map", "map "), write("5c.lev", "level")});
    trigger(editor, "editAdd");
    auto* staged = in<QTableWidget>(editor, "stagedFiles");
    ASSERT_EQ(staged->rowCount(), 4);
    const char* types[] = {"TEXPAGE", "WAV", "MISCDATA", "MISCDATA"};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(stagedType(staged, row), QLatin1String(types[row])) << row;
    in<QPushButton>(editor, "addCancel")->click();
    editor->close();
}

// Removing a resource list that holds entries asks first, No being the safe answer.
TEST_F(Editor, RemovingAListThatHoldsEntriesAsksFirst)
{
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        SCOPED_TRACE(answer == Answer::Yes ? "yes" : "no");
        prompter.clear();
        form->LoadArchive(demoPath());
        ArchiveEditor* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        in<QListWidget>(editor, "lists")->setCurrentRow(2); // the empty list
        trigger(editor, "editRemoveList");
        EXPECT_TRUE(prompter.promptsOf(Kind::Message).empty());
        in<QListWidget>(editor, "lists")->setCurrentRow(0);
        prompter.answerMessage(answer);
        trigger(editor, "editRemoveList");
        const std::vector<ScriptedPrompter::Prompt> said = prompter.promptsOf(Kind::Message);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0].buttons, Prompter::Buttons::YesNoDefaultNo);
        EXPECT_TRUE(said[0].text.contains(QStringLiteral("entries"))) << said[0].text.toStdString();
        EXPECT_EQ(in<QListWidget>(editor, "lists")->count(), answer == Answer::Yes ? 3 : 4);
        prompter.answerMessage(Answer::Discard);
        editor->close();
        form->ResetArchiveView();
    }
}

} // namespace
