/*
 * Tests the Extract dialog, and the helpers that extract from the main window, using a
 * ScriptedPrompter and a Settings file kept in a TempDir. The ExtractDialog fixture builds each
 * frmExtract over those two objects and a callback that records every extraction request in calls.
 * A test can therefore click OK and then check what was extracted and what was stored under the
 * ExtractMRU and Settings sections. SetUp clears the static remembered new-folder name first,
 * because that name outlives each dialog. The ExtractQuestions tests load a small archive built by
 * ArchiveWriter and call extractFilesFromWindow directly to check its prompts, progress values and
 * report.
 */
#include "ui/extract/frmExtract.h"
#include "settings/Settings.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/ui/support/ScriptedPrompter.h"
#include "ui/extract/ExtractQuestions.h"
#include "ui/extract/FolderList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using tallowmere::folderAncestry;
using tallowmere::FolderList;
using tallowmere::frmExtract;
using tallowmere::Prompter;
using tallowmere::Settings;
using tallowmere::testing::ScriptedPrompter;
using tallowmere::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// The three arguments the dialog hands its extraction callback for one accepted OK: the
// destination text, the all-files choice and the make-subdirs choice.
struct ExtractCall
{
    QString location;
    bool allfiles;
    bool createdirs;
};

class ExtractDialog : public ::testing::Test
{
protected:
    // lastNewFolderName is static and is shared by every frmExtract, so without this reset a name
    // typed in one test would appear as the initial input text in the next.
    void SetUp() override { frmExtract::setLastNewFolderName(QString()); }

    // Each call builds a new dialog over the same prompter and settings; every dialog appends to
    // the same calls vector, so calls.size() counts extractions across all dialogs a test opens.
    std::unique_ptr<frmExtract> open()
    {
        return std::make_unique<frmExtract>(prompter, settings,
                                            [this](const QString& location, bool all, bool dirs) {
                                                calls.push_back({location, all, dirs});
                                            });
    }

    template <typename T>
    static T* child(QWidget& dialog, const char* name)
    {
        T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // A new existing folder under the temporary folder.
    QString folder(const std::string& name)
    {
        // create_directories also makes any missing parents, so nested names such as "out/m1" or
        // "sync/here" work, and a folder that already exists is not an error.
        fs::create_directories(dir.file(name));
        return QString::fromStdString(dir.file(name));
    }

    // Reads the recent-destination entry stored under the decimal key; key 0 is the newest, as
    // ElevenAndTwelveDestinations shows.
    QString recent(int key) const
    {
        return settings.value(QStringLiteral("ExtractMRU"), QString::number(key));
    }

    // Types a destination and presses OK.
    void confirm(frmExtract& dialog, const QString& location)
    {
        // setEditText replaces the text without typing it; the OK click then runs the same path a
        // user's OK would.
        child<QComboBox>(dialog, "txtDestination")->setEditText(location);
        child<QPushButton>(dialog, "OKButton")->click();
    }

    TempDir dir;
    // Declared after dir, so the temporary folder already exists when the settings file path is
    // built; members are initialized in declaration order.
    Settings settings{QString::fromStdString(dir.file("settings.ini"))};
    ScriptedPrompter prompter;
    std::vector<ExtractCall> calls;
};

// Returns the drop-down entries in order, without the separate edit text.
QStringList items(QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

TEST_F(ExtractDialog, ControlsCaptionsPositionsAndInitialState)
{
    const auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Extract files"));
    EXPECT_EQ(dialog->size(), QSize(400, 309));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "fixed size";
    EXPECT_TRUE(dialog->isModal());
    EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    // A control whose caption is wider than its box in the system's font grows: a push button to
    // the left, keeping its right edge; a check box downwards, its caption wrapping.
    enum Grows
    {
        Fixed,
        Left,
        Down,
    };
    // One expected control: its object name, caption, rectangle relative to its parent widget,
    // enabled state and how it may grow. The radio buttons are placed inside their group box, so
    // radAllfiles at 8, 24 lies within fmeFiles at 8, 40.
    struct Control
    {
        const char* name;
        const char* caption; // null: no caption to check
        QRect pixels;
        bool enabled;
        Grows grows = Fixed;
    };
    // On a fresh dialog only the Overwrite group with its four radios and chkReconstructWrf are
    // disabled.
    const Control controls[] = {
        {"OKButton", "OK", {312, 8, 81, 25}, true},
        {"CancelButton", "Cancel", {312, 40, 81, 25}, true},
        {"dirDestination", nullptr, {144, 40, 161, 231}, true},
        {"btnMkDir", "New &folder...", {312, 278, 81, 25}, true, Left},
        {"txtDestination", nullptr, {8, 8, 265, 21}, true},
        {"fmeFiles", "Files to extract", {8, 40, 129, 73}, true},
        {"radAllfiles", "&All files", {8, 24, 97, 17}, true},
        {"radSelected", "&Selected files", {8, 48, 113, 17}, true},
        {"fmeOverwrite", "Overwrite", {8, 120, 129, 121}, false},
        {"radNever", "&Never", {8, 24, 105, 17}, false},
        {"radAsk", "&Ask", {8, 48, 105, 17}, false},
        {"radAlways", "Al&ways", {8, 72, 105, 17}, false},
        {"radRename", "Auto-&rename", {8, 96, 105, 17}, false},
        {"chkDirs", "Make subdirs for known files", {8, 248, 129, 25}, true, Down},
        {"btnSync", "->", {280, 8, 25, 21}, true},
        {"chkReconstructWrf", "Reconstruct wrf files", {8, 280, 129, 25}, false, Down},
        {"Drive", nullptr, {144, 280, 161, 21}, true},
    };
    for (const Control& c : controls) {
        QWidget* widget = child<QWidget>(*dialog, c.name);
        ASSERT_NE(widget, nullptr);
        const QRect rect = widget->geometry();
        // Fixed compares the whole rectangle; Left pins the right edge and allows extra width;
        // Down pins the top edge and allows extra height.
        switch (c.grows) {
        case Fixed:
            EXPECT_EQ(rect, c.pixels) << c.name;
            break;
        case Left:
            // A QRect from topRight to bottomRight is a one-pixel-wide column, so equality pins
            // the right x and the vertical span while leaving the left edge free; for btnMkDir
            // that is x 392, y 278 to 302.
            EXPECT_EQ(QRect(rect.topRight(), rect.bottomRight()),
                      QRect(c.pixels.topRight(), c.pixels.bottomRight()))
                << c.name;
            EXPECT_GE(rect.width(), c.pixels.width()) << c.name;
            break;
        case Down:
            // Likewise, the topLeft-to-topRight strip pins the top row and horizontal span while
            // the bottom may move down; for chkDirs that is y 248, x 8 to 136.
            EXPECT_EQ(QRect(rect.topLeft(), rect.topRight()), QRect(c.pixels.topLeft(), c.pixels.topRight()))
                << c.name;
            EXPECT_GE(rect.height(), c.pixels.height()) << c.name;
            break;
        }
        EXPECT_EQ(widget->isEnabled(), c.enabled) << c.name;
        if (!c.caption)
            continue;
        QString caption;
        // Push, radio and check buttons give their caption through text() and group boxes through
        // title(); any other type leaves caption empty.
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            caption = button->text();
        else if (auto* frame = qobject_cast<QGroupBox*>(widget))
            caption = frame->title();
        EXPECT_EQ(caption, QString::fromUtf8(c.caption)) << c.name;
    }
    // What grew stays clear of its neighbours and inside the dialog.
    auto bounds = [&](const char* name) { return child<QWidget>(*dialog, name)->geometry(); };
    // btnMkDir's left edge must stay past Drive's right edge at 144 + 161 - 1 = 304; chkDirs must
    // end above chkReconstructWrf, which must end inside the dialog.
    EXPECT_GT(bounds("btnMkDir").left(), bounds("Drive").right());
    EXPECT_LT(bounds("chkDirs").bottom(), bounds("chkReconstructWrf").top());
    EXPECT_LT(bounds("chkReconstructWrf").bottom(), dialog->height());
    EXPECT_TRUE(child<QPushButton>(*dialog, "OKButton")->isDefault());
    EXPECT_TRUE(child<QRadioButton>(*dialog, "radAlways")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(*dialog, "chkReconstructWrf")->isChecked());
    EXPECT_TRUE(child<QComboBox>(*dialog, "txtDestination")->isEditable());

    // Tab order: the named controls as they come in the focus chain.
    QStringList order;
    QWidget* widget = child<QWidget>(*dialog, "OKButton");
    // The focus chain is circular, so the walk stops after 15 distinct names or 200 steps,
    // whichever comes first. It skips the dialog itself, Qt's internal children named "qt_", and
    // the group boxes named "fme", none of which appear in the expected order.
    for (int step = 0; step < 200 && order.size() < 15; ++step, widget = widget->nextInFocusChain()) {
        const QString name = widget->objectName();
        if (!name.isEmpty() && !order.contains(name) && name != QStringLiteral("frmExtract") &&
            !name.startsWith(QLatin1String("qt_")) && !name.startsWith(QLatin1String("fme")))
            order << name;
    }
    EXPECT_EQ(
        order.join(QLatin1Char(' ')).toStdString(),
        std::string("OKButton CancelButton dirDestination btnMkDir txtDestination radAllfiles radSelected "
                    "radNever radAsk radAlways radRename chkDirs btnSync chkReconstructWrf Drive"));
}

TEST_F(ExtractDialog, FirstOpeningWithNoSettings)
{
    const auto dialog = open();
    auto* destination = child<QComboBox>(*dialog, "txtDestination");
    // With no ExtractMRU entries, both the drop-down and the edit text start empty.
    EXPECT_EQ(destination->count(), 0);
    EXPECT_EQ(destination->currentText(), QString());
    EXPECT_TRUE(child<QRadioButton>(*dialog, "radAllfiles")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(*dialog, "radSelected")->isChecked());
    EXPECT_EQ(child<QCheckBox>(*dialog, "chkDirs")->checkState(), Qt::Checked);
    EXPECT_TRUE(prompter.prompts().empty()) << "the load step neither beeps nor asks";
    // Drive lists the mounted volumes; only their presence is checked, because the count depends
    // on the machine.
    EXPECT_GT(child<QComboBox>(*dialog, "Drive")->count(), 0) << "the mounted volumes";
}

TEST_F(ExtractDialog, StoredChoicesAreRestored)
{
    // The raw texts stored for AllFiles and Dirs (null leaves the key absent), and the radio and
    // check states the dialog must show for them.
    struct Case
    {
        const char* allFiles; // null: absent
        const char* dirs;
        bool allSelected;
        Qt::CheckState box;
    };
    // For AllFiles, "True", "-1" and an absent key select all files, while "False", "0" and
    // "maybe" select the other radio. For Dirs, "0" clears the box, "1" ticks it, "2" greys it,
    // and "7", "x" or an absent key tick it.
    const Case cases[] = {
        {"False", "0", false, Qt::Unchecked},
        {"True", "1", true, Qt::Checked},
        {"True", "2", true, Qt::PartiallyChecked},
        {"0", "7", false, Qt::Checked},
        {"-1", "x", true, Qt::Checked},
        {"maybe", nullptr, false, Qt::Checked},
        {nullptr, "0", true, Qt::Unchecked},
    };
    for (const Case& c : cases) {
        // Both keys are removed first, so a row that leaves a key absent is not affected by the
        // value the previous row stored.
        settings.remove(QStringLiteral("Settings"), QStringLiteral("AllFiles"));
        settings.remove(QStringLiteral("Settings"), QStringLiteral("Dirs"));
        if (c.allFiles)
            settings.setValue(QStringLiteral("Settings"), QStringLiteral("AllFiles"),
                              QString::fromLatin1(c.allFiles));
        if (c.dirs)
            settings.setValue(QStringLiteral("Settings"), QStringLiteral("Dirs"),
                              QString::fromLatin1(c.dirs));
        // A new dialog is opened for every row, because stored choices are read when the dialog is
        // constructed.
        const auto dialog = open();
        EXPECT_EQ(child<QRadioButton>(*dialog, "radAllfiles")->isChecked(), c.allSelected) << c.allFiles;
        EXPECT_EQ(child<QRadioButton>(*dialog, "radSelected")->isChecked(), !c.allSelected) << c.allFiles;
        EXPECT_EQ(child<QCheckBox>(*dialog, "chkDirs")->checkState(), c.box) << c.dirs;
    }
}

TEST_F(ExtractDialog, OkSavesTheChoicesHidesAndExtracts)
{
    const QString target = folder("target");
    const auto dialog = open();
    dialog->show();
    child<QRadioButton>(*dialog, "radSelected")->setChecked(true);
    child<QCheckBox>(*dialog, "chkDirs")->setCheckState(Qt::Unchecked);
    confirm(*dialog, target + QLatin1Char('/'));

    // OK hides the dialog; isDiscarded staying false means the same object can be shown again for
    // the next extraction.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->isDiscarded());
    ASSERT_EQ(calls.size(), 1u);
    // The callback and the recent list both get the text exactly as typed, trailing slash
    // included.
    EXPECT_EQ(calls[0].location, target + QLatin1Char('/')) << "the text, unchanged";
    EXPECT_FALSE(calls[0].allfiles);
    EXPECT_FALSE(calls[0].createdirs);
    EXPECT_EQ(recent(0), target + QLatin1Char('/'));
    // AllFiles is stored as the word "False" or "True"; Dirs is stored as the check state's
    // number, so unchecked is "0" and grey is "2".
    EXPECT_EQ(settings.value(QStringLiteral("Settings"), QStringLiteral("AllFiles")),
              QStringLiteral("False"));
    EXPECT_EQ(settings.value(QStringLiteral("Settings"), QStringLiteral("Dirs")), QStringLiteral("0"));

    // A grey box counts as ticked and is stored as it is.
    dialog->show();
    child<QRadioButton>(*dialog, "radAllfiles")->setChecked(true);
    child<QCheckBox>(*dialog, "chkDirs")->setCheckState(Qt::PartiallyChecked);
    // No destination is typed this time, so the text left from the previous OK is used again.
    child<QPushButton>(*dialog, "OKButton")->click();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[1].allfiles);
    // A grey box passes createdirs as true to the callback, yet is stored as "2" rather than "1".
    EXPECT_TRUE(calls[1].createdirs);
    EXPECT_EQ(settings.value(QStringLiteral("Settings"), QStringLiteral("AllFiles")), QStringLiteral("True"));
    EXPECT_EQ(settings.value(QStringLiteral("Settings"), QStringLiteral("Dirs")), QStringLiteral("2"));
}

TEST_F(ExtractDialog, ElevenAndTwelveDestinations)
{
    const auto dialog = open();
    QStringList folders;
    for (int i = 0; i < 12; ++i)
        folders << folder("d" + std::to_string(i));
    // After eleven OKs, keys 0 to 10 hold the folders newest first, so key k holds folders[10 -
    // k].
    for (int i = 0; i < 11; ++i)
        confirm(*dialog, folders[i]);
    for (int k = 0; k <= 10; ++k)
        EXPECT_EQ(recent(k), folders[10 - k]) << k;

    // The twelfth OK pushes folders[0] off the end: the list keeps keys 0 to 10, eleven entries,
    // and key 11 is never written.
    confirm(*dialog, folders[11]);
    for (int k = 0; k <= 10; ++k)
        EXPECT_EQ(recent(k), folders[11 - k]) << k;
    EXPECT_EQ(calls.size(), 12u);
    EXPECT_FALSE(settings.contains(QStringLiteral("ExtractMRU"), QStringLiteral("11")));

    // The drop-down was filled once at construction, when the list was empty, and the OKs since
    // then have not refilled it.
    EXPECT_EQ(items(child<QComboBox>(*dialog, "txtDestination")).size(), 0)
        << "a hidden dialog does not re-read the recent list";
    const auto reopened = open();
    EXPECT_EQ(items(child<QComboBox>(*reopened, "txtDestination")).size(), 11);
}

// The folder typed is the folder used, byte for byte and case for case, whatever recent folders
// begin the same way: nothing completes the text inline, ignoring case or otherwise.
TEST_F(ExtractDialog, TheTypedDestinationIsUsedAsTyped)
{
    // Keys 0 to 10 receive m12 down to m2: i = 12 goes to key 0 and i = 2 goes to key 10, so m12,
    // m11 and m10 all begin with the text ".../m1".
    for (int i = 12; i >= 2; --i)
        settings.setValue(QStringLiteral("ExtractMRU"), QString::number(12 - i),
                          folder("out/m" + std::to_string(i)));
    const QString lower = folder("out/m1");
    const QString upper = folder("out/M1");
    // The second time round "m1" itself is a recent folder, differing from "M1" only in case.
    for (const QString& typed : {lower, upper, lower.left(lower.size() - 1) + QStringLiteral("1/")}) {
        SCOPED_TRACE(typed.toStdString());
        const auto dialog = open();
        dialog->show();
        // The window must really be active for the line edit to take focus, so the key clicks pass
        // through normal typing and the completer.
        QApplication::setActiveWindow(dialog.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        auto* destination = child<QComboBox>(*dialog, "txtDestination");
        QLineEdit* edit = destination->lineEdit();
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus()) << "typed as the user types, into the focused box";
        edit->clear();
        QTest::keyClicks(edit, typed);
        EXPECT_EQ(destination->currentText(), typed);
        // An inline completion would leave its added suffix selected after the cursor, so empty
        // selected text proves that none was made.
        EXPECT_EQ(edit->selectedText(), QString()) << "no completion waits behind the cursor";

        // The recent folders that begin with the text are offered, and Enter confirms the dialog
        // with the text as typed, while they are shown as well as after.
        QAbstractItemView* suggestions = destination->completer()->popup();
        // The popup is checked only on the first pass; on later passes whether it shows depends on
        // which recent folders happen to match.
        if (typed == lower) {
            EXPECT_TRUE(suggestions->isVisible()) << "m12, m11 and m10 begin with m1";
        }
        const std::size_t before = calls.size();
        // While the popup is showing it takes the keyboard, so Return goes to it; otherwise it
        // goes to the line edit.
        QTest::keyClick(suggestions->isVisible() ? static_cast<QWidget*>(suggestions) : edit, Qt::Key_Return);
        EXPECT_FALSE(dialog->isVisible());
        ASSERT_EQ(calls.size(), before + 1);
        // Accepting with the popup open must not swap in a suggestion; for example, "M1" must not
        // become the recent "m1".
        EXPECT_EQ(calls.back().location, typed);
        EXPECT_EQ(recent(0), typed);
    }
}

// One write that fails does not make the later ones fail: the store is made unwritable for one OK.
TEST_F(ExtractDialog, ASettingsFailureIsReportedForTheOkThatMetIt)
{
    const std::string file = dir.file("settings.ini");
    const QString first = folder("first");
    const QString second = folder("second");
    const QString third = folder("third");
    const auto dialog = open();
    confirm(*dialog, first);
    EXPECT_TRUE(prompter.prompts().empty());

    // Putting a directory where the settings file was makes the next write of the store fail.
    fs::remove(file);
    fs::create_directory(file);
    // Two answers are queued: the first for the recent-list write error and the second for the
    // settings save error, in that order.
    prompter.answerMessage(Prompter::Answer::Ok);
    prompter.answerMessage(Prompter::Answer::Ok);
    confirm(*dialog, second);
    ASSERT_EQ(prompter.prompts().size(), 2u);
    EXPECT_TRUE(prompter.prompts()[0].text.startsWith(
        QStringLiteral("An error occured writing the MRU list to the registry: \r")));
    EXPECT_TRUE(
        prompter.prompts()[1].text.startsWith(QStringLiteral("An error occured saving your settings: \r")));
    // Both writes failed, yet the callback still ran for the second OK.
    EXPECT_EQ(calls.size(), 2u) << "the extraction still runs";

    // Removing the directory lets the next OK create the file again.
    fs::remove(file);
    prompter.clear();
    dialog->show();
    // Choosing radSelected makes the stored "False" read back below proof that the third OK's
    // settings reached the file.
    child<QRadioButton>(*dialog, "radSelected")->setChecked(true);
    confirm(*dialog, third);
    EXPECT_TRUE(prompter.prompts().empty()) << "the store can be written again";
    EXPECT_EQ(calls.size(), 3u);
    // A separate Settings object reads the file from disk, checking what was actually stored
    // rather than what one object holds.
    Settings reread(QString::fromStdString(file));
    EXPECT_EQ(reread.value(QStringLiteral("ExtractMRU"), QStringLiteral("0")), third);
    EXPECT_EQ(reread.value(QStringLiteral("Settings"), QStringLiteral("AllFiles")), QStringLiteral("False"));
}

TEST_F(ExtractDialog, TheSameDestinationTwiceWritesTheListOnce)
{
    const QString a = folder("a");
    const auto dialog = open();
    confirm(*dialog, a);
    // Something else changes the list meanwhile; an unchanged destination must not move it down.
    settings.setValue(QStringLiteral("ExtractMRU"), QStringLiteral("1"), QStringLiteral("marker"));
    confirm(*dialog, a);
    // Key 2 staying absent proves that an OK whose destination equals key 0 leaves the stored list
    // alone.
    EXPECT_EQ(recent(0), a);
    EXPECT_EQ(recent(1), QStringLiteral("marker"));
    EXPECT_FALSE(settings.contains(QStringLiteral("ExtractMRU"), QStringLiteral("2")));
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ExtractDialog, ABAKeepsBothCopiesOfA)
{
    const QString a = folder("a");
    const QString b = folder("b");
    const auto dialog = open();
    confirm(*dialog, a);
    confirm(*dialog, b);
    // Only an entry equal to key 0 is skipped: "a" is not removed from further down, so A, B, A
    // stores three entries.
    confirm(*dialog, a);
    EXPECT_EQ(recent(0), a);
    EXPECT_EQ(recent(1), b);
    EXPECT_EQ(recent(2), a);

    const auto reopened = open();
    auto* destination = child<QComboBox>(*reopened, "txtDestination");
    EXPECT_EQ(items(destination), (QStringList{a, b, a}));
    // The edit text starts as the key 0 entry.
    EXPECT_EQ(destination->currentText(), a);
}

TEST_F(ExtractDialog, DeletedDestinationsAreNotOfferedButStayAndMoveDown)
{
    const QString gone = folder("gone");
    const QString kept = folder("kept");
    const QString next = folder("next");
    settings.setValue(QStringLiteral("ExtractMRU"), QStringLiteral("0"), gone);
    settings.setValue(QStringLiteral("ExtractMRU"), QStringLiteral("1"), kept);
    // The folder is deleted after being stored, so the recent list holds a path that no longer
    // exists.
    fs::remove(gone.toStdString());

    const auto dialog = open();
    auto* destination = child<QComboBox>(*dialog, "txtDestination");
    // The drop-down offers only folders that still exist, so "gone" is left out of it.
    EXPECT_EQ(items(destination), QStringList{kept});
    EXPECT_EQ(destination->currentText(), gone) << "key 0 is shown whether or not it still exists";
    EXPECT_TRUE(prompter.prompts().empty());

    // The whole stored list shifts down by one: next takes key 0, gone key 1 and kept key 2, and
    // the missing folder is kept.
    confirm(*dialog, next);
    EXPECT_EQ(recent(0), next);
    EXPECT_EQ(recent(1), gone);
    EXPECT_EQ(recent(2), kept);
}

TEST_F(ExtractDialog, IncorrectPathsAreRefused)
{
    const QString missing = QString::fromStdString(dir.file("missing"));
    const QString file = QString::fromStdString(dir.write("plain", "x"));
    // The refused texts are a path that does not exist, a plain file, the root "/" and the empty
    // text.
    for (const QString& text : {missing, file, QStringLiteral("/"), QString()}) {
        const auto dialog = open();
        dialog->show();
        // One OK answer is queued for each text, for the warning it triggers.
        prompter.answerMessage(Prompter::Answer::Ok);
        confirm(*dialog, text);
        ASSERT_EQ(prompter.prompts().size(), 1u) << text.toStdString();
        const auto& box = prompter.prompts()[0];
        EXPECT_EQ(box.text, QStringLiteral("Incorrect path. Use the New Folder button to create folders"));
        EXPECT_EQ(box.title, QStringLiteral("Tallowmere"));
        EXPECT_EQ(box.icon, Prompter::Icon::Warning);
        EXPECT_EQ(box.buttons, Prompter::Buttons::Ok);
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
        // calls stays empty through every pass, because a refused text never reaches the callback.
        EXPECT_TRUE(calls.empty());
        // A refused OK also leaves the recent list unwritten.
        EXPECT_FALSE(settings.contains(QStringLiteral("ExtractMRU"), QStringLiteral("0")));
        prompter.clear();
    }
}

TEST_F(ExtractDialog, SyncMovesTheFolderListOrBeeps)
{
    const auto dialog = open();
    auto* destination = child<QComboBox>(*dialog, "txtDestination");
    auto* list = child<FolderList>(*dialog, "dirDestination");

    const QString missing = QString::fromStdString(dir.file("nowhere"));
    // A folder that does not exist makes Sync beep once without any message, leave the text alone,
    // and move focus to the destination or its line edit, hence isAncestorOf.
    destination->setEditText(missing);
    child<QPushButton>(*dialog, "btnSync")->click();
    EXPECT_EQ(prompter.beeps(), 1);
    EXPECT_EQ(destination->currentText(), missing) << "the text is left as typed";
    QWidget* focus = dialog->focusWidget();
    EXPECT_TRUE(focus == destination || destination->isAncestorOf(focus));

    const QString target = folder("sync/here");
    // With a trailing slash, the list opens the folder without it, and the text is then rewritten
    // to the list's path.
    destination->setEditText(target + QLatin1Char('/'));
    child<QPushButton>(*dialog, "btnSync")->click();
    // The count stays at 1, so a successful Sync does not beep.
    EXPECT_EQ(prompter.beeps(), 1);
    EXPECT_EQ(list->openedFolder(), target);
    EXPECT_EQ(list->chosenFolder(), target);
    EXPECT_EQ(dialog->folderListPath(), target);
    EXPECT_EQ(destination->currentText(), target) << "the folder list's path comes back into the text";
}

TEST_F(ExtractDialog, NewFolder)
{
    const QString base = folder("base");
    // Storing base at key 0 makes it the folder list's starting path when the dialog opens.
    settings.setValue(QStringLiteral("ExtractMRU"), QStringLiteral("0"), base);
    auto dialog = open();
    auto* destination = child<QComboBox>(*dialog, "txtDestination");
    auto* mkdir = child<QPushButton>(*dialog, "btnMkDir");
    ASSERT_EQ(dialog->folderListPath(), base);

    prompter.answerInput(QStringLiteral("fresh"));
    mkdir->click();
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].kind, ScriptedPrompter::Kind::Input);
    EXPECT_EQ(prompter.prompts()[0].text, QStringLiteral("Enter the name of the subfolder to be created"));
    EXPECT_EQ(prompter.prompts()[0].title, QStringLiteral("New folder"));
    EXPECT_EQ(prompter.prompts()[0].initial, QString());
    // The new folder is created under the folder list's current path.
    EXPECT_TRUE(fs::is_directory(base.toStdString() + "/fresh"));
    EXPECT_EQ(destination->currentText(), base) << "the new folder does not become the destination";
    EXPECT_EQ(dialog->folderListPath(), base);

    // A name with a separator or a colon is refused, and offered again next time.
    for (const char* bad : {"a\\b", "a/b", "c:"}) {
        prompter.clear();
        prompter.answerInput(QString::fromLatin1(bad));
        prompter.answerMessage(Prompter::Answer::Ok);
        mkdir->click();
        ASSERT_EQ(prompter.prompts().size(), 2u);
        EXPECT_EQ(prompter.prompts()[1].text, QStringLiteral("Invalid directory name"));
        EXPECT_EQ(prompter.prompts()[1].icon, Prompter::Icon::Warning);
        EXPECT_EQ(frmExtract::lastNewFolderName(), QString::fromLatin1(bad));
    }
    // The folder still holds only "fresh", so none of the bad names created anything.
    EXPECT_EQ(fs::directory_iterator(base.toStdString())->path().filename(), "fresh");
    EXPECT_EQ(std::distance(fs::directory_iterator(base.toStdString()), fs::directory_iterator()), 1);

    // A failure shows the system's description; the name survives the dialog's recreation.
    prompter.clear();
    // The dialog is destroyed and rebuilt, but lastNewFolderName is static, so "c:" from the last
    // bad name is still the initial text below.
    dialog.reset();
    dialog = open();
    prompter.answerInput(QStringLiteral("fresh"));
    prompter.answerMessage(Prompter::Answer::Ok);
    child<QPushButton>(*dialog, "btnMkDir")->click();
    ASSERT_EQ(prompter.prompts().size(), 2u);
    EXPECT_EQ(prompter.prompts()[0].initial, QStringLiteral("c:"));
    // Creating "fresh" again fails because it already exists; the message is "Error:", a carriage
    // return, then the system's text, with no icon.
    EXPECT_EQ(prompter.prompts()[1].text, QStringLiteral("Error:\rFile exists"));
    EXPECT_EQ(prompter.prompts()[1].icon, Prompter::Icon::None);

    // Cancel in the input box: nothing happens, and the remembered name is now empty.
    prompter.clear();
    // An empty input answer counts as Cancel: only the input prompt appears, nothing is created
    // and the remembered name is cleared.
    prompter.answerInput(QString());
    child<QPushButton>(*dialog, "btnMkDir")->click();
    EXPECT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(frmExtract::lastNewFolderName(), QString());
}

TEST_F(ExtractDialog, CancelSavesNothingAndKeepsTheChoices)
{
    const QString target = folder("t");
    const auto dialog = open();
    dialog->show();
    child<QRadioButton>(*dialog, "radSelected")->setChecked(true);
    child<QCheckBox>(*dialog, "chkDirs")->setCheckState(Qt::Unchecked);
    child<QComboBox>(*dialog, "txtDestination")->setEditText(target);
    child<QPushButton>(*dialog, "CancelButton")->click();

    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->isDiscarded());
    EXPECT_TRUE(calls.empty());
    // QSettings reads the INI file directly; no keys at all means Cancel stored neither the
    // choices nor a recent destination.
    EXPECT_TRUE(QSettings(QString::fromStdString(dir.file("settings.ini")), QSettings::IniFormat)
                    .allKeys()
                    .isEmpty());

    // Cancel only hid the dialog, so the choices and text are still there when it is shown again.
    dialog->show(); // the next Extract command shows it as it was
    EXPECT_TRUE(child<QRadioButton>(*dialog, "radSelected")->isChecked());
    EXPECT_EQ(child<QCheckBox>(*dialog, "chkDirs")->checkState(), Qt::Unchecked);
    EXPECT_EQ(child<QComboBox>(*dialog, "txtDestination")->currentText(), target);

    // reject, which is what Escape does, also hides the dialog without discarding it.
    dialog->reject(); // Esc
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->isDiscarded());
}

TEST_F(ExtractDialog, ClosingFromTheTitleBarDiscardsTheDialog)
{
    // release takes the dialog away from unique_ptr, so the dialog's own deferred deletion is the
    // only thing that frees it; the QPointer watches for that.
    frmExtract* raw = open().release();
    const QPointer<frmExtract> dialog = raw;
    // The spy counts discarded signals emitted by the title-bar close.
    QSignalSpy discarded(raw, &frmExtract::discarded);
    raw->show();
    raw->close();
    EXPECT_EQ(discarded.count(), 1);
    EXPECT_TRUE(raw->isDiscarded());
    EXPECT_FALSE(raw->isVisible());
    EXPECT_TRUE(calls.empty());
    // Running the pending deferred deletions destroys the dialog, which resets the QPointer to
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "an owner holding a QPointer creates it afresh";
}

TEST_F(ExtractDialog, ChoosingAVolume)
{
    const QString target = folder("v");
    settings.setValue(QStringLiteral("ExtractMRU"), QStringLiteral("0"), target);
    const auto dialog = open();
    auto* drive = child<QComboBox>(*dialog, "Drive");
    // On opening, the Drive list selects the volume that holds the folder list's path.
    const int targetDrive = drive->currentIndex();
    ASSERT_GE(targetDrive, 0) << "the drive list follows the folder list";

    // A volume that has gone away: the drive-error box, and the list returns to the folder's drive.
    drive->addItem(QStringLiteral("/no/such/volume"), QStringLiteral("/no/such/volume"));
    prompter.answerMessage(Prompter::Answer::Ok);
    // The index change is handled at once, so the error prompt already exists on the next line.
    drive->setCurrentIndex(drive->count() - 1);
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].text, QStringLiteral("Error: No such file or directory"));
    EXPECT_EQ(prompter.prompts()[0].icon, Prompter::Icon::Critical);
    // After the error, the selection goes back to the folder's volume and the folder list stays on
    // the target.
    EXPECT_EQ(drive->currentIndex(), targetDrive);
    EXPECT_EQ(dialog->folderListPath(), target);

    // The root volume moves the folder list to its root.
    const int root = drive->findData(QDir::rootPath());
    if (root >= 0 && root != targetDrive) {
        drive->setCurrentIndex(root);
        EXPECT_EQ(dialog->folderListPath(), QDir::rootPath());
        EXPECT_EQ(child<QComboBox>(*dialog, "txtDestination")->currentText(), QDir::rootPath());
    }
}

TEST_F(ExtractDialog, SettingsThatCannotBeWrittenAreReportedAndTheExtractionStillRuns)
{
    // /proc/version is a file on Linux, so no settings file can be created beneath it, and every
    // write to this store fails.
    Settings broken(QStringLiteral("/proc/version/settings.ini"));
    const QString target = folder("t");
    // Built on the stack with the failing store instead of the fixture's, but it still records
    // into the fixture's calls.
    frmExtract dialog(prompter, broken, [this](const QString& location, bool all, bool dirs) {
        calls.push_back({location, all, dirs});
    });
    prompter.answerMessage(Prompter::Answer::Ok);
    prompter.answerMessage(Prompter::Answer::Ok);
    confirm(dialog, target);
    ASSERT_EQ(prompter.prompts().size(), 2u);
    EXPECT_TRUE(prompter.prompts()[0].text.startsWith(
        QStringLiteral("An error occured writing the MRU list to the registry: \r")));
    EXPECT_TRUE(
        prompter.prompts()[1].text.startsWith(QStringLiteral("An error occured saving your settings: \r")));
    // Both warnings use the Warning icon and the application title.
    for (const auto& box : prompter.prompts()) {
        EXPECT_EQ(box.icon, Prompter::Icon::Warning);
        EXPECT_EQ(box.title, QStringLiteral("Tallowmere"));
    }
    EXPECT_EQ(calls.size(), 1u);
}

TEST(ExtractQuestions, TheWindowAsksWithTheEnginesTextAndAnswersTheEngine)
{
    TempDir dir;
    // Making out/a.txt a non-empty directory means a.txt cannot be written as a file, which
    // triggers the question.
    fs::create_directories(dir.file("out/a.txt/occupied"));
    tallowmere::testing::ArchiveWriter writer;
    // An archive with one list of two entries, 0x61 and 0x62, which the catalogue lines below name
    // a.txt and b.txt.
    writer.wdg5(1, "t").list(0x60).entry(0x61, "aaa").entry(0x62, "bbb");
    tallowmere::Catalogues catalogues;
    catalogues.names.addLine("61,a.txt,MISCDATA,");
    catalogues.names.addLine("62,b.txt,MISCDATA,");
    auto outcome = tallowmere::loadArchive(std::make_shared<tallowmere::MemorySource>(writer.build()),
                                           "t.wdg", catalogues, {});
    ASSERT_EQ(outcome.status, tallowmere::LoadStatus::Loaded);

    ScriptedPrompter prompter;
    // Ignore skips a.txt and lets the run go on to b.txt.
    prompter.answerMessage(Prompter::Answer::Ignore);
    std::vector<int> bar;
    const QString location = QString::fromStdString(dir.file("out"));
    // The two window items are extracted to location; the two flags are the all-files and
    // make-subdirs choices the dialog passes, here true and false.
    const auto report = tallowmere::extractFilesFromWindow(
        prompter, nullptr, *outcome.archive, {{"item0", false}, {"item1", false}}, location, true, false,
        [&](int percent) { bar.push_back(percent); });
    ASSERT_EQ(prompter.prompts().size(), 1u);
    const auto& box = prompter.prompts()[0];
    EXPECT_EQ(box.text,
              QStringLiteral("Couldn't access the file. ") + location +
                  QStringLiteral("/a.txt\r\rMake sure you're not trying to overwrite a write-protected "
                                 "file. Choose Ignore to continue with the next file."));
    EXPECT_EQ(box.title, QStringLiteral("Tallowmere"));
    EXPECT_EQ(box.buttons, Prompter::Buttons::AbortRetryIgnore);
    EXPECT_EQ(box.icon, Prompter::Icon::Warning);
    // One item skipped (a.txt) and one written (b.txt).
    EXPECT_EQ(report.skipped, 1u);
    EXPECT_EQ(report.written, 1u);
    // Progress is reported per item: 1 of 2 gives 50 and 2 of 2 gives 100; the final 0 resets the
    // bar.
    EXPECT_EQ(bar, (std::vector<int>{50, 100, 0}));
    EXPECT_EQ(tallowmere::testing::readFile(dir.file("out/b.txt")), "bbb");
}

// Files of one name replace each other within a run, as "replace existing files" wants; once the
// run is over the window says which and how often, and only once for every path.
TEST(ExtractQuestions, TheWindowNamesTheFilesARunWroteMoreThanOnce)
{
    TempDir dir;
    fs::create_directories(dir.file("out"));
    tallowmere::testing::ArchiveWriter writer;
    // Five entries go to two paths: a.txt three times and b.txt twice.
    writer.wdg5(1, "t")
        .list(0x60)
        .entry(0x61, "one")
        .entry(0x61, "two")
        .entry(0x62, "b")
        .entry(0x61, "three")
        .entry(0x62, "b again");
    tallowmere::Catalogues catalogues;
    catalogues.names.addLine("61,a.txt,MISCDATA,");
    catalogues.names.addLine("62,b.txt,MISCDATA,");
    auto outcome = tallowmere::loadArchive(std::make_shared<tallowmere::MemorySource>(writer.build()),
                                           "t.wdg", catalogues, {});
    ASSERT_EQ(outcome.status, tallowmere::LoadStatus::Loaded);
    const QString location = QString::fromStdString(dir.file("out"));
    const std::vector<tallowmere::ExtractItem> lines = {
        {"item0", false}, {"item1", false}, {"item2", false}, {"item3", false}, {"item4", false}};

    struct Case
    {
        bool createdirs;
        QString hint;
    };
    // The hint about "Make subdirs for known files" is appended only when createdirs is false.
    const Case cases[] = {
        {false, QStringLiteral(" \"Make subdirs for known files\" keeps files of different folders apart.")},
        {true, QString()},
    };
    for (const Case& c : cases) {
        ScriptedPrompter prompter;
        prompter.answerMessage(Prompter::Answer::Ok);
        const auto report = tallowmere::extractFilesFromWindow(prompter, nullptr, *outcome.archive, lines,
                                                               location, true, c.createdirs, {});
        // written counts every write, 5, while filesInPlace counts the distinct paths left, 2.
        EXPECT_EQ(report.written, 5u);
        EXPECT_EQ(report.filesInPlace(), 2u);
        ASSERT_EQ(prompter.prompts().size(), 1u);
        const auto& box = prompter.prompts()[0];
        // Each repeated path is listed with its count, "3 times" or "twice", followed by the "2 of
        // 5" summary and any hint.
        EXPECT_EQ(box.text,
                  QStringLiteral("These files were written more than once in this run; each time the "
                                 "later file replaced the earlier one, so only the last is there:\r\r") +
                      location + QStringLiteral("/a.txt (3 times)\r") + location +
                      QStringLiteral("/b.txt (twice)\r\r2 of 5 files are in place.") + c.hint);
        EXPECT_EQ(box.title, QStringLiteral("Tallowmere"));
        EXPECT_EQ(box.buttons, Prompter::Buttons::Ok);
        EXPECT_EQ(box.icon, Prompter::Icon::Information);
        // The last entry written to a path wins, so a.txt holds "three".
        EXPECT_EQ(tallowmere::testing::readFile(dir.file("out/a.txt")), "three");
    }

    // A run that replaced nothing of its own says nothing, though it replaced older files.
    ScriptedPrompter quiet;
    // item0 and item2 write a.txt and b.txt once each; they replace files from the earlier runs,
    // which does not count as a repeat.
    tallowmere::extractFilesFromWindow(quiet, nullptr, *outcome.archive, {{"item0", false}, {"item2", false}},
                                       location, true, false, {});
    EXPECT_TRUE(quiet.prompts().empty());
}

TEST_F(ExtractDialog, AGreyBoxBecomesAPlainBoxOnceClicked)
{
    // Dirs "2" makes the box open grey.
    settings.setValue(QStringLiteral("Settings"), QStringLiteral("Dirs"), QStringLiteral("2"));
    const auto dialog = open();
    auto* box = child<QCheckBox>(*dialog, "chkDirs");
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    std::vector<Qt::CheckState> states;
    for (int i = 0; i < 3; ++i) {
        box->click();
        states.push_back(box->checkState());
    }
    // The first click from grey ticks the box; after that it only toggles between ticked and
    // clear, never grey again.
    EXPECT_EQ(states, (std::vector<Qt::CheckState>{Qt::Checked, Qt::Unchecked, Qt::Checked}));
}

TEST_F(ExtractDialog, TheFolderListShowsThePathAndTheSubFolders)
{
    // Deep enough that a tree from the root would have cut the names short.
    const QString deep = folder("a-long-folder-name/second-level/third-level/fourth-level/fifth-level");
    folder("a-long-folder-name/second-level/third-level/fourth-level/fifth-level/Zeta");
    folder("a-long-folder-name/second-level/third-level/fourth-level/fifth-level/alpha");
    // A hidden folder and a plain file are created so the test can show that the list leaves both
    // out.
    folder("a-long-folder-name/second-level/third-level/fourth-level/fifth-level/.hidden");
    dir.write("a-long-folder-name/second-level/third-level/fourth-level/fifth-level/file.txt", "x");
    settings.setValue(QStringLiteral("ExtractMRU"), QStringLiteral("0"), deep);
    const auto dialog = open();
    dialog->show();
    auto* list = child<FolderList>(*dialog, "dirDestination");

    QStringList expected;
    // folderAncestry gives the chain of folders from the root down to deep itself, which is its
    // last element.
    const QStringList ancestry = folderAncestry(deep);
    for (int depth = 0; depth < ancestry.size(); ++depth) {
        // The root shows as "/" at depth 0; each deeper ancestor shows its own name indented two
        // spaces per level, and the sub-folders come one level below the last ancestor.
        const QString name = depth == 0 ? QStringLiteral("/") : QFileInfo(ancestry[depth]).fileName();
        expected << QString(2 * depth, QLatin1Char(' ')) + name;
    }
    const QString subIndent(2 * ancestry.size(), QLatin1Char(' '));
    // alpha comes before Zeta although "Z" sorts before "a" by character code, so the sub-folders
    // are ordered without regard to case.
    expected << subIndent + QStringLiteral("alpha") << subIndent + QStringLiteral("Zeta");
    EXPECT_EQ(list->lines(), expected) << "ancestors from the root, then the sub-folders; no files";
    EXPECT_EQ(ancestry.last(), deep);
    EXPECT_EQ(list->chosenFolder(), deep);

    // Every name is shown whole, and the chosen line is in view.
    const QFontMetrics metrics = list->fontMetrics();
    for (QTreeWidgetItemIterator it(list); *it; ++it) {
        const QRect line = list->visualItemRect(*it);
        // The space from each line's text start to the column's right end, adjusted for horizontal
        // scrolling, must fit the whole name, so no name is cut short.
        EXPECT_GE(list->columnWidth(0) - (line.left() + list->horizontalScrollBar()->value()),
                  metrics.horizontalAdvance((*it)->text(0)))
            << (*it)->text(0).toStdString();
    }
    // The chosen line's rectangle must overlap the visible viewport.
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualItemRect(list->currentItem())));
}

TEST_F(ExtractDialog, TheFolderListAndTheTextKeepInStep)
{
    const QString base = folder("step");
    const QString sub = folder("step/sub");
    const QString deeper = folder("step/sub/deeper");
    settings.setValue(QStringLiteral("ExtractMRU"), QStringLiteral("0"), base);
    const auto dialog = open();
    dialog->show();
    auto* destination = child<QComboBox>(*dialog, "txtDestination");
    auto* list = child<FolderList>(*dialog, "dirDestination");
    // Finds a line by its exact text anywhere in the tree, or returns null.
    auto lineOf = [&](const QString& name) {
        const QList<QTreeWidgetItem*> found = list->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    };
    ASSERT_EQ(list->openedFolder(), base);

    // A click on a sub-folder chooses it: the text and the current folder follow, the list stays.
    QTreeWidgetItem* subLine = lineOf(QStringLiteral("sub"));
    ASSERT_NE(subLine, nullptr);
    // A single click chooses the line: the text and folderListPath become sub, while the opened
    // folder stays base.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(subLine).center());
    EXPECT_EQ(destination->currentText(), sub);
    EXPECT_EQ(dialog->folderListPath(), sub);
    EXPECT_EQ(list->openedFolder(), base);

    // A double click opens it: its own sub-folders are listed below it.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(subLine).center());
    QTRY_COMPARE(list->openedFolder(), sub);
    EXPECT_EQ(list->chosenFolder(), sub);
    EXPECT_NE(lineOf(QStringLiteral("deeper")), nullptr);
    EXPECT_EQ(destination->currentText(), sub);

    // The arrow keys choose the line above; Enter opens it, and does not also confirm the dialog.
    list->setFocus();
    // Up moves to the line above sub, which is base, and the text follows.
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(destination->currentText(), base);
    // Return on the list opens the chosen line; the dialog's default OK button must not also fire.
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(list->openedFolder(), base);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(calls.empty());

    // Typing an existing folder opens it in the list; the text stays exactly as typed.
    QLineEdit* edit = destination->lineEdit();
    edit->clear();
    // Typing an existing folder with a trailing slash opens it in the list without the slash,
    // while the text keeps the slash.
    QTest::keyClicks(edit, deeper + QLatin1Char('/'));
    EXPECT_EQ(destination->currentText(), deeper + QLatin1Char('/'));
    EXPECT_EQ(list->openedFolder(), deeper);
    EXPECT_EQ(list->chosenFolder(), deeper);
    EXPECT_EQ(dialog->folderListPath(), deeper);

    // A text that names no folder leaves no line chosen.
    QTest::keyClicks(edit, QStringLiteral("missing"));
    EXPECT_EQ(list->chosenFolder(), QString());
    EXPECT_EQ(destination->currentText(), deeper + QStringLiteral("/missing"));
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(ExtractDialog, AClickOnEitherLineOfAWrappedCaptionTicksTheBox)
{
    const auto dialog = open();
    dialog->show();
    auto* box = child<QCheckBox>(*dialog, "chkDirs");
    ASSERT_EQ(box->checkState(), Qt::Checked);
    // Two points near the right edge, one on the top row of the wrapped caption and one on the
    // bottom row.
    const QPoint lines[] = {{box->width() - 4, 3}, {box->width() - 4, box->height() - 3}};
    for (const QPoint& point : lines) {
        const Qt::CheckState before = box->checkState();
        // A click on either row must toggle the box.
        QTest::mouseClick(box, Qt::LeftButton, {}, point);
        EXPECT_NE(box->checkState(), before) << point.y();
    }
}
