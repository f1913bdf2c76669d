/*
 * Draws an entry's bytes as a scrolling hex listing without holding them in memory. The vertical
 * scroll bar counts lines, and each paint asks visibleLines for the lines in view. visibleLines
 * reads only those bytes through the reader given to setData and formats them with hexLine.
 * setData and resizes recompute the scroll ranges. A failed read or a short read shows as a line
 * of text in place of bytes.
 */
#include "ui/HexView.h"

#include "archive/ArchiveError.h"
#include "archive/ContentKind.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <string>

namespace tallowmere {

HexView::HexView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

void HexView::setData(Reader reader, std::uint64_t size)
{
    m_reader = std::move(reader);
    m_size = size;
    // Both scroll positions go back to the top before the ranges are reset, so a new entry never
    // opens partway down.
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
    // Rounds up: 33 bytes make 3 lines, and the last line holds one byte.
    return (m_size + kHexBytesPerLine - 1) / kHexBytesPerLine;
}

std::uint64_t HexView::firstLine() const
{
    return static_cast<std::uint64_t>(verticalScrollBar()->value());
}

int HexView::lineHeight() const
{
    // At least 1, so linesInView never divides by zero.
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
    // The top line can scroll only far enough to put the last line at the bottom: 100 lines with
    // 30 in view give a range of 0 to 70.
    verticalScrollBar()->setRange(0, static_cast<int>(std::max<qint64>(0, lines - inView)));
    verticalScrollBar()->setPageStep(inView);
    verticalScrollBar()->setSingleStep(1);
    // The widest line is taken as 78 zero digits plus 8 pixels of margin, 4 of which paintEvent
    // leaves at the left.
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
    // One more line than fits is read, to fill a partly shown line at the bottom; lineCount stops
    // it at the end of the data.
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
        lines << tr("The data could not be read: %1").arg(QString::fromLocal8Bit(error.what()));
        return lines;
    }
    for (std::size_t at = 0; at < got; at += kHexBytesPerLine) {
        const std::string line =
            hexLine(start + at, std::string_view(bytes).substr(at, std::min(kHexBytesPerLine, got - at)));
        lines << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    }
    // A reader that returns fewer bytes than were asked for means the data stopped short.
    if (got < length)
        lines << tr("The archive ends here.");
    return lines;
}

void HexView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    const int height = lineHeight();
    const int ascent = fontMetrics().ascent();
    const int x = 4 - horizontalScrollBar()->value();
    int y = 0;
    for (const QString& line : visibleLines()) {
        painter.drawText(x, y + ascent, line);
        y += height;
    }
}

void HexView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void HexView::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Home and Ctrl+End jump to the first and last page; every other key keeps the scroll
    // area's own handling.
    if (event->key() == Qt::Key_Home && (event->modifiers() & Qt::ControlModifier)) {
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
