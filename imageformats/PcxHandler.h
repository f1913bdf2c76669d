#pragma once

#include <QImageIOHandler>

namespace tallowmere {

// Reads ZSoft PCX pictures, the format of the game's textures, which Qt does not read by itself:
//   8 bits, 1 plane:  256 colours, the palette in the last 769 bytes (0x0C, then 256 RGB
//                     triples); grey levels when the file carries none
//   8 bits, 3 planes: 24-bit colour, each line a red, a green and a blue plane
//   8 bits, 4 planes: the same with an alpha plane
//   1 bit, 1 plane:   black and white
//   1 bit, 4 planes:  16 colours from the header's palette, one bit of the index per plane
// run-length encoded or not. Anything else, and every damaged file, fails to read; no picture is
// allocated before the header has been checked against the size of the file.
class PcxHandler final : public QImageIOHandler
{
public:
    bool canRead() const override;
    bool read(QImage* image) override;
    bool supportsOption(ImageOption option) const override;
    QVariant option(ImageOption option) const override;

    // Whether the device's next bytes start a PCX header this reader takes. Reads nothing.
    static bool canRead(QIODevice* device);

    // What the header of a whole file says before anything is allocated for it.
    enum class Check
    {
        Fits,     // a picture this reader takes, whose lines the file's bytes can hold
        NotPcx,   // no header, or one this reader does not take
        TooLarge, // the lines it claims could not be unpacked from the bytes that follow
    };
    static Check check(const QByteArray& file);
};

} // namespace tallowmere
