// Team colour: the players' colours laid on a texture page where its mask says, as the game does.
#include "render/TeamColour.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tallowmere;

namespace {

bool near(QRgb a, QRgb b, int tolerance = 1)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance && qAlpha(a) == qAlpha(b);
}

} // namespace

TEST(TeamColour, TheMaskOfAPage)
{
    const struct
    {
        const char* page;
        const char* mask;
    } cases[] = {
        {"page-14-droid-hubs.png", "page-14_tcmask.png"},
        {"page-7-barbarians-arizona.pcx", "page-7_tcmask.png"},
        {"page-110-lab-hq_nex.png", "page-110_tcmask.png"},
        {"page-12.png", "page-12_tcmask.png"},
        {"mybody.png", "mybody_tcmask.png"},
        {"page-x.pcx", "page-x_tcmask.png"},
        {"noextension", "noextension_tcmask.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(teamColourMaskName(c.page), c.mask) << c.page;
}

// Each texel moves by (colour - half) times the mask: nothing where the mask is black, all the way
// where it is white, kept within 0..255, its alpha untouched.
TEST(TeamColour, TheMaskSaysHowMuchEachTexelTakes)
{
    const struct
    {
        const char* what;
        QRgb texel;
        int mask;
        QRgb colour;
        QRgb result;
    } cases[] = {
        {"no mask", 0xff0ac81e, 0, 0xff9b0f0f, 0xff0ac81e},
        {"half grey under a full mask takes the colour", 0xff808080, 255, 0xff107010, 0xff117111},
        {"lighter than half grey stays lighter", 0xffc0c0c0, 255, 0xff2731b9, 0xff6872fa},
        {"kept within 0..255", 0xfff0f010, 255, 0xffffffff, 0xffffff90},
        {"and not below 0", 0xff101010, 255, 0xff000000, 0xff000000},
        {"half a mask, half the way", 0xff646464, 128, 0xffff0000, 0xffa42424},
        {"alpha kept", 0x40808080, 255, 0xffd010b0, 0x40d111b1},
    };
    const int count = static_cast<int>(std::size(cases));
    QImage page(count, 1, QImage::Format_ARGB32);
    QImage mask(count, 1, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i) {
        page.setPixel(i, 0, cases[i].texel);
        mask.setPixel(i, 0, qRgb(cases[i].mask, 0, 0)); // the red channel is the mask
    }
    for (int i = 0; i < count; ++i) {
        const QImage coloured = withTeamColour(page, mask, cases[i].colour);
        ASSERT_EQ(coloured.size(), page.size());
        EXPECT_TRUE(near(coloured.pixel(i, 0), cases[i].result))
            << cases[i].what << ": " << std::hex << coloured.pixel(i, 0) << ", want " << cases[i].result;
    }
}

// A mask of another size is stretched over the page; without a mask or a page nothing changes.
TEST(TeamColour, AMaskOfAnotherSizeAndNone)
{
    QImage page(16, 16, QImage::Format_ARGB32);
    page.fill(0xff808080);
    QImage mask(2, 2, QImage::Format_RGB32);
    mask.fill(0xff000000);
    mask.setPixel(0, 0, 0xffffffff);
    mask.setPixel(0, 1, 0xffffffff);
    const QImage coloured = withTeamColour(page, mask, playerColour(4));
    EXPECT_TRUE(near(coloured.pixel(0, 0), 0xff9c1010)) << std::hex << coloured.pixel(0, 0);
    EXPECT_TRUE(near(coloured.pixel(0, 15), 0xff9c1010));
    EXPECT_TRUE(near(coloured.pixel(15, 8), 0xff808080));

    EXPECT_EQ(withTeamColour(page, QImage(), playerColour(4)), page);
    EXPECT_TRUE(withTeamColour(QImage(), mask, playerColour(4)).isNull());
}

TEST(TeamColour, EightPlayers)
{
    EXPECT_EQ(playerColour(0), 0xff107010u); // green
    EXPECT_EQ(playerColour(5), 0xff2731b9u); // blue
    EXPECT_EQ(playerColour(7), 0xff20d0d0u); // cyan
    EXPECT_EQ(playerColour(8), playerColour(0));
    EXPECT_EQ(playerColour(-1), playerColour(0));
}
