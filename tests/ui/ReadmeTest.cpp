#include "ui/Readme.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/ui/support/ScriptedPrompter.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace tallowmere;
using tallowmere::testing::ScriptedPrompter;
using tallowmere::testing::TempDir;

namespace {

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
        SCOPED_TRACE(c.code ? *c.code : -100);
        ScriptedPrompter prompter;
        if (c.explanation)
            prompter.answerMessage(Prompter::Answer::Ok);
        QStringList asked;
        showReadme(nullptr, prompter, kFolder, [&](const QString& path) {
            asked << path;
            return c.code;
        });
        EXPECT_EQ(asked, QStringList{QStringLiteral("/opt/tallowmere/Readme.htm")});
        if (!c.explanation) {
            EXPECT_TRUE(prompter.prompts().empty());
            continue;
        }
        ASSERT_EQ(prompter.prompts().size(), 1u);
        const ScriptedPrompter::Prompt& prompt = prompter.prompts().front();
        EXPECT_EQ(prompt.text,
                  QStringLiteral("Could not display readme file \r/opt/tallowmere/Readme.htm\r\r") +
                      QString::fromLatin1(c.explanation) +
                      QStringLiteral("\rYou will have to open the file manually in your browser."));
        EXPECT_EQ(prompt.title, QStringLiteral("Tallowmere"));
        EXPECT_EQ(prompt.buttons, Prompter::Buttons::Ok);
        EXPECT_EQ(prompt.icon, Prompter::Icon::None);
    }
}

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
    EXPECT_EQ(readmePath(QStringLiteral("/")), QStringLiteral("/Readme.htm"));
}

// Only missing documents: nothing is ever displayed by a test.
TEST(Readme, DesktopOpenerMapsMissingDocumentsOntoShellCodes)
{
    TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    EXPECT_EQ(openDocument(readmePath(folder)), 2);
    EXPECT_EQ(openDocument(readmePath(folder + QStringLiteral("/missing"))), 3);

    ScriptedPrompter prompter;
    prompter.answerMessage(Prompter::Answer::Ok);
    showReadme(nullptr, prompter, folder);
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_TRUE(prompter.prompts().front().text.contains(QStringLiteral("\r\rFile not found.\r")));
}
