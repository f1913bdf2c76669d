#pragma once

#include "formats/PieModel.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <functional>

namespace tallowmere {

// How a model is looked at. At yaw 0 and pitch 0 the model's X axis points right, Y up and Z
// away from the viewer; yaw turns the model about its vertical axis, pitch tilts the view down
// onto it.
struct ModelRenderOptions
{
    static constexpr int kAllLevels = -1;
    static constexpr int kTeamFrames = 8;

    QSize size{480, 360};
    float yaw = 30;         // degrees
    float pitch = 25;       // degrees
    float zoom = 1;         // 1: the model's bounding sphere fills most of the picture
    int level = kAllLevels; // a level's index from 0, or all of them
    int teamFrame = 0;      // which frame of an animated (team colour) polygon, 0..7
    bool wireframe = false; // polygon edges only, no faces
    bool connectors = false;
};

inline constexpr QRgb kModelBackground = 0xff30343a;
inline constexpr QRgb kModelFlatGrey = 0xffa0a0a0;

// Draws `model` as `view` says: textured with `texture`, or flat grey where it is null, lit from
// the viewer's upper left, both faces of every polygon. The picture is `view.size`.
QImage renderModel(const PieModel& model, const QImage& texture, const ModelRenderOptions& view);

// What one drawing may cost. A model of many large polygons costs their screen areas summed, which
// no bound on the file's size limits.
struct RenderBudget
{
    std::function<bool()> cancelled; // asked every few polygons
    std::uint64_t pixels = 0;        // the pixels the polygons may cover in all; 0 for no limit
};

// The pixels a picture drawn while the user waits may cover: twenty screens of 1024 by 1024, far
// beyond any model of the game (its truck covers a fraction of one), so that a hostile model is
// drawn in part in a fraction of a second.
inline constexpr std::uint64_t kInteractiveRenderBudget = 20'000'000;

// The pixels a picture drawn to be saved may cover: each of its pixels covered 64 times over (no
// model of the game comes near), and never less than a picture drawn while the user waits.
std::uint64_t savedPictureRenderBudget(const QSize& size);

// How a bounded drawing went.
enum class RenderOutcome
{
    Complete,  // every polygon drawn
    Partial,   // the budget ran out: the polygons drawn first are shown
    Cancelled, // stopped by `cancelled`: the picture is null
};

// renderModel within `budget`.
QImage renderModel(const PieModel& model, const QImage& texture, const ModelRenderOptions& view,
                   const RenderBudget& budget, RenderOutcome* outcome);

} // namespace tallowmere
