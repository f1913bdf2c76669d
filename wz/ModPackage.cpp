#include "wz/ModPackage.h"

#include "archive/ArchiveLoader.h"
#include "archive/EntryLookup.h"
#include "imageformats/ImageFormats.h"
#include "wz/PackageCheck.h"
#include "wz/SoundConversion.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace tallowmere {
namespace {

// Entries larger than this are left out of a mod (none of the game's is near it).
constexpr std::uint64_t kMostModFile = 256 << 20;

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string withExtension(const std::string& name, const std::string& extension)
{
    const std::size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

// "components\bodies" -> "components/bodies/"; nothing that could leave the package's tree.
std::string folderPath(const std::string& directory)
{
    std::string path;
    std::istringstream parts(lower(directory));
    std::string part;
    while (std::getline(parts, part, '\\')) {
        std::istringstream slashParts(part);
        std::string piece;
        while (std::getline(slashParts, piece, '/'))
            if (!piece.empty() && piece != "." && piece != "..")
                path += piece + "/";
    }
    return path;
}

std::optional<std::string> pngFromPcx(const std::string& pcx)
{
    registerImageFormats();
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(pcx.data()), static_cast<int>(pcx.size()), "PCX"))
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return png.toStdString();
}

} // namespace

std::string modelWithPngPages(const std::string& model)
{
    std::string out;
    std::istringstream lines(model);
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
        if (!first)
            out += '\n';
        first = false;
        if (line.rfind("TEXTURE", 0) == 0) {
            const std::string lowered = lower(line);
            std::size_t at = lowered.find(".pcx");
            if (at != std::string::npos)
                line.replace(at, 4, ".png");
        }
        out += line;
    }
    if (!model.empty() && model.back() == '\n')
        out += '\n';
    return out;
}

BuiltPackage buildModPackage(const LoadedArchive& archive, const std::string& name,
                             const std::set<int>& mapRows)
{
    BuiltPackage built;
    PackageReport& report = built.report;
    built.fileName = name + ".wz";
    report.package = built.fileName;
    report.subject = "mod";
    PackageFiles files;
    std::map<std::string, std::size_t> byPath;
    std::vector<std::pair<std::string, std::string>> lists; // resource lists: path, text
    std::map<std::string, std::string> renamed;             // file name in lower case -> its name in the mod

    for (int row = 0; row < archive.entries.count(); ++row) {
        if (mapRows.count(row) != 0)
            continue;
        const Entry& entry = archive.entries[row];
        const std::string shown = entry.name + " (row " + std::to_string(row) + ")";
        if (entry.passThrough)
            continue; // holds no data; the game takes it from another archive
        if (entry.name.empty() || entry.name.front() == '$' || entry.name.front() == '(') {
            report.leftOut.push_back(shown +
                                     ": it has no name, so nothing tells where the game would look for it");
            continue;
        }
        const std::string fileName = lower(entry.name);
        const std::string folder = folderPath(entry.directory);
        if (endsWith(fileName, ".slo") || endsWith(fileName, ".vlo")) {
            report.leftOut.push_back(shown + ": the game no longer reads these scripts");
            continue;
        }
        if (endsWith(fileName, ".txt") && folder.rfind("stats/", 0) == 0) {
            report.leftOut.push_back(shown + ": comma-separated stats; the game reads JSON stats only");
            continue;
        }
        if (endsWith(fileName, ".lev") || endsWith(fileName, ".gam")) {
            report.leftOut.push_back(shown + ": levels go into map packages");
            continue;
        }
        const std::optional<std::string> bytes = entryBytes(archive, row, kMostModFile);
        if (!bytes) {
            report.leftOut.push_back(shown + ": its data is not all in the archive");
            continue;
        }
        PackageFile file{folder + fileName, *bytes};
        if (endsWith(fileName, ".pcx")) {
            const std::optional<std::string> png = pngFromPcx(*bytes);
            if (!png) {
                report.leftOut.push_back(shown + ": a PCX page that cannot be decoded");
                continue;
            }
            file = {folder + withExtension(fileName, ".png"), *png};
            report.converted.push_back(file.path + ": PNG from " + entry.name);
        } else if (endsWith(fileName, ".wav")) {
            std::string error;
            const std::optional<std::string> ogg = oggFromWav(*bytes, error);
            if (!ogg) {
                report.leftOut.push_back(shown + ": a WAV sound that cannot be read (" + error + ")");
                continue;
            }
            file = {folder + withExtension(fileName, ".ogg"), *ogg};
            report.converted.push_back(file.path + ": Ogg Vorbis from " + entry.name);
        } else if (endsWith(fileName, ".pie")) {
            const std::string model = modelWithPngPages(*bytes);
            if (model != *bytes)
                report.converted.push_back(file.path + ": its TEXTURE line names the .png page");
            else
                report.carried.push_back(file.path);
            file.bytes = model;
        } else if (endsWith(fileName, ".wrf")) {
            lists.emplace_back(file.path, *bytes);
            continue;
        } else {
            report.carried.push_back(file.path);
        }
        renamed[fileName] = file.path.substr(file.path.rfind('/') + 1);
        const auto known = byPath.find(file.path);
        if (known != byPath.end()) {
            report.warnings.push_back(file.path + ": given twice; the first is kept");
            continue;
        }
        byPath.emplace(file.path, files.size());
        files.push_back(std::move(file));
    }

    // The resource lists, naming only what the mod holds, by the names it holds them under.
    for (const auto& [path, text] : lists) {
        std::istringstream lines(text);
        std::string line;
        std::string out;
        int dropped = 0;
        while (std::getline(lines, line)) {
            const std::size_t open = line.find('"');
            const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
            std::istringstream words(line);
            std::string key;
            words >> key;
            if (lower(key) == "file" && close != std::string::npos) {
                const std::string named = lower(line.substr(open + 1, close - open - 1));
                const auto found = renamed.find(named.substr(named.find_last_of("/\\") + 1));
                if (found == renamed.end()) {
                    ++dropped;
                    continue;
                }
                line = line.substr(0, open + 1) + found->second + line.substr(close);
            }
            out += line + "\n";
        }
        files.push_back({path, out});
        report.converted.push_back(path + (dropped > 0
                                               ? ": " + std::to_string(dropped) +
                                                     " lines naming files the mod does not hold left out"
                                               : ": names what the mod holds"));
    }
    if (files.empty()) {
        report.error = "the archive holds nothing a mod could carry";
        return built;
    }
    const std::vector<std::string> problems = checkModPackage(files);
    if (!problems.empty()) {
        report.error = problems.front();
        return built;
    }
    built.files = std::move(files);
    return built;
}

} // namespace tallowmere
