#include "render/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace tallowmere {
namespace {

float edge(float ax, float ay, float bx, float by, float px, float py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

QRgb shade(QRgb colour, float light)
{
    const auto scale = [light](int channel) {
        return std::clamp(static_cast<int>(channel * light + 0.5f), 0, 255);
    };
    return qRgb(scale(qRed(colour)), scale(qGreen(colour)), scale(qBlue(colour)));
}

// The texel a coordinate (in texels) falls on, on a page of `size` texels that repeats. Values that
// no int holds (a hostile model's 1e30, infinity, not a number) land on texel 0.
int wrapTexel(float coordinate, int size)
{
    // Nearly every coordinate lies on the page, where dropping the fraction is the floor.
    if (coordinate >= 0 && coordinate < static_cast<float>(size))
        return static_cast<int>(coordinate);
    const float cell = std::floor(coordinate);
    if (!(std::fabs(cell) < 16777216.0f)) // 2^24: every float below it is an exact integer
        return 0;
    const int texel = static_cast<int>(cell);
    return texel >= 0 && texel < size ? texel : ((texel % size) + size) % size;
}

// A texture page's 32-bit texels, read without asking the picture for each row.
struct Texels
{
    const QRgb* bits = nullptr;
    std::size_t perLine = 0;
    int width = 1;
    int height = 1;
};

// The pixels of a row, counted from the left of a triangle's box, that may lie inside it.
struct Span
{
    int first;
    int last;

    // Narrows the span to where `start + step * k`, a weight `k` pixels along, is not negative,
    // give or take a pixel.
    void keepWhereNotNegative(float start, float step)
    {
        if (step == 0) {
            if (start < 0)
                last = first - 1;
            return;
        }
        // The pixel where the weight crosses zero, kept within the row before it becomes an int.
        // A weight that is not a number leaves the whole row to the test per pixel.
        const float crossing = -start / step;
        if (std::isnan(crossing))
            return;
        const int k = static_cast<int>(std::clamp(crossing, -2.0f, static_cast<float>(last) + 2.0f));
        if (step > 0)
            first = std::max(first, k - 1);
        else
            last = std::min(last, k + 1);
    }
};

// A float pixel position as an int, for positions known to lie within +-1e5.
bool onScreen(float x, float y)
{
    return std::fabs(x) < 1e5f && std::fabs(y) < 1e5f;
}

} // namespace

Rasterizer::Rasterizer(int width, int height, QRgb background)
    : m_image(FrameMemory::picture(std::max(width, 1), std::max(height, 1))),
      m_depthMemory(static_cast<std::size_t>(std::max(width, 1)) *
                    static_cast<std::size_t>(std::max(height, 1)) * sizeof(float)),
      m_depth(static_cast<float*>(m_depthMemory.data())), m_width(std::max(width, 1)),
      m_height(std::max(height, 1))
{
    if (m_image.isNull())
        throw std::bad_alloc();
    m_image.fill(background);
    std::fill_n(m_depth, static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height),
                std::numeric_limits<float>::infinity());
}

QImage Rasterizer::takeImage()
{
    return std::exchange(m_image, QImage());
}

void Rasterizer::plot(int x, int y, float depth, QRgb colour)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    float& stored = m_depth[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                            static_cast<std::size_t>(x)];
    if (depth > stored)
        return;
    stored = depth;
    reinterpret_cast<QRgb*>(m_image.scanLine(y))[x] = colour;
}

void Rasterizer::triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                          const QImage* texture, QRgb flat, float light)
{
    const float area = edge(a.x, a.y, b.x, b.y, c.x, c.y);
    if (!(std::fabs(area) > 1e-6f)) // degenerate, or not a number
        return;
    if (!std::isfinite(a.x + b.x + c.x + a.y + b.y + c.y))
        return;
    const float minX = std::min({a.x, b.x, c.x});
    const float maxX = std::max({a.x, b.x, c.x});
    const float minY = std::min({a.y, b.y, c.y});
    const float maxY = std::max({a.y, b.y, c.y});
    const int x0 = std::max(0, static_cast<int>(std::floor(std::max(minX, -1.0f))));
    const int x1 =
        std::min(m_width - 1, static_cast<int>(std::ceil(std::min(maxX, static_cast<float>(m_width)))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::max(minY, -1.0f))));
    const int y1 =
        std::min(m_height - 1, static_cast<int>(std::ceil(std::min(maxY, static_cast<float>(m_height)))));
    if (x0 > x1 || y0 > y1)
        return;
    m_work += static_cast<std::uint64_t>(x1 - x0 + 1) * static_cast<std::uint64_t>(y1 - y0 + 1);

    // Copies: the loops below write the picture and the depths through pointers, and the compiler
    // would otherwise read every corner's fields again after each pixel written.
    const ScreenVertex va = a;
    const ScreenVertex vb = b;
    const ScreenVertex vc = c;
    const bool textured = texture && !texture->isNull() && texture->depth() == 32;
    const Texels texels = textured ? Texels{reinterpret_cast<const QRgb*>(texture->constBits()),
                                            static_cast<std::size_t>(texture->bytesPerLine()) / sizeof(QRgb),
                                            texture->width(), texture->height()}
                                   : Texels{};
    const float twf = static_cast<float>(texels.width);
    const float thf = static_cast<float>(texels.height);
    light = light > 0 ? std::min(light, 1.0f) : 0.0f; // also for a light that is not a number
    const QRgb flatShaded = shade(flat, light);
    const int lightScale = static_cast<int>(light * 256.0f + 0.5f);
    const float inverseArea = 1.0f / area;
    // The barycentric weights change by a fixed step from one pixel to the next along a row.
    const float stepA = (vb.y - vc.y) * inverseArea;
    const float stepB = (vc.y - va.y) * inverseArea;
    const float stepC = -(stepA + stepB);
    QRgb* const pixels = reinterpret_cast<QRgb*>(m_image.bits());
    const std::size_t pixelsPerLine = static_cast<std::size_t>(m_image.bytesPerLine()) / sizeof(QRgb);
    const int lastStep = x1 - x0;
    for (int y = y0; y <= y1; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        const float px0 = static_cast<float>(x0) + 0.5f;
        // Positive inside whichever way the triangle winds.
        const float rowA = edge(vb.x, vb.y, vc.x, vc.y, px0, py) * inverseArea;
        const float rowB = edge(vc.x, vc.y, va.x, va.y, px0, py) * inverseArea;
        // Only the part of the row where all three weights can be positive is walked: a thin
        // slanted triangle's box is mostly outside it. The span is widened by a pixel each way
        // so that rounding never loses a pixel; the test per pixel below stays exact.
        Span span{0, lastStep};
        span.keepWhereNotNegative(rowA, stepA);
        span.keepWhereNotNegative(rowB, stepB);
        span.keepWhereNotNegative(1.0f - rowA - rowB, stepC);
        if (span.first > span.last)
            continue;
        QRgb* row = pixels + static_cast<std::size_t>(y) * pixelsPerLine;
        float* depthRow = m_depth + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
        const float pxFirst = static_cast<float>(x0 + span.first) + 0.5f;
        float wa = edge(vb.x, vb.y, vc.x, vc.y, pxFirst, py) * inverseArea;
        float wb = edge(vc.x, vc.y, va.x, va.y, pxFirst, py) * inverseArea;
        const int xEnd = x0 + span.last;
        for (int x = x0 + span.first; x <= xEnd; ++x, wa += stepA, wb += stepB) {
            const float wc = 1.0f - wa - wb;
            if (wa < 0 || wb < 0 || wc < 0)
                continue;
            const float depth = wa * va.depth + wb * vb.depth + wc * vc.depth;
            if (depth > depthRow[x])
                continue;
            QRgb colour = flatShaded;
            if (textured) {
                const float u = wa * va.u + wb * vb.u + wc * vc.u;
                const float v = wa * va.v + wb * vb.v + wc * vc.v;
                const int tx = wrapTexel(u * twf, texels.width);
                const int ty = wrapTexel(v * thf, texels.height);
                const QRgb texel =
                    texels.bits[static_cast<std::size_t>(ty) * texels.perLine + static_cast<std::size_t>(tx)];
                if (qAlpha(texel) == 0)
                    continue;
                colour = qRgb((qRed(texel) * lightScale) >> 8, (qGreen(texel) * lightScale) >> 8,
                              (qBlue(texel) * lightScale) >> 8);
            }
            depthRow[x] = depth;
            row[x] = colour;
        }
    }
}

void Rasterizer::line(const ScreenVertex& a, const ScreenVertex& b, QRgb colour)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float length = std::max(std::fabs(dx), std::fabs(dy));
    if (!(length < 1e5f) || !onScreen(a.x, a.y) || !onScreen(b.x, b.y))
        return;
    const int steps = std::max(1, static_cast<int>(std::ceil(length)));
    m_work += static_cast<std::uint64_t>(steps);
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        const float depth = a.depth + (b.depth - a.depth) * t;
        plot(static_cast<int>(std::floor(a.x + dx * t)), static_cast<int>(std::floor(a.y + dy * t)),
             depth - 1e-3f, colour);
    }
}

void Rasterizer::marker(const ScreenVertex& p, int size, QRgb colour)
{
    if (!onScreen(p.x, p.y))
        return;
    const int cx = static_cast<int>(std::floor(p.x));
    const int cy = static_cast<int>(std::floor(p.y));
    for (int y = cy - size / 2; y < cy - size / 2 + size; ++y)
        for (int x = cx - size / 2; x < cx - size / 2 + size; ++x)
            plot(x, y, -std::numeric_limits<float>::infinity(), colour);
}

} // namespace tallowmere
