/*
 * Writes PCX pictures from settings gathered by chained setters. The constructor fixes the size
 * and derives the line length, and the setters override header fields or supply the lines and
 * palettes. build() joins header(), the lines (run-length encoded through pcxRunLength when
 * `encoded` is set) and the optional palette. pcxTexture uses the writer for a small paletted test
 * picture.
 */
#include "tests/support/PcxWriter.h"

#include <utility>

namespace tallowmere::testing {
namespace {

void putWord(std::string& bytes, std::size_t offset, int value)
{
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

} // namespace

PcxWriter::PcxWriter(int width, int height, int bitsPerPixel, int planes)
    : m_width(width), m_height(height), m_bitsPerPixel(bitsPerPixel), m_planes(planes),
      m_bytesPerLine((width * bitsPerPixel + 15) / 16 * 2)
{}

PcxWriter& PcxWriter::version(int version)
{
    m_version = version;
    return *this;
}

PcxWriter& PcxWriter::encoded(bool encoded)
{
    m_encoded = encoded;
    return *this;
}

PcxWriter& PcxWriter::bytesPerLine(int bytes)
{
    m_bytesPerLine = bytes;
    return *this;
}

PcxWriter& PcxWriter::origin(int xmin, int ymin)
{
    m_xmin = xmin;
    m_ymin = ymin;
    return *this;
}

PcxWriter& PcxWriter::lines(std::string bytes)
{
    m_lines = std::move(bytes);
    return *this;
}

PcxWriter& PcxWriter::headerPalette(const std::string& rgb)
{
    // Only the first 16 colours fit in the header; a shorter string leaves the rest of the 48
    // bytes zero.
    m_headerPalette = rgb.substr(0, 48);
    return *this;
}

PcxWriter& PcxWriter::palette(const std::string& rgb)
{
    m_palette = rgb;
    // Padded or cut to 256 triples, so the trailing palette is always 768 bytes.
    m_palette.resize(768, '\0');
    return *this;
}

std::string PcxWriter::header() const
{
    std::string header(128, '\0');
    header[0] = 0x0A;
    header[1] = static_cast<char>(m_version);
    header[2] = m_encoded ? 1 : 0;
    header[3] = static_cast<char>(m_bitsPerPixel);
    putWord(header, 4, m_xmin);
    putWord(header, 6, m_ymin);
    // The window's corners are inclusive, so width 5 at xmin 0 gives xmax 4.
    putWord(header, 8, m_xmin + m_width - 1);
    putWord(header, 10, m_ymin + m_height - 1);
    putWord(header, 12, 72);
    putWord(header, 14, 72);
    // Replacing exactly as many bytes as are inserted keeps the header at 128 bytes.
    header.replace(16, m_headerPalette.size(), m_headerPalette);
    header[65] = static_cast<char>(m_planes);
    putWord(header, 66, m_bytesPerLine);
    putWord(header, 68, 1);
    return header;
}

std::string PcxWriter::build() const
{
    // Header byte 2 comes from the same flag, so the header always agrees with how the lines after
    // it are stored.
    std::string bytes = header() + (m_encoded ? pcxRunLength(m_lines) : m_lines);
    if (!m_palette.empty())
        bytes += '\x0C' + m_palette;
    return bytes;
}

std::string pcxRunLength(const std::string& bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t run = 1;
        // A run stops at 63 because the count shares its byte with the two high bits of 0xC0.
        while (i + run < bytes.size() && run < 63 && bytes[i + run] == bytes[i])
            ++run;
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // A lone byte of 0xC0 or above would read as a count, so it goes out as a run of one: 0xC5
        // becomes C1 C5, while AAAB becomes C3 'A' 'B'.
        if (run > 1 || byte >= 0xC0)
            out += static_cast<char>(0xC0 | run);
        out += bytes[i];
        i += run;
    }
    return out;
}

std::string pcxTexture(int size)
{
    PcxWriter writer(size, size, 8, 1);
    std::string lines;
    for (int y = 0; y < size; ++y) {
        // Bytes past `size` in each line stay 0 as padding up to lineBytes().
        std::string line(static_cast<std::size_t>(writer.lineBytes()), '\0');
        for (int x = 0; x < size; ++x) {
            // Quarters 0 to 3 map to colours 1 to 4: with size 4, pixel (3, 1) is in the top
            // right, quarter 1, colour 2.
            const int quarter = (y < size / 2 ? 0 : 2) + (x < size / 2 ? 0 : 1);
            line[static_cast<std::size_t>(x)] = static_cast<char>(x == y ? 5 : 1 + quarter);
        }
        lines += line;
    }
    std::string palette(768, '\0');
    const unsigned char colours[6][3] = {{0, 0, 0},     {200, 40, 40},  {40, 160, 60},
                                         {50, 80, 200}, {230, 200, 40}, {255, 255, 255}};
    for (std::size_t i = 0; i < 6; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            palette[3 * i + c] = static_cast<char>(colours[i][c]);
    return writer.lines(lines).palette(palette).build();
}

} // namespace tallowmere::testing
