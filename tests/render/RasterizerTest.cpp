#include "render/Rasterizer.h"

#include <gtest/gtest.h>

using namespace tallowmere;

namespace {

constexpr QRgb kBack = 0xff000000;

int countColour(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour ? 1 : 0;
    return count;
}

} // namespace

// Both windings fill the same pixels: the game's winding is not certain, so no face is culled.
TEST(RasterizerTest, DrawsBothWindings)
{
    const ScreenVertex a{2, 2, 1, 0, 0}, b{30, 2, 1, 1, 0}, c{2, 30, 1, 0, 1};
    Rasterizer clockwise(32, 32, kBack);
    clockwise.triangle(a, b, c, nullptr, qRgb(200, 0, 0), 1.0f);
    Rasterizer counter(32, 32, kBack);
    counter.triangle(a, c, b, nullptr, qRgb(200, 0, 0), 1.0f);
    EXPECT_GT(countColour(clockwise.image(), qRgb(200, 0, 0)), 300);
    EXPECT_EQ(clockwise.image(), counter.image());
}

TEST(RasterizerTest, NearerTriangleWinsWhateverTheOrder)
{
    const auto draw = [](bool nearFirst) {
        Rasterizer r(16, 16, kBack);
        const auto square = [&r](float depth, QRgb colour) {
            r.triangle({0, 0, depth}, {16, 0, depth}, {0, 16, depth}, nullptr, colour, 1.0f);
            r.triangle({16, 0, depth}, {16, 16, depth}, {0, 16, depth}, nullptr, colour, 1.0f);
        };
        if (nearFirst) {
            square(1, qRgb(0, 255, 0));
            square(2, qRgb(0, 0, 255));
        } else {
            square(2, qRgb(0, 0, 255));
            square(1, qRgb(0, 255, 0));
        }
        return r.takeImage();
    };
    for (const bool nearFirst : {true, false}) {
        const QImage image = draw(nearFirst);
        EXPECT_EQ(countColour(image, qRgb(0, 255, 0)), 16 * 16) << nearFirst;
    }
}

// The texture is sampled with v down the picture, and transparent texels leave the background.
TEST(RasterizerTest, SamplesTextureWithVDown)
{
    QImage texture(2, 2, QImage::Format_ARGB32);
    texture.setPixel(0, 0, qRgb(255, 0, 0));   // top left
    texture.setPixel(1, 0, qRgb(0, 255, 0));   // top right
    texture.setPixel(0, 1, qRgb(0, 0, 255));   // bottom left
    texture.setPixel(1, 1, qRgba(0, 0, 0, 0)); // bottom right, see-through
    Rasterizer r(20, 20, kBack);
    r.triangle({0, 0, 1, 0, 0}, {20, 0, 1, 1, 0}, {0, 20, 1, 0, 1}, &texture, 0, 1.0f);
    r.triangle({20, 0, 1, 1, 0}, {20, 20, 1, 1, 1}, {0, 20, 1, 0, 1}, &texture, 0, 1.0f);
    const QImage& image = r.image();
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(17, 2), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(2, 17), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(17, 17), kBack);
}
