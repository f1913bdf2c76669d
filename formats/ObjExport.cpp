#include "formats/ObjExport.h"

#include <cstdio>

namespace tallowmere {
namespace {

// Numbers in the shortest form that reads back the same, always with a "." (never the locale's).
std::string number(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", static_cast<double>(value));
    std::string text(buffer);
    for (char& c : text)
        if (c == ',')
            c = '.';
    return text;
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
            obj += "v " + number(p.x) + " " + number(p.y) + " " + number(p.z) + "\n";
        for (const PiePolygon& polygon : level.polygons)
            for (const PieTexCoord& t : polygon.texCoords)
                obj += "vt " + number(t.u) + " " + number(1.0f - t.v) + "\n";
        if (!materialFile.empty())
            obj += "usemtl page\n";
        for (const PiePolygon& polygon : level.polygons) {
            const bool textured = polygon.texCoords.size() == polygon.indices.size();
            obj += "f";
            for (std::size_t i = 0; i < polygon.indices.size(); ++i) {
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
