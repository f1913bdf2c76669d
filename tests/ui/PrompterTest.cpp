/*
 * Exercises the dialog layer from three sides. A scripted prompter replays queued answers and
 * records every prompt and beep. `qtFileFilter` rewrites pipe-separated filter strings into Qt's
 * ";;" form. `dialogAnchor` chooses which window a dialog is placed over.
 */
#include "ui/widgets/Prompter.h"
#include "tests/ui/support/ScriptedPrompter.h"

#include <QWidget>

#include <gtest/gtest.h>

using tallowmere::Prompter;
using tallowmere::testing::ScriptedPrompter;

TEST(ScriptedPrompter, AnswersInOrderAndRecords)
{
    ScriptedPrompter prompter;
    prompter.answerMessage(Prompter::Answer::Retry);
    // Answers are queued by kind, so the message gets Retry and the file dialog gets the path,
    // whatever order they are asked in.
    prompter.answerOpenFile(QStringLiteral("/tmp/a.wdg"));
    EXPECT_EQ(prompter.message(nullptr, QStringLiteral("t"), QStringLiteral("T"),
                               Prompter::Buttons::AbortRetryIgnore, Prompter::Icon::Warning),
              Prompter::Answer::Retry);
    EXPECT_EQ(prompter.openFile(nullptr, QStringLiteral("Open"), QString(), QString()),
              QStringLiteral("/tmp/a.wdg"));
    prompter.beep();
    // The beep is counted among the prompts as well, so a message, a file dialog and a beep make
    // three.
    ASSERT_EQ(prompter.prompts().size(), 3u);
    EXPECT_EQ(prompter.prompts()[0].icon, Prompter::Icon::Warning);
    EXPECT_EQ(prompter.beeps(), 1);
}

// Description and pattern come in pairs. In the pattern, "; " or ";" becomes a space and "*.*"
// becomes "*". A description's own parenthesis is replaced by the pattern, as in "Texts
// (*.txt)|*.txt; *.log" giving "Texts (*.txt *.log)". Empty input stays empty.
TEST(QtPrompter, OpenDialogFiltersInQtsForm)
{
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"WDG files (*.wdg; *.wzw)|*.wdg;*.wzw|All files (*.*)|*.*", "WDG files (*.wdg *.wzw);;All files (*)"},
        {"Listings|*.txt",                                            "Listings (*.txt)"},
        {"Texts (*.txt)|*.txt; *.log",                                "Texts (*.txt *.log)"},
        {"",                                                          ""},
    };
    // clang-format on
    for (const auto& [filter, expected] : cases)
        EXPECT_EQ(tallowmere::qtFileFilter(QLatin1String(filter)), QLatin1String(expected)) << filter;
}

// Dialogs asked for by a window that is not on screen yet (the main window while it starts up)
// are placed over the window the user sees, such as the splash, rather than against the hidden one.
TEST(DialogAnchor, TheParentWhenShownElseAVisibleWindow)
{
    QWidget hiddenMain;
    QWidget* child = new QWidget(&hiddenMain);
    // Nothing is shown anywhere, so there is no anchor window.
    EXPECT_EQ(tallowmere::dialogAnchor(&hiddenMain), nullptr) << "nothing on screen: the screen's centre";
    EXPECT_EQ(tallowmere::dialogAnchor(nullptr), nullptr);

    QWidget splash(nullptr, Qt::Window | Qt::FramelessWindowHint);
    splash.show();
    // The splash is the only visible window, so both the hidden parent and its child anchor to it.
    EXPECT_EQ(tallowmere::dialogAnchor(&hiddenMain), &splash);
    EXPECT_EQ(tallowmere::dialogAnchor(child), &splash);

    hiddenMain.show();
    // Once the parent is shown, the parent and its child anchor to themselves.
    EXPECT_EQ(tallowmere::dialogAnchor(&hiddenMain), &hiddenMain);
    EXPECT_EQ(tallowmere::dialogAnchor(child), child);
}
