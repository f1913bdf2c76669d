// The window's shell: layout and resizing, menus, toolbar, tabs and the list's columns.

#include "tests/ui/support/MainFormFixture.h"
#include "ui/main/FileListSorter.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

using Layout = MainFormFixture;

// Outer size of the window as first shown, in twips: the client area plus border, title bar and
// menu bar.
constexpr int kW = 7755 + 120;
// The client parts, 7755 and 4500 twips, are 517 by 300 pixels at 15 twips a pixel. That is the
// client size the shown window is checked against below, and the size at which the resize rule
// gives kInitial.
constexpr int kH = 4500 + 690;

// One expected placement, found by object name so that nested controls are reached without knowing
// their parents.
struct Geometry
{
    const char* name;
    QRect rect; // pixels, in the control's container
};

// Each failing ASSERT_NE returns from this helper only, so a missing widget stops the checks of
// later entries while the calling test goes on and reports the failure.
void expectGeometry(const MainForm& form, const std::vector<Geometry>& expected)
{
    for (const Geometry& g : expected) {
        // findChild searches all descendants recursively, so "Filelist" inside the tabs' panel is
        // found as readily as a top-level control.
        QWidget* widget = form.findChild<QWidget*>(QLatin1String(g.name));
        ASSERT_NE(widget, nullptr) << g.name;
        // geometry() is relative to the widget's parent, which is why each rect is given in the
        // control's container and not in window coordinates.
        EXPECT_EQ(widget->geometry(), g.rect) << g.name;
    }
}

// The initial layout in pixels (twips / 15).
const std::vector<Geometry> kInitial = {
    {"Line1", {0, 24, 520, 1}},         {"Line2", {0, 25, 520, 1}},      {"pr", {8, 280, 497, 17}},
    {"Tabs", {8, 32, 497, 241}},        {"Filelist", {0, 8, 481, 201}},  {"buttonFrame", {8, 188, 313, 25}},
    {"lstRequired", {8, 64, 153, 121}}, {"lstWrf", {168, 64, 153, 121}},
};

} // namespace

// Calls the resize rule directly with outer twips, without showing the window, so the layout can
// be checked apart from the real window manager.
TEST_F(Layout, ResizeRuleAtTheInitialSizeReproducesTheLayout)
{
    form->applyResize(kW, kH);
    expectGeometry(*form, kInitial);
    // Both panels are laid out in the same rectangle, one over the other; the tabs only choose
    // which of them is hidden.
    for (int index : {1, 2})
        EXPECT_EQ(form->Frames(index)->geometry(), QRect(16, 56, 481, 209)) << index;
}

// Here the real show path sets the size, so the client area must come out at 7755/15 by 4500/15
// pixels for kInitial to hold.
TEST_F(Layout, ShownWindowHasTheInitialClientAreaAndLayout)
{
    form->show();
    EXPECT_EQ(child<QWidget>("client")->size(), QSize(517, 300));
    expectGeometry(*form, kInitial);
    // The toolbar fills the client's width and is 24 pixels tall, which is where Line1 starts.
    EXPECT_EQ(child<QToolBar>("Toolbar")->geometry(), QRect(0, 0, 517, 24));

    // The window made 40 pixels (600 twips) wider follows through the real resize path.
    form->resize(form->width() + 40, form->height());
    // Only widths follow the 40 extra pixels: the list goes from 481 to 521 and the toolbar from
    // 517 to 557.
    EXPECT_EQ(list()->width(), 521);
    EXPECT_EQ(child<QToolBar>("Toolbar")->width(), 557);
}

TEST_F(Layout, GrowingWidensAndLengthensWithoutMovingSideways)
{
    // 600 twips wider and 900 taller are 40 and 60 pixels. Widths grow by 40 (520 to 560, 497 to
    // 537). Bottoms and heights grow by 60 (pr's y 280 to 340, Tabs 241 to 301, lists 121 to 181).
    // No x coordinate changes.
    form->applyResize(kW + 600, kH + 900);
    expectGeometry(*form, {
                              {"Line1", {0, 24, 560, 1}},
                              {"Line2", {0, 25, 560, 1}},
                              {"pr", {8, 340, 537, 17}},
                              {"Tabs", {8, 32, 537, 301}},
                              {"Filelist", {0, 8, 521, 261}},
                              {"buttonFrame", {8, 248, 313, 25}},
                              {"lstRequired", {8, 64, 153, 181}},
                              {"lstWrf", {168, 64, 153, 181}},
                          });
    // The panel grows like the list, by 40 by 60 from 481 by 209.
    EXPECT_EQ(form->Frames(2)->geometry(), QRect(16, 56, 521, 269));
    // The lists keep ending 45 twips (3 pixels) above the button strip.
    auto* wrf = child<QListWidget>("lstWrf");
    // The strip's top is 248 and the list ends at 64 + 181 = 245, leaving the 3-pixel gap.
    EXPECT_EQ(child<QFrame>("buttonFrame")->y() - (wrf->y() + wrf->height()), 3);
}

TEST_F(Layout, ShrinkingSkipsNegativeSizesAndGoesOn)
{
    form->applyResize(kW, kH);
    // H - 2175 < 0: the list keeps its height, while the progress bar still moves up.
    form->applyResize(kW, 2100);
    EXPECT_EQ(list()->height(), 201);
    EXPECT_EQ(child<QProgressBar>("pr")->y(), 74);
    EXPECT_EQ(child<QTabWidget>("Tabs")->height(), 35);
    EXPECT_EQ(form->Frames(1)->height(), 3);
    EXPECT_EQ(child<QListWidget>("lstRequired")->height(), 121);
    EXPECT_EQ(child<QFrame>("buttonFrame")->y(), -18);

    // Far too narrow: every width is refused, the tops are still set.
    form->applyResize(60, 600);
    EXPECT_EQ(child<QProgressBar>("pr")->geometry(), QRect(8, -26, 497, 17));
    EXPECT_EQ(list()->width(), 481);
    EXPECT_EQ(child<QWidget>("Line1")->width(), 520);
}

TEST_F(Layout, MenusCarryTheirCaptionsShortcutsAndStates)
{
    struct Command
    {
        const char* name;
        const char* caption;
        const char* shortcut;
        bool enabled;
        bool checked;
    };
    // Names are the actions' object names. An empty shortcut means none is bound, since
    // QKeySequence::toString() of an empty sequence is an empty string.
    const Command commands[] = {
        // name           caption                 shortcut   enabled checked
        {"fileNew", "&New...", "Ctrl+N", false, false},
        {"fileOpen", "&Open...", "Ctrl+O", true, false},
        {"fileClose", "&Close", "Ctrl+F4", false, false},
        {"arcAdd", "A&dd file(s)...", "", false, false},
        {"arcExtract", "E&xtract...", "", false, false},
        {"arcDelete", "&Delete file", "", false, false},
        {"arcViewfile", "&View File", "", false, false},
        {"viewFileinfo", "File &info...", "Ctrl+F", false, false},
        {"viewPassthru", "&Pass thru entries", "", true, false},
        {"viewDuplicate", "&Duplicate entries", "", true, false},
        {"viewMap", "&Map files", "", true, true},
        {"toolsFilesgen", "Txt file generator", "", true, false},
        {"toolsReload", "&Reload .txt files", "", true, false},
        {"helpReadme", "&Readme", "F1", true, false},
        {"helpAbout", "A&bout", "", true, false},
    };
    for (const Command& c : commands) {
        QAction* command = action(c.name);
        // ASSERT in the test body ends the whole test, so later commands are not looked up through
        // a null pointer.
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->text(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(command->shortcut().toString(), QString::fromUtf8(c.shortcut)) << c.name;
        EXPECT_EQ(command->isEnabled(), c.enabled) << c.name;
        EXPECT_EQ(command->isChecked(), c.checked) << c.name;
    }

    const char* const menus[][2] = {{"file_menu", "&File"},
                                    {"archive_menu", "&Archive"},
                                    {"view_menu", "&View"},
                                    {"tools_menu", "&Tools"},
                                    {"help_menu", "&Help"}};
    // Only titles are compared here; the menus' order in the menu bar is not checked.
    for (const auto& menu : menus)
        EXPECT_EQ(child<QMenu>(menu[0])->title(), QString::fromUtf8(menu[1]));
    // The Tools menu is out of reach for good, an archive or not.
    EXPECT_FALSE(child<QMenu>("tools_menu")->menuAction()->isEnabled());
    form->LoadArchive(demoPath());
    EXPECT_FALSE(child<QMenu>("tools_menu")->menuAction()->isEnabled());
    // A loaded archive enables some commands, but these four stay disabled whether an archive is
    // open or not.
    for (const char* name : {"fileNew", "arcAdd", "arcDelete", "arcViewfile"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
}

TEST_F(Layout, ToolbarButtonsInOrderWithTooltips)
{
    std::vector<std::pair<std::string, std::string>> buttons;
    // Separators are recorded as "|" and other buttons by their data() key, so the comparison
    // checks order, keys and gaps between groups together.
    for (QAction* button : child<QToolBar>("Toolbar")->actions())
        buttons.emplace_back(button->isSeparator() ? "|" : button->data().toString().toStdString(),
                             button->toolTip().toStdString());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"New", "Creates a new WDG file"},
        {"Open", "Opens an existing WDG file"},
        {"Close", "Closes the currently open WDG"},
        {"|", ""},
        {"Add", "Add file(s)"},
        {"Extract", "Extract"},
        {"View", "View file"},
        {"Delete", "Delete file"},
        {"FileProp", "File properties"},
        {"|", ""},
        {"Readme", "Readme"},
    };
    // Comparing whole vectors also fails on an extra or missing button, not only on a wrong one.
    EXPECT_EQ(buttons, expected);
    for (QAction* button : child<QToolBar>("Toolbar")->actions())
        EXPECT_TRUE(button->isSeparator() || !button->icon().isNull());
}

TEST_F(Layout, ToolbarDispatchesOnTheKey)
{
    const QString demo = demoPath();
    form->LoadArchive(demo);
    // A selected entry gives File properties something to report on.
    list()->topLevelItem(0)->setSelected(true);

    // Keys with no operation leave everything as it is.
    for (const char* key : {"New", "Add", "View", "Delete"}) {
        action(key)->trigger();
        // The caption still names the loaded archive, so none of these keys closed or reloaded it.
        expectLoaded(QStringLiteral("demo.wdg - Tallowmere"));
    }
    EXPECT_TRUE(prompter.prompts().empty());

    // The answer is queued before the trigger so that the message box returns Ok at once instead
    // of waiting for a user.
    prompter.answerMessage(Prompter::Answer::Ok);
    action("FileProp")->trigger();
    ASSERT_EQ(prompter.prompts().size(), 1u);
    // The message starts with the first entry's name followed by a carriage return, the line break
    // the message text uses.
    EXPECT_TRUE(prompter.prompts()[0].text.startsWith(QStringLiteral("File info for icevan.pie\r")));

    // An empty path answers the open dialog as cancelled, so the current archive must stay loaded.
    prompter.answerOpenFile(QString());
    action("Open")->trigger();
    ASSERT_EQ(prompter.prompts().size(), 2u);
    EXPECT_EQ(prompter.prompts()[1].kind, ScriptedPrompter::Kind::OpenFile);
    expectLoaded(QStringLiteral("demo.wdg - Tallowmere"));

    action("Close")->trigger();
    expectClosed();
    // Close asks nothing, so the count of prompts stays at two.
    EXPECT_EQ(prompter.prompts().size(), 2u);
}

TEST_F(Layout, TabsSwitchPanelsAndTheChoiceSurvivesCloseAndReload)
{
    auto* tabs = child<QTabWidget>("Tabs");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Files"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("WDG"));
    // Before any archive is loaded, the tab strip is hidden.
    EXPECT_TRUE(tabs->isHidden());

    form->InitForm(false);
    form->LoadArchive(demoPath());
    EXPECT_EQ(form->shownPanel(), 1);
    EXPECT_FALSE(form->Frames(1)->isHidden());
    EXPECT_TRUE(form->Frames(2)->isHidden());
    // The selection set here must survive the switch to the other tab and back.
    list()->topLevelItem(3)->setSelected(true);

    tabs->setCurrentIndex(1);
    EXPECT_EQ(form->shownPanel(), 2);
    EXPECT_TRUE(form->Frames(1)->isHidden());
    EXPECT_FALSE(form->Frames(2)->isHidden());

    tabs->setCurrentIndex(0);
    EXPECT_FALSE(form->Frames(1)->isHidden());
    EXPECT_TRUE(form->Frames(2)->isHidden());
    ASSERT_EQ(list()->selectedItems().size(), 1);
    EXPECT_EQ(list()->selectedItems()[0], list()->topLevelItem(3));

    // "WDG" chosen, the archive closed, another loaded: "WDG" is shown again.
    tabs->setCurrentIndex(1);
    action("fileClose")->trigger();
    expectClosed();
    // A different archive is used so that the kept tab is shown to come from the tab strip, not
    // from the same archive being reloaded.
    form->LoadArchive(write("demo4.wdg", demoArchive4()));
    EXPECT_EQ(form->shownPanel(), 2);
    EXPECT_FALSE(form->Frames(2)->isHidden());
    EXPECT_TRUE(form->Frames(1)->isHidden());

    // Reloading the catalogues takes the index from the tab strip again and touches nothing else.
    form->InitForm(true);
    EXPECT_EQ(form->shownPanel(), 2);
    EXPECT_FALSE(form->Frames(2)->isHidden());
    // Reloading the catalogues leaves the open archive in place.
    EXPECT_NE(form->archive(), nullptr);
}

TEST_F(Layout, FileListIsAReportWithSortableColumnsAndNoEditing)
{
    QTreeWidget* view = list();
    ASSERT_EQ(view->columnCount(), 3);
    EXPECT_EQ(view->headerItem()->text(0), QStringLiteral("File"));
    EXPECT_EQ(view->headerItem()->text(1), QStringLiteral("Type"));
    EXPECT_EQ(view->headerItem()->text(2), QStringLiteral("Directory"));
    // Widths are twips divided by 15 and rounded to the nearest pixel: 2500/15 = 166.7 gives 167,
    // and 1400/15 = 93.3 gives 93.
    EXPECT_EQ(view->columnWidth(0), 167); // 2500 twips
    EXPECT_EQ(view->columnWidth(1), 93);  // 1400
    EXPECT_EQ(view->columnWidth(2), 200); // 3000
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);

    form->LoadArchive(demoPath());
    const LoadedArchive* archive = form->archive();
    // A click on the header, as the user gives it (the order itself: FileListOrderTest.cpp).
    form->show();
    QHeaderView* header = view->header();
    // The click lands 10 pixels into the first section, at half the header's height, so it sorts
    // by the File column.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
    QString previous;
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* line = view->topLevelItem(i);
        // Names compare as the list sorts them, numbers by value: "$1CE6AF7.png" before "$1000000A".
        EXPECT_LE(naturalCompare(previous, line->text(0)), 0) << previous.toStdString();
        previous = line->text(0);
        // Sorted lines keep their keys: each still names its own row.
        const int row = rowFromKey(line->data(0, Qt::UserRole).toString().toStdString());
        EXPECT_EQ(line->text(0).toStdString(), archive->entries[row].name);
    }

    // Every way into in-place editing is refused.
    view->editItem(view->topLevelItem(0), 0);
    view->setCurrentItem(view->topLevelItem(0));
    QTest::keyClick(view, Qt::Key_F2);
    // An open in-place editor would be a QLineEdit child of the view.
    EXPECT_EQ(view->findChild<QLineEdit*>(), nullptr);
}

TEST_F(Layout, ArchivePanelControlsAndTabOrder)
{
    struct Control
    {
        const char* name;
        const char* caption;
        QRect rect;
    };
    const Control labels[] = {
        {"Label1", "Internal ID", {8, 8, 65, 17}},
        {"Label2", "Internal name", {80, 8, 65, 17}},
        {"Label3", "Required wdgs", {8, 48, 89, 17}},
        {"Label4", "wrf files used to compile", {168, 48, 121, 17}},
    };
    for (const Control& c : labels) {
        EXPECT_EQ(child<QLabel>(c.name)->text(), QLatin1String(c.caption));
        // A caption wider than its box in the system's font runs on to the right.
        const QRect rect = child<QLabel>(c.name)->geometry();
        EXPECT_EQ(rect.topLeft(), c.rect.topLeft()) << c.name;
        EXPECT_EQ(rect.height(), c.rect.height()) << c.name;
        EXPECT_GE(rect.width(), c.rect.width()) << c.name;
    }
    const Control buttons[] = {
        {"btnWdgApply", "&Apply", {176, 16, 129, 25}}, {"btnAddWdg", "Add", {8, 4, 65, 17}},
        {"btnRemoveWdg", "Remove", {80, 4, 65, 17}},   {"btnAddWrf", "Add", {168, 4, 65, 17}},
        {"btnRemoveWrf", "Remove", {240, 4, 65, 17}},
    };
    // The buttons stay disabled even with an archive loaded.
    form->LoadArchive(demoPath());
    for (const Control& c : buttons) {
        auto* button = child<QPushButton>(c.name);
        EXPECT_EQ(button->text(), QLatin1String(c.caption));
        EXPECT_EQ(button->geometry(), c.rect) << c.name;
        EXPECT_FALSE(button->isEnabled()) << c.name;
    }
    EXPECT_EQ(child<QLineEdit>("txtInternalID")->geometry(), QRect(8, 24, 57, 19));
    EXPECT_EQ(child<QLineEdit>("txtInternalName")->geometry(), QRect(80, 24, 81, 19));

    // The keyboard order of the panel's controls, past the parts inside each of them.
    std::vector<std::string> order;
    QWidget* widget = child<QLineEdit>("txtInternalID");
    // The focus chain is circular, so the walk is capped at 200 steps and stops once nine names
    // are collected.
    for (int i = 0; i < 200 && order.size() < 9; ++i, widget = widget->nextInFocusChain()) {
        // Only direct children of the panel and the button strip count. This skips inner parts
        // such as the lists' viewports, which also sit in the chain.
        if (widget->parentWidget() == form->Frames(2) ||
            widget->parentWidget() == child<QFrame>("buttonFrame"))
            if (widget->focusPolicy() & Qt::TabFocus)
                order.push_back(widget->objectName().toStdString());
    }
    const std::vector<std::string> expected = {"txtInternalID", "txtInternalName", "lstRequired",
                                               "lstWrf",        "btnWdgApply",     "btnAddWdg",
                                               "btnRemoveWdg",  "btnAddWrf",       "btnRemoveWrf"};
    EXPECT_EQ(order, expected);
}

TEST_F(Layout, ShortcutKeysRunTheirCommandsOnlyWhileEnabled)
{
    using Kind = ScriptedPrompter::Kind;
    // The shortcuts reach the form only while its window is active, so the test waits for
    // activation before sending keys.
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    struct Case
    {
        const char* what;
        bool loaded;
        QKeyCombination key;
        const char* prompt; // the message's first line or the dialog's title; null: nothing asked
        bool closes;
    };
    // clang-format off
    const Case cases[] = {
        // what                        loaded key                    prompt                            closes
        {"F1 without an archive",      false, Qt::Key_F1,            "Could not display readme file ", false},
        {"F1 with an archive",         true,  Qt::Key_F1,            "Could not display readme file ", false},
        {"Ctrl+F without an archive",  false, Qt::CTRL | Qt::Key_F,  nullptr,                          false},
        {"Ctrl+F with an archive",     true,  Qt::CTRL | Qt::Key_F,  "File info for icevan.pie",        false},
        {"Ctrl+N",                     true,  Qt::CTRL | Qt::Key_N,  nullptr,                          false},
        {"Ctrl+F4 without an archive", false, Qt::CTRL | Qt::Key_F4, nullptr,                          false},
        {"Ctrl+F4 with an archive",    true,  Qt::CTRL | Qt::Key_F4, nullptr,                          true},
        {"Ctrl+O",                     false, Qt::CTRL | Qt::Key_O,  "Open file...",                   false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the view with no archive, so an earlier case's Ctrl+F4 or load
        // cannot leak into it.
        form->ResetArchiveView();
        if (c.loaded) {
            form->LoadArchive(demoPath());
            // A current entry gives Ctrl+F an entry to report on.
            list()->setCurrentItem(list()->topLevelItem(0));
        }
        prompter.clear();
        // Only the Open dialog's prompt is recognised by its title. Every other expected prompt is
        // a message box and gets Ok queued.
        const bool dialog = c.prompt && QLatin1String(c.prompt) == QLatin1String("Open file...");
        if (dialog)
            prompter.answerOpenFile(QString());
        else if (c.prompt)
            prompter.answerMessage(Prompter::Answer::Ok);
        // Keys go to the list, so each shortcut must act from there, not only from the menu.
        QTest::keyClick(list(), c.key.key(), c.key.keyboardModifiers());

        if (!c.prompt) {
            EXPECT_TRUE(prompter.prompts().empty());
        } else {
            ASSERT_EQ(prompter.prompts().size(), 1u);
            const auto& prompt = prompter.prompts()[0];
            EXPECT_EQ(prompt.kind, dialog ? Kind::OpenFile : Kind::Message);
            // For a message, only the text up to the first carriage return is compared. For the
            // dialog, its title is compared.
            EXPECT_EQ(dialog ? prompt.title : prompt.text.section(QLatin1Char('\r'), 0, 0),
                      QLatin1String(c.prompt));
        }
        // An archive is open afterwards only when the case loaded one and the key was not Ctrl+F4
        // with an archive loaded.
        EXPECT_EQ(form->archive() != nullptr, c.loaded && !c.closes);
    }
}
