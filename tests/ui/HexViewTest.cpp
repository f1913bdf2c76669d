// The hex view's selection, by mouse in either column and by keys, and its two ways of copying.

#include "ui/viewers/HexView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace tallowmere;

namespace {

// 40 bytes: "Hi\tthere\r\n", then 0x00..0x1D.
std::string sampleBytes()
{
    std::string bytes = "Hi\tthere\r\n";
    // Bytes at offsets 10 to 39 hold the values 0 to 29, so byte 10 + i is i. This lets the copy
    // checks below name bytes by value.
    for (int i = 0; i < 30; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

class HexViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_bytes = sampleBytes();
        // The view reads through a callback given an offset, a buffer and a length, plus the total
        // size. The callback copies what is left up to `length` and returns 0 past the end. For
        // example, offset 36 with length 16 copies 4 bytes.
        view.setData(
            [this](std::uint64_t offset, char* buffer, std::size_t length) -> std::size_t {
                if (offset >= m_bytes.size())
                    return 0;
                const std::size_t count = std::min<std::size_t>(length, m_bytes.size() - offset);
                std::copy_n(m_bytes.data() + offset, count, buffer);
                return count;
            },
            m_bytes.size());
        view.resize(700, 300);
        view.show();
        // The clipboard is filled beforehand so a copy that writes nothing can be told apart from
        // one that writes.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    QWidget* viewport() const { return view.viewport(); }
    QString clipboard() const { return QGuiApplication::clipboard()->text(); }

    HexView view;
    std::string m_bytes;
};

} // namespace

TEST_F(HexViewTest, TheMouseSelectsInEitherColumn)
{
    // `from` and `to` are byte offsets. `fromText` and `toText` say whether the point lies in the
    // text column or in the hex digits. `start` and `length` give the expected selection, which
    // includes both ends in either drag direction. For example, dragging from text byte 17 back to
    // digit byte 3 selects 3 to 17, which is 15 bytes.
    struct Case
    {
        const char* what;
        std::uint64_t from;
        bool fromText;
        std::uint64_t to;
        bool toText;
        std::uint64_t start;
        std::uint64_t length;
    };
    // clang-format off
    const Case cases[] = {
        {"within the digits",            1, false,  4, false,  1,  4},
        {"across the middle gap",        6, false,  9, false,  6,  4},
        {"from the text to the digits", 17, true,   3, false,  3, 15},
        {"one character",               12, true,  12, true,  12,  1},
        {"past the last byte",          38, false, 39, true,  38,  2},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is a full press, move and release drag, so one case's selection doesn't carry
        // into the next.
        QTest::mousePress(viewport(), Qt::LeftButton, {}, view.pointOf(c.from, c.fromText));
        QTest::mouseMove(viewport(), view.pointOf(c.to, c.toText));
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, view.pointOf(c.to, c.toText));
        EXPECT_EQ(view.selectionStart(), c.start);
        EXPECT_EQ(view.selectionLength(), c.length);
    }
    // Shift+click extends from where the last selection started.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, view.pointOf(5, false));
    // The plain click at byte 5 sets where the selection starts. Shift at byte 2 then covers 2 to
    // 5 inclusive, which is 4 bytes.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ShiftModifier, view.pointOf(2, true));
    EXPECT_EQ(view.selectionStart(), 2u);
    EXPECT_EQ(view.selectionLength(), 4u);
    // A point right of the line's last character is its last byte.
    EXPECT_EQ(view.byteAt(view.pointOf(15, true) + QPoint(200, 0)), 15u);
}

TEST_F(HexViewTest, CopiesAsHexAndAsText)
{
    view.select(0, 20);
    view.copyAsHex();
    // Hex copies use 16 bytes per line. Twenty bytes give one full line and a second line of 4,
    // joined by "\n", with upper-case two-digit values.
    EXPECT_EQ(clipboard(), QStringLiteral("48 69 09 74 68 65 72 65 0D 0A 00 01 02 03 04 05\n06 07 08 09"));
    view.copyAsText();
    // Tab and line ends are kept; other control characters show as ".".
    EXPECT_EQ(clipboard(), QStringLiteral("Hi\tthere\r\n.........\t"));

    // The keys: Ctrl+A, Ctrl+C as hex, Ctrl+Shift+C as text.
    view.activateWindow();
    // Shortcuts reach the view only when its window is active and focused. If activation never
    // happens, the key checks would be meaningless, so the test stops there.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A covers all 40 bytes.
    EXPECT_EQ(view.selectionLength(), 40u);
    view.select(3, 5);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    // Bytes 3 to 7 are "there", shown here as hex.
    EXPECT_EQ(clipboard(), QStringLiteral("74 68 65 72 65"));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clipboard(), QStringLiteral("there"));
}

TEST_F(HexViewTest, NothingSelectedOrTooMuchCopiesNothing)
{
    auto* copyHex = view.findChild<QAction*>(QStringLiteral("copyHex"));
    ASSERT_NE(copyHex, nullptr);
    EXPECT_FALSE(view.hasSelection());
    EXPECT_FALSE(copyHex->isEnabled());
    view.copyAsHex();
    EXPECT_EQ(clipboard(), QStringLiteral("before"));

    // A new entry drops the selection.
    view.select(0, 4);
    EXPECT_TRUE(copyHex->isEnabled());
    // The new data reads nothing but claims one byte more than the copy limit, so a full selection
    // of it is too large to copy.
    view.setData([](std::uint64_t, char*, std::size_t) -> std::size_t { return 0; }, HexView::kCopyLimit + 1);
    EXPECT_FALSE(view.hasSelection());
    view.select(0, HexView::kCopyLimit + 1);
    // A selection above kCopyLimit disables the action just as an empty selection does.
    EXPECT_FALSE(copyHex->isEnabled());
    view.copyAsText();
    EXPECT_EQ(clipboard(), QStringLiteral("before"));
}
