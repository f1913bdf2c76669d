/*
 * Shows an entry's bytes as hex lines in a scrolling monospace view. On each paint it reads only
 * the lines in view through the Reader callback, so the whole of the data is never held. The
 * vertical scroll bar counts lines, not pixels, and byteAt and pointOf map between pixels and byte
 * offsets using the column constants and the font's fractional character width. A selection is an
 * anchor byte and a cursor byte, both inclusive, set by the mouse or by select; the copy actions
 * read it again through the Reader, up to kCopyLimit bytes. Until setData supplies a reader, and
 * after clear, the view draws nothing.
 */
#include "ui/viewers/HexView.h"

#include "archive/ArchiveError.h"
#include "archive/ContentKind.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <string>

namespace tallowmere {
namespace {

// Where the columns of a hex line start, in characters (see hexLine): eight digits of offset and
// two spaces, then each byte's two digits and a space, with one more space after the eighth, a
// space, and the bytes as characters.
constexpr int kHexColumn = 10;
// With 16 bytes a line, the characters start after the hex column's 48 characters and its two
// extra spaces: 10 + 48 + 2 = 60.
constexpr int kTextColumn = 60;
constexpr int kMargin = 4;

int hexColumnOf(std::size_t index)
{
    // Each byte takes three characters, and those in the second half shift one more for the middle
    // gap: index 0 gives 10, index 7 gives 31 and index 8 gives 35.
    return kHexColumn + static_cast<int>(index) * 3 + (index >= kHexBytesPerLine / 2 ? 1 : 0);
}

} // namespace

HexView::HexView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);

    auto command = [this](const char* name, const QString& caption, const QKeySequence& key) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        // The shortcuts act only while this view or one of its children has the focus, so Ctrl+C
        // and Ctrl+A are not taken from the rest of the window.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        return action;
    };
    m_copyHex = command("copyHex", tr("Copy as &Hex"), QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(m_copyHex, &QAction::triggered, this, &HexView::copyAsHex);
    m_copyText = command("copyText", tr("Copy as &Text"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    connect(m_copyText, &QAction::triggered, this, &HexView::copyAsText);
    m_selectAll = command("selectAll", tr("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(m_selectAll, &QAction::triggered, this, [this] { select(0, m_size); });
    updateActions();
}

void HexView::setData(Reader reader, std::uint64_t size)
{
    m_reader = std::move(reader);
    m_size = size;
    // A selection from the previous data could point past the new size, so it is dropped, and both
    // scroll bars go back to the start.
    m_selecting = false;
    updateActions();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
}

void HexView::clear()
{
    setData({}, 0);
}

std::uint64_t HexView::lineCount() const
{
    // Rounds up: 17 bytes make 2 lines, 16 make 1, and empty data makes none.
    return (m_size + kHexBytesPerLine - 1) / kHexBytesPerLine;
}

std::uint64_t HexView::firstLine() const
{
    return static_cast<std::uint64_t>(verticalScrollBar()->value());
}

int HexView::lineHeight() const
{
    return std::max(1, fontMetrics().lineSpacing());
}

int HexView::linesInView() const
{
    return std::max(1, viewport()->height() / lineHeight());
}

void HexView::updateScrollBars()
{
    // An entry holds at most 2^32 bytes: 2^28 lines, within the scroll bar's range.
    const auto lines = static_cast<qint64>(lineCount());
    const int inView = linesInView();
    // The maximum lets the last line reach the bottom of the view: 100 lines with 30 in view
    // scroll from 0 to 70.
    verticalScrollBar()->setRange(0, static_cast<int>(std::max<qint64>(0, lines - inView)));
    verticalScrollBar()->setPageStep(inView);
    verticalScrollBar()->setSingleStep(1);
    // The horizontal range covers 78 digit widths plus 8 pixels for the margins, and it scrolls
    // only when the viewport is narrower than that.
    const int width = fontMetrics().horizontalAdvance(QString(78, QLatin1Char('0'))) + 8;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

QStringList HexView::visibleLines() const
{
    QStringList lines;
    if (!m_reader || m_size == 0)
        return lines;
    const std::uint64_t first = firstLine();
    // Reads one line beyond those that fit whole, so a partly shown line at the bottom is drawn as
    // well.
    const std::uint64_t last =
        std::min<std::uint64_t>(lineCount(), first + static_cast<std::uint64_t>(linesInView()) + 1);
    if (first >= last)
        return lines;
    const std::uint64_t start = first * kHexBytesPerLine;
    const auto length =
        static_cast<std::size_t>(std::min<std::uint64_t>((last - first) * kHexBytesPerLine, m_size - start));
    std::string bytes(length, '\0');
    std::size_t got = 0;
    try {
        got = m_reader(start, bytes.data(), length);
    } catch (const ArchiveError& error) {
        // A failed read shows a single message line in place of the data instead of leaving the
        // view blank.
        lines << tr("The data could not be read: %1").arg(QString::fromLocal8Bit(error.what()));
        return lines;
    }
    for (std::size_t at = 0; at < got; at += kHexBytesPerLine) {
        const std::string line =
            hexLine(start + at, std::string_view(bytes).substr(at, std::min(kHexBytesPerLine, got - at)));
        lines << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    }
    // The reader returned fewer bytes than the size promised, so the data stops early and a
    // closing line says so.
    if (got < length)
        lines << tr("The archive ends here.");
    return lines;
}

void HexView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const int height = lineHeight();
    const int ascent = fontMetrics().ascent();
    const qreal width = charWidth();
    const int x = kMargin - horizontalScrollBar()->value();
    const std::uint64_t first = selectionStart();
    const std::uint64_t end = first + selectionLength();
    std::uint64_t lineStart = firstLine() * kHexBytesPerLine;
    int y = 0;
    for (const QString& line : visibleLines()) {
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(x, y + ascent, line);
        // The selected bytes of this line, in both columns, drawn again over the highlight.
        const std::uint64_t from = std::max(first, lineStart);
        const std::uint64_t to = std::min(end, lineStart + kHexBytesPerLine);
        if (from < to) {
            const auto a = static_cast<std::size_t>(from - lineStart);
            const auto b = static_cast<std::size_t>(to - lineStart - 1);
            QPainterPath marked;
            marked.addRect(
                QRectF(x + hexColumnOf(a) * width, y, (hexColumnOf(b) + 2 - hexColumnOf(a)) * width, height));
            marked.addRect(QRectF(x + (kTextColumn + static_cast<int>(a)) * width, y,
                                  static_cast<int>(b - a + 1) * width, height));
            painter.save();
            painter.setClipPath(marked);
            // Clipped to the two rectangles, the whole-view fill colours only the selection, and
            // the line drawn again in the highlighted-text colour shows through exactly there.
            painter.fillRect(viewport()->rect(), palette().color(QPalette::Highlight));
            painter.setPen(palette().color(QPalette::HighlightedText));
            painter.drawText(x, y + ascent, line);
            painter.restore();
        }
        lineStart += kHexBytesPerLine;
        y += height;
    }
}

// A fixed font's characters are seldom a whole number of pixels wide: columns are placed at
// fractions, as the text is drawn, so the highlight does not drift from its bytes.
qreal HexView::charWidth() const
{
    return std::max(qreal(1), QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0')));
}

std::uint64_t HexView::byteAt(const QPoint& point) const
{
    if (m_size == 0)
        return 0;
    const int y = std::max(0, point.y());
    const std::uint64_t line = firstLine() + static_cast<std::uint64_t>(y / lineHeight());
    // Uses floor, not truncation, so a point left of the margin gives a negative column, which
    // falls to byte index 0.
    const int column =
        static_cast<int>(std::floor((point.x() - kMargin + horizontalScrollBar()->value()) / charWidth()));
    std::size_t index = 0;
    if (column >= kTextColumn) {
        index = static_cast<std::size_t>(column - kTextColumn);
    } else if (column >= kHexColumn) {
        int inHex = column - kHexColumn;
        // The column right after the middle gap is moved back one, so the second half divides by
        // three as the first does: column 36 gives 26, then 25, then byte 8.
        if (inHex >= hexColumnOf(kHexBytesPerLine / 2) - kHexColumn)
            --inHex;
        index = static_cast<std::size_t>(inHex / 3);
    }
    // Columns past the last hex byte, in the gap before the characters, or past the last character
    // pick the line's last byte; an offset past the data picks the data's last byte.
    index = std::min(index, kHexBytesPerLine - 1);
    return std::min(line * kHexBytesPerLine + index, m_size - 1);
}

QPoint HexView::pointOf(std::uint64_t byte, bool textColumn) const
{
    const auto index = static_cast<std::size_t>(byte % kHexBytesPerLine);
    const auto line = static_cast<qint64>(byte / kHexBytesPerLine) - static_cast<qint64>(firstLine());
    const int column = textColumn ? kTextColumn + static_cast<int>(index) : hexColumnOf(index);
    const qreal width = charWidth();
    // The hex point falls between a byte's two digits and the text point in the middle of its
    // character; y is the middle of the line, and it is negative for lines scrolled above the
    // view.
    return QPoint(kMargin - horizontalScrollBar()->value() +
                      static_cast<int>((column + (textColumn ? 0.5 : 1.0)) * width),
                  static_cast<int>(line) * lineHeight() + lineHeight() / 2);
}

std::uint64_t HexView::selectionStart() const
{
    return m_selecting ? std::min(m_anchor, m_cursor) : 0;
}

std::uint64_t HexView::selectionLength() const
{
    // Both ends are inclusive: anchor 5 and cursor 2 give start 2 and length 4.
    return m_selecting ? std::max(m_anchor, m_cursor) - std::min(m_anchor, m_cursor) + 1 : 0;
}

void HexView::select(std::uint64_t first, std::uint64_t count)
{
    m_selecting = count > 0 && first < m_size;
    if (m_selecting) {
        m_anchor = first;
        // The count is clamped to the data: select(90, 50) on 100 bytes selects 90 to 99.
        m_cursor = std::min(m_size, first + count) - 1;
    }
    updateActions();
    viewport()->update();
}

void HexView::updateActions()
{
    const bool copyable = m_selecting && selectionLength() <= kCopyLimit;
    m_copyHex->setEnabled(copyable);
    m_copyText->setEnabled(copyable);
    m_selectAll->setEnabled(m_size > 0);
}

bool HexView::readSelection(std::string& bytes) const
{
    const std::uint64_t length = selectionLength();
    if (!m_reader || length == 0 || length > kCopyLimit)
        return false;
    bytes.assign(static_cast<std::size_t>(length), '\0');
    try {
        // A short read counts as a failure, so nothing partial reaches the clipboard.
        if (m_reader(selectionStart(), bytes.data(), bytes.size()) != bytes.size())
            return false;
    } catch (const ArchiveError&) {
        return false;
    }
    return true;
}

QString HexView::selectionAsHex() const
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string bytes;
    if (!readSelection(bytes))
        return {};
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size() * 3));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // Bytes are joined by spaces, and a newline comes before every kHexBytesPerLine-th byte
        // counted from the selection's start, not from the lines the view shows: 0x4A then 0x0F
        // give "4A 0F".
        if (i > 0)
            text += i % kHexBytesPerLine == 0 ? QLatin1Char('\n') : QLatin1Char(' ');
        text += QLatin1Char(kDigits[byte >> 4]);
        text += QLatin1Char(kDigits[byte & 0xF]);
    }
    return text;
}

QString HexView::selectionAsText() const
{
    std::string bytes;
    if (!readSelection(bytes))
        return {};
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Each byte maps to the code point of the same value, as Latin-1 does; the C0 and C1
        // control codes and 0x7F become '.', except tab, newline and carriage return.
        const bool shown =
            byte == '\t' || byte == '\n' || byte == '\r' || (byte >= 0x20 && byte <= 0x7E) || byte >= 0xA0;
        text += shown ? QChar(static_cast<char16_t>(byte)) : QLatin1Char('.');
    }
    return text;
}

void HexView::copyAsHex() const
{
    const QString text = selectionAsHex();
    // An empty text means the read failed or nothing is selected, and the clipboard is left as it
    // was.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void HexView::copyAsText() const
{
    const QString text = selectionAsText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void HexView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_size == 0) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const std::uint64_t byte = byteAt(event->position().toPoint());
    // Shift extends the selection from the existing anchor; without Shift, or with no selection
    // yet, the click starts a one-byte selection.
    if (!(event->modifiers() & Qt::ShiftModifier) || !m_selecting)
        m_anchor = byte;
    m_cursor = byte;
    m_selecting = true;
    updateActions();
    viewport()->update();
}

void HexView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_selecting || m_size == 0) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    // Dragged past the top or bottom, the view scrolls a line at a time.
    const QPoint at = event->position().toPoint();
    // Scrolls one line per move event, so the scrolling speed follows how often the mouse moves.
    if (at.y() < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    else if (at.y() >= viewport()->height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    // y is clamped into the viewport, so the cursor lands on the top or bottom line that was just
    // scrolled into view.
    m_cursor = byteAt(QPoint(at.x(), std::clamp(at.y(), 0, viewport()->height() - 1)));
    updateActions();
    viewport()->update();
}

void HexView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(m_copyHex);
    menu.addAction(m_copyText);
    menu.addSeparator();
    menu.addAction(m_selectAll);
    menu.exec(event->globalPos());
}

void HexView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void HexView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Home && (event->modifiers() & Qt::ControlModifier)) {
        // Ctrl+Home and Ctrl+End jump to the first and the last screen and leave the selection
        // alone; other keys go to the scroll area, which scrolls with the arrow and page keys.
        verticalScrollBar()->setValue(verticalScrollBar()->minimum());
        return;
    }
    if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier)) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

} // namespace tallowmere
