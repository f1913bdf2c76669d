#pragma once

#include "formats/PieModel.h"

#include <string>

namespace tallowmere {

// A model written as Wavefront OBJ: every level as an object of its own ("level1", ...), its
// points as "v" lines, each polygon as one face whose corners carry "vt" texture coordinates
// when it is textured. A model's space is left-handed (x right, y up, z away from the viewer) and
// OBJ's is right-handed, so z is written negated, and each face's corners in the opposite order
// so that its front stays outside. OBJ's v runs up the picture, so v is written as 1 - v.
// Animated polygons take their first frame. `materialFile` names the MTL file to refer to
// (empty: none).
std::string modelToObj(const PieModel& model, const std::string& materialFile, const std::string& comment);

// The MTL file for modelToObj: one material, "page", with `textureFile` as its picture.
std::string modelMaterial(const std::string& textureFile);

} // namespace tallowmere
