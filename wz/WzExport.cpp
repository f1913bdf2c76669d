/*
 * Runs an export: builds a package for each chosen map, and optionally one mod package, from a
 * loaded archive. It writes them into a folder and turns the per-package reports into text or
 * JSON. exportWz picks maps by number and reports numbers out of range. It then plans, builds and
 * saves each map through one shared PackageNames, and builds the mod last. Cancellation is checked
 * before each package. Reports come in order: bad map numbers, then maps, then the mod.
 */
#include "wz/WzExport.h"

#include "wz/ModPackage.h"
#include "wz/PackageNames.h"
#include "wz/WzZip.h"

#include "archive/ArchiveLoader.h"

#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>

namespace tallowmere {
namespace {

// Whether `path` names the very file the archive is read from (a package named like the archive
// in its own folder, or a link to it): writing it would replace the input while it is read.
bool isTheArchive(const LoadedArchive& archive, const std::string& path)
{
    struct stat target
    {};
    struct stat input
    {};
    // Device and inode are compared, so a hard link or symlink to the archive counts as the
    // archive; if either path cannot be stat'ed the answer is false.
    return ::stat(path.c_str(), &target) == 0 && ::stat(archive.path.c_str(), &input) == 0 &&
           target.st_dev == input.st_dev && target.st_ino == input.st_ino;
}

// A report of a package that was not written claims nothing it would have held: its level and the
// files it would have carried, converted or created are forgotten. What was left out and the
// warnings stay, as they may tell why.
void forgetContents(PackageReport& report)
{
    if (report.written)
        return;
    report.level.clear();
    report.players = 0;
    report.tileset.clear();
    report.carried.clear();
    report.converted.clear();
    report.created.clear();
}

// Writes a package that was built without an error into `folder`, and says so in its report.
template <typename Built>
void save(const LoadedArchive& archive, const std::string& folder, Built& built,
          const WzExportCallbacks& callbacks)
{
    // A package built with an error is not written; its report only loses its contents.
    if (built.report.error.empty()) {
        const std::string path = folder + built.fileName;
        struct stat there
        {};
        // The callback is asked only when something exists at the path; lstat also sees a dangling
        // link. With no callback set, nothing is kept for this reason.
        const bool kept = callbacks.replaceExisting && ::lstat(path.c_str(), &there) == 0 &&
                          !callbacks.replaceExisting(path);
        // The checks run in order: a kept file, then the archive itself, then the write. An empty
        // result from savePackage marks the report written.
        const std::string failed = kept ? "a file of this name is in the folder already, and it was kept"
                                   : isTheArchive(archive, path)
                                       ? "this is the archive being exported; it is not replaced"
                                       : savePackage(path, built.files);
        if (failed.empty())
            built.report.written = true;
        else
            built.report.error = path + ": " + failed;
    }
    forgetContents(built.report);
}

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

QJsonArray array(const std::vector<std::string>& values)
{
    QJsonArray out;
    for (const std::string& value : values)
        out.append(text(value));
    return out;
}

} // namespace

std::vector<PackageReport> exportWz(const LoadedArchive& archive, const std::string& destination,
                                    const WzExportOptions& options, const WzExportCallbacks& callbacks)
{
    std::vector<PackageReport> reports;
    const std::vector<MapSource> sources = findMapSources(archive);
    std::vector<const MapSource*> chosen;
    // An empty options.maps chooses every map; numbers are matched against source.number.
    for (const MapSource& source : sources)
        if (options.maps.empty() ||
            std::find(options.maps.begin(), options.maps.end(), source.number) != options.maps.end())
            chosen.push_back(&source);
    // Each requested number outside 1 to the number of sources gets its own error report, so a
    // number given twice gets two.
    for (const int number : options.maps)
        if (number < 1 || number > static_cast<int>(sources.size())) {
            PackageReport missing;
            missing.subject = "map " + std::to_string(number);
            missing.error = "the archive has " + std::to_string(sources.size()) + " maps";
            reports.push_back(missing);
        }
    // The total counts the mod as one more package when a mod name is given.
    const int total = static_cast<int>(chosen.size()) + (options.modName.empty() ? 0 : 1);
    const std::string folder =
        destination.empty() || destination.back() == '/' ? destination : destination + "/";
    // One reservation of names for the run: the mod's file first, then each map's name.
    PackageNames names(gameMapNames(options.gameMaps));
    // Folder names and the mod's file name are reserved before any map, so no map package can take
    // them.
    names.holdFolder(folder);
    if (!options.modName.empty())
        names.reserveFile(options.modName + ".wz");
    int done = 0;
    for (const MapSource* source : chosen) {
        if (callbacks.cancelled && callbacks.cancelled())
            return reports;
        if (callbacks.progress)
            callbacks.progress(done, total, "map " + std::to_string(source->number));
        MapExportChoice choice;
        const auto given = options.choices.find(source->number);
        if (given != options.choices.end())
            choice = given->second;
        // The objects option applies to every map and replaces whatever the per-map choice held.
        choice.objects = options.objects;
        BuiltPackage built = buildPlannedMap(*source, planMap(names, archive, *source, choice));
        save(archive, folder, built, callbacks);
        reports.push_back(std::move(built.report));
        ++done;
    }
    if (!options.modName.empty()) {
        if (callbacks.cancelled && callbacks.cancelled())
            return reports;
        if (callbacks.progress)
            callbacks.progress(done, total, "the mod");
        // Rows of every map in the archive, chosen or not, are passed to buildModPackage; negative
        // rows are skipped.
        std::set<int> mapRows;
        for (const MapSource& source : sources)
            for (const int row :
                 {source.rows.map, source.rows.terrain, source.rows.structures, source.rows.features,
                  source.rows.droids, source.rows.tags, source.rows.game})
                if (row >= 0)
                    mapRows.insert(row);
        BuiltMod built = buildModPackage(archive, options.modName, mapRows);
        save(archive, folder, built, callbacks);
        reports.push_back(std::move(built.report));
        ++done;
    }
    // A final progress call with an empty label marks the end; a cancelled run never reaches it.
    if (callbacks.progress)
        callbacks.progress(done, total, {});
    return reports;
}

// An existing path must be a folder. A missing one is created with mode 0777 less the umask, and
// only its last part is created. Any other stat error, or a failing mkdir, gives strerror's text;
// an empty string means the folder is ready.
std::string prepareExportFolder(const std::string& folder)
{
    if (folder.empty())
        return "no folder is given";
    struct stat info
    {};
    if (::stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? std::string() : "not a folder";
    if (errno != ENOENT || ::mkdir(folder.c_str(), 0777) != 0)
        return std::strerror(errno);
    return {};
}

std::string reportText(const std::vector<PackageReport>& reports)
{
    std::ostringstream out;
    for (const PackageReport& report : reports) {
        if (report.written)
            out << report.package << ": written from " << report.subject << "\n";
        else
            out << report.subject << ": not exported: " << report.error << "\n";
        // Level details are printed only for written reports; forgetContents already cleared them
        // for the rest.
        if (!report.level.empty() && report.written)
            out << "  level " << report.level << ", " << report.players << " players, tileset "
                << report.tileset << "\n";
        for (const std::string& line : report.carried)
            out << "  carried: " << line << "\n";
        for (const std::string& line : report.converted)
            out << "  converted: " << line << "\n";
        for (const std::string& line : report.created)
            out << "  created: " << line << "\n";
        for (const std::string& line : report.leftOut)
            out << "  left out: " << line << "\n";
        for (const std::string& line : report.warnings)
            out << "  warning: " << line << "\n";
    }
    return out.str();
}

// Every report gives every list, even when empty; error and level fields appear only when set.
std::string reportJson(const std::vector<PackageReport>& reports)
{
    QJsonArray all;
    for (const PackageReport& report : reports) {
        QJsonObject object;
        object[QStringLiteral("package")] = text(report.package);
        object[QStringLiteral("from")] = text(report.subject);
        object[QStringLiteral("written")] = report.written;
        if (!report.error.empty())
            object[QStringLiteral("error")] = text(report.error);
        if (!report.level.empty()) {
            object[QStringLiteral("level")] = text(report.level);
            object[QStringLiteral("players")] = report.players;
            object[QStringLiteral("tileset")] = text(report.tileset);
        }
        object[QStringLiteral("carried")] = array(report.carried);
        object[QStringLiteral("converted")] = array(report.converted);
        object[QStringLiteral("created")] = array(report.created);
        object[QStringLiteral("leftOut")] = array(report.leftOut);
        object[QStringLiteral("warnings")] = array(report.warnings);
        all.append(object);
    }
    return QJsonDocument(all).toJson(QJsonDocument::Indented).toStdString();
}

} // namespace tallowmere
