/*
 * Gives a player number its colour, derives a page's mask file name from the page name, and blends
 * a colour into a page texel by texel, weighted by the mask's red channel.
 */
#include "render/TeamColour.h"

#include <algorithm>
#include <array>

namespace tallowmere {

QRgb playerColour(int player)
{
    static constexpr std::array<QRgb, 8> kColours = {0xff107010, 0xffffb035, 0xff909090, 0xff202020,
                                                     0xff9b0f0f, 0xff2731b9, 0xffd010b0, 0xff20d0d0};
    // Any player outside the table's range takes its first entry.
    return player >= 0 && player < static_cast<int>(kColours.size())
               ? kColours[static_cast<std::size_t>(player)]
               : kColours[0];
}

std::string teamColourMaskName(const std::string& pageName)
{
    static const std::string kSuffix = "_tcmask.png";
    // Digits are counted from position 5, just after "page-": "page-14-droid-hubs.png" stops at 7,
    // giving "page-14".
    std::size_t digits = 5;
    while (digits < pageName.size() && pageName[digits] >= '0' && pageName[digits] <= '9')
        ++digits;
    if (pageName.compare(0, 5, "page-") == 0 && digits > 5)
        return pageName.substr(0, digits) + kSuffix;
    // Otherwise everything from the last dot goes: "body.pcx" gives "body"; a name without a dot
    // is kept whole.
    const std::size_t dot = pageName.rfind('.');
    return (dot == std::string::npos ? pageName : pageName.substr(0, dot)) + kSuffix;
}

QImage withTeamColour(const QImage& page, const QImage& mask, QRgb colour)
{
    if (page.isNull() || mask.isNull())
        return page;
    // Both are converted to 32-bit formats so each row can be read as QRgb values, and the
    // caller's page stays as it was.
    QImage coloured = page.convertToFormat(QImage::Format_ARGB32);
    const QImage fitted = (mask.size() == page.size()
                               ? mask
                               : mask.scaled(page.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
                              .convertToFormat(QImage::Format_RGB32);
    // In 0..255 steps: texel + (colour - 127.5) * mask / 255, rounded.
    const auto channel = [](int texel, int team, int weight) {
        // Adding 255 away from zero before the truncating division rounds halves outward. Texel
        // 100, team 255, weight 102: 51000 + 26010 = 77010, plus 255 is 77265, divided by 510
        // gives 151, that is 100 + 127.5 * 102 / 255.
        const int moved = texel * 510 + (2 * team - 255) * weight;
        return std::clamp((moved + (moved >= 0 ? 255 : -255)) / 510, 0, 255);
    };
    for (int y = 0; y < coloured.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(coloured.scanLine(y));
        const auto* weights = reinterpret_cast<const QRgb*>(fitted.constScanLine(y));
        for (int x = 0; x < coloured.width(); ++x) {
            const int weight = qRed(weights[x]);
            // A weight of 0 would leave the texel unchanged, so it is skipped.
            if (weight == 0)
                continue;
            const QRgb texel = line[x];
            line[x] = qRgba(channel(qRed(texel), qRed(colour), weight),
                            channel(qGreen(texel), qGreen(colour), weight),
                            channel(qBlue(texel), qBlue(colour), weight), qAlpha(texel));
        }
    }
    return coloured;
}

} // namespace tallowmere
