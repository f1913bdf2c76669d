// Reads the fuzzer's bytes as a model, and writes what it read as OBJ. A model that reads has
// only points that exist behind its polygons, one texture coordinate per corner or none, and
// finite numbers.

#include "formats/ObjExport.h"
#include "formats/PieModel.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const tallowmere::PieReadResult read =
        tallowmere::readPieModel(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read.ok) {
        if (read.error.empty())
            __builtin_trap();
        return 0;
    }
    for (const tallowmere::PieLevel& level : read.model.levels) {
        for (const tallowmere::PiePoint& p : level.points)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                __builtin_trap();
        for (const tallowmere::PiePolygon& polygon : level.polygons) {
            if (polygon.indices.size() < 3 || polygon.frames < 1)
                __builtin_trap();
            if (!polygon.texCoords.empty() && polygon.texCoords.size() != polygon.indices.size())
                __builtin_trap();
            for (const int index : polygon.indices)
                if (index < 0 || static_cast<std::size_t>(index) >= level.points.size())
                    __builtin_trap();
        }
    }
    (void)tallowmere::modelToObj(read.model, "m.mtl", "fuzz");
    return 0;
}
