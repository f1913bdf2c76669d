/*
 * Writes a picture as a PNG, or a model as an OBJ with an optional PNG texture and MTL material,
 * reporting the outcome in a FilesWritten. Each save first checks every output it will make with
 * outputsAllowed, which compares files by device and inode, so no path is written when any check
 * fails. Each file is then written whole through SaveFile by writeWhole, which adds its path to
 * `paths` once committed or records the first failure. The model's files go texture, material,
 * then OBJ, and a failure stops the sequence, so files already written stay written and listed.
 */
#include "render/PictureFiles.h"

#include "formats/ObjExport.h"

#include <QBuffer>
#include <QByteArray>

#include <sys/stat.h>
#include <unistd.h>

namespace tallowmere {

namespace {

// Device and inode identify one file whatever path reaches it, so links and differently spelled
// paths compare equal.
struct FileId
{
    dev_t device = 0;
    ino_t inode = 0;
};

// The regular file a path names (following links), when it names one. Devices and pipes are
// written into, not replaced, so only regular files can be lost to a clash.
bool fileId(const std::string& path, FileId& id)
{
    struct stat status = {};
    // A missing path gives false, so an output that does not exist yet never clashes with
    // anything.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    id = {status.st_dev, status.st_ino};
    return true;
}

// A regular file that has no owner's write permission, or that we may not write.
bool readOnly(const std::string& path)
{
    struct stat status = {};
    // A missing file counts as writable. access asks about this process's own permission, which
    // covers a file whose owner bit allows writing but that another user owns.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ((status.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0);
}

// False when either path is not an existing regular file.
bool sameFile(const std::string& a, const std::string& b)
{
    FileId first;
    FileId second;
    return fileId(a, first) && fileId(b, second) && first.device == second.device &&
           first.inode == second.inode;
}

// Callers return right after this, so the sentence describes the first failure only.
void fail(FilesWritten& written, const std::string& path, const std::string& reason)
{
    written.error = "Cannot write " + path + ": " + reason;
    written.failedPath = path;
    written.reason = reason;
}

// False, with the reason in `written`, unless the outputs may be written: none is an input, no
// two are one file, and none is a file the user made read-only (the save would replace it, its
// folder allowing).
bool outputsAllowed(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs,
                    FilesWritten& written)
{
    // For each output the read-only check comes first, then inputs, then earlier outputs; the
    // first failure ends the check.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (readOnly(outputs[i])) {
            fail(written, outputs[i], "the file is read-only.");
            return false;
        }
        for (const std::string& input : inputs) {
            if (sameFile(outputs[i], input)) {
                fail(written, outputs[i], "it is " + input + ", which the data is read from.");
                return false;
            }
        }
        // Comparing only with earlier outputs reports each clashing pair once, on the later path:
        // an OBJ hard-linked to its MTL fails as the OBJ.
        for (std::size_t j = 0; j < i; ++j) {
            if (sameFile(outputs[i], outputs[j])) {
                fail(written, outputs[i], "it is " + outputs[j] + ", written just before.");
                return false;
            }
        }
    }
    return true;
}

bool writeWhole(const std::string& path, const QByteArray& bytes, NonRegularTarget whenNotRegular,
                FilesWritten& written)
{
    SaveFile file(path, whenNotRegular);
    // Any nonzero error skips the later steps, and the SaveFile is then discarded instead of
    // committed.
    int error = file.open();
    if (error == 0)
        error = file.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (error == 0)
        error = file.commit();
    if (error != 0) {
        file.discard();
        fail(written, path, SaveFile::describe(error));
        return false;
    }
    // A path is listed only after its commit succeeded.
    written.paths.push_back(path);
    return true;
}

bool endsInObj(const std::string& path)
{
    // At least four characters with a dot fourth from the end: "a.obj" and ".obj" pass, "aobj"
    // does not. Only ASCII capitals are lowered, so "TANK.OBJ" passes.
    if (path.size() < 4 || path[path.size() - 4] != '.')
        return false;
    std::string extension = path.substr(path.size() - 3);
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension == "obj";
}

std::string fileName(const std::string& path)
{
    // Only '/' separates folders; a path without one is its own file name.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool encodePng(const QImage& image, QByteArray& png)
{
    if (image.isNull())
        return false;
    // 96 dpi, 3780 dots per metre: Qt's own default for an image made without a screen.
    constexpr int kDotsPerMetre = 3780;
    // The copy keeps the caller's image at its own resolution.
    QImage fixed = image;
    fixed.setDotsPerMeterX(kDotsPerMetre);
    fixed.setDotsPerMeterY(kDotsPerMetre);
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    return fixed.save(&buffer, "PNG");
}

FilesWritten savePicturePng(const QImage& image, const std::string& path, NonRegularTarget whenNotRegular,
                            const std::vector<std::string>& inputs)
{
    FilesWritten written;
    // The clash checks run before encoding, so nothing is encoded for a path that may not be
    // written.
    if (!outputsAllowed({path}, inputs, written))
        return written;
    QByteArray png;
    if (!encodePng(image, png)) {
        fail(written, path, "the picture could not be encoded as PNG.");
        return written;
    }
    // The result of writeWhole is already in `written`.
    writeWhole(path, png, whenNotRegular, written);
    return written;
}

FilesWritten saveModelObj(const PieModel& model, const QImage& texturePage, const std::string& comment,
                          const std::string& path, NonRegularTarget whenNotRegular,
                          const std::vector<std::string>& inputs)
{
    FilesWritten written;
    if (!endsInObj(path)) {
        fail(written, path, "a model is written to a file ending in \".obj\".");
        return written;
    }
    // The stem drops the last four characters, so "Tank.OBJ" gives "Tank.png" and "Tank.mtl",
    // always in lower case.
    const std::string stem = path.substr(0, path.size() - 4);
    const std::string texturePath = stem + ".png";
    const std::string materialPath = stem + ".mtl";
    const bool textured = !texturePage.isNull();
    // Outputs are listed in writing order; without a texture only the OBJ is checked.
    if (!outputsAllowed(textured ? std::vector<std::string>{texturePath, materialPath, path}
                                 : std::vector<std::string>{path},
                        inputs, written))
        return written;

    std::string materialFile;
    if (textured) {
        QByteArray png;
        if (!encodePng(texturePage, png)) {
            fail(written, texturePath, "the picture could not be encoded as PNG.");
            return written;
        }
        // Short-circuiting keeps the material from being written after a failed texture, and the
        // OBJ after either; the texture may then remain written.
        if (!writeWhole(texturePath, png, whenNotRegular, written) ||
            !writeWhole(materialPath, QByteArray::fromStdString(modelMaterial(fileName(texturePath))),
                        whenNotRegular, written))
            return written;
        materialFile = fileName(materialPath);
    } else {
        written.note = "No material is written.";
    }
    writeWhole(path, QByteArray::fromStdString(modelToObj(model, materialFile, comment)), whenNotRegular,
               written);
    return written;
}

std::string modelComment(const std::string& entryName, int row)
{
    return entryName + " (row " + std::to_string(row) + ")";
}

} // namespace tallowmere
