// The map view's canvas: the picture fitted to the window as it grows, zoomed with the wheel about
// the pointer, panned by dragging, and painted pixel for pixel where the view says.

#include "ui/viewers/MapCanvas.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

using namespace tallowmere;

namespace {

// Every pixel its own colour, so a shown pixel tells where in the picture it came from.
QImage numberedPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + (y / 256)));
    return picture;
}

class MapCanvasTest : public ::testing::Test
{
protected:
    void show(const QImage& picture, QSize size)
    {
        m_picture = picture;
        canvas.resize(size);
        canvas.show();
        canvas.setPicture(picture);
    }

    void wheel(int notches, QPointF at)
    {
        QWheelEvent event(at, canvas.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&canvas, &event);
    }

    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(&canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(&canvas, (from + to) / 2);
        QTest::mouseMove(&canvas, to);
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, to);
    }

    // Each sampled screen pixel shows the picture's pixel under its centre (the scale is above 1,
    // so no smoothing mixes them). Centres within a tenth of a picture pixel of an edge between
    // two are left out: rounding may put them either side.
    void expectPaintedAsTheViewSays()
    {
        const QImage shown = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int compared = 0;
        for (int y = 1; y < canvas.height(); y += 7) {
            for (int x = 1; x < canvas.width(); x += 7) {
                const QPointF at = canvas.pictureAt(QPointF(x + 0.5, y + 0.5));
                const int px = static_cast<int>(std::floor(at.x()));
                const int py = static_cast<int>(std::floor(at.y()));
                const auto nearEdge = [](double v) { return std::fabs(v - std::round(v)) < 0.1; };
                if (!m_picture.rect().contains(px, py) || nearEdge(at.x()) || nearEdge(at.y()))
                    continue;
                ASSERT_EQ(shown.pixel(x, y), m_picture.pixel(px, py)) << x << "," << y;
                ++compared;
            }
        }
        EXPECT_GT(compared, 100);
    }

    QImage m_picture;
    MapCanvas canvas;
};

} // namespace

// Fitted, the picture fills the longer way of the window and is centred the other way, and stays
// fitted as the window grows or shrinks.
TEST_F(MapCanvasTest, TheFittedPictureGrowsWithTheWindow)
{
    const struct
    {
        QSize picture;
        QSize window;
        double scale;
        QPointF offset;
    } cases[] = {
        {{200, 100}, {400, 300}, 2.0, {0, 50}},  // a small picture is enlarged
        {{200, 100}, {800, 600}, 4.0, {0, 100}}, // and grows with the window
        {{1000, 500}, {400, 300}, 0.4, {0, 50}}, // a large one shrinks to fit
        {{100, 400}, {400, 200}, 0.5, {175, 0}}, // a tall one fills the height
    };
    for (const auto& c : cases) {
        show(numberedPicture(c.picture.width(), c.picture.height()), c.window);
        EXPECT_TRUE(canvas.fitted());
        EXPECT_DOUBLE_EQ(canvas.scale(), c.scale) << c.window.width();
        EXPECT_EQ(canvas.offset(), c.offset) << c.window.width();
    }
    canvas.resize(200, 150);
    EXPECT_DOUBLE_EQ(canvas.scale(), 0.375);
}

// The wheel zooms about the pointer: the picture's point under it stays there. Out, it stops
// where the whole picture is in view; in, at kMostScale.
TEST_F(MapCanvasTest, TheWheelZoomsAboutThePointer)
{
    show(numberedPicture(1000, 500), {400, 300});
    const QPointF at(300, 120);
    const QPointF held = canvas.pictureAt(at);
    wheel(3, at);
    EXPECT_FALSE(canvas.fitted());
    EXPECT_NEAR(canvas.scale(), 0.4 * std::pow(MapCanvas::kZoomPerNotch, 3), 1e-9);
    EXPECT_NEAR(canvas.pictureAt(at).x(), held.x(), 1e-9);
    EXPECT_NEAR(canvas.pictureAt(at).y(), held.y(), 1e-9);
    wheel(-20, at);
    EXPECT_DOUBLE_EQ(canvas.scale(), 0.4);
    wheel(100, at);
    EXPECT_DOUBLE_EQ(canvas.scale(), MapCanvas::kMostScale);
    // Zoomed, the window growing keeps the scale.
    canvas.resize(600, 400);
    EXPECT_DOUBLE_EQ(canvas.scale(), MapCanvas::kMostScale);
}

// A drag moves the picture with the pointer, never past its edges; a double click fits it again.
TEST_F(MapCanvasTest, DraggingPansWithinThePicture)
{
    show(numberedPicture(1000, 500), {400, 300});
    wheel(7, {200, 150}); // about 1.9 screen pixels a picture pixel
    const QPointF before = canvas.offset();
    drag({200, 150}, {150, 120});
    EXPECT_NEAR(canvas.offset().x(), before.x() - 50, 1e-9);
    EXPECT_NEAR(canvas.offset().y(), before.y() - 30, 1e-9);
    for (int i = 0; i < 10; ++i)
        drag({10, 10}, {390, 290});
    EXPECT_EQ(canvas.offset(), QPointF(0, 0)) << "the top left corner, no gap beyond it";
    for (int i = 0; i < 10; ++i)
        drag({390, 290}, {10, 10});
    EXPECT_NEAR(canvas.offset().x(), 400 - 1000 * canvas.scale(), 1e-9);
    EXPECT_NEAR(canvas.offset().y(), 300 - 500 * canvas.scale(), 1e-9);
    QTest::mouseDClick(&canvas, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(canvas.fitted());
    EXPECT_DOUBLE_EQ(canvas.scale(), 0.4);
}

// What is painted is the picture as the view places it, fitted, zoomed and panned.
TEST_F(MapCanvasTest, ThePaintShowsThePictureWhereTheViewSays)
{
    show(numberedPicture(64, 48), {300, 200}); // fitted: about 4 screen pixels a picture pixel
    expectPaintedAsTheViewSays();
    wheel(5, {100, 80});
    expectPaintedAsTheViewSays();
    drag({200, 150}, {120, 60});
    expectPaintedAsTheViewSays();
}
