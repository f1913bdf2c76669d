// Dragging lines out of the file list: what the drag offers, how it is extracted, and when its
// temporary folder goes. The drag itself is run by a stand-in, never by a real drag loop.

#include "ui/main/FileListDrag.h"
#include "tests/ui/support/MainFormFixture.h"
#include "tests/ui/support/NamedArchive.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

class DragOut : public MainFormFixture
{
protected:
    FileListDrag* drag() const { return child<FileListDrag>("FileListDrag"); }

    void select(std::initializer_list<int> lines) const
    {
        list()->clearSelection();
        for (const int line : lines)
            list()->topLevelItem(line)->setSelected(true);
    }

    // The local files a drag's data offers, as file names, and their folder.
    static std::vector<std::string> offered(const QMimeData& data, QString* folder = nullptr)
    {
        std::vector<std::string> names;
        for (const QUrl& url : data.urls()) {
            EXPECT_TRUE(url.isLocalFile());
            const QFileInfo file(url.toLocalFile());
            names.push_back(file.fileName().toStdString());
            if (folder)
                *folder = file.absolutePath();
        }
        return names;
    }

    static std::string contents(const QMimeData& data, int index)
    {
        return readFile(data.urls().at(index).toLocalFile().toStdString());
    }
};

} // namespace

TEST_F(DragOut, OffersTheSelectedEntriesAsFilesInAPrivateFolder)
{
    form->LoadArchive(demoPath());
    action("viewPassthru")->trigger(); // the pass-through entry is listed, at line 9
    ASSERT_EQ(list()->topLevelItem(9)->text(0), QStringLiteral("$7E57A11"));
    select({9, 1, 0, 10});

    const std::unique_ptr<QMimeData> data = drag()->prepare();
    ASSERT_NE(data, nullptr);
    QString folder;
    // In list order; the pass-through entry has no data and is not offered.
    EXPECT_EQ(offered(*data, &folder), (std::vector<std::string>{"icevan.pie", "weapons.json", "DInit.bjo"}));
    EXPECT_TRUE(data->hasFormat(QStringLiteral("text/uri-list")));
    EXPECT_EQ(contents(*data, 1), "{\"MG1Mk1\": {\"damage\": 10, \"longRange\": 896}}\n");
    // Flat: no sub-folders for the known directories.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 3);

    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u) << "the folder is the user's alone";
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_EQ(child<QProgressBar>("pr")->value(), 0);
}

TEST_F(DragOut, NothingToOfferStartsNoDrag)
{
    form->LoadArchive(demoPath());
    action("viewPassthru")->trigger();
    int drags = 0;
    drag()->setDragRunner([&drags](QDrag&) {
        ++drags;
        return Qt::CopyAction;
    });
    select({});
    drag()->start();
    select({9}); // the pass-through entry alone
    drag()->start();
    EXPECT_EQ(drags, 0);
    EXPECT_TRUE(drag()->keptFolders().empty());
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(DragOut, TwoEntriesOfOneNameAreOneFile)
{
    form->LoadArchive(demoPath());
    action("viewDuplicate")->trigger();
    ASSERT_EQ(list()->topLevelItem(18)->text(0), QStringLiteral("weapons.json"));
    select({1, 18});
    const std::unique_ptr<QMimeData> data = drag()->prepare();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(offered(*data), std::vector<std::string>{"weapons.json"});
    // The later line replaced the earlier one, as the Extract command does it.
    EXPECT_EQ(contents(*data, 0), "{\"MG2Mk1\": {\"damage\": 14}}\n");
}

TEST_F(DragOut, FailuresAreAskedAsTheExtractCommandAsksThem)
{
    // The last entry's data runs past the end of the file.
    const NamedArchive named = namedArchive({
        {"first.txt", "MISCDATA", "", "one"},
        {"cut.txt", "MISCDATA", "", "the data of the cut entry"},
        {"third.txt", "MISCDATA", "", "three"},
    });
    write("Files.txt", named.catalogue);
    form->InitForm(true);
    std::string bytes = named.archive;
    bytes.resize(bytes.size() - 3); // into the third entry's data
    const QString cut = write("cut.wdg", bytes);
    form->LoadArchive(cut);
    ASSERT_EQ(list()->topLevelItemCount(), 3);

    struct Case
    {
        const char* what;
        Prompter::Answer answer;
        std::vector<std::string> offered; // empty: no drag
    };
    const Case cases[] = {
        {"Ignore", Prompter::Answer::Ignore, {"first.txt", "cut.txt"}},
        {"Abort", Prompter::Answer::Abort, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.clear();
        select({0, 1, 2});
        prompter.answerMessage(c.answer);
        const std::unique_ptr<QMimeData> data = drag()->prepare();
        ASSERT_EQ(prompter.prompts().size(), 1u);
        const auto& asked = prompter.prompts()[0];
        EXPECT_TRUE(asked.text.startsWith(QStringLiteral("Couldn't read the file ")))
            << asked.text.toStdString();
        EXPECT_TRUE(
            asked.text.contains(QStringLiteral("third.txt from the archive: the archive ends before")));
        EXPECT_EQ(asked.title, QStringLiteral("Tallowmere"));
        EXPECT_EQ(asked.buttons, Prompter::Buttons::AbortRetryIgnore);
        EXPECT_EQ(asked.icon, Prompter::Icon::Warning);
        if (c.offered.empty())
            EXPECT_EQ(data, nullptr);
        else
            EXPECT_EQ(offered(*data), c.offered);
    }
}

TEST_F(DragOut, AFolderNobodyTookGoesAtOnceADroppedOneStaysUntilTheEnd)
{
    form->LoadArchive(demoPath());
    select({1});
    QString offeredFolder;
    Qt::DropAction answer = Qt::IgnoreAction;
    drag()->setDragRunner([&](QDrag& running) {
        EXPECT_EQ(running.source(), list());
        offered(*running.mimeData(), &offeredFolder);
        EXPECT_TRUE(QFileInfo(offeredFolder).isDir());
        return answer;
    });

    drag()->start();
    EXPECT_FALSE(offeredFolder.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(offeredFolder)) << "nobody took the drag";
    EXPECT_TRUE(drag()->keptFolders().empty());

    answer = Qt::CopyAction;
    QPointer<QDrag> ran;
    drag()->setDragRunner([&](QDrag& running) {
        ran = &running;
        offered(*running.mimeData(), &offeredFolder);
        return answer;
    });
    drag()->start();
    // The target asks for the URLs after the drop, when control is back in the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(ran.isNull()) << "the drag and its data outlive the drop";
    EXPECT_EQ(ran->mimeData()->urls().size(), 1);
    ASSERT_EQ(drag()->keptFolders(), std::vector<QString>{offeredFolder});
    EXPECT_TRUE(QFileInfo(offeredFolder + QStringLiteral("/weapons.json")).isFile());
    // The target may still be copying when the drag ends here; the program's end removes it.
    form->ResetArchiveView();
    EXPECT_TRUE(QFileInfo::exists(offeredFolder));
    form.reset();
    EXPECT_FALSE(QFileInfo::exists(offeredFolder));
}

TEST_F(DragOut, AMouseDragOnALineStartsTheDragAndNoLabelEdit)
{
    form->show();
    form->LoadArchive(demoPath());
    // The names the archive's texts give (the truck's texture page) fill in after the list and
    // renew its lines: wait for them before holding one.
    QTRY_VERIFY(child<QLabel>("lblNamed")->text().contains(QStringLiteral("1 from contents")));
    QTreeWidgetItem* line = list()->topLevelItem(2);
    line->setSelected(true);
    list()->setCurrentItem(line, 0, QItemSelectionModel::NoUpdate);
    std::vector<std::string> dragged;
    drag()->setDragRunner([&dragged](QDrag& running) {
        dragged = offered(*running.mimeData());
        return Qt::CopyAction;
    });

    // Press on the selected line, move past the drag distance, release: the press on a selected
    // line is what a slow second click is made of.
    QWidget* viewport = list()->viewport();
    const QPointF start = list()->visualItemRect(line).center();
    auto send = [viewport](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    const QPointF step(0, QApplication::startDragDistance() + 5);
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, start + step / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, start + step, Qt::NoButton, Qt::LeftButton);
    // A real drag takes the release; here it comes after the drag has ended.
    send(QEvent::MouseButtonRelease, start + step, Qt::LeftButton, Qt::NoButton);
    // A slow second click opens its editor after the double-click time.
    QTest::qWait(QApplication::doubleClickInterval() + 100);

    EXPECT_EQ(dragged, std::vector<std::string>{"names.txt"});
    EXPECT_EQ(list()->findChild<QLineEdit*>(), nullptr);
    ASSERT_EQ(list()->selectedItems().size(), 1);
    EXPECT_EQ(list()->selectedItems()[0], line);

    // The same press without the move is a slow second click: still no editor.
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(list()->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(dragged, std::vector<std::string>{"names.txt"}) << "one drag only";
}

// The engine asked a question during the drag's extraction: the user let go of the mouse to
// answer, so no drag starts (it would drop at the next click), and its files go.
TEST_F(DragOut, AQuestionWhileExtractingStartsNoDrag)
{
    const NamedArchive named = namedArchive({
        {"first.txt", "MISCDATA", "", "one"},
        {"cut.txt", "MISCDATA", "", "the data of the cut entry"},
    });
    write("Files.txt", named.catalogue);
    form->InitForm(true);
    std::string bytes = named.archive;
    bytes.resize(bytes.size() - 3);
    form->LoadArchive(write("cut.wdg", bytes));
    int drags = 0;
    QString folder;
    drag()->setDragRunner([&](QDrag& running) {
        ++drags;
        offered(*running.mimeData(), &folder);
        return Qt::CopyAction;
    });
    select({0, 1});
    prompter.answerMessage(Prompter::Answer::Ignore);
    drag()->start();
    EXPECT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(drags, 0);
    EXPECT_TRUE(drag()->keptFolders().empty());

    // Without a question the same drag starts.
    select({0});
    drag()->start();
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(prompter.prompts().size(), 1u);
    // Its folder carries the process id, for the next start's clean-up.
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(
        FileListDrag::folderPattern(QCoreApplication::applicationPid())))
        << folder.toStdString();
}

// A window killed during a drag leaves its folder; the next start removes the folders of
// processes that no longer run and keeps those of running ones and anything else.
TEST(DragFolders, TheNextStartRemovesFoldersOfProcessesThatAreGone)
{
    TempDir temp;
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const QString base = QString::fromStdString(temp.path()) + QLatin1Char('/');
    const QString dead = base + FileListDrag::folderPattern(gone) + QStringLiteral("aB3xYz");
    const QString mine =
        base + FileListDrag::folderPattern(QCoreApplication::applicationPid()) + QStringLiteral("Qw12Er");
    const QString parent = base + FileListDrag::folderPattern(::getppid()) + QStringLiteral("Zx98Cv");
    const QString other = base + QStringLiteral("tallowmere-drag-notapid");
    for (const QString& path : {dead, mine, parent, other})
        ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inner")));
    temp.write(FileListDrag::folderPattern(gone).toStdString() + "file00", "a file, not a folder");

    EXPECT_EQ(FileListDrag::removeAbandonedFolders(base), 1);
    EXPECT_FALSE(QFileInfo::exists(dead));
    for (const QString& path : {mine, parent, other})
        EXPECT_TRUE(QFileInfo(path).isDir()) << path.toStdString();
    EXPECT_TRUE(QFileInfo(base + FileListDrag::folderPattern(gone) + QStringLiteral("file00")).isFile());
}
