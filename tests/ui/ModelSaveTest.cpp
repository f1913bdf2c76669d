// The model view's right-click menu: the picture copied or saved as a PNG, the model exported as
// OBJ, each written as the command line writes it and never over a file it must keep.

#include "cli/Cli.h"
#include "tests/ui/support/MainFormFixture.h"
#include "ui/viewers/ModelView.h"
#include "ui/viewers/PreviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace tallowmere;
using namespace tallowmere::testing;
namespace fs = std::filesystem;

namespace {

constexpr int kTruckRow = 22;

class ModelSave : public MainFormFixture
{
protected:
    void SetUp() override
    {
        archivePath = demoPath().toStdString();
        form->LoadArchive(QString::fromStdString(archivePath));
        ASSERT_NE(form->archive(), nullptr);
        for (int i = 0; i < list()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* line = list()->topLevelItem(i);
            if (line->data(0, Qt::UserRole).toString() == QStringLiteral("item%1").arg(kTruckRow))
                list()->setCurrentItem(line);
        }
        QTest::keyClick(list(), Qt::Key_Return);
        auto* viewer = form->findChild<PreviewWindow*>(QStringLiteral("PreviewWindow"));
        ASSERT_NE(viewer, nullptr);
        ASSERT_EQ(viewer->row(), kTruckRow);
        ASSERT_EQ(viewer->form(), ContentKind::Model);
        model = viewer->findChild<ModelView*>(QStringLiteral("modelView"));
        ASSERT_NE(model, nullptr);
        QTRY_VERIFY(!model->canvas()->picture().isNull());
    }

    QAction* menuItem(const char* name) const
    {
        for (QAction* item : model->canvas()->actions())
            if (item->objectName() == QLatin1String(name))
                return item;
        ADD_FAILURE() << "no menu item " << name;
        return nullptr;
    }

    // Chooses `path` in the save dialog of the menu item `name`.
    void save(const char* name, const std::string& path)
    {
        prompter.answerSaveFile(QString::fromStdString(path));
        menuItem(name)->trigger();
    }

    int runCli(const std::vector<std::string>& args) const
    {
        std::ostringstream printed;
        std::ostringstream err;
        cli::Environment env;
        env.programDir = programDir().toStdString();
        return cli::run(args, printed, err, env);
    }

    QImage pictureIn(const std::string& path) const
    {
        return QImage(QString::fromStdString(path)).convertToFormat(model->canvas()->picture().format());
    }

    std::vector<ScriptedPrompter::Prompt> failures() const
    {
        std::vector<ScriptedPrompter::Prompt> found;
        for (const auto& prompt : prompter.promptsOf(ScriptedPrompter::Kind::Message))
            if (prompt.icon == Prompter::Icon::Critical)
                found.push_back(prompt);
        return found;
    }

    TempDir out;
    std::string archivePath;
    ModelView* model = nullptr;
};

} // namespace

// The menu's three items, on the canvas, with the captions the window shows.
TEST_F(ModelSave, TheCanvasOffersTheThreeItems)
{
    EXPECT_EQ(model->canvas()->contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList captions;
    for (const QAction* item : model->canvas()->actions()) {
        captions << item->text();
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Copy picture"), QStringLiteral("Save picture as PNG..."),
                                     QStringLiteral("Export as OBJ...")}));
}

// While a new view is being drawn there is no picture to copy or save: those two items wait for
// it, and the OBJ, which needs no picture, stays.
TEST_F(ModelSave, ThePictureItemsWaitForThePicture)
{
    model->canvas()->redraw();
    ASSERT_TRUE(model->canvas()->picture().isNull());
    EXPECT_FALSE(menuItem("modelCopyPicture")->isEnabled());
    EXPECT_FALSE(menuItem("modelSavePicture")->isEnabled());
    EXPECT_TRUE(menuItem("modelExportObj")->isEnabled());
    QTRY_VERIFY(!model->canvas()->picture().isNull());
    EXPECT_TRUE(menuItem("modelCopyPicture")->isEnabled());
    EXPECT_TRUE(menuItem("modelSavePicture")->isEnabled());
}

// Copy puts the picture as shown on the clipboard; the PNG is that picture, named as typed with
// ".png" added; the dialog first offers the entry's name beside the archive.
TEST_F(ModelSave, CopyAndSaveTheShownPicture)
{
    QApplication::clipboard()->clear();
    menuItem("modelCopyPicture")->trigger();
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(model->canvas()->picture().format()),
              model->canvas()->picture());

    save("modelSavePicture", out.file("shot"));
    EXPECT_EQ(pictureIn(out.file("shot.png")), model->canvas()->picture());
    const auto dialogs = prompter.promptsOf(ScriptedPrompter::Kind::SaveFile);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].initial,
              QString::fromStdString(fs::path(archivePath).parent_path() / "scavTruck.png"));
    // The next dialog starts where the last save went.
    save("modelSavePicture", out.file("again.PNG"));
    EXPECT_EQ(prompter.promptsOf(ScriptedPrompter::Kind::SaveFile)[1].initial,
              QString::fromStdString(out.file("scavTruck.png")));
    EXPECT_TRUE(fs::exists(out.file("again.PNG")));
    EXPECT_TRUE(failures().empty());
}

// The window's OBJ, its material and its page are byte for byte what `convert` writes.
TEST_F(ModelSave, ExportWritesWhatConvertWrites)
{
    fs::create_directory(out.file("window"));
    fs::create_directory(out.file("cli"));
    save("modelExportObj", out.file("window/truck"));
    ASSERT_EQ(runCli({"convert", archivePath, std::to_string(kTruckRow), out.file("cli/truck.obj")}), 0);
    for (const char* name : {"truck.obj", "truck.mtl", "truck.png"}) {
        const std::string made = readFile(out.file(std::string("window/") + name));
        EXPECT_FALSE(made.empty()) << name;
        EXPECT_EQ(made, readFile(out.file(std::string("cli/") + name))) << name;
    }
    EXPECT_TRUE(prompter.promptsOf(ScriptedPrompter::Kind::Message).empty());
}

// Every way a save could lose a file: each is refused with a message and leaves every file as it
// was, or writes only what it should.
TEST_F(ModelSave, ASaveNeverLosesAFile)
{
    const std::string archiveBytes = readFile(archivePath);
    struct Case
    {
        const char* what;
        const char* item;
        std::function<std::string()> prepare; // makes the files, returns the path chosen
        const char* message;                  // in the failure's text; null: saved
        std::function<void()> check;
    };
    const Case cases[] = {
        {"the picture over the archive (a link to it)", "modelSavePicture",
         [&] {
             fs::create_symlink(archivePath, out.file("shot.png"));
             return out.file("shot.png");
         },
         "which the data is read from", [] {}},
        {"the OBJ's material over the archive (a link to it)", "modelExportObj",
         [&] {
             fs::create_symlink(archivePath, out.file("linked.mtl"));
             prompter.answerMessage(Prompter::Answer::Yes); // replace the material beside it
             return out.file("linked.obj");
         },
         "which the data is read from",
         [&] {
             EXPECT_FALSE(fs::exists(out.file("linked.png"))) << "nothing is written before the refusal";
             EXPECT_FALSE(fs::exists(out.file("linked.obj")));
         }},
        {"a read-only file", "modelSavePicture",
         [&] {
             const std::string path = out.write("kept.png", "mine");
             fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
             return path;
         },
         "read-only", [&] { EXPECT_EQ(readFile(out.file("kept.png")), "mine"); }},
        {"a folder that is not there", "modelExportObj", [&] { return out.file("gone/truck.obj"); },
         "Cannot write", [&] { EXPECT_FALSE(fs::exists(out.file("gone"))); }},
        {"a link to a file: the file is replaced, the link stays", "modelSavePicture",
         [&] {
             out.write("real.png", "old");
             fs::create_symlink(out.file("real.png"), out.file("link.png"));
             return out.file("link.png");
         },
         nullptr,
         [&] {
             EXPECT_TRUE(fs::is_symlink(out.file("link.png")));
             EXPECT_EQ(pictureIn(out.file("real.png")), model->canvas()->picture());
         }},
        {"a pipe is not replaced", "modelSavePicture",
         [&] {
             ::mkfifo(out.file("pipe.png").c_str(), 0600);
             return out.file("pipe.png");
         },
         "Cannot write", [&] { EXPECT_TRUE(fs::is_fifo(out.file("pipe.png"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.clear();
        const std::string path = c.prepare();
        if (c.message)
            prompter.answerMessage(Prompter::Answer::Ok);
        save(c.item, path);
        const auto failed = failures();
        if (c.message) {
            ASSERT_EQ(failed.size(), 1u);
            EXPECT_TRUE(failed[0].text.contains(QLatin1String(c.message))) << failed[0].text.toStdString();
        } else {
            EXPECT_TRUE(failed.empty()) << failed[0].text.toStdString();
        }
        c.check();
        EXPECT_EQ(readFile(archivePath), archiveBytes);
    }
}

// The dialog asks about the OBJ only: an existing page or material beside it is replaced only
// when the user says so; Cancel in the dialog writes nothing.
TEST_F(ModelSave, FilesBesideTheObjAreReplacedOnlyWhenAsked)
{
    out.write("truck.png", "my page");
    out.write("truck.mtl", "my material");
    prompter.answerMessage(Prompter::Answer::No);
    save("modelExportObj", out.file("truck.obj"));
    const auto asked = prompter.promptsOf(ScriptedPrompter::Kind::Message);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text,
              QStringLiteral("truck.png and truck.mtl already exist beside it. Replace them?"));
    EXPECT_EQ(readFile(out.file("truck.png")), "my page");
    EXPECT_EQ(readFile(out.file("truck.mtl")), "my material");
    EXPECT_FALSE(fs::exists(out.file("truck.obj")));

    save("modelExportObj", QString().toStdString()); // the dialog cancelled
    EXPECT_FALSE(fs::exists(out.file("truck.obj")));

    prompter.answerMessage(Prompter::Answer::Yes);
    save("modelExportObj", out.file("truck.obj"));
    EXPECT_NE(readFile(out.file("truck.mtl")), "my material");
    EXPECT_TRUE(fs::exists(out.file("truck.obj")));
    EXPECT_TRUE(prompter.drained());
}

// The export writes the model and page the view shows, read when the entry was opened: an
// archive changed on disk since then changes nothing in it.
TEST_F(ModelSave, TheExportIsWhatTheViewShowsThoughTheArchiveChanges)
{
    const std::string original = out.write("original.wdg", readFile(archivePath));
    fs::create_directory(out.file("cli"));
    ASSERT_EQ(runCli({"convert", original, std::to_string(kTruckRow), out.file("cli/truck.obj")}), 0);
    {
        // Overwritten in place, as another program saving over it without a temporary would.
        std::ofstream overwrite(archivePath, std::ios::binary | std::ios::in | std::ios::out);
        overwrite << std::string(readFile(archivePath).size(), 'x');
    }
    save("modelExportObj", out.file("truck.obj"));
    EXPECT_TRUE(failures().empty());
    for (const char* name : {"truck.obj", "truck.mtl", "truck.png"})
        EXPECT_EQ(readFile(out.file(name)), readFile(out.file(std::string("cli/") + name))) << name;
}
