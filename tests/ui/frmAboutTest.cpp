/*
 * Tests the About box through its public surface, with a ScriptedPrompter recording every message
 * box in place of real ones. The tests cover the captions and version text, the fixed pixel
 * layout, closing by keyboard, the modal showAbout entry point and the System Info button. The
 * System Info cases write a small registry file into a TempDir and point the box at it with
 * setRegistryPath. They also swap the program launcher for a lambda that records each path and
 * returns the row's success flag, so no outside tool is ever run. GetKeyValue is also called
 * directly against such a file.
 */
#include "ui/about/frmAbout.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/ui/support/ScriptedPrompter.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tallowmere;
using tallowmere::testing::ScriptedPrompter;
using tallowmere::testing::TempDir;

namespace {

// The only text the box shows when it cannot start the information tool; StartSysInfo compares
// each recorded prompt against it.
const QString kUnavailable = QStringLiteral("System Information Is Unavailable At This Time");

template <typename T>
T* child(const QWidget& parent, const char* name)
{
    // findChild searches the whole widget tree below parent by object name; a missing name is
    // reported as a non-fatal failure tagged with that name.
    T* widget = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

} // namespace

TEST(frmAbout, CaptionTitleAndVersion)
{
    ScriptedPrompter prompter;
    frmAbout box(prompter);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Tallowmere"));
    EXPECT_EQ(child<QLabel>(box, "lblTitle")->text(), QStringLiteral("Tallowmere"));
    EXPECT_EQ(child<QLabel>(box, "lblVersion")->text(), QStringLiteral("Version 0.81"));
    // versionText writes the major number, a dot, then the minor and revision digits run together:
    // 0, 8, 1 gives "0.81" and 2, 10, 0 gives "2.100".
    EXPECT_EQ(frmAbout::versionText(0, 8, 1), QStringLiteral("Version 0.81"));
    EXPECT_EQ(frmAbout::versionText(2, 10, 0), QStringLiteral("Version 2.100"));
    EXPECT_EQ(child<QPushButton>(box, "cmdSysInfo")->text(), QStringLiteral("&System Info..."));
    // A non-null pixmap shows that the icon picture was actually loaded into the label.
    EXPECT_FALSE(child<QLabel>(box, "picIcon")->pixmap().isNull());
}

TEST(frmAbout, FixedLayoutInTwips)
{
    ScriptedPrompter prompter;
    frmAbout box(prompter);
    // Equal minimum and maximum sizes pin the box at 382 by 237 pixels, so it cannot be resized.
    EXPECT_EQ(box.minimumSize(), QSize(382, 237));
    EXPECT_EQ(box.maximumSize(), QSize(382, 237));
    EXPECT_FALSE(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    // Each control must sit at exactly this rectangle (x, y, width, height in pixels) relative to
    // the box.
    const std::pair<const char*, QRect> controls[] = {
        {"picIcon", {16, 16, 36, 36}},     {"lblTitle", {72, 16, 259, 15}},
        {"lblVersion", {72, 32, 259, 15}}, {"lblDescription", {72, 88, 259, 14}},
        {"Label1", {72, 104, 265, 41}},    {"lblDisclaimer", {17, 176, 258, 55}},
        {"cmdOK", {283, 175, 84, 23}},
    };
    for (const auto& [name, geometry] : controls)
        EXPECT_EQ(child<QWidget>(box, name)->geometry(), geometry) << name;
    // 4260, 3075, 1245, 345 twips; a caption wider than that in the system's font widens the
    // button to the left, short of the notice beside it.
    const QRect sysInfo = child<QWidget>(box, "cmdSysInfo")->geometry();
    // Only the right edge, top and height are fixed for cmdSysInfo; the reference right edge is
    // 284 + 83 - 1 = 366, and the width may grow leftwards from there.
    EXPECT_EQ(sysInfo.right(), QRect(284, 205, 83, 23).right());
    EXPECT_EQ(sysInfo.top(), 205);
    EXPECT_EQ(sysInfo.height(), 23);
    EXPECT_GE(sysInfo.width(), 83);
    // However far the button grows, its left edge must stay past the disclaimer's right edge (17 +
    // 258 - 1 = 274), so the two never overlap.
    EXPECT_GT(sysInfo.left(), child<QWidget>(box, "lblDisclaimer")->geometry().right());
    // Two separate frames share the object name Line1, so findChildren is needed to count both.
    EXPECT_EQ(box.findChildren<QFrame*>(QStringLiteral("Line1")).size(), 2);
}

TEST(frmAbout, EnterAndEscapeClose)
{
    // Return and keypad Enter both reach the default OK button and accept the box; Escape rejects
    // it.
    const std::pair<Qt::Key, QDialog::DialogCode> keys[] = {
        {Qt::Key_Return, QDialog::Accepted},
        {Qt::Key_Enter, QDialog::Accepted},
        {Qt::Key_Escape, QDialog::Rejected},
    };
    for (const auto& [key, result] : keys) {
        SCOPED_TRACE(key);
        // Each key gets a fresh prompter and box, because every press closes the box it was sent
        // to.
        ScriptedPrompter prompter;
        frmAbout box(prompter);
        box.show();
        ASSERT_TRUE(box.isVisible());
        // OK holds focus as soon as the box is shown, which is what sends the key presses to it.
        EXPECT_EQ(box.focusWidget(), child<QPushButton>(box, "cmdOK"));
        QTest::keyClick(&box, key);
        EXPECT_FALSE(box.isVisible());
        // result() records which way the box was closed, telling accept apart from reject.
        EXPECT_EQ(box.result(), result);
    }
}

TEST(frmAbout, ShowAboutRunsModallyUntilClosed)
{
    ScriptedPrompter prompter;
    QString caption;
    // showAbout blocks in a modal loop. This zero-delay timer fires from inside that loop, finds
    // the box as the active modal widget, records its title and closes it so showAbout can return.
    // Without the timer the call below would never return.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        box->close();
    });
    showAbout(nullptr, prompter);
    EXPECT_EQ(caption, QStringLiteral("About Tallowmere"));
}

namespace {

// One table row: the registry contents, whether the tool file exists, what the launcher answers,
// and the outcome expected.
struct SysInfoCase
{
    const char* what;
    const char* values;  // registry file lines after "REGEDIT4"; null: no registry file
    bool toolInFolder;   // whether "MSINFO32.EXE" lies in the folder named by the second value
    bool startSucceeds;  // what starting a program answers
    const char* started; // the path started, "<tool>" for the folder's MSINFO32.EXE; null: nothing
    bool message;        // "System Information Is Unavailable At This Time"
};

// "@FOLDER@" stands for the temporary folder.
// clang-format off
const SysInfoCase kSysInfoCases[] = {
    {"the first value is started",
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n\"PATH\"=\"/opt/msinfo\"",
     false, true,  "/opt/msinfo", false},
    {"the first value is started even when its file does not exist; failing to start says so",
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n\"PATH\"=\"/no/such/msinfo\"",
     false, false, "/no/such/msinfo", true},
    {"the first value wins over the second",
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n\"PATH\"=\"/opt/msinfo\"\n"
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\n\"MSINFO\"=\"@FOLDER@\"",
     true,  true,  "/opt/msinfo", false},
    {"the second value's folder holds the tool",
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\n\"MSINFO\"=\"@FOLDER@\"",
     true,  true,  "<tool>", false},
    {"the second value's folder lacks the tool",
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\n\"MSINFO\"=\"@FOLDER@\"",
     false, true,  nullptr, true},
    {"a first value of length 0 fails at once, without the second",
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n\"PATH\"=hex(1):\n"
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\n\"MSINFO\"=\"@FOLDER@\"",
     true,  true,  nullptr, true},
    {"a first value of another type leaves the path empty",
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n\"PATH\"=hex:01",
     false, false, "", true},
    {"the values under another root are not read",
     "[HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n\"PATH\"=\"/opt/msinfo\"",
     false, true,  nullptr, true},
    {"no registry file", nullptr, false, true, nullptr, true},
};
// clang-format on

} // namespace

TEST(frmAbout, StartSysInfo)
{
    for (const SysInfoCase& c : kSysInfoCases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own temporary folder, so a tool file or registry file from an earlier
        // row cannot affect a later one.
        TempDir dir;
        const QString folder = QString::fromStdString(dir.path());
        if (c.toolInFolder)
            dir.write("MSINFO32.EXE", "");
        // The path is set even when no file is written, so the "no registry file" row makes the
        // box read a path that does not exist.
        QString registryPath = folder + QStringLiteral("/registry.reg");
        if (c.values) {
            // The "REGEDIT4" header line comes first, then the row's lines and a final newline;
            // every "@FOLDER@" is replaced by the row's folder path in the local 8-bit encoding.
            QByteArray text = QByteArray("REGEDIT4\n") + c.values + "\n";
            text.replace("@FOLDER@", folder.toLocal8Bit());
            dir.write("registry.reg", text.toStdString());
        }

        ScriptedPrompter prompter;
        // An OK answer is queued only when a message is expected; an unexpected message then shows
        // up in the prompt count checked below.
        if (c.message)
            prompter.answerMessage(Prompter::Answer::Ok);
        frmAbout box(prompter);
        box.setRegistryPath(registryPath);
        QStringList started;
        // The launcher lambda records every path the box asks to start and answers with the row's
        // success flag.
        box.setProgramStarter([&](const QString& path) {
            started << path;
            return c.startSucceeds;
        });
        box.show();
        QTest::mouseClick(child<QPushButton>(box, "cmdSysInfo"), Qt::LeftButton);

        QStringList expected;
        // "<tool>" expands to the row's folder plus "/MSINFO32.EXE"; any other text is expected as
        // the started path verbatim, including the empty path.
        if (c.started)
            expected << (QByteArray(c.started) == "<tool>" ? folder + QStringLiteral("/MSINFO32.EXE")
                                                           : QString::fromLatin1(c.started));
        EXPECT_EQ(started, expected);
        // ASSERT rather than EXPECT, so front() below is only reached when exactly one prompt
        // exists.
        ASSERT_EQ(prompter.prompts().size(), c.message ? 1u : 0u);
        if (c.message) {
            const ScriptedPrompter::Prompt& prompt = prompter.prompts().front();
            EXPECT_EQ(prompt.text, kUnavailable);
            EXPECT_EQ(prompt.title, QStringLiteral("Tallowmere"));
            EXPECT_EQ(prompt.buttons, Prompter::Buttons::Ok);
            EXPECT_EQ(prompt.icon, Prompter::Icon::None);
        }
        // Neither starting the tool nor failing to start it closes the About box.
        EXPECT_TRUE(box.isVisible()) << "the About box stays open";
    }
}

TEST(frmAbout, GetKeyValueReadsTheRegistryFile)
{
    TempDir dir;
    const std::string path = dir.write("registry.reg", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n"
                                                       "\"S\"=\"text\"\n\"N\"=dword:00000102\n");
    ScriptedPrompter prompter;
    frmAbout box(prompter);
    box.setRegistryPath(QString::fromStdString(path));
    const std::uint32_t hklm = 0x80000002u;
    QString value;
    EXPECT_TRUE(box.GetKeyValue(hklm, QStringLiteral("SOFTWARE\\T"), QStringLiteral("S"), value));
    EXPECT_EQ(value, QStringLiteral("text"));
    EXPECT_TRUE(box.GetKeyValue(hklm, QStringLiteral("SOFTWARE\\T"), QStringLiteral("N"), value));
    EXPECT_EQ(value, QStringLiteral("&h012"));
    // A missing name returns false and clears the out value, so text from the previous successful
    // lookup does not survive.
    EXPECT_FALSE(box.GetKeyValue(hklm, QStringLiteral("SOFTWARE\\T"), QStringLiteral("X"), value));
    EXPECT_EQ(value, QString());
    EXPECT_FALSE(box.GetKeyValue(0x80000001u, QStringLiteral("SOFTWARE\\T"), QStringLiteral("S"), value));
}
