/*
 * Tests the Files.txt generator window, which reads a listing file and writes the catalogue
 * Files2.txt. Each fixture test builds a Files_txt_Gen over a temporary folder, given as the
 * program's folder, with a scripted prompter that records every message instead of showing it.
 * go() writes the listing, puts its path into txtFile and clicks GO. The test then reads
 * Files2.txt back and checks the recorded prompts. Separate tests cover a FIFO or a device at the
 * output path, the showGenerator helper that keeps one window alive, and the switch to a user
 * folder when the program's folder can't be written.
 */
#include "ui/tools/Files_txt_Gen.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/FifoReader.h"
#include "tests/ui/support/ScriptedPrompter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace tallowmere;
using tallowmere::testing::FifoReader;
using tallowmere::testing::readFile;
using tallowmere::testing::ScriptedPrompter;
using tallowmere::testing::TempDir;

namespace {

// Finds a widget below `parent` by object name. This uses EXPECT rather than ASSERT, so a missing
// widget fails the test but the function still returns, giving the caller a null pointer.
template <typename T>
T* child(const QWidget& parent, const char* name)
{
    T* widget = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Members are built in declaration order. `dir` and `prompter` therefore exist before `window`,
// whose initializer uses both, and are destroyed after it.
class GeneratorWindow : public ::testing::Test
{
protected:
    // Runs GO on a listing with `text` (none: no listing at all).
    void go(const std::optional<std::string>& text)
    {
        // With no text, only the path is worked out and nothing is written. txtFile then names a
        // listing that doesn't exist.
        const std::string path = text ? dir.write("listing.txt", *text) : dir.file("listing.txt");
        child<QLineEdit>(window, "txtFile")->setText(QString::fromStdString(path));
        QTest::mouseClick(child<QPushButton>(window, "btnGo"), Qt::LeftButton);
    }
    // This is the temporary folder that the window was given as the program's folder, so the
    // catalogue is expected there.
    std::string output() const { return dir.file("Files2.txt"); }

    TempDir dir;
    ScriptedPrompter prompter;
    Files_txt_Gen window{prompter, QString::fromStdString(dir.path())};
};

} // namespace

// The window starts with the bar at 0 on a 0 to 100 range, and txtFile is already filled in with
// listing.txt in the program's folder.
TEST_F(GeneratorWindow, Controls)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Files.txt generator"));
    EXPECT_EQ(child<QPushButton>(window, "btnGo")->text(), QStringLiteral("GO"));
    auto* pr = child<QProgressBar>(window, "pr");
    EXPECT_EQ(pr->minimum(), 0);
    EXPECT_EQ(pr->maximum(), 100);
    EXPECT_EQ(pr->value(), 0);
    EXPECT_EQ(child<QLineEdit>(window, "txtFile")->text(), QString::fromStdString(dir.file("listing.txt")));
    EXPECT_EQ(window.outputPath(), QString::fromStdString(output()));
}

TEST_F(GeneratorWindow, GoWritesFiles2IntoTheProgramsFolder)
{
    // Trace: "entry = [e] hash=h" becomes "h,e,MISCDATA," with an empty last field. The name line
    // becomes "k, a b ,t,u,d", which keeps the spaces inside the brackets. Each record ends with
    // "\n".
    go("entry = [e] hash=h\nname=[ a b ]: k type=[t]: u dir=[d]\n");
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_EQ(readFile(output()), "h,e,MISCDATA,\nk, a b ,t,u,d\n");
    EXPECT_EQ(child<QProgressBar>(window, "pr")->value(), 0);

    // A second GO writes the catalogue afresh.
    go("entry = [f] hash=g\n");
    EXPECT_EQ(readFile(output()), "g,f,MISCDATA,\n");

    // An empty listing still leaves an existing, empty Files2.txt and raises no message.
    go("");
    EXPECT_TRUE(std::filesystem::exists(output()));
    EXPECT_EQ(readFile(output()), "");
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(GeneratorWindow, MissingListingIsReportedAndCreatesNothing)
{
    // The answer is queued before GO, so the prompter has a reply ready when the error is shown.
    prompter.answerMessage(Prompter::Answer::Ok);
    go(std::nullopt);
    ASSERT_EQ(prompter.prompts().size(), 1u);
    const auto& prompt = prompter.prompts().front();
    EXPECT_TRUE(prompt.text.startsWith(QStringLiteral("Cannot open the listing ") +
                                       QString::fromStdString(dir.file("listing.txt"))))
        << prompt.text.toStdString();
    EXPECT_EQ(prompt.title, QStringLiteral("Tallowmere"));
    EXPECT_EQ(prompt.icon, Prompter::Icon::Critical);
    EXPECT_FALSE(std::filesystem::exists(output()));
}

TEST_F(GeneratorWindow, OutputThatCannotBeCreatedIsReported)
{
    // A directory at the output path makes the file impossible to create, so GO must report it
    // with the full path.
    std::filesystem::create_directory(output()); // a folder named Files2.txt
    prompter.answerMessage(Prompter::Answer::Ok);
    go("entry = [e] hash=h\n");
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_TRUE(prompter.prompts().front().text.startsWith(QStringLiteral("Cannot create ") +
                                                           QString::fromStdString(output())))
        << prompter.prompts().front().text.toStdString();
}

// "Files2.txt" that is a FIFO or a device is written into and stays what it was; before, GO
// replaced it with a regular file.
TEST_F(GeneratorWindow, AFifoOrADeviceAsFiles2IsWrittenInto)
{
    {
        // The reader's scope closes before the path is inspected. lstat looks at the path itself,
        // so a symbolic link left in its place would not pass as a FIFO.
        FifoReader reader(output());
        go("entry = [e] hash=h\n");
        EXPECT_EQ(reader.finish(), "h,e,MISCDATA,\n");
    }
    struct stat info = {};
    ASSERT_EQ(::lstat(output().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced";
    EXPECT_TRUE(prompter.prompts().empty());

    std::filesystem::remove(output());
    // Creating a character device needs privileges. Without them the device half of the test is
    // skipped, and the FIFO half still counts.
    if (::mknod(output().c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "mknod needs root";
    go("entry = [e] hash=h\n");
    EXPECT_TRUE(prompter.prompts().empty());
    ASSERT_EQ(::lstat(output().c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device was replaced";
    // Both the file type and the device number must survive the write.
    EXPECT_EQ(info.st_rdev, makedev(1, 3));
}

TEST_F(GeneratorWindow, LeftOutLinesAreNamed)
{
    prompter.answerMessage(Prompter::Answer::Ok);
    go("entry = [e] hash=h\nentry = [e]\nname=[x\n");
    EXPECT_EQ(readFile(output()), "h,e,MISCDATA,\n");
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts().front().text,
              QStringLiteral("2 marked part(s) of the listing were left out because they are incomplete.\r"
                             "The first is on line 2: entry line: no \"hash=\"."));
    EXPECT_EQ(prompter.prompts().front().icon, Prompter::Icon::Warning);
}

// showGenerator keeps the window in a QPointer and returns the same one while it lives. A closed
// window is deleted only when posted deferred deletes are processed, so they are flushed before
// the pointer is checked. After that the next call must build a new window.
TEST(GeneratorCommand, ShowsOneWindowAtATime)
{
    TempDir dir;
    ScriptedPrompter prompter;
    QWidget owner;
    QPointer<Files_txt_Gen> window;
    Files_txt_Gen* first = showGenerator(window, &owner, prompter, QString::fromStdString(dir.path()));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->isWindow());
    EXPECT_EQ(first->parentWidget(), &owner);
    EXPECT_EQ(showGenerator(window, &owner, prompter, QString::fromStdString(dir.path())), first);

    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << "a closed generator is unloaded";
    Files_txt_Gen* second = showGenerator(window, &owner, prompter, QString::fromStdString(dir.path()));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
}

// An installed program's folder can't be written by its users: the generator then writes into the
// user's own data folder, making it when it is missing, and leaves the program's folder alone.
TEST(GeneratorUserFolder, GoWritesIntoTheUsersFolderWhenTheProgramsCannotBeWritten)
{
    TempDir dir;
    ScriptedPrompter prompter;
    // The program's folder doesn't exist, which makes it unwritable.
    const std::string program = dir.path() + "/share/tallowmere"; // missing, so it can't be written
    const std::string user = dir.path() + "/home/.local/share/Tallowmere";
    Files_txt_Gen window{prompter, QString::fromStdString(program)};
    window.setUserFolder(QString::fromStdString(user));
    // The output path already points at the user's folder before any GO.
    EXPECT_EQ(window.outputPath(), QString::fromStdString(user + "/Files2.txt"));

    child<QLineEdit>(window, "txtFile")
        ->setText(QString::fromStdString(dir.write("listing.txt", "entry = [e] hash=h\n")));
    QTest::mouseClick(child<QPushButton>(window, "btnGo"), Qt::LeftButton);
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_EQ(readFile(user + "/Files2.txt"), "h,e,MISCDATA,\n");
    // GO must not create the missing program folder either.
    EXPECT_FALSE(std::filesystem::exists(program));

    // A writable program's folder is still where the catalogue goes, and no user folder is made.
    TempDir writable;
    const std::string otherUser = writable.path() + "/user";
    // Same listing, but this program folder exists and is writable.
    Files_txt_Gen beside{prompter, QString::fromStdString(writable.path())};
    beside.setUserFolder(QString::fromStdString(otherUser));
    child<QLineEdit>(beside, "txtFile")->setText(QString::fromStdString(dir.file("listing.txt")));
    QTest::mouseClick(child<QPushButton>(beside, "btnGo"), Qt::LeftButton);
    EXPECT_EQ(readFile(writable.file("Files2.txt")), "h,e,MISCDATA,\n");
    // The user folder must not be made when the program's folder takes the catalogue.
    EXPECT_FALSE(std::filesystem::exists(otherUser));
}
