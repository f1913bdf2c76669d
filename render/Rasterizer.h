#pragma once

#include "render/FrameMemory.h"

#include <QImage>

#include <cstdint>

namespace tallowmere {

// One corner of a triangle on the screen: pixel position (x right, y down), depth (smaller is
// nearer) and texture coordinates (0..1, v down the picture).
struct ScreenVertex
{
    float x = 0;
    float y = 0;
    float depth = 0;
    float u = 0;
    float v = 0;
};

// Draws z-buffered triangles into a picture of a fixed size: textured (nearest texel, repeating)
// or in a flat colour, lit by a factor per triangle. Both faces of every triangle are drawn. The
// picture and the depths live in FrameMemory, so that one frame after another costs no fresh memory.
class Rasterizer
{
public:
    Rasterizer(int width, int height, QRgb background);

    // `texture` may be null: the triangle is filled with `flat`. `light` scales the colour (0..1).
    // A texel whose alpha is 0 is not drawn, so cut-out parts of a texture page stay see-through.
    void triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const QImage* texture,
                  QRgb flat, float light);
    // A line drawn over everything at its depth (a small bias keeps it in front of its own face).
    void line(const ScreenVertex& a, const ScreenVertex& b, QRgb colour);
    // A filled square of `size` pixels centred on `p`, drawn over everything.
    void marker(const ScreenVertex& p, int size, QRgb colour);

    const QImage& image() const { return m_image; }
    // The pixels the triangles' bounding boxes covered so far, a measure of the work done.
    std::uint64_t work() const { return m_work; }
    QImage takeImage();

private:
    void plot(int x, int y, float depth, QRgb colour);

    QImage m_image;
    FrameMemory::Block m_depthMemory;
    float* m_depth; // one per pixel, row by row, in m_depthMemory
    int m_width;
    int m_height;
    std::uint64_t m_work = 0;
};

} // namespace tallowmere
