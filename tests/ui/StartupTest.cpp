// Start-up (catalogues, remembered settings, command line), the splash and shutdown.

#include "tests/ui/support/MainFormFixture.h"
#include "ui/about/frmSplash.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

using Startup = MainFormFixture;
using Kind = ScriptedPrompter::Kind;

} // namespace

// With no stored settings, InitForm(false) leaves viewMap checked and viewDuplicate and
// viewPassthru clear. It shows no prompt and opens nothing. The open dialog triggered afterwards
// starts with an empty initial path, since no MRUdir is stored.
TEST_F(Startup, WithoutSettingsTheInitialMarksStay)
{
    form->InitForm(false);
    EXPECT_TRUE(action("viewMap")->isChecked());
    EXPECT_FALSE(action("viewDuplicate")->isChecked());
    EXPECT_FALSE(action("viewPassthru")->isChecked());
    EXPECT_TRUE(prompter.prompts().empty());
    expectClosed();

    // The empty answer makes the open dialog return no file, so only the initial path it was
    // offered is checked.
    prompter.answerOpenFile(QString());
    action("fileOpen")->trigger();
    EXPECT_EQ(prompter.promptsOf(Kind::OpenFile).at(0).initial, QString());
}

TEST_F(Startup, StoredMarksAreRestoredWhenTheyAreTruthValues)
{
    // Each case holds the text written under all three keys and the mark each action should then
    // carry.
    struct Case
    {
        const char* stored; // nullptr: absent
        bool map, duplicate, passThrough;
    };
    // "True" and "-1" check all three marks, and "False" and "0" clear all three. Any other text,
    // the empty string included, counts as absent: viewMap stays on and the other two stay off.
    const Case cases[] = {
        // stored    viewMap duplicate passthru
        {nullptr, true, false, false},
        {"True", true, true, true},
        {"False", false, false, false},
        {"0", false, false, false},
        {"-1", true, true, true},
        {"maybe", true, false, false}, // no truth value: the initial marks stay
        {"", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        // The same value goes under all three keys, and the absent case removes them, so no case
        // inherits what the case before it stored.
        for (const char* key : {"viewMap", "viewDuplicate", "viewPassthru"}) {
            if (c.stored)
                settings->setValue(QStringLiteral("Settings"), QLatin1String(key), QLatin1String(c.stored));
            else
                settings->remove(QStringLiteral("Settings"), QLatin1String(key));
        }
        // A form is made after the settings are written so that InitForm reads this case's values.
        makeForm();
        form->InitForm(false);
        EXPECT_EQ(action("viewMap")->isChecked(), c.map);
        EXPECT_EQ(action("viewDuplicate")->isChecked(), c.duplicate);
        EXPECT_EQ(action("viewPassthru")->isChecked(), c.passThrough);
    }
}

TEST_F(Startup, RememberedFileStartsTheOpenDialog)
{
    // MRUdir holds a full file path, and the test shows it becomes the open dialog's initial path
    // as it stands.
    settings->setValue(QStringLiteral("Settings"), QStringLiteral("MRUdir"), QStringLiteral("/data/mp.wdg"));
    form->InitForm(false);
    prompter.answerOpenFile(QString());
    action("fileOpen")->trigger();
    EXPECT_EQ(prompter.promptsOf(Kind::OpenFile).at(0).initial, QStringLiteral("/data/mp.wdg"));
}

// When Files.txt cannot be loaded, InitForm shows exactly one message, titled "Tallowmere" with no
// icon and naming the path it tried. It then stops: viewMap stays checked although "False" is
// stored, the command-line archive is not opened, and MRUdir is not applied.
TEST_F(Startup, MissingNameCatalogueSkipsTheRest)
{
    // The program folder's name catalogue is deleted; the result of std::remove is not checked.
    std::remove((programDir() + QStringLiteral("/Files.txt")).toLocal8Bit().constData());
    settings->setValue(QStringLiteral("Settings"), QStringLiteral("viewMap"), QStringLiteral("False"));
    settings->setValue(QStringLiteral("Settings"), QStringLiteral("MRUdir"), QStringLiteral("/data/mp.wdg"));
    form->setCommandLine(demoPath());
    // One Ok is queued for the load error, and the size check below shows that no other prompt
    // follows it.
    prompter.answerMessage(Prompter::Answer::Ok);
    form->InitForm(false);

    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].text,
              QStringLiteral("Error loading ") + programDir() + QStringLiteral("/Files.txt"));
    EXPECT_EQ(prompter.prompts()[0].title, QStringLiteral("Tallowmere"));
    EXPECT_EQ(prompter.prompts()[0].icon, Prompter::Icon::None);
    EXPECT_TRUE(action("viewMap")->isChecked());
    expectClosed();
    prompter.answerOpenFile(QString());
    action("fileOpen")->trigger();
    EXPECT_EQ(prompter.promptsOf(Kind::OpenFile).at(0).initial, QString());
}

TEST_F(Startup, CommandLineNamesTheArchive)
{
    const QString spaced = write("my demo.wdg", demoArchive());
    const QString plain = demoPath();
    const QString short20 = write("short.wdg", std::string(20, 'x'));
    const QString long21 = write("long.wdg", std::string(21, 'x'));
    // Wrapping a path in double quotes tests how the command line is split.
    const QString q = QStringLiteral("\"");

    struct Case
    {
        QString commandLine;
        const char* caption; // nullptr: nothing opened
        bool invalidPrompt;
    };
    // A quoted path ends at its closing quote, so a quoted argument after it is ignored. An
    // unquoted path containing a blank is taken whole. A quoted path followed by an unquoted word
    // opens nothing. A missing file or a folder opens nothing without a prompt. A 20-byte file
    // opens nothing silently, while a 21-byte file raises one prompt, answered Abort, and still
    // opens nothing.
    const Case cases[] = {
        {QString(), nullptr, false},
        {plain, "demo.wdg - Tallowmere", false},
        {q + spaced + q, "my demo.wdg - Tallowmere", false},
        {spaced, "my demo.wdg - Tallowmere", false}, // unquoted with a blank: the whole text
        {q + spaced + q + QStringLiteral(" \"more args\""), "my demo.wdg - Tallowmere", false},
        {q + spaced + q + QStringLiteral(" more"), nullptr, false}, // the whole text names no file
        {programDir() + QStringLiteral("/none.wdg"), nullptr, false},
        {programDir(), nullptr, false}, // a folder
        {short20, nullptr, false},
        {long21, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine.toStdString());
        makeForm();
        prompter.clear();
        // Abort is queued only for the case that expects a prompt, because the count checked below
        // must then be exactly one.
        if (c.invalidPrompt)
            prompter.answerMessage(Prompter::Answer::Abort);
        form->setCommandLine(c.commandLine);
        form->InitForm(false);
        if (c.caption)
            expectLoaded(QLatin1String(c.caption));
        else
            expectClosed();
        EXPECT_EQ(prompter.prompts().size(), c.invalidPrompt ? 1u : 0u);
    }
}

// With viewMap restored as False, the first list built for the command-line archive already
// follows that mark; these keys are what the demo archive lists with viewMap off.
TEST_F(Startup, FirstListFollowsTheRestoredMarks)
{
    settings->setValue(QStringLiteral("Settings"), QStringLiteral("viewMap"), QStringLiteral("False"));
    form->setCommandLine(demoPath());
    form->InitForm(false);
    EXPECT_FALSE(action("viewMap")->isChecked());
    EXPECT_EQ(listedKeys(), "item0 item1 item2 item3 item4 item5 item6 item7 item8 item21 item22 item23 "
                            "item25 item26");
}

// Closing the shown window emits closed once and leaves the window closed. Each mark is saved as
// "True" or "False", and MRUdir still reads as "<absent>" afterwards.
TEST_F(Startup, ShutdownClosesTheArchiveThenSavesTheMarks)
{
    form->InitForm(false);
    form->LoadArchive(demoPath());
    // Each trigger toggles its mark: viewMap goes from on to off and viewPassthru from off to on,
    // matching the saved values below.
    action("viewMap")->trigger();
    action("viewPassthru")->trigger();
    QSignalSpy closed(form.get(), &MainForm::closed);
    form->show();
    EXPECT_TRUE(form->close());

    EXPECT_EQ(closed.count(), 1);
    expectClosed();
    EXPECT_EQ(setting("viewMap"), QStringLiteral("False"));
    EXPECT_EQ(setting("viewDuplicate"), QStringLiteral("False"));
    EXPECT_EQ(setting("viewPassthru"), QStringLiteral("True"));
    EXPECT_EQ(setting("MRUdir"), QStringLiteral("<absent>"));

    // The next start reads them back.
    makeForm();
    form->InitForm(false);
    EXPECT_FALSE(action("viewMap")->isChecked());
    EXPECT_TRUE(action("viewPassthru")->isChecked());
}

// The splash tests replace the fixture's form with one that the splash's hand-over callback
// creates.
class Splash : public MainFormFixture
{
protected:
    // A splash whose hand-over makes a fresh window and counts how often it ran.
    std::unique_ptr<frmSplash> makeSplash()
    {
        // Clearing form first means any window seen later was made by the hand-over, and form
        // stays null if the hand-over never runs.
        form.reset();
        // The hand-over counts its runs and builds a MainForm from the fixture's prompter,
        // settings and program folder, passing m_commandLine. It returns a raw pointer while the
        // fixture's form keeps ownership.
        auto splash = std::make_unique<frmSplash>([this] {
            ++m_handOvers;
            form = std::make_unique<MainForm>(prompter, *settings, programDir());
            form->setCommandLine(m_commandLine);
            return form.get();
        });
        splash->show();
        return splash;
    }

    int m_handOvers = 0;
    QString m_commandLine;
};

TEST_F(Splash, PictureWindowOfFixedSize)
{
    auto splash = makeSplash();
    // The minimum size equals the maximum, so the splash cannot be resized, and the logo fills the
    // whole 520 by 316 window.
    EXPECT_EQ(splash->size(), QSize(520, 316));
    EXPECT_EQ(splash->minimumSize(), splash->maximumSize());
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash->windowTitle().isEmpty());
    auto* logo = splash->findChild<QLabel*>(QStringLiteral("imgLogo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->pixmap().size(), QSize(520, 316));
    EXPECT_EQ(logo->geometry(), QRect(0, 0, 520, 316));
    auto* timer = splash->findChild<QTimer*>(QStringLiteral("Timer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 2000);
    EXPECT_TRUE(timer->isActive());
}

// One key press hands over: the main window is shown with the command-line archive loaded, and the
// splash hides and stops its timer. A later key or click on the logo does not hand over a second
// time.
TEST_F(Splash, KeyPressHandsOverOnceAndTheTimerStops)
{
    m_commandLine = demoPath();
    auto splash = makeSplash();
    QTest::keyClick(splash.get(), Qt::Key_Space);
    EXPECT_EQ(m_handOvers, 1);
    ASSERT_NE(splash->mainForm(), nullptr);
    EXPECT_TRUE(splash->mainForm()->isVisible());
    expectLoaded(QStringLiteral("demo.wdg - Tallowmere"));
    EXPECT_FALSE(splash->isVisible());
    EXPECT_FALSE(splash->findChild<QTimer*>(QStringLiteral("Timer"))->isActive());

    QTest::keyClick(splash.get(), Qt::Key_A);
    QTest::mouseClick(splash->findChild<QLabel*>(QStringLiteral("imgLogo")), Qt::LeftButton);
    EXPECT_EQ(m_handOvers, 1);
}

TEST_F(Splash, ClickOnThePictureHandsOver)
{
    auto splash = makeSplash();
    QTest::mouseClick(splash->findChild<QLabel*>(QStringLiteral("imgLogo")), Qt::LeftButton);
    EXPECT_EQ(m_handOvers, 1);
    EXPECT_TRUE(form->isVisible());
}

// Nothing happens at 1500 ms. The hand-over then comes within a further 3000 ms of polling, which
// fits the timer's 2000 ms interval.
TEST_F(Splash, TimerHandsOverAfterTwoSeconds)
{
    auto splash = makeSplash();
    QTest::qWait(1500);
    EXPECT_EQ(m_handOvers, 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_handOvers, 1, 3000);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(splash->isVisible());
    EXPECT_FALSE(splash->findChild<QTimer*>(QStringLiteral("Timer"))->isActive());
}
