// Reads the fuzzer's bytes as a PCX picture, through the handler and through Qt's image reader.
// A read succeeds only for a header the reader takes and lines the bytes can hold.

#include "imageformats/ImageFormats.h"
#include "imageformats/PcxHandler.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cstddef>
#include <cstdint>

using tallowmere::PcxHandler;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const bool taken = PcxHandler::canRead(&buffer);
    if (buffer.pos() != 0)
        __builtin_trap(); // the content test reads nothing
    PcxHandler handler;
    handler.setDevice(&buffer);
    QImage image;
    if (handler.read(&image)) {
        if (!taken || image.isNull() || PcxHandler::check(bytes) != PcxHandler::Check::Fits)
            __builtin_trap();
        for (int y = 0; y < image.height(); ++y)
            (void)image.pixel(image.width() - 1, y);
    }

    tallowmere::registerImageFormats();
    QBuffer again(&bytes);
    again.open(QIODevice::ReadOnly);
    QImageReader reader(&again, "pcx");
    (void)reader.read();
    return 0;
}
