// The commands that draw and convert the game's assets: render and convert. They need Qt Gui;
// a build without it answers them with an error.
#include "archive/EntryLookup.h"
#include "cli/CliSupport.h"

#ifdef TALLOWMERE_CLI_PICTURES
#include "formats/PieModel.h"
#include "imageformats/ImageFormats.h"
#include "render/EntryPicture.h"
#include "render/PictureFiles.h"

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

// Pictures and models are written through a temporary beside each file, renamed into place once
// complete; an existing OUTPUT that is not a regular file (a device, a pipe) is written into, never
// replaced, and the archive read is never an output.
bool report(const Invocation& call, const FilesWritten& written)
{
    if (!written.ok())
        call.err << errorLine(written.failedPath, "Couldn't write it: " + written.reason) << "\n";
    return written.ok();
}

// A picture as PNG to OUTPUT; "-" is standard output, written once the whole picture is encoded.
bool writePng(const Invocation& call, const LoadedArchive& archive, const std::string& path,
              const QImage& image)
{
    if (path != "-")
        return report(call, savePicturePng(image, path, NonRegularTarget::WriteInto, {archive.path}));
    QByteArray png;
    if (!encodePng(image, png)) {
        call.err << errorLine(path, "Couldn't encode the picture as PNG") << "\n";
        return false;
    }
    call.out.write(png.constData(), static_cast<std::streamsize>(png.size()));
    call.out.flush();
    return static_cast<bool>(call.out);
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
    if (const std::string* text = value("--team")) {
        int player = 0;
        if (!parseNumber(*text, player) || player < 0 || player >= ModelRenderOptions::kTeamFrames) {
            usageError(call, "--team takes a player from 0 to " +
                                 std::to_string(ModelRenderOptions::kTeamFrames - 1) + ", not '" +
                                 printable(*text) + "'");
            return false;
        }
        view.teamFrame = player;
    }
    return true;
}

std::string lowerExtension(const std::string& path)
{
    return QFileInfo(localPath(path)).suffix().toLower().toStdString();
}

int convertModel(const Invocation& call, const LoadedArchive& archive, int row, const std::string& data)
{
    const PieReadResult read = readPieModel(data);
    if (!read.ok)
        return archiveFailure(call, "Row " + std::to_string(row) +
                                        " is not a model: " + printable(read.error) + ".");
    const TexturePage page = findTexturePage(archive, read.model.texture);
    const FilesWritten written =
        saveModelObj(read.model, page.image, modelComment(archive.entries[row].name, row),
                     call.positionals[2], NonRegularTarget::WriteInto, {archive.path});
    if (!written.note.empty())
        call.err << errorLine(call.positionals[0], "note: " + page.note + " " + written.note) << "\n";
    return report(call, written) ? kSuccess : kFailure;
}

} // namespace

int renderCommand(const Invocation& call)
{
    ModelRenderOptions view;
    if (!readView(call, view))
        return kUsage;
    ContentIndex contents;
    const auto archive = openArchive(call, &contents);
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
    return writePng(call, *archive, call.positionals[2], picture.image) ? kSuccess : kFailure;
}

int convertCommand(const Invocation& call)
{
    // A model's OBJ comes with its material and page beside it, so it needs a file name; standard
    // output ("-") takes a picture, as PNG.
    const std::string extension = call.positionals[2] == "-" ? "png" : lowerExtension(call.positionals[2]);
    if (extension != "obj" && extension != "png")
        return usageError(call, "convert writes a model to .obj or a picture to .png; OUTPUT ends in '." +
                                    printable(extension) + "'");
    ContentIndex contents;
    const auto archive = openArchive(call, &contents);
    if (!archive)
        return kFailure;
    const int row = parseRow(call, call.positionals[1], archive->entries);
    if (row < 0)
        return kFailure;
    std::string error;
    const std::optional<std::string> bytes = entryBytes(*archive, row, kPictureDataLimit, &error);
    if (!bytes)
        return archiveFailure(call, printable(error));
    const std::string& data = *bytes;
    if (extension == "obj")
        return convertModel(call, *archive, row, data);

    registerImageFormats();
    const QImage image =
        QImage::fromData(QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size())));
    if (image.isNull())
        return archiveFailure(call, "Row " + std::to_string(row) + " is not a picture this program reads.");
    return writePng(call, *archive, call.positionals[2], image) ? kSuccess : kFailure;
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
