/*
 * Draws a PieModel as an orthographic picture through a Rasterizer. boundsOf finds a sphere around
 * the shown levels, and Camera turns each point by yaw and pitch and scales that sphere to fit the
 * view. renderModel then walks each shown level's polygons and splits each into a fan of
 * triangles, which are flat-shaded and optionally textured, or drawn as outlines in wireframe.
 * Animated polygons shift their texture coordinates to the frame chosen by the team frame. A
 * budget can end drawing early with a partial picture, and a cancel callback can end it with no
 * picture.
 */
#include "render/ModelRenderer.h"

#include "render/Rasterizer.h"

#include <algorithm>
#include <cmath>

namespace tallowmere {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr QRgb kWireColour = 0xffe8e8e8;
constexpr QRgb kConnectorColour = 0xffffd000;

struct Vec3
{
    float x = 0;
    float y = 0;
    float z = 0;
};

Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// kAllLevels shows every level, and any other value shows only the level with that index.
bool shows(int level, std::size_t index)
{
    return level == ModelRenderOptions::kAllLevels || static_cast<std::size_t>(level) == index;
}

struct Bounds
{
    Vec3 centre;
    float radius = 0;
};

// The centre is the middle of the box around the shown points, and the radius is the farthest
// shown point from it. With no shown points, both are zero, and the camera then uses a radius of
// 1e-3.
Bounds boundsOf(const PieModel& model, int level)
{
    Vec3 low{1e30f, 1e30f, 1e30f};
    Vec3 high{-1e30f, -1e30f, -1e30f};
    bool any = false;
    for (std::size_t i = 0; i < model.levels.size(); ++i) {
        if (!shows(level, i))
            continue;
        for (const PiePoint& p : model.levels[i].points) {
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
            any = true;
        }
    }
    if (!any)
        return {};
    Bounds bounds;
    bounds.centre = {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    for (std::size_t i = 0; i < model.levels.size(); ++i) {
        if (!shows(level, i))
            continue;
        for (const PiePoint& p : model.levels[i].points) {
            const Vec3 d = Vec3{p.x, p.y, p.z} - bounds.centre;
            bounds.radius = std::max(bounds.radius, std::sqrt(dot(d, d)));
        }
    }
    return bounds;
}

// Model space to view space and on to the screen: an orthographic view of the turned model.
class Camera
{
public:
    Camera(const ModelRenderOptions& view, const Bounds& bounds) : m_centre(bounds.centre)
    {
        const float yaw = view.yaw * kPi / 180.0f;
        const float pitch = view.pitch * kPi / 180.0f;
        m_cosYaw = std::cos(yaw);
        m_sinYaw = std::sin(yaw);
        m_cosPitch = std::cos(pitch);
        m_sinPitch = std::sin(pitch);
        // At zoom 1, the sphere fills 45% of the shorter side. For example, a 200x100 view with
        // radius 10 gives 45 / 10 = 4.5 pixels per unit, and zoom is clamped to 0.01 to 100 first.
        const float fit = static_cast<float>(std::min(view.size.width(), view.size.height())) * 0.45f;
        m_scale = fit / std::max(bounds.radius, 1e-3f) * std::clamp(view.zoom, 0.01f, 100.0f);
        m_halfWidth = static_cast<float>(view.size.width()) / 2;
        m_halfHeight = static_cast<float>(view.size.height()) / 2;
    }

    Vec3 toView(const PiePoint& p) const
    {
        const Vec3 d = Vec3{p.x, p.y, p.z} - m_centre;
        // Yaw about Y, then pitch about X: a positive pitch looks down onto the model's top.
        const float x = d.x * m_cosYaw + d.z * m_sinYaw;
        const float z1 = -d.x * m_sinYaw + d.z * m_cosYaw;
        const float y = d.y * m_cosPitch + z1 * m_sinPitch;
        const float z = -d.y * m_sinPitch + z1 * m_cosPitch;
        return {x, y, z};
    }

    ScreenVertex toScreen(const Vec3& v) const
    {
        ScreenVertex s;
        s.x = m_halfWidth + v.x * m_scale;
        // Screen Y grows downward, so view Y is subtracted.
        s.y = m_halfHeight - v.y * m_scale;
        s.depth = v.z; // Z points away from the viewer
        return s;
    }

private:
    Vec3 m_centre;
    float m_cosYaw = 1, m_sinYaw = 0, m_cosPitch = 1, m_sinPitch = 0;
    float m_scale = 1;
    float m_halfWidth = 0, m_halfHeight = 0;
};

// The offset of an animated polygon's frame on its page: frames run across, then down a row.
PieTexCoord frameOffset(const PiePolygon& polygon, int frame)
{
    // Coordinates are left alone for polygons that are not animated, have one frame, have a frame
    // width that is not positive (NaN included) or have a non-finite frame height.
    if (!(polygon.flags & PiePolygon::kAnimated) || polygon.frames <= 1 || !(polygon.frameWidth > 0) ||
        !std::isfinite(polygon.frameHeight))
        return {};
    // The team frame is clamped to the team frames, then wrapped by the polygon's frame count, so
    // a polygon with fewer frames repeats them.
    const int chosen = std::clamp(frame, 0, ModelRenderOptions::kTeamFrames - 1) % polygon.frames;
    // More frames to a row than there are frames change nothing; a tiny width must not overflow.
    const float across = std::min(1.0f / polygon.frameWidth + 1e-3f, static_cast<float>(polygon.frames));
    // With frameWidth 0.25, frameHeight 0.5 and 6 frames, across is min(4.001, 6), giving 4 frames
    // to a row. A chosen frame of 5 then lands in column 1 of row 1, at offset (0.25, 0.5). The
    // 1e-3 keeps a width of 0.25 from flooring to 3.
    const int perRow = std::max(1, static_cast<int>(std::floor(across)));
    return {static_cast<float>(chosen % perRow) * polygon.frameWidth,
            static_cast<float>(chosen / perRow) * polygon.frameHeight};
}

} // namespace

// Draws with a default budget and no outcome reported.
QImage renderModel(const PieModel& model, const QImage& texture, const ModelRenderOptions& view)
{
    return renderModel(model, texture, view, {}, nullptr);
}

// Negative sizes count as zero. A 1000x1000 picture may draw 64,000,000 pixels, unless
// kInteractiveRenderBudget is larger.
std::uint64_t savedPictureRenderBudget(const QSize& size)
{
    constexpr std::uint64_t kCoverings = 64;
    const std::uint64_t area = static_cast<std::uint64_t>(std::max(size.width(), 0)) *
                               static_cast<std::uint64_t>(std::max(size.height(), 0));
    return std::max(kInteractiveRenderBudget, area * kCoverings);
}

QImage renderModel(const PieModel& model, const QImage& texture, const ModelRenderOptions& view,
                   const RenderBudget& budget, RenderOutcome* outcome)
{
    // The cancel callback is asked once every 64 polygons, not for each one.
    constexpr std::size_t kPolygonsBetweenQuestions = 64;
    std::size_t drawn = 0;
    RenderOutcome result = RenderOutcome::Complete;
    Rasterizer raster(view.size.width(), view.size.height(), kModelBackground);
    const Bounds bounds = boundsOf(model, view.level);
    const Camera camera(view, bounds);
    // Converted once here, so every triangle samples the same ARGB32 page.
    const QImage page = texture.isNull() ? QImage() : texture.convertToFormat(QImage::Format_ARGB32);
    const Vec3 light = [] {
        const Vec3 towards{-0.4f, 0.6f, -0.7f}; // from the upper left, in front
        // Normalised once, so its dot product with a unit normal is a cosine.
        const float length = std::sqrt(dot(towards, towards));
        return Vec3{towards.x / length, towards.y / length, towards.z / length};
    }();

    for (std::size_t li = 0; li < model.levels.size(); ++li) {
        if (!shows(view.level, li))
            continue;
        const PieLevel& level = model.levels[li];
        std::vector<Vec3> viewPoints;
        std::vector<ScreenVertex> screen;
        viewPoints.reserve(level.points.size());
        screen.reserve(level.points.size());
        // Points are transformed once per level, and polygons index into these two arrays by point
        // number.
        for (const PiePoint& p : level.points) {
            viewPoints.push_back(camera.toView(p));
            screen.push_back(camera.toScreen(viewPoints.back()));
        }
        for (const PiePolygon& polygon : level.polygons) {
            // A budget of 0 sets no limit. The check comes before each polygon, so the polygon
            // that passes the budget is still drawn whole, and the rest are skipped as Partial.
            if (budget.pixels > 0 && raster.work() > budget.pixels) {
                result = RenderOutcome::Partial;
                break;
            }
            // drawn counts only while a callback exists, so the 64th, 128th and later polygons ask
            // it.
            if (budget.cancelled && ++drawn % kPolygonsBetweenQuestions == 0 && budget.cancelled()) {
                result = RenderOutcome::Cancelled;
                break;
            }
            const std::size_t n = polygon.indices.size();
            // Polygons with fewer than three corners draw nothing but still count towards the
            // cancellation questions.
            if (n < 3)
                continue;
            // Texture coordinates are set only when the polygon has one per corner. Otherwise u
            // and v stay as toScreen left them.
            const auto corner = [&](std::size_t i) {
                ScreenVertex v = screen[static_cast<std::size_t>(polygon.indices[i])];
                if (polygon.texCoords.size() == n) {
                    const PieTexCoord offset = frameOffset(polygon, view.teamFrame);
                    v.u = polygon.texCoords[i].u + offset.u;
                    v.v = polygon.texCoords[i].v + offset.v;
                }
                return v;
            };
            if (view.wireframe) {
                for (std::size_t i = 0; i < n; ++i)
                    raster.line(corner(i), corner((i + 1) % n), kWireColour);
                continue;
            }
            // Flat shading by the face's normal, the same on both sides.
            const Vec3 a = viewPoints[static_cast<std::size_t>(polygon.indices[0])];
            const Vec3 normal = cross(viewPoints[static_cast<std::size_t>(polygon.indices[1])] - a,
                                      viewPoints[static_cast<std::size_t>(polygon.indices[2])] - a);
            const float length = std::sqrt(dot(normal, normal));
            // Brightness runs from 0.45 edge-on to 1.0 facing the light. A face whose first three
            // corners are collinear has no normal and gets 1.0.
            const float facing = length > 0 ? std::fabs(dot(normal, light)) / length : 1.0f;
            const float brightness = 0.45f + 0.55f * facing;
            const bool textured = !page.isNull() && polygon.texCoords.size() == n;
            // A polygon of n corners is drawn as a fan of n-2 triangles from corner 0. A pentagon,
            // for example, gives (0,1,2), (0,2,3) and (0,3,4).
            for (std::size_t i = 1; i + 1 < n; ++i)
                raster.triangle(corner(0), corner(i), corner(i + 1), textured ? &page : nullptr,
                                kModelFlatGrey, brightness);
        }
        // A stop from the budget or from cancellation also ends the level loop, so this level's
        // connectors are not drawn.
        if (result != RenderOutcome::Complete)
            break;
        if (view.connectors) {
            // Connectors are written with Z up.
            for (const PiePoint& c : level.connectors)
                raster.marker(camera.toScreen(camera.toView({c.x, c.z, c.y})), 5, kConnectorColour);
        }
    }
    if (outcome)
        *outcome = result;
    // A cancelled render gives a null image. A partial one still returns what was drawn, and the
    // outcome tells the two apart.
    return result == RenderOutcome::Cancelled ? QImage() : raster.takeImage();
}

} // namespace tallowmere
