#pragma once

#include <QAbstractScrollArea>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

class QAction;

namespace tallowmere {

// Bytes as lines of offset, hexadecimal and Latin-1 (see hexLine), sixteen to a line. Only the
// lines in view are read, through the reader, each time they are painted: an entry of any size
// costs no more memory than a screenful.
//
// A run of bytes is selected with the mouse, in either column (Shift+click extends it, Ctrl+A
// takes all), and copied as hexadecimal ("Copy as Hex", Ctrl+C: the bytes' digit pairs, sixteen
// to a line) or as text ("Copy as Text", Ctrl+Shift+C: the bytes as Latin-1, with tab and line
// ends kept and other control characters shown as "."). A selection over kCopyLimit bytes is
// not copied.
class HexView final : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Copies up to `length` bytes from `offset` (counted from the start of the data) and returns
    // how many it copied. May throw ArchiveError.
    using Reader = std::function<std::size_t(std::uint64_t offset, char* buffer, std::size_t length)>;

    static constexpr std::uint64_t kCopyLimit = 16 * 1024 * 1024;

    explicit HexView(QWidget* parent = nullptr);

    void setData(Reader reader, std::uint64_t size);
    void clear();

    std::uint64_t size() const { return m_size; }
    std::uint64_t lineCount() const;
    // The first line in view.
    std::uint64_t firstLine() const;
    // The lines in view, as painted.
    QStringList visibleLines() const;

    bool hasSelection() const { return m_selecting; }
    // The first selected byte and the count; 0 bytes when nothing is selected.
    std::uint64_t selectionStart() const;
    std::uint64_t selectionLength() const;
    void select(std::uint64_t first, std::uint64_t count);
    // The selection in either form; empty when there is none, it is too long, or it cannot be read.
    QString selectionAsHex() const;
    QString selectionAsText() const;
    void copyAsHex() const;
    void copyAsText() const;
    // The byte under a point of the viewport, in either column.
    std::uint64_t byteAt(const QPoint& point) const;
    // The middle of a byte's digits (or of its character in the text column) in the viewport.
    QPoint pointOf(std::uint64_t byte, bool textColumn) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool readSelection(std::string& bytes) const;
    void updateActions();
    qreal charWidth() const;
    void updateScrollBars();
    int linesInView() const;
    int lineHeight() const;

    Reader m_reader;
    std::uint64_t m_size = 0;
    bool m_selecting = false;
    std::uint64_t m_anchor = 0; // where the selection was started
    std::uint64_t m_cursor = 0; // where it ends now; either may be the lower
    QAction* m_copyHex = nullptr;
    QAction* m_copyText = nullptr;
    QAction* m_selectAll = nullptr;
};

} // namespace tallowmere
