#include "imageformats/PcxHandler.h"

#include <QIODevice>
#include <QImage>
#include <QVariant>

#include <array>
#include <cstdint>
#include <optional>

namespace tallowmere {
namespace {

// The 128-byte header. Numbers are little-endian.
//    0  manufacturer, always 0x0A          1  version: 0, 2, 3, 4 or 5
//    2  encoding: 1 run-length, 0 none     3  bits per pixel and plane
//    4  xmin, ymin, xmax, ymax (2 bytes each): the picture is (xmax - xmin + 1) by (ymax - ymin + 1)
//   12  resolution (2 + 2)                16  16-colour palette, 16 RGB triples
//   64  reserved                          65  number of planes
//   66  bytes per line and plane (2)      68  palette information, screen size, filler to 128
// Then the lines, each holding every plane in turn. In run-length encoding a byte with its two
// top bits set repeats the next byte (its low six bits) times; any other byte stands for itself.
// Runs may go on across the end of a plane or a line.
constexpr int kHeaderSize = 128;
constexpr char kManufacturer = 0x0A;
constexpr int kVgaPaletteSize = 769;
constexpr char kVgaPaletteMarker = 0x0C;
// A run of two bytes gives at most 63.
constexpr qint64 kMostBytesPerRunByte = 32;

struct Header
{
    int version = 0;
    bool encoded = false;
    int bitsPerPixel = 0;
    int planes = 0;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    std::array<QRgb, 16> palette{};
};

int word(const char* bytes, int offset)
{
    return static_cast<unsigned char>(bytes[offset]) | (static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

int byteAt(const char* bytes, int offset)
{
    return static_cast<unsigned char>(bytes[offset]);
}

bool supportedDepth(int bitsPerPixel, int planes)
{
    if (bitsPerPixel == 8)
        return planes == 1 || planes == 3 || planes == 4;
    if (bitsPerPixel == 1)
        return planes == 1 || planes == 4;
    return false;
}

// The header, when it describes a picture this reader takes.
std::optional<Header> parseHeader(const QByteArray& bytes)
{
    if (bytes.size() < kHeaderSize)
        return std::nullopt;
    const char* data = bytes.constData();
    Header header;
    header.version = byteAt(data, 1);
    const int encoding = byteAt(data, 2);
    header.bitsPerPixel = byteAt(data, 3);
    header.planes = byteAt(data, 65);
    header.bytesPerLine = word(data, 66);
    if (data[0] != kManufacturer || header.version == 1 || header.version > 5 || encoding > 1 ||
        !supportedDepth(header.bitsPerPixel, header.planes))
        return std::nullopt;
    header.encoded = encoding == 1;
    const int xmin = word(data, 4), ymin = word(data, 6), xmax = word(data, 8), ymax = word(data, 10);
    if (xmax < xmin || ymax < ymin)
        return std::nullopt;
    header.width = xmax - xmin + 1;
    header.height = ymax - ymin + 1;
    // Each plane's line must hold its pixels.
    if (static_cast<qint64>(header.bytesPerLine) * 8 <
        static_cast<qint64>(header.width) * header.bitsPerPixel)
        return std::nullopt;
    for (int i = 0; i < 16; ++i)
        header.palette[static_cast<std::size_t>(i)] =
            qRgb(byteAt(data, 16 + 3 * i), byteAt(data, 17 + 3 * i), byteAt(data, 18 + 3 * i));
    return header;
}

// Unpacks the lines from `data` into `out`, `size` bytes in all. False when the data ends first.
bool unpack(const Header& header, const char* data, qint64 available, uchar* out, qint64 size)
{
    if (!header.encoded) {
        if (available < size)
            return false;
        std::copy(data, data + size, out);
        return true;
    }
    qint64 in = 0;
    qint64 done = 0;
    while (done < size) {
        if (in >= available)
            return false;
        const auto byte = static_cast<uchar>(data[in++]);
        if ((byte & 0xC0) == 0xC0) {
            if (in >= available)
                return false;
            const auto value = static_cast<uchar>(data[in++]);
            const qint64 count = std::min<qint64>(byte & 0x3F, size - done);
            std::fill(out + done, out + done + count, value);
            done += count;
        } else {
            out[done++] = byte;
        }
    }
    return true;
}

bool bitSet(const uchar* plane, int x)
{
    return (plane[x >> 3] >> (7 - (x & 7))) & 1;
}

} // namespace

bool PcxHandler::canRead(QIODevice* device)
{
    if (!device)
        return false;
    return parseHeader(device->peek(kHeaderSize)).has_value();
}

PcxHandler::Check PcxHandler::check(const QByteArray& file)
{
    const std::optional<Header> header = parseHeader(file);
    if (!header)
        return Check::NotPcx;
    // What the lines unpack to. A damaged header can claim up to 64K by 64K pixels in four planes
    // of 64K bytes a line: what the file's bytes cannot hold is refused before anything is
    // allocated.
    const qint64 size = static_cast<qint64>(header->bytesPerLine) * header->planes * header->height;
    const qint64 available = file.size() - kHeaderSize;
    const qint64 most = header->encoded ? available * kMostBytesPerRunByte : available;
    return size > most ? Check::TooLarge : Check::Fits;
}

bool PcxHandler::canRead() const
{
    if (!canRead(device()))
        return false;
    setFormat("pcx");
    return true;
}

bool PcxHandler::supportsOption(ImageOption option) const
{
    return option == Size;
}

QVariant PcxHandler::option(ImageOption option) const
{
    if (option != Size || !device())
        return {};
    const std::optional<Header> header = parseHeader(device()->peek(kHeaderSize));
    if (!header)
        return {};
    return QSize(header->width, header->height);
}

bool PcxHandler::read(QImage* image)
{
    QIODevice* source = device();
    if (!source || !image)
        return false;
    if (!parseHeader(source->peek(kHeaderSize)))
        return false;
    const QByteArray file = source->readAll();
    if (check(file) != Check::Fits)
        return false;
    const Header header = *parseHeader(file);
    const char* data = file.constData() + kHeaderSize;
    const qint64 available = file.size() - kHeaderSize;
    const qint64 lineSize = static_cast<qint64>(header.bytesPerLine) * header.planes;
    const qint64 size = lineSize * header.height;

    const bool rgb = header.bitsPerPixel == 8 && header.planes >= 3;
    const QImage::Format format =
        rgb ? (header.planes == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32) : QImage::Format_Indexed8;
    QImage picture;
    if (!QImageIOHandler::allocateImage(QSize(header.width, header.height), format, &picture))
        return false;

    QByteArray lines(static_cast<qsizetype>(size), Qt::Uninitialized);
    auto* unpacked = reinterpret_cast<uchar*>(lines.data());
    if (!unpack(header, data, available, unpacked, size))
        return false;

    if (header.bitsPerPixel == 8 && header.planes == 1) {
        QList<QRgb> colours(256);
        const qint64 paletteAt = file.size() - kVgaPaletteSize;
        if (header.version >= 5 && paletteAt >= kHeaderSize && file.at(paletteAt) == kVgaPaletteMarker) {
            const char* palette = file.constData() + paletteAt + 1;
            for (int i = 0; i < 256; ++i)
                colours[i] =
                    qRgb(byteAt(palette, 3 * i), byteAt(palette, 3 * i + 1), byteAt(palette, 3 * i + 2));
        } else {
            for (int i = 0; i < 256; ++i)
                colours[i] = qRgb(i, i, i);
        }
        picture.setColorTable(colours);
        for (int y = 0; y < header.height; ++y)
            std::copy_n(unpacked + lineSize * y, header.width, picture.scanLine(y));
    } else if (rgb) {
        for (int y = 0; y < header.height; ++y) {
            const uchar* line = unpacked + lineSize * y;
            auto* pixels = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < header.width; ++x) {
                const int alpha = header.planes == 4 ? line[3 * header.bytesPerLine + x] : 255;
                pixels[x] =
                    qRgba(line[x], line[header.bytesPerLine + x], line[2 * header.bytesPerLine + x], alpha);
            }
        }
    } else if (header.planes == 1) {
        picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        for (int y = 0; y < header.height; ++y) {
            const uchar* line = unpacked + lineSize * y;
            uchar* pixels = picture.scanLine(y);
            for (int x = 0; x < header.width; ++x)
                pixels[x] = bitSet(line, x) ? 1 : 0;
        }
    } else {
        picture.setColorTable(QList<QRgb>(header.palette.begin(), header.palette.end()));
        for (int y = 0; y < header.height; ++y) {
            const uchar* line = unpacked + lineSize * y;
            uchar* pixels = picture.scanLine(y);
            for (int x = 0; x < header.width; ++x) {
                int index = 0;
                for (int plane = 0; plane < 4; ++plane)
                    index |= static_cast<int>(bitSet(line + plane * header.bytesPerLine, x)) << plane;
                pixels[x] = static_cast<uchar>(index);
            }
        }
    }
    *image = picture;
    return true;
}

} // namespace tallowmere
