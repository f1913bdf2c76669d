// Models written as Wavefront OBJ: right-handed, faces outward, numbers that read back the same.
#include "formats/ObjExport.h"
#include "tests/support/DemoArchives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>

using namespace tallowmere;

namespace {

struct Vector
{
    double x = 0, y = 0, z = 0;
};

Vector cross(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double dot(const Vector& a, const Vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A face's corners: point and texture coordinate numbers as written (from 1; 0 for none).
using Corner = std::pair<std::size_t, std::size_t>;

// What an OBJ reader takes from the file: the points with their numbers as text, the texture
// coordinates, and the faces.
struct ObjFile
{
    std::vector<std::array<std::string, 3>> pointTexts;
    std::vector<Vector> points;
    std::vector<std::pair<float, float>> texCoords;
    std::vector<std::vector<Corner>> faces;
};

ObjFile readObj(const std::string& text)
{
    ObjFile obj;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v") {
            std::array<std::string, 3> texts;
            words >> texts[0] >> texts[1] >> texts[2];
            obj.pointTexts.push_back(texts);
            obj.points.push_back({std::strtod(texts[0].c_str(), nullptr),
                                  std::strtod(texts[1].c_str(), nullptr),
                                  std::strtod(texts[2].c_str(), nullptr)});
        } else if (kind == "vt") {
            float u = 0, v = 0;
            words >> u >> v;
            obj.texCoords.emplace_back(u, v);
        } else if (kind == "f") {
            std::vector<Corner> face;
            std::string corner;
            while (words >> corner) {
                const std::size_t slash = corner.find('/');
                face.emplace_back(std::stoul(corner.substr(0, slash)),
                                  slash == std::string::npos ? 0 : std::stoul(corner.substr(slash + 1)));
            }
            obj.faces.push_back(face);
        }
    }
    return obj;
}

// Six times the volume a closed surface encloses: positive when its faces, seen from outside, go
// round counter-clockwise in a right-handed space (the right-hand rule's normals point out).
double signedVolume(const std::vector<Vector>& points, const std::vector<std::vector<std::size_t>>& faces)
{
    double volume = 0;
    for (const auto& face : faces)
        for (std::size_t i = 1; i + 1 < face.size(); ++i)
            volume += dot(points[face[0]], cross(points[face[i]], points[face[i + 1]]));
    return volume;
}

PieModel truck()
{
    const PieReadResult read = readPieModel(tallowmere::testing::demoFile("scavTruck.pie"));
    EXPECT_TRUE(read.ok) << read.error;
    return read.model;
}

// A model of one point and nothing else.
PieModel onePoint(float x, float y, float z)
{
    PieModel model;
    PieLevel level;
    level.points = {{x, y, z}};
    model.levels.push_back(level);
    return model;
}

} // namespace

// The game's models are left-handed, OBJ is right-handed: written as they are, every model comes
// out as its mirror image, its left side on the right. z is negated, and each face's corners are
// turned round so that its front stays outside, with each corner keeping its texture coordinate.
TEST(ObjExport, TheModelIsNotMirroredAndItsFacesFaceOut)
{
    const PieModel model = truck();
    const PieLevel& level = model.levels.at(0);
    const ObjFile obj = readObj(modelToObj(model, "", "truck"));
    ASSERT_EQ(obj.points.size(), level.points.size());
    ASSERT_EQ(obj.faces.size(), level.polygons.size());
    for (std::size_t i = 0; i < level.points.size(); ++i) {
        EXPECT_EQ(static_cast<float>(obj.points[i].x), level.points[i].x) << i;
        EXPECT_EQ(static_cast<float>(obj.points[i].y), level.points[i].y) << i;
        EXPECT_EQ(static_cast<float>(obj.points[i].z), -level.points[i].z) << i;
    }

    // The truck is a closed body. In the OBJ its faces must point outward by OBJ's rule (counter-
    // clockwise seen from outside), enclosing the same volume as the model's points do.
    std::vector<Vector> modelPoints;
    for (const PiePoint& p : level.points)
        modelPoints.push_back({static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)});
    std::vector<std::vector<std::size_t>> modelFaces, objFaces;
    for (const PiePolygon& polygon : level.polygons)
        modelFaces.emplace_back(polygon.indices.begin(), polygon.indices.end());
    for (const auto& face : obj.faces) {
        objFaces.emplace_back();
        for (const Corner& corner : face)
            objFaces.back().push_back(corner.first - 1);
    }
    const double enclosed = std::abs(signedVolume(modelPoints, modelFaces));
    EXPECT_NEAR(signedVolume(obj.points, objFaces), enclosed, enclosed * 1e-6) << "the faces point inward";

    // Each corner keeps its own texture coordinate.
    for (std::size_t f = 0; f < obj.faces.size(); ++f) {
        const PiePolygon& polygon = level.polygons[f];
        ASSERT_EQ(obj.faces[f].size(), polygon.indices.size());
        for (const Corner& corner : obj.faces[f]) {
            ASSERT_GT(corner.second, 0u);
            const auto found =
                std::find(polygon.indices.begin(), polygon.indices.end(), static_cast<int>(corner.first - 1));
            ASSERT_NE(found, polygon.indices.end());
            const PieTexCoord& t =
                polygon.texCoords[static_cast<std::size_t>(found - polygon.indices.begin())];
            const auto& [u, v] = obj.texCoords.at(corner.second - 1);
            EXPECT_FLOAT_EQ(u, t.u) << f;
            EXPECT_FLOAT_EQ(v, 1.0f - t.v) << f;
        }
    }
}

// Numbers are written in the shortest form that reads back as the same float, with a "." whatever
// the locale, and never as "-0".
TEST(ObjExport, NumbersReadBackTheSame)
{
    const struct
    {
        float value;
        const char* text;
    } cases[] = {
        {1000.0625f, "1000.0625"},
        {0.1f, "0.1"},
        {-2.5f, "-2.5"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {16777216.0f, "16777216"},
        {1.0e-7f, "1e-07"},
        {123456.79f, "123456.79"},
        {3.4028235e38f, "3.4028235e+38"},
    };
    for (const auto& c : cases) {
        const ObjFile obj = readObj(modelToObj(onePoint(c.value, 0, 0), "", "n"));
        ASSERT_EQ(obj.pointTexts.size(), 1u);
        EXPECT_EQ(obj.pointTexts[0][0], c.text) << c.value;
        EXPECT_EQ(std::strtof(c.text, nullptr), c.value == 0 ? 0.0f : c.value) << c.text;
    }
    // z is negated: -0 must not come of a 0.
    EXPECT_EQ(readObj(modelToObj(onePoint(0, 0, 0.0f), "", "n")).pointTexts[0][2], "0");
}
