// The commands that draw and convert the game's assets: render and convert. They need Qt Gui;
// a build without it answers them with an error.
#include "cli/CliSupport.h"

#ifdef TALLOWMERE_CLI_PICTURES
#include "files/SaveFile.h"
#include "formats/ObjExport.h"
#include "formats/PieModel.h"
#include "imageformats/ImageFormats.h"
#include "render/EntryPicture.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <charconv>
#include <cmath>
#endif

namespace tallowmere::cli {

// Each command's help text: usage, arguments, options and an example.
#ifdef TALLOWMERE_CLI_PICTURES
namespace {

QString localPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// A usage error of render or convert, worded as the rest of the command line words them.
int usageError(const Invocation& call, const std::string& message)
{
    call.err << "tallowmere-cli: " << message << "\n"
             << "Try 'tallowmere-cli " << call.command << " --help'.\n";
    return kUsage;
}

// A failure about the archive (its entry, its data) on one line.
int archiveFailure(const Invocation& call, const std::string& what)
{
    call.err << errorLine(call.positionals[0], what) << "\n";
    return kFailure;
}

// Writes `bytes` to `path` through a temporary beside it, renamed into place once complete. An
// existing path that is not a regular file (a device, a pipe) is written into, never replaced.
// "-" is standard output, written once the whole output is made.
bool writeOutput(const Invocation& call, const std::string& path, const QByteArray& bytes)
{
    if (path == "-") {
        call.out.write(bytes.constData(), static_cast<std::streamsize>(bytes.size()));
        call.out.flush();
        return static_cast<bool>(call.out);
    }
    SaveFile file(path, NonRegularTarget::WriteInto);
    int error = file.open();
    if (error == 0)
        error = file.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (error == 0)
        error = file.commit();
    if (error != 0) {
        file.discard();
        call.err << errorLine(path, "Couldn't write it: " + SaveFile::describe(error)) << "\n";
        return false;
    }
    return true;
}

bool encodePng(const QImage& image, QByteArray& png)
{
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG");
}

bool writePng(const Invocation& call, const std::string& path, const QImage& image)
{
    QByteArray png;
    if (!encodePng(image, png)) {
        call.err << errorLine(path, "Couldn't encode the picture as PNG") << "\n";
        return false;
    }
    return writeOutput(call, path, png);
}

template <typename Number>
bool parseNumber(const std::string& text, Number& value)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// Reads render's options; reports the first bad one as a usage error and returns false.
bool readView(const Invocation& call, ModelRenderOptions& view)
{
    const auto value = [&call](const char* option) -> const std::string* {
        const auto found = call.values.find(option);
        return found == call.values.end() ? nullptr : &found->second;
    };
    if (const std::string* size = value("--size")) {
        const std::size_t x = size->find('x');
        int width = 0;
        int height = 0;
        if (x == std::string::npos || !parseNumber(size->substr(0, x), width) ||
            !parseNumber(size->substr(x + 1), height) || width < 1 || height < 1 || width > 8192 ||
            height > 8192) {
            usageError(call, "--size takes WIDTHxHEIGHT, each 1 to 8192, not '" + printable(*size) + "'");
            return false;
        }
        view.size = QSize(width, height);
    }
    for (const auto& [option, angle] : {std::pair{"--yaw", &view.yaw}, std::pair{"--pitch", &view.pitch}}) {
        if (const std::string* text = value(option)) {
            double degrees = 0;
            if (!parseNumber(*text, degrees) || !std::isfinite(degrees) || std::fabs(degrees) > 100000) {
                usageError(call, std::string(option) + " takes degrees, not '" + printable(*text) + "'");
                return false;
            }
            *angle = static_cast<float>(degrees);
        }
    }
    if (const std::string* text = value("--level")) {
        int level = 0;
        if (!parseNumber(*text, level) || level < 1) {
            usageError(call, "--level takes a level number from 1, not '" + printable(*text) + "'");
            return false;
        }
        view.level = level - 1;
    }
    return true;
}

std::string lowerExtension(const std::string& path)
{
    return QFileInfo(localPath(path)).suffix().toLower().toStdString();
}

// OUTPUT with its extension replaced: "truck.obj" -> "truck.mtl".
std::string sibling(const std::string& path, const char* extension)
{
    const std::size_t dot = path.rfind('.');
    return path.substr(0, dot) + "." + extension;
}

std::string fileName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int convertModel(const Invocation& call, const LoadedArchive& archive, int row, const std::string& data)
{
    const PieReadResult read = readPieModel(data);
    if (!read.ok)
        return archiveFailure(call, "Row " + std::to_string(row) +
                                        " is not a model: " + printable(read.error) + ".");
    const std::string& output = call.positionals[2];
    const TexturePage page = findTexturePage(archive, read.model.texture);
    std::string materialFile;
    if (page.image.isNull()) {
        call.err << errorLine(call.positionals[0],
                              "note: " + missingTextureNote(read.model.texture) + " No material is written.")
                 << "\n";
    } else {
        const std::string texturePath = sibling(output, "png");
        const std::string materialPath = sibling(output, "mtl");
        if (!writePng(call, texturePath, page.image) ||
            !writeOutput(call, materialPath, QByteArray::fromStdString(modelMaterial(fileName(texturePath)))))
            return kFailure;
        materialFile = fileName(materialPath);
    }
    const std::string obj = modelToObj(read.model, materialFile,
                                       archive.entries[row].name + " (row " + std::to_string(row) + ")");
    return writeOutput(call, output, QByteArray::fromStdString(obj)) ? kSuccess : kFailure;
}

} // namespace

int renderCommand(const Invocation& call)
{
    ModelRenderOptions view;
    if (!readView(call, view))
        return kUsage;
    const auto archive = openArchive(call);
    if (!archive)
        return kFailure;
    const int row = parseRow(call, call.positionals[1], archive->entries);
    if (row < 0)
        return kFailure;
    const EntryPicture picture = renderEntryPicture(*archive, row, view);
    if (picture.image.isNull())
        return archiveFailure(call, printable(picture.error));
    if (!picture.note.empty())
        call.err << errorLine(call.positionals[0], "note: " + picture.note) << "\n";
    return writePng(call, call.positionals[2], picture.image) ? kSuccess : kFailure;
}

int convertCommand(const Invocation& call)
{
    // A model's OBJ comes with its material and page beside it, so it needs a file name; standard
    // output ("-") takes a picture, as PNG.
    const std::string extension = call.positionals[2] == "-" ? "png" : lowerExtension(call.positionals[2]);
    if (extension != "obj" && extension != "png")
        return usageError(call, "convert writes a model to .obj or a picture to .png; OUTPUT ends in '." +
                                    printable(extension) + "'");
    const auto archive = openArchive(call);
    if (!archive)
        return kFailure;
    const int row = parseRow(call, call.positionals[1], archive->entries);
    if (row < 0)
        return kFailure;
    std::string error;
    const std::string data = readEntryData(*archive, row, error);
    if (!error.empty())
        return archiveFailure(call, printable(error));
    if (extension == "obj")
        return convertModel(call, *archive, row, data);

    registerImageFormats();
    const QImage image =
        QImage::fromData(QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size())));
    if (image.isNull())
        return archiveFailure(call, "Row " + std::to_string(row) + " is not a picture this program reads.");
    return writePng(call, call.positionals[2], image) ? kSuccess : kFailure;
}

#else

int renderCommand(const Invocation& call)
{
    call.err << "tallowmere-cli: this build has no Qt Gui, so it cannot draw pictures.\n";
    return kFailure;
}

int convertCommand(const Invocation& call)
{
    call.err << "tallowmere-cli: this build has no Qt Gui, so it cannot convert entries.\n";
    return kFailure;
}

#endif

} // namespace tallowmere::cli
