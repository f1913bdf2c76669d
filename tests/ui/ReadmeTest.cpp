/*
 * Tests how the readme command opens "Readme.htm" from the program folder and explains a failure.
 * The opener reports an optional shell-style code through an `OpenReport` callback. `showReadme`
 * turns that code into a message through the `Prompter`, or shows nothing for 42, 33 and a request
 * that could not be made. `shellErrorText` names the codes, `readmePath` joins folder and file
 * name, and `openDocumentWith` maps a real program's ending onto those codes. The report may come
 * later than the call, and the message is dropped if the parent window is gone by then.
 */
#include "ui/about/Readme.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/ui/support/ScriptedPrompter.h"

#include <QFile>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tallowmere;
using tallowmere::testing::ScriptedPrompter;
using tallowmere::testing::TempDir;

namespace {

// The folder is never touched on disk, because these tests give `showReadme` their own opener.
const QString kFolder = QStringLiteral("/opt/tallowmere");

struct ReadmeCase
{
    std::optional<int> code; // what the desktop answers; none: the request could not be made
    const char* explanation; // the message's explanation line; null: no message
};

// clang-format off
const ReadmeCase kReadmeCases[] = {
    {42,           nullptr},
    {33,           nullptr},
    {std::nullopt, nullptr},
    {2,            "File not found."},
    {3,            "Path not found."},
    {31,           "No association for .htm files. Make sure you have a browser installed."},
    {32,           "DLL file not found."},
    {11,           "Unknown error."},
    {0,            "Unknown error."},
    {-1,           "Unknown error."},
};
// clang-format on

} // namespace

TEST(Readme, ExplainsTheDesktopsAnswer)
{
    for (const ReadmeCase& c : kReadmeCases) {
        // A request that could not be made has no code; -100 marks it in the trace.
        SCOPED_TRACE(c.code ? *c.code : -100);
        ScriptedPrompter prompter;
        // An answer is queued only where a message is expected.
        if (c.explanation)
            prompter.answerMessage(Prompter::Answer::Ok);
        QStringList asked;
        // The opener records the path it was asked for and reports the case's code at once.
        showReadme(nullptr, prompter, kFolder, [&](const QString& path, const OpenReport& report) {
            asked << path;
            report(c.code);
        });
        EXPECT_EQ(asked, QStringList{QStringLiteral("/opt/tallowmere/Readme.htm")});
        if (!c.explanation) {
            EXPECT_TRUE(prompter.prompts().empty());
            continue;
        }
        ASSERT_EQ(prompter.prompts().size(), 1u);
        const ScriptedPrompter::Prompt& prompt = prompter.prompts().front();
        // The parts are joined with "\r". For code 2 the text is "Could not display readme file
        // \r/opt/tallowmere/Readme.htm\r\rFile not found.\rYou will have to open the file manually
        // in your browser."
        EXPECT_EQ(prompt.text,
                  QStringLiteral("Could not display readme file \r/opt/tallowmere/Readme.htm\r\r") +
                      QString::fromLatin1(c.explanation) +
                      QStringLiteral("\rYou will have to open the file manually in your browser."));
        EXPECT_EQ(prompt.title, QStringLiteral("Tallowmere"));
        EXPECT_EQ(prompt.buttons, Prompter::Buttons::Ok);
        EXPECT_EQ(prompt.icon, Prompter::Icon::None);
    }
}

// The listed codes have their own names. Unlisted codes such as 1, 25 and 33 fall back to "Unknown
// error". The message text for 31 is not taken from this table.
TEST(Readme, ErrorTextTable)
{
    const std::pair<int, const char*> texts[] = {
        {2, "File not found"},      {3, "Path not found"},     {5, "Access denied"},
        {8, "Out of memory"},       {26, "Sharing violation"}, {27, "Incomplete file association"},
        {28, "DDE timeout"},        {29, "DDE error"},         {30, "DDE busy"},
        {32, "DLL file not found"}, {1, "Unknown error"},      {25, "Unknown error"},
        {33, "Unknown error"},
    };
    for (const auto& [code, text] : texts)
        EXPECT_EQ(shellErrorText(code), QString::fromLatin1(text)) << code;
}

TEST(Readme, PathKeepsASingleSeparator)
{
    EXPECT_EQ(readmePath(QStringLiteral("/opt/t")), QStringLiteral("/opt/t/Readme.htm"));
    // The root folder already ends in a separator, so none is added.
    EXPECT_EQ(readmePath(QStringLiteral("/")), QStringLiteral("/Readme.htm"));
}

// Only missing documents: nothing is ever displayed by a test.
TEST(Readme, DesktopOpenerMapsMissingDocumentsOntoShellCodes)
{
    TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    std::vector<std::optional<int>> codes;
    const OpenReport record = [&](std::optional<int> code) { codes.push_back(code); };
    // The empty temporary folder has no Readme.htm, which reports 2. A folder that does not exist
    // reports 3.
    openDocument(readmePath(folder), record);
    openDocument(readmePath(folder + QStringLiteral("/missing")), record);
    EXPECT_EQ(codes, (std::vector<std::optional<int>>{2, 3}));

    ScriptedPrompter prompter;
    prompter.answerMessage(Prompter::Answer::Ok);
    // With no opener given, the default one is used, and the missing file reaches the message as
    // "File not found."
    showReadme(nullptr, prompter, folder);
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_TRUE(prompter.prompts().front().text.contains(QStringLiteral("\r\rFile not found.\r")));
}

namespace {

// An opener standing in for "xdg-open": a shell script that ends the way the case says.
struct OpenerCase
{
    const char* what;
    const char* script; // null: no such program
    std::optional<int> code;
};

// clang-format off
const OpenerCase kOpenerCases[] = {
    {"opened",                          "exit 0",             42},
    {"no such file",                    "exit 2",             2},
    {"no application for the document", "exit 3",             31},
    {"the application failed",          "exit 4",             31},
    {"wrong use",                       "exit 1",             0},
    {"killed",                          "kill -KILL $$",      0},
    {"still running: it has started",   "sleep 3",            42},
    {"cannot be started",               nullptr,              31},
};
// clang-format on

} // namespace

// The script's ending maps onto codes as follows. Exit 0 gives 42, exit 2 gives 2, exits 3 and 4
// give 31, and exit 1 or being killed gives 0. A program that cannot be started gives 31.
TEST(Readme, AnOpenerThatFailsReachesTheMessage)
{
    TempDir dir;
    const QString document = QString::fromStdString(dir.write("Readme.htm", "<html></html>"));
    for (const OpenerCase& c : kOpenerCases) {
        SCOPED_TRACE(c.what);
        QString opener = QString::fromStdString(dir.file("no-such-opener"));
        if (c.script) {
            opener =
                QString::fromStdString(dir.write(std::string("opener-") + std::to_string(&c - kOpenerCases),
                                                 std::string("#!/bin/sh\n") + c.script + "\n"));
            // Without the owner's execute bit the script could not be run at all.
            QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        std::vector<std::optional<int>> codes;
        // With 500 passed last, the "sleep 3" script is still running when it is reported as 42.
        openDocumentWith(
            opener, document, [&](std::optional<int> code) { codes.push_back(code); }, 500);
        // Waits up to five seconds for the single report.
        QTRY_COMPARE_WITH_TIMEOUT(codes.size(), std::size_t{1}, 5000);
        EXPECT_EQ(codes.front(), c.code);
        // A further wait shows that no second report follows, for instance when a sleeping script
        // exits later.
        QTest::qWait(50);
        EXPECT_EQ(codes.size(), 1u) << "reported once";
    }
}

TEST(Readme, TheMessageComesWhenTheOpenerHasFailed)
{
    // The readme command returns at once; the failure is explained when the opener reports it.
    ScriptedPrompter prompter;
    OpenReport later;
    // The opener keeps the report instead of calling it, so nothing is explained until it does.
    showReadme(nullptr, prompter, kFolder, [&](const QString&, const OpenReport& report) { later = report; });
    EXPECT_TRUE(prompter.prompts().empty());
    prompter.answerMessage(Prompter::Answer::Ok);
    // Reporting 31 now brings the message.
    later(31);
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_TRUE(prompter.prompts().front().text.contains(
        QStringLiteral("\r\rNo association for .htm files. Make sure you have a browser installed.\r")));

    // A window that has gone by then gets no message.
    auto window = std::make_unique<QWidget>();
    showReadme(window.get(), prompter, kFolder,
               [&](const QString&, const OpenReport& report) { later = report; });
    // The window is destroyed before the report arrives, so the count of prompts stays at one.
    window.reset();
    later(31);
    EXPECT_EQ(prompter.prompts().size(), 1u);
}
