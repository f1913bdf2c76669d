#pragma once

#include <QAbstractScrollArea>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tallowmere {

// Bytes as lines of offset, hexadecimal and Latin-1 (see hexLine), sixteen to a line. Only the
// lines in view are read, through the reader, each time they are painted: an entry of any size
// costs no more memory than a screenful.
class HexView final : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Copies up to `length` bytes from `offset` (counted from the start of the data) and returns
    // how many it copied. May throw ArchiveError.
    using Reader = std::function<std::size_t(std::uint64_t offset, char* buffer, std::size_t length)>;

    explicit HexView(QWidget* parent = nullptr);

    void setData(Reader reader, std::uint64_t size);
    void clear();

    std::uint64_t size() const { return m_size; }
    std::uint64_t lineCount() const;
    // The first line in view.
    std::uint64_t firstLine() const;
    // The lines in view, as painted.
    QStringList visibleLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateScrollBars();
    int linesInView() const;
    int lineHeight() const;

    Reader m_reader;
    std::uint64_t m_size = 0;
};

} // namespace tallowmere
