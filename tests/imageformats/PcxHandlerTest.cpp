// The PCX reader, on pictures written in memory by the test writer.

#include "imageformats/PcxHandler.h"
#include "imageformats/ImageFormats.h"
#include "tests/support/Bytes.h"
#include "tests/support/PcxWriter.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

QByteArray qbytes(const std::string& data)
{
    // The size is passed explicitly, so zero bytes inside the data are kept rather than ending the
    // array.
    return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
}

// Reads `data` through the handler itself; a null image when it fails.
QImage readPcx(const std::string& data)
{
    // QBuffer only points at `held`, which must outlive the buffer. Reading through PcxHandler
    // directly bypasses Qt's choice of format plugin.
    QByteArray held = qbytes(data);
    QBuffer buffer(&held);
    buffer.open(QIODevice::ReadOnly);
    PcxHandler handler;
    handler.setDevice(&buffer);
    QImage image;
    if (!handler.read(&image))
        return {};
    return image;
}

// The picture's pixels as "RRGGBB" (or "AARRGGBB" with alpha), rows separated by "|".
std::string pixels(const QImage& image)
{
    std::string out;
    for (int y = 0; y < image.height(); ++y) {
        if (y > 0)
            out += '|';
        for (int x = 0; x < image.width(); ++x) {
            // With alpha, the value is printed as eight hex digits, for example "80010203".
            // Without alpha, the mask drops the alpha byte and leaves six digits.
            const QRgb p = image.pixel(x, y);
            char text[16];
            if (image.hasAlphaChannel())
                std::snprintf(text, sizeof text, "%s%08X", x ? " " : "", p);
            else
                std::snprintf(text, sizeof text, "%s%06X", x ? " " : "", p & 0xFFFFFFu);
            out += text;
        }
    }
    return out;
}

// Index 0 is black, 1 red, 2 green, 3 blue, 4 is C8C9CA and 255 is 010203. Every other entry is
// black, which lets each case tell indices apart by colour.
std::string palette256()
{
    std::string rgb(768, '\0');
    const std::string first = bytes({0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xC8, 0xC9, 0xCA});
    rgb.replace(0, first.size(), first);
    rgb.replace(3 * 255, 3, bytes({1, 2, 3}));
    return rgb;
}

// Entry i is (i*16, i, 255-i), so colour 13 is D0 0D F2 and colour 0 is 00 00 FF, the values the
// four-plane case expects.
std::string egaPalette()
{
    std::string rgb;
    for (int i = 0; i < 16; ++i)
        rgb += bytes({i * 16, i, 255 - i});
    return rgb;
}

} // namespace

TEST(PcxHandler, ReadsTheDepthsItTakes)
{
    struct Case
    {
        const char* what;
        std::function<std::string()> file;
        QImage::Format format;
        const char* pixels;
    };
    // Each case builds its file in a lambda when it runs and checks both the image format and
    // every pixel.
    const Case cases[] = {
        {"8 bits, odd width padded to an even line, palette at the end",
         [] {
             // Each three-pixel line is padded to 4 bytes. Indices 1, 2, 3 give red, green and
             // blue, and 4, 0xFF, 0 give C8C9CA, 010203 and black; the fourth byte of each line is
             // never shown.
             return PcxWriter(3, 2, 8, 1)
                 .lines(bytes({1, 2, 3, 0, /**/ 4, 0xFF, 0, 0}))
                 .palette(palette256())
                 .build();
         },
         QImage::Format_Indexed8, "FF0000 00FF00 0000FF|C8C9CA 010203 000000"},
        {"8 bits, not encoded",
         [] {
             return PcxWriter(2, 1, 8, 1).encoded(false).lines(bytes({2, 4})).palette(palette256()).build();
         },
         QImage::Format_Indexed8, "00FF00 C8C9CA"},
        {"8 bits, byte values of 0xC0 and up stored as runs of one",
         [] {
             std::string rgb = palette256();
             rgb.replace(3 * 0xC0, 3, bytes({9, 8, 7}));
             // Entry 0xC0 is set to 090807 here, so a correct read of the byte 0xC0 as a pixel
             // value shows up as that colour.
             return PcxWriter(2, 1, 8, 1).lines(bytes({0xC0, 0xFF})).palette(rgb).build();
         },
         QImage::Format_Indexed8, "090807 010203"},
        {"8 bits without a palette: grey levels",
         [] {
             // Without a palette, index n reads as the grey nn nn nn, so 0x10 gives 101010.
             return PcxWriter(2, 1, 8, 1).lines(bytes({0x10, 0xF0})).build();
         },
         QImage::Format_Indexed8, "101010 F0F0F0"},
        {"8 bits, version 3 has no palette at the end",
         [] {
             // A palette is written, but this version is expected to be read as grey levels all
             // the same.
             return PcxWriter(2, 1, 8, 1).version(3).lines(bytes({0x10, 0x20})).palette(palette256()).build();
         },
         QImage::Format_Indexed8, "101010 202020"},
        {"a run going on across lines",
         [] { return PcxWriter(4, 3, 8, 1).lines(std::string(12, '\x01')).palette(palette256()).build(); },
         QImage::Format_Indexed8,
         "FF0000 FF0000 FF0000 FF0000|FF0000 FF0000 FF0000 FF0000|FF0000 FF0000 FF0000 FF0000"},
        {"a picture whose window does not start at 0,0",
         [] {
             // The expected pixels are the same as at 0,0, so the window's origin must change
             // neither the size nor the indices.
             return PcxWriter(2, 1, 8, 1).origin(100, 7).lines(bytes({3, 1})).palette(palette256()).build();
         },
         QImage::Format_Indexed8, "0000FF FF0000"},
        {"24 bits in three planes",
         [] {
             // Line by line: red plane, green plane, blue plane, each padded to 4 bytes.
             return PcxWriter(3, 2, 8, 3)
                 .lines(bytes({0x10, 0x20, 0x30, 0, 0x11, 0x21, 0x31, 0, 0x12, 0x22, 0x32, 0, //
                               0xFF, 0xFF, 0x00, 0, 0x00, 0x80, 0x00, 0, 0x00, 0x00, 0xC0, 0}))
                 .build();
         },
         QImage::Format_RGB32, "101112 202122 303132|FF0000 FF8000 0000C0"},
        {"32 bits in four planes",
         [] {
             // Each of the four planes is one pixel padded to 2 bytes, giving R=1, G=2, B=3 and
             // alpha 0x80, hence 80010203.
             return PcxWriter(1, 1, 8, 4).lines(bytes({1, 0, 2, 0, 3, 0, 0x80, 0})).build();
         },
         QImage::Format_ARGB32, "80010203"},
        {"1 bit, one plane: black and white",
         [] {
             // 0xA5 and 0xC0 give the bits 1010010111 for the ten pixels; a 1 is white and a 0 is
             // black.
             return PcxWriter(10, 1, 1, 1).lines(bytes({0xA5, 0xC0})).build();
         },
         QImage::Format_Indexed8, "FFFFFF 000000 FFFFFF 000000 000000 FFFFFF 000000 FFFFFF FFFFFF FFFFFF"},
        {"1 bit, four planes: 16 colours from the header",
         [] {
             // Pixel 0 has bits 1,0,1,1 in planes 0..3 (colour 13), pixel 1 has none (colour 0).
             return PcxWriter(2, 1, 1, 4)
                 .headerPalette(egaPalette())
                 .lines(bytes({0x80, 0, 0x00, 0, 0x80, 0, 0x80, 0}))
                 .build();
         },
         QImage::Format_Indexed8, "D00DF2 0000FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SCOPED_TRACE puts the case's `what` on any failure, and ASSERT_FALSE stops the test at
        // the first image that fails to read.
        const QImage image = readPcx(c.file());
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.format(), c.format);
        EXPECT_EQ(pixels(image), c.pixels);
    }
}

TEST(PcxHandler, DamagedFilesFailWithoutHugeAllocations)
{
    // A 4 by 2 picture that is read correctly. The damaged cases below overwrite bytes at offsets
    // in its 128-byte header, where 127 bytes is too short and 128 is just enough.
    const std::string good =
        PcxWriter(4, 2, 8, 1).lines(std::string(8, '\x07')).palette(palette256()).build();
    // Overwrites values.size() bytes at offset `at` in a copy of the good file. The offsets used
    // are 0 manufacturer, 1 version, 2 encoding, 3 bits per pixel, 4..11 the window as 16-bit
    // little-endian numbers, 65 planes and 66 bytes per line.
    const auto damaged = [&good](std::size_t at, std::initializer_list<int> values) {
        std::string file = good;
        file.replace(at, values.size(), bytes(values));
        return file;
    };
    using Check = PcxHandler::Check;
    constexpr Check kNotPcx = Check::NotPcx;
    constexpr Check kTooLarge = Check::TooLarge;
    constexpr Check kFits = Check::Fits; // but its lines end too soon
    struct Case
    {
        const char* what;
        std::string file;
        Check check;
    };
    // Every case must also fail in readPcx, including the kFits ones, which only run out of data
    // while their lines are being unpacked.
    const Case cases[] = {
        {"empty", "", kNotPcx},
        {"header cut short", good.substr(0, 127), kNotPcx},
        {"header only", good.substr(0, 128), kTooLarge},
        {"manufacturer not 0x0A", damaged(0, {0x0B}), kNotPcx},
        {"version 1", damaged(1, {1}), kNotPcx},
        {"version 6", damaged(1, {6}), kNotPcx},
        {"encoding 2", damaged(2, {2}), kNotPcx},
        {"2 bits per pixel", damaged(3, {2}), kNotPcx},
        {"4 bits per pixel", damaged(3, {4}), kNotPcx},
        {"24 bits in one plane", damaged(3, {24}), kNotPcx},
        {"8 bits in two planes", damaged(65, {2}), kNotPcx},
        {"no planes", damaged(65, {0}), kNotPcx},
        {"xmax below xmin", damaged(4, {5, 0, 0, 0, 4, 0}), kNotPcx},
        {"ymax below ymin", damaged(6, {9, 0, 0, 0, 8, 0}), kNotPcx},
        {"lines shorter than the picture is wide", damaged(66, {3, 0}), kNotPcx},
        {"lines of no bytes", damaged(66, {0, 0}), kNotPcx},
        {"lines cut short", PcxWriter(4, 2, 8, 1).lines(std::string(8, '\x07')).build().substr(0, 129),
         kFits},
        {"a run's count as the last byte", PcxWriter(4, 1, 8, 1).header() + bytes({0x01, 0x02, 0xC2}), kFits},
        {"not encoded and one byte short", PcxWriter(4, 1, 8, 1).encoded(false).header() + bytes({1, 2, 3}),
         kTooLarge},
        // 65535 by 65535 pixels claimed by a file of 200 bytes.
        {"huge picture", damaged(4, {0, 0, 0, 0, 0xFE, 0xFF, 0xFE, 0xFF}).replace(66, 2, bytes({0xFF, 0xFF})),
         kTooLarge},
        // A small picture whose lines claim 4 planes of 65535 bytes each: 17 GB to unpack.
        {"huge lines", PcxWriter(1, 65535, 8, 4).bytesPerLine(65535).header() + std::string(100, '\xFF'),
         kTooLarge},
    };
    // The good file must give Fits, so each failing case differs from a readable file only by the
    // bytes it changes.
    EXPECT_EQ(PcxHandler::check(qbytes(good)), kFits);
    // The limit is saved and put back after the loop; only EXPECT checks run in between, so it is
    // always restored.
    const int limit = QImageReader::allocationLimit();
    // Without Qt's own allocation limit, only the reader's checks stand between a damaged header
    // and a huge allocation.
    QImageReader::setAllocationLimit(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PcxHandler::check(qbytes(c.file)), c.check);
        // An image must not come back even when check passed, which covers data that ends in the
        // middle of a run or a line.
        EXPECT_TRUE(readPcx(c.file).isNull());
    }
    QImageReader::setAllocationLimit(limit);
}

TEST(PcxHandler, QtReadsPcxOnceRegistered)
{
    // registerImageFormats is what makes "pcx" appear among the formats QImageReader supports.
    registerImageFormats();
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("pcx"));

    const std::string texture = pcxTexture(16);
    QByteArray held = qbytes(texture);
    QBuffer buffer(&held);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    EXPECT_TRUE(reader.canRead());
    EXPECT_EQ(reader.format(), QByteArray("pcx"));
    EXPECT_EQ(reader.size(), QSize(16, 16));
    // Finding the format and the size must leave the buffer at position 0, so the read that
    // follows starts at the header.
    EXPECT_EQ(buffer.pos(), 0);
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), QSize(16, 16));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255)); // the diagonal
    EXPECT_EQ(image.pixel(1, 0), qRgb(200, 40, 40));
    EXPECT_EQ(image.pixel(15, 0), qRgb(40, 160, 60));
    EXPECT_EQ(image.pixel(0, 15), qRgb(50, 80, 200));
    EXPECT_EQ(image.pixel(14, 15), qRgb(230, 200, 40));

    QImage loaded;
    // loadFromData is given no format name, so this relies on Qt finding the registered reader
    // from the bytes alone.
    EXPECT_TRUE(loaded.loadFromData(held));
    EXPECT_EQ(loaded.size(), QSize(16, 16));

    // Text that happens to begin with a line feed is not taken for a picture.
    QImage text;
    // A line feed is 0x0A, the PCX manufacturer byte, so the probe must reject this text on its
    // other header fields.
    EXPECT_FALSE(text.loadFromData(QByteArray("\nSTR_DEMO \"Tallowmere demo\"\n")));
}
