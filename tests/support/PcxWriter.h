#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tallowmere::testing {

// Builds ZSoft PCX pictures in memory: a 128-byte header, the lines (each plane of a line in
// turn, `bytesPerLine` bytes a plane), run-length encoded or not, and for 8-bit pictures the
// 256-colour palette behind a 0x0C byte at the end.
class PcxWriter
{
public:
    // Lines are padded to an even number of bytes, as painting programs write them.
    PcxWriter(int width, int height, int bitsPerPixel, int planes);

    PcxWriter& version(int version);
    PcxWriter& encoded(bool encoded);
    PcxWriter& bytesPerLine(int bytes);
    PcxWriter& origin(int xmin, int ymin);
    // The unpacked lines, height × planes × bytesPerLine bytes.
    PcxWriter& lines(std::string bytes);
    // One RGB triple per colour: 16 in the header, 256 at the end (without one, none is written).
    PcxWriter& headerPalette(const std::string& rgb);
    PcxWriter& palette(const std::string& rgb);

    int lineBytes() const { return m_bytesPerLine; }
    std::string header() const;
    std::string build() const;

private:
    int m_width;
    int m_height;
    int m_bitsPerPixel;
    int m_planes;
    int m_bytesPerLine;
    int m_version = 5;
    bool m_encoded = true;
    int m_xmin = 0;
    int m_ymin = 0;
    std::string m_lines;
    std::string m_headerPalette;
    std::string m_palette;
};

// PCX run-length encoding: runs of up to 63 equal bytes become a count byte (0xC0 + count) and
// the byte; a single byte below 0xC0 stands for itself.
std::string pcxRunLength(const std::string& bytes);

// A small 8-bit texture: `size` by `size` pixels in four quarters of colours 1 to 4 with a
// diagonal of colour 5, and a palette where those are red, green, blue, yellow and white.
std::string pcxTexture(int size);

} // namespace tallowmere::testing
