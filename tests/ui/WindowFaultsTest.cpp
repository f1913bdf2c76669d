// The order of a failed load as the user sees it, and text boxes filled by the program.

#include "tests/ui/support/MainFormFixture.h"
#include "ui/tools/Files_txt_Gen.h"

#include <QLineEdit>
#include <QProgressBar>

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

using WindowFaults = MainFormFixture;
using Answer = Prompter::Answer;

// Two resource lists of two entries each; the second list's directory lies far beyond the end of
// the file, so the load fails on its first entry, halfway through.
std::string failingHalfway()
{
    ArchiveWriter writer;
    writer.wdg5(7, "half");
    for (std::uint32_t list : {0x10u, 0x20u}) {
        writer.list(list);
        for (std::uint32_t name : {1u, 2u}) {
            writer.entry(list + name, "data");
        }
    }
    std::string bytes = writer.build();
    put32(bytes, writer.tableOffset() + 12 + 4, 0x7FFFFF00u);
    return bytes;
}

} // namespace

// The loader's error message is shown over the window as the load left it: the caption names the
// file once its magic has passed, and the bar shows how far the load got. Only once the message is
// dismissed does the window return to the closed state.
TEST_F(WindowFaults, AFailedLoadIsReportedBeforeTheWindowIsReset)
{
    struct Case
    {
        const char* what;
        QString path;
        std::vector<Answer> answers; // the prompts before the error message, then the message
        const char* captionAtMessage;
        int barAtMessage;
    };
    std::string foreign = failingHalfway();
    foreign.replace(0, 4, "RIFF");
    const Case cases[] = {
        {"fails halfway", write("half.wdg", failingHalfway()), {Answer::Ok}, "half.wdg - Tallowmere", 25},
        {"read as WDG5, fails halfway",
         write("foreign.bin", foreign),
         {Answer::Ignore, Answer::Yes, Answer::Ok},
         "foreign.bin - Tallowmere",
         25},
        {"cut short after its magic",
         write("short.wdg", "WDG5" + std::string(20, '\0')),
         {Answer::Ok},
         "short.wdg - Tallowmere",
         0},
        {"cannot be opened", programDir() + QStringLiteral("/missing.wdg"), {Answer::Ok}, "Tallowmere", 0},
    };
    auto* pr = child<QProgressBar>("pr");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->LoadArchive(demoPath());
        prompter.clear();
        for (Answer answer : c.answers)
            prompter.answerMessage(answer);
        QString caption;
        int bar = -1;
        prompter.onPrompt = [&](const ScriptedPrompter::Prompt& prompt) {
            if (prompt.text.startsWith(QStringLiteral("Error: \r"))) {
                caption = form->windowTitle();
                bar = pr->value();
            }
        };
        form->LoadArchive(c.path);
        prompter.onPrompt = nullptr;
        ASSERT_EQ(prompter.prompts().size(), c.answers.size());
        EXPECT_EQ(caption, QLatin1String(c.captionAtMessage));
        EXPECT_EQ(bar, c.barAtMessage);
        expectClosed();
        EXPECT_EQ(pr->value(), 0);
    }
}

// Abandoning a file with a foreign magic never named it in the caption.
TEST_F(WindowFaults, AnAbandonedFileIsNeverNamed)
{
    std::string foreign = failingHalfway();
    foreign.replace(0, 4, "RIFF");
    const QString path = write("foreign.bin", foreign);
    QStringList captions;
    prompter.onPrompt = [&](const ScriptedPrompter::Prompt&) { captions << form->windowTitle(); };
    prompter.answerMessage(Answer::Ignore);
    prompter.answerMessage(Answer::No);
    form->LoadArchive(path);
    prompter.onPrompt = nullptr;
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Tallowmere"), QStringLiteral("Tallowmere")}));
    expectClosed();
}

// Text boxes the program fills show their text from its first character, however narrow the box.
TEST_F(WindowFaults, FilledTextBoxesShowTheirFirstCharacter)
{
    ArchiveWriter writer;
    writer.wdg5(4294967295u, "an-internal-name-far-wider-than-its-box").list(1);
    form->show();
    form->LoadArchive(write("wide.wdg", writer.build()));
    for (const char* name : {"txtInternalID", "txtInternalName"}) {
        auto* box = child<QLineEdit>(name);
        EXPECT_GT(box->fontMetrics().horizontalAdvance(box->text()), box->width())
            << name << ": wider than its box";
        EXPECT_EQ(box->cursorPosition(), 0) << name;
    }
    EXPECT_EQ(child<QLineEdit>("txtInternalID")->text(), QStringLiteral("4294967295"));

    Files_txt_Gen generator(
        prompter, QStringLiteral("/a/program/folder/far/too/deep/to/show/whole/in/its/box/at/once"));
    auto* file = generator.findChild<QLineEdit*>(QStringLiteral("txtFile"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->cursorPosition(), 0);
}
