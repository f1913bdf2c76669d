// export-wz: an archive's maps (and with --mod the rest of it) as packages for today's game.
#include "cli/CliSupport.h"

#ifdef TALLOWMERE_CLI_PICTURES
#include "files/TemporaryCleanup.h"
#include "imageformats/ImageFormats.h"
#include "wz/WzExport.h"
#endif

namespace tallowmere::cli {

#ifdef TALLOWMERE_CLI_PICTURES

// Checks every option before opening the archive, so a bad option costs no reading. Each rejected
// option returns kUsage through the usage lambda, and every other failure returns kFailure.
int exportWzCommand(const Invocation& call)
{
    // Prints the reason together with a pointer to this command's help, and yields the usage exit
    // code for the caller to return.
    auto usage = [&](const std::string& text) {
        call.err << "tallowmere-cli: " << text << "\nTry 'tallowmere-cli export-wz --help'.\n";
        return kUsage;
    };
    WzExportOptions options;
    MapExportChoice choice;
    if (const auto maps = call.lists.find("--map"); maps != call.lists.end()) {
        for (const std::string& text : maps->second) {
            // The size limit is checked before std::stoi, so a long digit string like "12345678"
            // is refused instead of overflowing. The check against 1 also refuses "0".
            if (!isRowNumber(text) || text.size() > 6 || std::stoi(text) < 1)
                return usage("--map takes a map's number from 1, not '" + printable(text) + "'");
            options.maps.push_back(std::stoi(text));
        }
    }
    if (const auto name = call.values.find("--name"); name != call.values.end()) {
        // The name only has to keep at least one usable character after packageName. By contrast,
        // --mod below must come through packageName unchanged.
        if (packageName(name->second).empty())
            return usage("--name needs a letter or digit, not '" + printable(name->second) + "'");
        choice.name = name->second;
    }
    if (const auto players = call.values.find("--players"); players != call.values.end()) {
        // At most two digits and a value from 1 to 10, so "11" and "0" are both refused.
        if (!isRowNumber(players->second) || players->second.size() > 2 || std::stoi(players->second) < 1 ||
            std::stoi(players->second) > 10)
            return usage("--players takes 1 to 10, not '" + printable(players->second) + "'");
        choice.players = std::stoi(players->second);
    }
    if (const auto tileset = call.values.find("--tileset"); tileset != call.values.end()) {
        choice.tileset = tilesetNamed(tileset->second);
        if (!choice.tileset)
            return usage("--tileset takes arizona, urban or rockies, not '" + printable(tileset->second) +
                         "'");
    }
    if (const auto objects = call.values.find("--objects"); objects != call.values.end()) {
        if (objects->second != "bjo" && objects->second != "json")
            return usage("--objects takes bjo or json, not '" + printable(objects->second) + "'");
        options.objects = objects->second == "json" ? ObjectForm::Json : ObjectForm::Binary;
    }
    if (const auto mod = call.values.find("--mod"); mod != call.values.end()) {
        // The name must already be in its final form. For example, "MyMod" fails because
        // packageName does not return it unchanged.
        if (packageName(mod->second) != mod->second)
            return usage("--mod takes a name of lower case letters, digits, '-' and '_', not '" +
                         printable(mod->second) + "'");
        options.modName = mod->second;
    }
    // The names the archive's own texts give place map files in their folders too.
    ContentIndex contents;
    std::unique_ptr<LoadedArchive> archive = openArchive(call, &contents);
    if (!archive)
        return kFailure;

    const std::vector<MapSource> sources = findMapSources(*archive);
    // Exactly one map is meant either when --map is given once, or when no --map is given and the
    // archive holds a single map. For example, "--map 2 --map 3 --name x" is refused at the next
    // line.
    const bool oneMap = options.maps.size() == 1 || (options.maps.empty() && sources.size() == 1);
    if ((!choice.name.empty() || choice.players > 0) && !oneMap)
        return usage("--name and --players apply to one map: give --map N");
    // Every map source gets the same choice, keyed by its map number.
    for (const MapSource& source : sources)
        options.choices[source.number] = choice;

    // positionals[0] is the archive and positionals[1] is the destination folder.
    const std::string& destination = call.positionals[1];
    // prepareExportFolder returns an empty string on success and the reason for failure otherwise.
    if (const std::string why = prepareExportFolder(destination); !why.empty()) {
        call.err << errorLine(destination, why) << "\n";
        return kFailure;
    }
    // Without maps, only --mod leaves anything to export.
    if (sources.empty() && options.modName.empty()) {
        call.err << errorLine(call.positionals[0], "the archive holds no map") << "\n";
        return kFailure;
    }
    registerImageFormats();
    // A signal that ends the program first deletes the package being written.
    const TemporaryCleanupOnSignals cleanup;
    // The cleanup object lives until this function returns, so it covers the whole of exportWz.
    const std::vector<PackageReport> reports = exportWz(*archive, destination, options);
    bool failed = false;
    // Every package that was not written is reported, and the remaining reports are still printed
    // below.
    for (const PackageReport& report : reports) {
        if (!report.written) {
            failed = true;
            call.err << errorLine(call.positionals[0], report.subject + ": " + report.error) << "\n";
        }
    }
    // --json wins over --quiet. --quiet silences only the summary on standard output, while the
    // errors above still go to standard error.
    if (call.has("--json"))
        call.out << reportJson(reports);
    else if (!call.has("--quiet"))
        call.out << reportText(reports);
    return failed ? kFailure : kSuccess;
}

#else

// Used when TALLOWMERE_CLI_PICTURES is not defined. It has the same signature, so callers link
// either way, but it always fails.
int exportWzCommand(const Invocation& call)
{
    call.err << "tallowmere-cli: this build has no Qt Gui, so it cannot export packages.\n";
    return kFailure;
}

#endif

} // namespace tallowmere::cli
