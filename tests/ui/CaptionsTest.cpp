// Every window keeps the twip layout it was drawn in; no caption may end up cut off in it.

#include "settings/Settings.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/ui/support/ClippedCaptions.h"
#include "tests/ui/support/ScriptedPrompter.h"
#include "ui/about/frmAbout.h"
#include "ui/extract/frmExtract.h"
#include "ui/main/MainForm.h"
#include "ui/tools/Files_txt_Gen.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tallowmere;
using tallowmere::testing::clippedCaptions;
using tallowmere::testing::ScriptedPrompter;
using tallowmere::testing::TempDir;

TEST(Captions, NoWindowCutsOffACaption)
{
    // Settings, the prompter and the program folder are made once here and shared by every window
    // below, so the lambdas capture them by reference and they must outlive the loop.
    TempDir dir;
    Settings settings(QString::fromStdString(dir.file("settings.ini")));
    ScriptedPrompter prompter;
    const QString programDir = QString::fromStdString(dir.path());

    struct Window
    {
        const char* name;
        // A factory rather than a built window, so each window is created only inside its own pass
        // of the loop.
        std::function<std::unique_ptr<QWidget>()> make;
    };
    const Window windows[] = {
        {"MainForm", [&] { return std::make_unique<MainForm>(prompter, settings, programDir); }},
        {"frmAbout", [&] { return std::make_unique<frmAbout>(prompter); }},
        {"frmExtract", [&] { return std::make_unique<frmExtract>(prompter, settings, nullptr); }},
        {"Files_txt_Gen", [&] { return std::make_unique<Files_txt_Gen>(prompter, programDir); }},
    };
    for (const Window& window : windows) {
        // The unique_ptr destroys this window at the end of its pass, before the next one is made.
        const std::unique_ptr<QWidget> shown = window.make();
        shown->show();
        // Comparing against an empty vector makes a failure print every clipped caption, and the
        // streamed name says which window they came from.
        EXPECT_EQ(clippedCaptions(*shown), std::vector<std::string>()) << window.name;
    }
}
