#include "render/Rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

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

// A hostile model's numbers (texture coordinates of 1e30, infinities, not-a-number, a light of
// 1e30) reach the rasterizer as floats; each must pick some texel or nothing, never cast a float
// too large for an int (the sanitizer build checks the casts).
TEST(RasterizerTest, NumbersNoIntHoldsDrawSafely)
{
    QImage texture(4, 4, QImage::Format_ARGB32);
    texture.fill(qRgb(10, 200, 30));
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* what;
        float u;
        float v;
        float x;
        float light;
        int drawn; // 1 drawn, 0 not, -1 either: only the casts are checked
    } cases[] = {
        {"u of 1e30", 1e30f, 0, 30, 1, 1},        {"v of -1e30", 0, -1e30f, 30, 1, 1},
        {"u infinite", inf, 0, 30, 1, 1},         {"v not a number", 0, nan, 30, 1, 1},
        {"light of 1e30", 0, 0, 30, 1e30f, 1},    {"light not a number", 0, 0, 30, nan, -1},
        {"corner at 1e30", 0, 0, 1e30f, 1, -1},   {"corner at -1e30", 0, 0, -1e30f, 1, -1},
        {"corner not a number", 0, 0, nan, 1, 0},
    };
    for (const auto& c : cases) {
        Rasterizer r(32, 32, kBack);
        const ScreenVertex a{2, 2, 1, c.u, c.v}, b{c.x, 2, 1, c.u, c.v}, d{2, 30, 1, c.u, c.v};
        r.triangle(a, b, d, &texture, 0, c.light);
        r.line(a, b, qRgb(255, 255, 255));
        r.line({c.x, c.x, 0}, {c.x, c.x, 0}, qRgb(255, 255, 255));
        r.marker({c.x, c.x, 0}, 3, qRgb(255, 255, 255));
        if (c.drawn >= 0) {
            EXPECT_EQ(countColour(r.image(), kBack) < 32 * 32 - 100, c.drawn == 1) << c.what;
        }
    }
}

// Long thin triangles at every slant, as a turned model shows them edge on: the pixels drawn are
// exactly those whose centres lie inside (pixels within a hair of an edge may go either way).
TEST(RasterizerTest, SliversDrawEveryPixelInside)
{
    const struct
    {
        const char* what;
        ScreenVertex a, b, c;
    } cases[] = {
        {"shallow, rising", {1, 40, 1}, {63, 30, 1}, {63, 33, 1}},
        {"shallow, falling", {1, 10, 1}, {63, 24, 1}, {1, 12, 1}},
        {"steep", {20, 1, 1}, {23, 1, 1}, {40, 63, 1}},
        {"diagonal sliver", {0.5f, 0.2f, 1}, {63.7f, 62.1f, 1}, {63.9f, 63.8f, 1}},
        {"needle off the left edge", {-30, 20, 1}, {50, 21, 1}, {50, 24, 1}},
        {"wide, upside down", {2, 60, 1}, {62, 58, 1}, {31, 5, 1}},
    };
    constexpr QRgb kInk = 0xff20c040;
    for (const auto& c : cases) {
        Rasterizer r(64, 64, kBack);
        r.triangle(c.a, c.b, c.c, nullptr, kInk, 1.0f);
        const auto side = [](const ScreenVertex& p, const ScreenVertex& q, double x, double y) {
            const double px = static_cast<double>(p.x), py = static_cast<double>(p.y),
                         qx = static_cast<double>(q.x), qy = static_cast<double>(q.y);
            return (qx - px) * (y - py) - (qy - py) * (x - px);
        };
        const double area = side(c.a, c.b, static_cast<double>(c.c.x), static_cast<double>(c.c.y));
        int inside = 0;
        int wrong = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double weights[3] = {side(c.b, c.c, px, py) / area, side(c.c, c.a, px, py) / area,
                                           side(c.a, c.b, px, py) / area};
                const double nearest = std::min({weights[0], weights[1], weights[2]});
                if (std::fabs(nearest) < 1e-3)
                    continue;
                inside += nearest > 0 ? 1 : 0;
                wrong += (nearest > 0) != (r.image().pixel(x, y) == kInk) ? 1 : 0;
            }
        }
        EXPECT_GT(inside, 20) << c.what;
        EXPECT_EQ(wrong, 0) << c.what;
    }
}
