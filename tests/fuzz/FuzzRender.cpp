// Reads the fuzzer's bytes as a model and draws it as the viewer does, within a part of the viewer's budget,
// textured and in the last team colour frame, with its polygons repeated up to sixty thousand:
// a few bytes so become the shape that costs most, many polygons that each fill the picture. The
// drawing must stay within the fuzzing's time limit, and no float may reach an int it does not
// fit (the sanitizers check every cast).

#include "formats/PieModel.h"
#include "render/ModelRenderer.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace tallowmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const PieReadResult read = readPieModel(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read.ok)
        return 0;
    PieModel model = read.model;
    constexpr std::size_t kPolygons = 60000;
    for (PieLevel& level : model.levels) {
        if (level.polygons.empty())
            continue;
        const std::size_t own = level.polygons.size();
        while (level.polygons.size() < kPolygons)
            level.polygons.push_back(level.polygons[level.polygons.size() % own]);
    }
    QImage page(8, 8, QImage::Format_ARGB32);
    page.fill(qRgba(200, 120, 40, 255));
    ModelRenderOptions view;
    view.teamFrame = ModelRenderOptions::kTeamFrames - 1;
    RenderBudget budget;
    // A twentieth of the viewer's budget: the sanitizers make each pixel dear, and a drawing that
    // ignored the budget would still cost hundreds of times the fuzzing's time limit.
    budget.pixels = kInteractiveRenderBudget / 20;
    RenderOutcome outcome = RenderOutcome::Complete;
    const QImage picture = renderModel(model, page, view, budget, &outcome);
    if (picture.size() != view.size || outcome == RenderOutcome::Cancelled)
        __builtin_trap();
    view.wireframe = true;
    view.connectors = true;
    (void)renderModel(model, page, view, budget, &outcome);
    return 0;
}
