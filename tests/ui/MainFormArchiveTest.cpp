// Opening, listing and closing archives in the window.

#include "tests/ui/support/MainFormFixture.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

using Archives = MainFormFixture;
using Kind = ScriptedPrompter::Kind;
using Answer = Prompter::Answer;

// This is the first prompt when a file's layout isn't recognised as an archive.
const QString kInvalid = QStringLiteral("Invalid file format.");
// This second prompt follows Ignore on the first and asks whether to load the file anyway.
const QString kNotWdg =
    QStringLiteral("Are you sure you want to continue. If it's not a Warzone 2100 wdg file, it "
                   "will lead to unpredictable errors.");

// A WDG5 archive of `entries` entries in one resource list, with no catalogue names.
std::string archiveOf(int entries)
{
    // Each entry gets its own id counting up from 0x01000000, and all entries share one list. A
    // count of 5001 loads, while 5002 fails with "Subscript out of range" below.
    ArchiveWriter writer;
    writer.wdg5(7, "many").list(0x5E6F7081u);
    for (int i = 0; i < entries; ++i) {
        writer.entry(0x01000000u + static_cast<std::uint32_t>(i), "x");
    }
    return writer.build();
}

// A drag entering `target` and dropped there. The drop goes where the entering drag was
// accepted: `target`, or for a disabled control the first container up that takes drops.
void drop(QWidget* target, const QMimeData& data)
{
    // A drop only reaches a widget that accepted the drag's entry. An ASSERT here returns from
    // this helper alone, so the caller's test goes on with the failure recorded.
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent event(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Wraps the paths as local-file URLs in the given order. The drop tests rely on that order to show
// that only the first path is used.
std::unique_ptr<QMimeData> files(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

} // namespace

TEST_F(Archives, LoadShowsTheArchiveAndTheClosedStateComesBack)
{
    expectClosed();
    form->LoadArchive(demoPath());
    expectLoaded(QStringLiteral("demo.wdg - Tallowmere"));
    EXPECT_EQ(child<QLineEdit>("txtInternalID")->text(), QStringLiteral("12"));
    EXPECT_EQ(child<QLineEdit>("txtInternalName")->text(), QStringLiteral("demo"));
    auto* required = child<QListWidget>("lstRequired");
    ASSERT_EQ(required->count(), 2);
    EXPECT_EQ(required->item(0)->text(), QStringLiteral("(3) mp"));
    auto* wrf = child<QListWidget>("lstWrf");
    ASSERT_EQ(wrf->count(), 5);
    EXPECT_EQ(wrf->item(0)->text(), QStringLiteral("basic.wrf (10)"));
    EXPECT_EQ(wrf->item(2)->text(), QStringLiteral("$A11CE37 (0)"));
    EXPECT_EQ(wrf->item(3)->text(), QStringLiteral("$A11CE38 (2)"));
    const QTreeWidgetItem* first = list()->topLevelItem(0);
    EXPECT_EQ(first->text(0), QStringLiteral("icevan.pie"));
    EXPECT_EQ(first->text(1), QStringLiteral("IMD"));
    EXPECT_EQ(first->text(2), QStringLiteral("components\\bodies"));
    EXPECT_TRUE(list()->selectedItems().isEmpty());

    // Resetting twice must leave the same closed state, and neither reset raises a message.
    form->ResetArchiveView();
    expectClosed();
    // The text boxes keep the last archive's header; a second reset changes nothing.
    EXPECT_EQ(child<QLineEdit>("txtInternalName")->text(), QStringLiteral("demo"));
    form->ResetArchiveView();
    expectClosed();
    EXPECT_TRUE(prompter.prompts().empty());

    // A second format loads over the cleared view, and its header replaces every field, including
    // an empty required list.
    form->LoadArchive(write("demo4.wdg", demoArchive4()));
    EXPECT_EQ(child<QLineEdit>("txtInternalID")->text(), QStringLiteral("0"));
    EXPECT_EQ(child<QLineEdit>("txtInternalName")->text(), QStringLiteral("warzone"));
    EXPECT_EQ(child<QListWidget>("lstRequired")->count(), 0);
}

TEST_F(Archives, TypedHeaderTextIsReplacedByTheNextLoad)
{
    form->LoadArchive(demoPath());
    // Text typed into a header box isn't kept past a reload of the same file.
    child<QLineEdit>("txtInternalName")->setText(QStringLiteral("typed"));
    form->LoadArchive(demoPath());
    EXPECT_EQ(child<QLineEdit>("txtInternalName")->text(), QStringLiteral("demo"));
}

TEST_F(Archives, FiltersAndBoldThroughTheList)
{
    form->LoadArchive(demoPath());
    // Map files on; duplicates and pass-through entries hidden; nothing bold.
    EXPECT_EQ(
        listedKeys(),
        "item0 item1 item2 item3 item4 item5 item6 item7 item8 item10 item11 item12 "
        "item13 item14 item15 item16 item17 item18 item21 item22 item23 item24 item25 item26 item27 item28 "
        "item29");

    // With pass-through on, item9 appears. It is the only line without the trailing "*" that marks
    // bold lines.
    action("viewPassthru")->trigger();
    EXPECT_TRUE(action("viewPassthru")->isChecked());
    EXPECT_EQ(listedKeys(),
              "item0* item1* item2* item3* item4* item5* item6* item7* item8* item9 item10* "
              "item11* item12* item13* item14* item15* item16* item17* item18* item21* item22* item23* "
              "item24* item25* item26* item27* item28* item29*");

    // Duplicates on and pass-through off: item9 is hidden again, and item19 and item20 appear.
    action("viewDuplicate")->trigger();
    action("viewPassthru")->trigger();
    EXPECT_EQ(listedKeys(),
              "item0 item1 item2 item3 item4 item5 item6 item7 item8 item10 item11 item12 "
              "item13 item14 item15 item16 item17 item18 item19 item20 item21 item22 item23 item24 "
              "item25 item26 item27 item28 item29");
    // Trace: rows 0 to 8 are item0 to item8 and rows 9 to 17 are item10 to item18, because item9
    // is hidden. Row 18 is therefore item19.
    EXPECT_EQ(list()->topLevelItem(18)->text(0), QStringLiteral("weapons.json")); // item19

    // Turning map files off removes item10 to item18, item24 and item27 to item29.
    action("viewDuplicate")->trigger();
    action("viewMap")->trigger();
    EXPECT_EQ(listedKeys(), "item0 item1 item2 item3 item4 item5 item6 item7 item8 item21 item22 item23 "
                            "item25 item26");

    // After every fill no line is selected and the progress bar is back at 0.
    list()->topLevelItem(2)->setSelected(true);
    // Every toggle refills the list, which clears this selection and returns the bar to 0.
    action("viewMap")->trigger();
    EXPECT_TRUE(list()->selectedItems().isEmpty());
    EXPECT_EQ(child<QProgressBar>("pr")->value(), 0);
}

TEST_F(Archives, ViewCommandsWithoutAnArchiveOnlyFlipTheirMarks)
{
    // With no archive these only flip the marks. The next load then applies them: duplicates
    // item19 and item20 show, and map files are hidden.
    action("viewMap")->trigger();
    action("viewDuplicate")->trigger();
    EXPECT_FALSE(action("viewMap")->isChecked());
    EXPECT_TRUE(action("viewDuplicate")->isChecked());
    expectClosed();
    form->LoadArchive(demoPath());
    EXPECT_EQ(listedKeys(), "item0 item1 item2 item3 item4 item5 item6 item7 item8 item19 item20 item21 "
                            "item22 item23 item25 item26");
}

TEST_F(Archives, EmptyArchiveLoadsWithCommandsEnabled)
{
    // A header with no resource list still counts as a loaded archive.
    form->LoadArchive(write("empty.wdg", ArchiveWriter().wdg5(1, "empty").build()));
    expectLoaded(QStringLiteral("empty.wdg - Tallowmere"));
    EXPECT_EQ(list()->topLevelItemCount(), 0);
}

TEST_F(Archives, InvalidFormatPromptBranches)
{
    // This is a valid WDG5 layout with its first four bytes replaced, so the loader rejects the
    // magic and asks what to do.
    const std::string wdg5Layout = ArchiveWriter().wdg5(3, "foreign").list(1, {EntrySpec{}}).build();
    std::string lowerMagic = wdg5Layout;
    lowerMagic.replace(0, 4, "wdg4");
    const QString foreign = write("foreign.wdg", lowerMagic);
    const QString demo = demoPath();

    struct Case
    {
        const char* name;
        std::vector<Answer> answers;
        QString chosen; // answer of the open dialog, when Retry shows it
        bool loaded;
        QString caption;
    };
    const Case cases[] = {
        {"Abort", {Answer::Abort}, {}, false, {}},
        {"Retry, cancelled", {Answer::Retry}, QString(), false, {}},
        {"Retry, demo chosen", {Answer::Retry}, demo, true, QStringLiteral("demo.wdg - Tallowmere")},
        {"Ignore, No", {Answer::Ignore, Answer::No}, {}, false, {}},
        {"Ignore, Yes", {Answer::Ignore, Answer::Yes}, {}, true, QStringLiteral("foreign.wdg - Tallowmere")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reloading the demo first means a case that ends closed shows that the failed load
        // dropped the loaded archive.
        form->LoadArchive(demo); // a loaded archive goes at the start of every load
        prompter.clear();
        for (Answer answer : c.answers)
            prompter.answerMessage(answer);
        // Retry opens a file dialog after the message. That adds one recorded prompt, hence the
        // extra 1 in the count below.
        const bool retry = c.answers.front() == Answer::Retry;
        if (retry)
            prompter.answerOpenFile(c.chosen);

        form->LoadArchive(foreign);

        const auto& prompts = prompter.prompts();
        ASSERT_EQ(prompts.size(), c.answers.size() + (retry ? 1 : 0));
        EXPECT_EQ(prompts[0].text, kInvalid);
        EXPECT_EQ(prompts[0].title, QStringLiteral("Read error"));
        EXPECT_EQ(prompts[0].buttons, Prompter::Buttons::AbortRetryIgnore);
        EXPECT_EQ(prompts[0].icon, Prompter::Icon::Warning);
        // The two-answer cases are Ignore followed by the Yes or No question.
        if (c.answers.size() == 2) {
            EXPECT_EQ(prompts[1].text, kNotWdg);
            EXPECT_EQ(prompts[1].title, QStringLiteral("File is not a wdg"));
            EXPECT_EQ(prompts[1].buttons, Prompter::Buttons::YesNo);
            EXPECT_EQ(prompts[1].icon, Prompter::Icon::Critical);
        }
        if (retry) {
            EXPECT_EQ(prompts[1].kind, Kind::OpenFile);
            EXPECT_EQ(prompts[1].title, QStringLiteral("Open file..."));
        }
        if (c.loaded)
            expectLoaded(c.caption);
        else
            expectClosed();
    }
}

TEST_F(Archives, ErrorPathReportsAndLeavesTheClosedState)
{
    std::string bytes = demoArchive();
    // Cut to 200 bytes, the reader runs off the end while reading entries.
    bytes.resize(200); // the header survives, the entry records do not
    const QString damaged = write("damaged.wdg", bytes);
    form->LoadArchive(demoPath());

    prompter.answerMessage(Answer::Ok);
    form->LoadArchive(damaged);
    ASSERT_EQ(prompter.prompts().size(), 1u);
    const auto& message = prompter.prompts()[0];
    // The message parts are separated by "\r" and end with the file's path.
    EXPECT_EQ(message.text, QStringLiteral("Error: \rRead past end of file\r") + damaged);
    EXPECT_EQ(message.title, QStringLiteral("Tallowmere"));
    EXPECT_EQ(message.buttons, Prompter::Buttons::Ok);
    EXPECT_EQ(message.icon, Prompter::Icon::None);
    expectClosed();
    // What the failed load had written into the text boxes stays.
    EXPECT_EQ(child<QLineEdit>("txtInternalName")->text(), QStringLiteral("demo"));

    prompter.answerMessage(Answer::Ok);
    // At 5002 entries the loader fails, one past the 5001 that loads in the progress test.
    const QString tooMany = write("many.wdg", archiveOf(5002));
    form->LoadArchive(tooMany);
    EXPECT_EQ(prompter.prompts().back().text, QStringLiteral("Error: \rSubscript out of range\r") + tooMany);
    expectClosed();

    prompter.answerMessage(Answer::Ok);
    // A missing file fails too. Only the message's start and end are checked, because its middle
    // comes from the open error.
    const QString missing = programDir() + QStringLiteral("/missing.wdg");
    form->LoadArchive(missing);
    EXPECT_TRUE(prompter.prompts().back().text.startsWith(QStringLiteral("Error: \r")));
    EXPECT_TRUE(prompter.prompts().back().text.endsWith(QStringLiteral("\r") + missing));
    expectClosed();
}

TEST_F(Archives, ProgressMovesWhileLoadingAndEndsAtZero)
{
    auto* pr = child<QProgressBar>("pr");
    std::vector<int> values;
    // This records every value change, so both the peak and the final reset can be checked.
    QObject::connect(pr, &QProgressBar::valueChanged, [&](int value) { values.push_back(value); });
    form->show();
    form->LoadArchive(write("many.wdg", archiveOf(5001)));
    expectLoaded(QStringLiteral("many.wdg - Tallowmere"));
    EXPECT_EQ(list()->topLevelItemCount(), 5001);
    ASSERT_FALSE(values.empty());
    EXPECT_GT(*std::max_element(values.begin(), values.end()), 90);
    EXPECT_EQ(values.back(), 0);
    // Throttled: one change per percent, for the load and for the fill.
    EXPECT_LE(values.size(), 2u * 102u);
}

TEST_F(Archives, DropsOfShortLongAndMissingFiles)
{
    const QString demo = demoPath();
    // The sizes straddle a threshold: a 20-byte drop is ignored, while 21 bytes reach the loader.
    const QString short20 = write("short.wdg", std::string(20, 'x'));
    const QString long21 = write("long.wdg", std::string(21, 'x'));
    form->LoadArchive(demo);

    // 20 bytes: ignored, the loaded archive stays.
    drop(list()->viewport(), *files({short20}));
    expectLoaded(QStringLiteral("demo.wdg - Tallowmere"));
    EXPECT_TRUE(prompter.prompts().empty());

    // 21 bytes: the loader looks at it and finds no archive.
    prompter.answerMessage(Answer::Abort);
    drop(list()->viewport(), *files({long21}));
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].text, kInvalid);
    expectClosed();

    // Data without a file, and a file that is gone: the message, the window stays as it was.
    form->LoadArchive(demo);
    prompter.clear();
    QMimeData text;
    text.setText(QStringLiteral("just text"));
    prompter.answerMessage(Answer::Ok);
    // Text without URLs is dropped on one control, and a missing file on another. Each gets its
    // own queued Ok.
    drop(child<QListWidget>("lstWrf")->viewport(), text);
    prompter.answerMessage(Answer::Ok);
    drop(child<QProgressBar>("pr"), *files({programDir() + QStringLiteral("/gone.wdg")}));
    ASSERT_EQ(prompter.prompts().size(), 2u);
    for (const auto& message : prompter.prompts()) {
        EXPECT_TRUE(message.text.startsWith(QStringLiteral("Error opening the file:\r")))
            << message.text.toStdString();
        // The error text must add something after the fixed prefix.
        EXPECT_GT(message.text.size(), QStringLiteral("Error opening the file:\r").size());
        EXPECT_EQ(message.title, QStringLiteral("Tallowmere"));
        EXPECT_EQ(message.buttons, Prompter::Buttons::Ok);
        EXPECT_EQ(message.icon, Prompter::Icon::Warning);
    }
    expectLoaded(QStringLiteral("demo.wdg - Tallowmere"));
    // A dropped file is not remembered for the open dialog.
    EXPECT_EQ(setting("MRUdir"), QStringLiteral("<absent>"));
}

TEST_F(Archives, EveryListedControlTakesDropsAndOnlyTheFirstFileCounts)
{
    const QString demo4 = write("demo4.wdg", demoArchive4());
    const QString demo = demoPath();
    // Scroll areas take drops on their viewport rather than on the frame, so the drop is sent
    // there.
    auto viewport = [](QWidget* view) { return qobject_cast<QAbstractScrollArea*>(view)->viewport(); };
    QWidget* const targets[] = {
        child<QWidget>("client"),
        child<QWidget>("Toolbar"),
        child<QWidget>("Tabs"),
        form->Frames(1),
        form->Frames(2),
        viewport(list()),
        child<QWidget>("pr"),
        child<QWidget>("Label1"),
        child<QWidget>("Label2"),
        child<QWidget>("Label3"),
        child<QWidget>("Label4"),
        child<QWidget>("txtInternalID"),
        child<QWidget>("txtInternalName"),
        viewport(child<QWidget>("lstRequired")),
        viewport(child<QWidget>("lstWrf")),
        child<QWidget>("btnWdgApply"),
        child<QWidget>("btnAddWdg"),
        child<QWidget>("btnRemoveWdg"),
        child<QWidget>("btnAddWrf"),
        child<QWidget>("btnRemoveWrf"),
    };
    for (QWidget* target : targets) {
        // The trace includes the parent's name because several targets are viewports that share an
        // object name.
        SCOPED_TRACE(target->objectName().toStdString() + "/" +
                     target->parentWidget()->objectName().toStdString());
        // Each target starts from the closed state, so a loaded caption can only come from this
        // drop.
        form->ResetArchiveView();
        // demo4 is listed first, and the loaded caption names demo4, showing that the second path
        // is ignored.
        drop(target, *files({demo4, demo}));
        expectLoaded(QStringLiteral("demo4.wdg - Tallowmere"));
    }
    // The text boxes take no text from a drop.
    EXPECT_EQ(child<QLineEdit>("txtInternalName")->text(), QStringLiteral("warzone"));
}

TEST_F(Archives, OpenCommandRemembersTheChosenFile)
{
    const QString demo = demoPath();
    prompter.answerOpenFile(demo);
    action("fileOpen")->trigger();
    expectLoaded(QStringLiteral("demo.wdg - Tallowmere"));
    const auto dialog = prompter.promptsOf(Kind::OpenFile).at(0);
    EXPECT_EQ(dialog.title, QStringLiteral("Open file..."));
    // The filter is a sequence of pairs, each a description followed by its patterns, with "|"
    // between every field.
    EXPECT_EQ(dialog.filter,
              QStringLiteral("WDG files (*.wdg; *.wzw)|*.wdg;*.wzw|Warzone 2100 packages (*.wz)|*.wz|"
                             "All archives (*.wdg; *.wzw; *.wz; *.zip)|*.wdg;*.wzw;*.wz;*.zip|"
                             "All files (*.*)|*.*"));
    // With nothing chosen before, the dialog gets no starting file.
    EXPECT_EQ(dialog.initial, QString());
    EXPECT_EQ(setting("MRUdir"), demo);

    // Cancelling: nothing changes, and the dialog started from the file chosen last.
    prompter.answerOpenFile(QString());
    action("fileOpen")->trigger();
    // The second dialog opens at the file chosen the first time, because MRUdir now holds that
    // path.
    EXPECT_EQ(prompter.promptsOf(Kind::OpenFile).at(1).initial, demo);
    expectLoaded(QStringLiteral("demo.wdg - Tallowmere"));
    EXPECT_EQ(setting("MRUdir"), demo);

    action("fileClose")->trigger();
    expectClosed();
}

TEST_F(Archives, EntryInformationOfTheFocusedLine)
{
    form->LoadArchive(demoPath());
    // No line selected: a beep, no message.
    action("viewFileinfo")->trigger();
    // With nothing selected, the command beeps instead of showing a message.
    EXPECT_EQ(prompter.beeps(), 1);
    EXPECT_TRUE(prompter.promptsOf(Kind::Message).empty());

    // Two lines selected, the focus on the second: that one is described.
    QTreeWidget* view = list();
    view->topLevelItem(0)->setSelected(true);
    // Select mode adds row 8 to the selection and keeps row 0. Row 8 becomes the current line, and
    // that is the one described.
    view->setCurrentItem(view->topLevelItem(8), 0, QItemSelectionModel::Select);
    prompter.answerMessage(Answer::Ok);
    action("viewFileinfo")->trigger();
    const auto messages = prompter.promptsOf(Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    // Each field ends with "\r". The software flag field is empty for this entry.
    EXPECT_EQ(messages[0].text, QStringLiteral("File info for $DEADBEEF\r\rHex filename: DEADBEEF\r"
                                               "Size in bytes: 31\rContained in wrf: basic.wrf\r"
                                               "Software flag: \rTexture page: 254\r"));
    EXPECT_EQ(messages[0].title, QStringLiteral("Tallowmere"));
    EXPECT_EQ(messages[0].buttons, Prompter::Buttons::Ok);
    EXPECT_EQ(messages[0].icon, Prompter::Icon::None);
    EXPECT_EQ(view->selectedItems().size(), 2);

    // The view filters hide everything: nothing to describe, nothing breaks.
    action("viewMap")->trigger();
    form->LoadArchive(write("empty.wdg", ArchiveWriter().wdg5(1, "e").list(1).build()));
    action("viewFileinfo")->trigger();
    EXPECT_EQ(prompter.beeps(), 2);
}

TEST_F(Archives, ListedLinesForTheIntegrator)
{
    form->LoadArchive(demoPath());
    list()->topLevelItem(1)->setSelected(true);
    const auto lines = form->listedLines();
    // These are the 27 lines of the default view: item0 to item8, item10 to item18 and item21 to
    // item29. `row` is the archive index, so lines[9] is row 10 because item9 is hidden.
    ASSERT_EQ(lines.size(), 27u);
    EXPECT_EQ(lines[9].row, 10);
    EXPECT_TRUE(lines[1].selected);
    EXPECT_FALSE(lines[0].selected);
}
