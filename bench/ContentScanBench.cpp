// Reading an archive's texts for the file names they mention: CPU time and bytes read, beside the
// budget, on the 5001-entry archive and, when TALLOWMERE_GAME_DATA names a folder holding the
// game's data files (the unpacked .wz files of warzone2100-data), on an archive built from them.
//
// With the game's data it also checks the names for false matches: every name harvested from the
// texts whose hash equals a file's hash must be that file's name (letters in either case), and
// the same against the names of the catalogues in the folder TALLOWMERE_CATALOGUES. The
// benchmark returns non-zero when a harvested name would name a file wrongly.

#include "archive/ArchiveLoader.h"
#include "archive/ContentKind.h"
#include "bench/Benchmarks.h"
#include "catalogue/Catalogues.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"
#include "references/ContentIndex.h"
#include "tests/support/ArchiveWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace tallowmere;
using tallowmere::testing::ArchiveWriter;
using tallowmere::testing::EntrySpec;
using tallowmere::testing::TempDir;
namespace fs = std::filesystem;

namespace {

double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Best of several runs, in CPU milliseconds.
double bestOf(int runs, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const double start = cpuMs();
        work();
        best = std::min(best, cpuMs() - start);
    }
    return best;
}

void report(const char* what, const std::string& archivePath, const Catalogues& catalogues)
{
    const LoadOutcome outcome = loadArchive(archivePath, catalogues, {});
    if (!outcome.archive) {
        std::printf("%s: cannot load: %s\n", what, outcome.error.c_str());
        return;
    }
    const LoadedArchive& archive = *outcome.archive;
    const std::set<std::string> extensions = fileNameExtensions(catalogues.types);
    const ScanLimits limits;
    ContentIndex index;
    const double scanMs = bestOf(5, [&] {
        index =
            ContentIndex(archive.entries, scanContents(archive.entries, *archive.source, extensions, limits));
    });
    std::size_t links = 0;
    for (int row = 0; row < archive.entries.count(); ++row)
        links += index.uses(row).size();
    const ContentScan& scan = index.scan();
    std::printf("%s: %d entries, %llu bytes\n", what, archive.entries.count(),
                static_cast<unsigned long long>(archive.source->size()));
    std::printf("  scan + index (CPU)   %8.3f ms\n", scanMs);
    std::printf("  read %llu of a budget of %llu bytes (%.1f%%), %d text entries, %d not read to their end\n",
                static_cast<unsigned long long>(scan.bytesRead),
                static_cast<unsigned long long>(limits.budget),
                100.0 * static_cast<double>(scan.bytesRead) / static_cast<double>(limits.budget),
                scan.textEntries, scan.unread);
    std::printf("  %zu mentions, %zu links, %d entries named from contents\n", scan.mentions.size(), links,
                index.namedCount());
}

int runSynthetic()
{
    // 5001 entries: a third of them texts (models naming pages, stats naming models and sounds),
    // the rest binary data; no catalogue names, so every mentioned entry can be named.
    ArchiveWriter writer;
    writer.wdg5(1, "bench");
    std::vector<EntrySpec> entries;
    for (std::uint32_t i = 0; i < 5001; ++i) {
        EntrySpec e;
        std::string name;
        switch (i % 3) {
        case 0:
            name = "model" + std::to_string(i) + ".pie";
            e.data = "PIE 3\nTYPE 200\nTEXTURE 0 page-" + std::to_string(i + 1) + ".png 256 256\nLEVELS 1\n" +
                     std::string(600, 'x') + "\n";
            break;
        case 1:
            name = "page-" + std::to_string(i) + ".png";
            e.data = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(2000, '\x01');
            break;
        default:
            name = "stat" + std::to_string(i) + ".json";
            e.data = "{\"model\": \"model" + std::to_string(i - 2) + ".pie\", \"sound\": \"audio/sfx/s" +
                     std::to_string(i) + ".ogg\", \"power\": 100}\n";
            break;
        }
        e.nameHash = fileNameHash(name);
        entries.push_back(e);
        if (entries.size() == 1000 || i == 5000) {
            writer.list(0x5E6F7081u + i, entries);
            entries.clear();
        }
    }
    TempDir dir;
    const Catalogues none;
    report("5001-entry archive", dir.write("bench.wdg", writer.build()), none);
    return 0;
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

int runGameData()
{
    const char* folder = std::getenv("TALLOWMERE_GAME_DATA");
    if (!folder || !*folder) {
        std::printf("skipped: set TALLOWMERE_GAME_DATA to a folder of the game's unpacked data "
                    "(scripts/check-content-names.sh does)\n");
        return 0;
    }
    std::vector<fs::path> files;
    for (const auto& item : fs::recursive_directory_iterator(folder))
        if (item.is_regular_file())
            files.push_back(item.path());
    std::sort(files.begin(), files.end());

    // The files' own names by hash; a hash two different names share cannot be told apart by
    // any means, so it is counted and left out of the check.
    std::map<std::uint32_t, std::string> realNames;
    std::set<std::uint32_t> collisions;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        const auto [at, added] = realNames.emplace(fileNameHash(name), name);
        if (!added && lowerCase(at->second) != lowerCase(name))
            collisions.insert(at->first);
    }

    Catalogues catalogues;
    if (const char* catalogueFolder = std::getenv("TALLOWMERE_CATALOGUES"))
        loadCatalogues(std::string(catalogueFolder), catalogues);

    // Every text file, harvested whole, as the scan reads an entry.
    const std::set<std::string> extensions = fileNameExtensions(catalogues.types);
    std::size_t texts = 0;
    std::size_t mentions = 0;
    std::size_t wrongFiles = 0;
    std::size_t wrongCatalogue = 0;
    std::size_t missing = 0;
    std::set<std::string> reported;
    for (const fs::path& file : files) {
        const std::string bytes = readAll(file);
        if (!looksLikeText(std::string_view(bytes).substr(0, kContentSampleSize)))
            continue;
        ++texts;
        for (const NameMention& mention : findNameMentions(bytes, extensions)) {
            ++mentions;
            const auto real = realNames.find(mention.hash);
            if (real == realNames.end()) {
                ++missing;
            } else if (!collisions.count(mention.hash) &&
                       lowerCase(real->second) != lowerCase(mention.fileName)) {
                ++wrongFiles;
                if (reported.insert(mention.fileName).second)
                    std::printf("  WRONG: %s in %s has the hash of %s\n", mention.fileName.c_str(),
                                file.filename().string().c_str(), real->second.c_str());
            }
            if (const auto* row = catalogues.names.FindFileName(hashKey(mention.hash))) {
                if (lowerCase((*row)[1]) != lowerCase(mention.fileName)) {
                    ++wrongCatalogue;
                    if (reported.insert("catalogue " + mention.fileName).second)
                        std::printf("  WRONG: %s in %s has the hash of the catalogue's %s\n",
                                    mention.fileName.c_str(), file.filename().string().c_str(),
                                    (*row)[1].c_str());
                }
            }
        }
    }
    std::printf("game data: %zu files, %zu of them text; %zu names harvested, %zu of no file of the data\n",
                files.size(), texts, mentions, missing);
    std::printf("  wrong names: %zu against the files' own names, %zu against the catalogue (%d names)\n",
                wrongFiles, wrongCatalogue, catalogues.names.rowCount());
    std::printf("  hashes two different file names of the data share: %zu\n", collisions.size());

    // The same files as one archive, named by their hashes only, as a mod would ship them: each
    // file's type is the type catalogue's type of its extension.
    std::map<std::string, std::uint32_t> typeOfExtension;
    for (int row = catalogues.types.rowCount() - 1; row >= 0; --row)
        if (!catalogues.types.cell(row, 2).empty())
            typeOfExtension["." + catalogues.types.cell(row, 2)] =
                typeNameHash(catalogues.types.cell(row, 0));
    ArchiveWriter writer;
    writer.wdg5(1, "gamedata");
    std::vector<EntrySpec> entries;
    for (const fs::path& file : files) {
        if (entries.size() == static_cast<std::size_t>(Entries::kCapacity))
            break;
        EntrySpec e;
        e.nameHash = fileNameHash(file.filename().string());
        const auto type = typeOfExtension.find(lowerCase(file.extension().string()));
        if (type != typeOfExtension.end())
            e.typeHash = type->second;
        e.data = readAll(file);
        entries.push_back(std::move(e));
    }
    writer.list(0x5E6F7081u, entries);
    TempDir dir;
    Catalogues typesOnly;
    typesOnly.types = catalogues.types;
    report("archive of the game's data", dir.write("gamedata.wdg", writer.build()), typesOnly);
    return wrongFiles + wrongCatalogue == 0 ? 0 : 1;
}

const tallowmere::bench::RegisterBenchmark registered{"contentscan", runSynthetic};
const tallowmere::bench::RegisterBenchmark registeredGameData{"gamedata", runGameData};

} // namespace
