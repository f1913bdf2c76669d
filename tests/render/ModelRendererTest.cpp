#include "render/ModelRenderer.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tallowmere;

namespace {

constexpr QRgb kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kWhite = 0xffffffff;

// A page of four quarters: red top left, green top right, blue bottom left, white bottom right.
QImage quarters()
{
    QImage page(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            page.setPixel(x, y, y < 32 ? (x < 32 ? kRed : kGreen) : (x < 32 ? kBlue : kWhite));
    return page;
}

// A square facing the viewer at yaw 0 and pitch 0, the page laid on it upright: the point at the
// upper left (-1, 1) takes the page's top left corner (0, 0).
PieModel square(const std::vector<int>& order)
{
    PieModel model;
    model.version = 3;
    PieLevel level;
    level.points = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const PieTexCoord uv[] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    PiePolygon polygon;
    polygon.flags = PiePolygon::kTextured;
    for (const int i : order) {
        polygon.indices.push_back(i);
        polygon.texCoords.push_back(uv[i]);
    }
    level.polygons.push_back(polygon);
    model.levels.push_back(level);
    return model;
}

ModelRenderOptions straightOn(int side)
{
    ModelRenderOptions view;
    view.size = QSize(side, side);
    view.yaw = 0;
    view.pitch = 0;
    return view;
}

// The picture the square should give: each quarter of the square in its colour, the background
// around it. The square's half side is 0.45 of the picture over the bounding radius sqrt(2).
QImage expectedSquare(int side, const QRgb colours[4], float light)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(kModelBackground);
    const float half = static_cast<float>(side) * 0.45f / std::sqrt(2.0f);
    const float centre = static_cast<float>(side) / 2;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float px = static_cast<float>(x) + 0.5f - centre;
            const float py = static_cast<float>(y) + 0.5f - centre;
            if (std::fabs(px) >= half || std::fabs(py) >= half)
                continue;
            const QRgb c = colours[(py < 0 ? 0 : 2) + (px < 0 ? 0 : 1)];
            image.setPixel(x, y,
                           qRgb(static_cast<int>(qRed(c) * light + 0.5f),
                                static_cast<int>(qGreen(c) * light + 0.5f),
                                static_cast<int>(qBlue(c) * light + 0.5f)));
        }
    return image;
}

// The share of pixels that differ by more than `tolerance` in any channel.
double differing(const QImage& a, const QImage& b, int tolerance = 40)
{
    if (a.size() != b.size())
        return 1.0;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++count;
        }
    return static_cast<double>(count) / (a.width() * a.height());
}

// The light on a face that looks straight at the viewer.
float facingLight()
{
    const float z = 0.7f / std::sqrt(0.4f * 0.4f + 0.6f * 0.6f + 0.7f * 0.7f);
    return 0.45f + 0.55f * z;
}

} // namespace

// One picture per way of getting a square wrong: the page upside down (v up), mirrored, the quad
// fanned wrongly, one face culled, or no texture. Both windings and the version 2 quad give the
// same upright picture.
TEST(ModelRendererTest, SquareMatchesItsReference)
{
    const QRgb upright[4] = {kRed, kGreen, kBlue, kWhite};
    const QRgb grey[4] = {kModelFlatGrey, kModelFlatGrey, kModelFlatGrey, kModelFlatGrey};
    const struct
    {
        const char* what;
        std::vector<int> order;
        bool textured;
        const QRgb* colours;
    } cases[] = {
        {"quad, counter-clockwise", {0, 1, 2, 3}, true, upright},
        {"quad, clockwise", {3, 2, 1, 0}, true, upright},
        {"quad from another corner", {2, 3, 0, 1}, true, upright},
        {"no page", {0, 1, 2, 3}, false, grey},
    };
    for (const auto& c : cases) {
        const QImage picture =
            renderModel(square(c.order), c.textured ? quarters() : QImage(), straightOn(96));
        EXPECT_LT(differing(picture, expectedSquare(96, c.colours, facingLight())), 0.03) << c.what;
    }
    // The reference itself tells the faults apart.
    const QImage good = renderModel(square({0, 1, 2, 3}), quarters(), straightOn(96));
    const QRgb vUp[4] = {kBlue, kWhite, kRed, kGreen};
    const QRgb mirrored[4] = {kGreen, kRed, kWhite, kBlue};
    EXPECT_GT(differing(good, expectedSquare(96, vUp, facingLight())), 0.2);
    EXPECT_GT(differing(good, expectedSquare(96, mirrored, facingLight())), 0.2);
    EXPECT_GT(differing(good, expectedSquare(96, grey, facingLight())), 0.2);
}

// Turned half way round, the square shows its back, mirrored: both faces are drawn.
TEST(ModelRendererTest, BackFaceIsDrawnMirrored)
{
    ModelRenderOptions view = straightOn(96);
    view.yaw = 180;
    const QImage back = renderModel(square({0, 1, 2, 3}), quarters(), view);
    const QRgb mirrored[4] = {kGreen, kRed, kWhite, kBlue};
    EXPECT_LT(differing(back, expectedSquare(96, mirrored, facingLight())), 0.03);
}

// Team colour: an animated polygon shows the chosen frame, frames laid across the page.
TEST(ModelRendererTest, TeamFrameMovesAcrossThePage)
{
    QImage page(64, 8, QImage::Format_ARGB32);
    const QRgb frameColours[8] = {kRed,       kGreen,     kBlue,      kWhite,
                                  0xffffff00, 0xff00ffff, 0xffff00ff, 0xff808080};
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 8; ++y)
            page.setPixel(x, y, frameColours[x / 8]);
    PieModel model = square({0, 1, 2, 3});
    PiePolygon& polygon = model.levels[0].polygons[0];
    polygon.flags |= PiePolygon::kAnimated;
    polygon.frames = 8;
    polygon.frameWidth = 0.125f;
    polygon.frameHeight = 1;
    for (PieTexCoord& t : polygon.texCoords)
        t.u *= 0.125f;
    for (const int frame : {0, 3, 7}) {
        ModelRenderOptions view = straightOn(64);
        view.teamFrame = frame;
        const QImage picture = renderModel(model, page, view);
        const QRgb seen = picture.pixel(32, 32);
        const QRgb wanted = frameColours[frame];
        EXPECT_NEAR(qRed(seen), qRed(wanted) * facingLight(), 2) << frame;
        EXPECT_NEAR(qGreen(seen), qGreen(wanted) * facingLight(), 2) << frame;
        EXPECT_NEAR(qBlue(seen), qBlue(wanted) * facingLight(), 2) << frame;
    }
}

// Wireframe draws the outline only; connectors (written Z up) are marked where they are.
TEST(ModelRendererTest, WireframeAndConnectors)
{
    PieModel model = square({0, 1, 2, 3});
    model.levels[0].connectors = {{1, 0, 1}}; // x 1, up 1: the upper right corner
    ModelRenderOptions view = straightOn(96);
    view.wireframe = true;
    view.connectors = true;
    const QImage picture = renderModel(model, quarters(), view);
    EXPECT_EQ(picture.pixel(30, 30), kModelBackground); // inside the square: no face
    const int corner = 48 + static_cast<int>(96 * 0.45f / std::sqrt(2.0f));
    EXPECT_EQ(picture.pixel(corner, 96 - corner), 0xffffd000u);
    int edge = 0;
    for (int x = 0; x < 96; ++x)
        edge += picture.pixel(x, 48) != kModelBackground ? 1 : 0;
    EXPECT_GE(edge, 2); // the left and right sides cross the middle row
    EXPECT_LE(edge, 6);
}

// One level at a time, or all of them.
TEST(ModelRendererTest, LevelChoice)
{
    PieModel model = square({0, 1, 2, 3});
    PieModel second = square({0, 1, 2, 3});
    for (PiePoint& p : second.levels[0].points)
        p.x += 4; // beside the first
    model.levels.push_back(second.levels[0]);
    const auto covered = [&model](int level) {
        ModelRenderOptions view = straightOn(96);
        view.level = level;
        const QImage picture = renderModel(model, QImage(), view);
        int count = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x)
                count += picture.pixel(x, y) != kModelBackground ? 1 : 0;
        return count;
    };
    const int one = covered(0);
    EXPECT_GT(one, 1000);
    EXPECT_EQ(covered(1), one); // each alone is fitted to the picture the same way
    EXPECT_LT(covered(ModelRenderOptions::kAllLevels), one); // both: fitted smaller
    EXPECT_GT(covered(ModelRenderOptions::kAllLevels), 0);
}

// Frame sizes a hostile model gives its animated polygons: the chosen team frame must never
// compute a frame count or a texel from a float too large for an int.
TEST(ModelRendererTest, TinyAndHugeFrameSizesDrawSafely)
{
    const float sizes[][2] = {{1e-30f, 0.5f},
                              {1e30f, 1e30f},
                              {0.5f, std::numeric_limits<float>::infinity()},
                              {std::numeric_limits<float>::quiet_NaN(), 0.5f}};
    for (const auto& size : sizes) {
        PieModel model = square({0, 1, 2, 3});
        PiePolygon& polygon = model.levels[0].polygons[0];
        polygon.flags |= PiePolygon::kAnimated;
        polygon.frames = 8;
        polygon.frameWidth = size[0];
        polygon.frameHeight = size[1];
        ModelRenderOptions view = straightOn(32);
        view.teamFrame = 7;
        const QImage image = renderModel(model, quarters(), view);
        EXPECT_EQ(image.size(), QSize(32, 32)) << size[0] << " " << size[1];
    }
}

// A drawing within a budget: all of it when the budget allows, the first polygons when it runs
// out, nothing once cancelled; what is drawn is drawn as without a budget.
TEST(ModelRendererTest, ABudgetBoundsTheWorkAndCancelStopsIt)
{
    PieModel model = square({0, 1, 2, 3});
    model.levels[0].polygons.assign(1000, model.levels[0].polygons[0]);
    const ModelRenderOptions view = straightOn(64);
    const QImage whole = renderModel(model, quarters(), view);
    const struct
    {
        const char* what;
        std::uint64_t pixels;
        bool cancel;
        RenderOutcome outcome;
    } cases[] = {
        {"no limit", 0, false, RenderOutcome::Complete},
        {"room for all", 64ull * 64 * 2000, false, RenderOutcome::Complete},
        {"room for a few", 64ull * 64 * 10, false, RenderOutcome::Partial},
        {"cancelled", 0, true, RenderOutcome::Cancelled},
    };
    for (const auto& c : cases) {
        int asked = 0;
        RenderBudget budget;
        budget.pixels = c.pixels;
        if (c.cancel)
            budget.cancelled = [&asked] { return ++asked > 2; };
        RenderOutcome outcome = RenderOutcome::Complete;
        const QImage picture = renderModel(model, quarters(), view, budget, &outcome);
        EXPECT_EQ(outcome, c.outcome) << c.what;
        if (c.outcome == RenderOutcome::Cancelled) {
            EXPECT_TRUE(picture.isNull()) << c.what;
        } else {
            EXPECT_EQ(picture, whole) << c.what << ": the same square, drawn again and again";
        }
        if (c.cancel) {
            EXPECT_EQ(asked, 3) << "asked every few polygons, and no more once cancelled";
        }
    }
}
