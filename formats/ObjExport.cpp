#include "formats/ObjExport.h"

#include <charconv>
#include <system_error>

namespace tallowmere {
namespace {

// Numbers in the shortest form that reads back as the same float, always with a "." (to_chars
// never uses the locale's). Zero is written "0", never "-0".
std::string number(float value)
{
    if (value == 0)
        value = 0;
    char buffer[64];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (written.ec != std::errc())
        return "0"; // not reached: 64 characters hold any float
    return std::string(buffer, written.ptr);
}

} // namespace

std::string modelToObj(const PieModel& model, const std::string& materialFile, const std::string& comment)
{
    std::string obj = "# " + comment + "\n";
    if (!materialFile.empty())
        obj += "mtllib " + materialFile + "\n";
    std::size_t pointBase = 1; // OBJ counts from 1 across the whole file
    std::size_t texBase = 1;
    for (std::size_t li = 0; li < model.levels.size(); ++li) {
        const PieLevel& level = model.levels[li];
        obj += "o level" + std::to_string(li + 1) + "\n";
        for (const PiePoint& p : level.points)
            obj += "v " + number(p.x) + " " + number(p.y) + " " + number(-p.z) + "\n";
        for (const PiePolygon& polygon : level.polygons)
            for (const PieTexCoord& t : polygon.texCoords)
                obj += "vt " + number(t.u) + " " + number(1.0f - t.v) + "\n";
        if (!materialFile.empty())
            obj += "usemtl page\n";
        for (const PiePolygon& polygon : level.polygons) {
            const bool textured = polygon.texCoords.size() == polygon.indices.size();
            obj += "f";
            // Negating z mirrors the model, which turns each face's winding round: the corners go
            // the other way to keep the face's front outside.
            for (std::size_t i = polygon.indices.size(); i-- > 0;) {
                obj += " " + std::to_string(pointBase + static_cast<std::size_t>(polygon.indices[i]));
                if (textured)
                    obj += "/" + std::to_string(texBase + i);
            }
            obj += "\n";
            texBase += polygon.texCoords.size();
        }
        pointBase += level.points.size();
    }
    return obj;
}

std::string modelMaterial(const std::string& textureFile)
{
    return "newmtl page\nKa 1 1 1\nKd 1 1 1\nKs 0 0 0\nd 1\nillum 1\nmap_Kd " + textureFile + "\n";
}

} // namespace tallowmere
