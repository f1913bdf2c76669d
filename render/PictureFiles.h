#pragma once

#include "files/SaveFile.h"
#include "formats/PieModel.h"

#include <QByteArray>
#include <QImage>

#include <string>
#include <vector>

namespace tallowmere {

// What writing a picture or a model out came to.
struct FilesWritten
{
    std::vector<std::string> paths; // the files written, in the order they were written
    std::string error;              // why writing stopped ("Cannot write PATH: REASON"); empty when done
    std::string failedPath;         // the PATH of that sentence
    std::string reason;             // and its REASON
    std::string note;               // what the output lacks, e.g. a model's texture page
    bool ok() const { return error.empty(); }
};

// Each writer below writes every file through a temporary beside it, renamed into place when
// complete, and first looks at all its outputs: none may be the same file as one of `inputs` (the
// archive the data came from, which the program still reads) or as another of its outputs, nor a
// read-only file, else nothing is written.

// `image` as a PNG, with a fixed resolution of 96 dots per inch in its pHYs chunk: a picture is
// the same file whether the window (whose pictures carry the screen's resolution) or the
// command line (which has no screen) wrote it. False when it cannot be encoded.
bool encodePng(const QImage& image, QByteArray& png);

// Writes `image` to `path` as a PNG (encodePng).
FilesWritten savePicturePng(const QImage& image, const std::string& path, NonRegularTarget whenNotRegular,
                            const std::vector<std::string>& inputs = {});

// Writes `model` as Wavefront OBJ to `path`, which ends in ".obj" (letters in either case). With
// a texture page, the page goes beside it as a PNG and an MTL names it, both named as `path` with
// ".png" and ".mtl" in place of ".obj", and written before the OBJ that names them. Without one
// (a null `texturePage`), only the OBJ is written, and `note` says that no material was.
FilesWritten saveModelObj(const PieModel& model, const QImage& texturePage, const std::string& comment,
                          const std::string& path, NonRegularTarget whenNotRegular,
                          const std::vector<std::string>& inputs = {});

// The comment an exported model carries: "body1.pie (row 3)".
std::string modelComment(const std::string& entryName, int row);

} // namespace tallowmere
