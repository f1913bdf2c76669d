// Loading an archive and listing it, and loading a catalogue, each beside the time it takes
// merely to read the same bytes from the file. The ratio is the figure to watch.

#include "archive/ArchiveLoader.h"
#include "archive/FileListFilter.h"
#include "bench/Benchmarks.h"
#include "catalogue/Catalogues.h"
#include "tests/support/ArchiveWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace tallowmere;
using tallowmere::testing::ArchiveWriter;
using tallowmere::testing::EntrySpec;
using tallowmere::testing::TempDir;

namespace {

// Best of several runs, in milliseconds.
double bestOf(int runs, const std::function<void()>& work)
{
    // Starts far above any time, so the first run always sets best.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

std::size_t readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 16);
    std::size_t total = 0;
    // On the last partial block read returns false but gcount still holds its bytes: a 70000-byte
    // file is counted as 65536 plus 4464, and the loop ends when a read gets 0.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
        total += static_cast<std::size_t>(in.gcount());
    return total;
}

std::string archiveWith5001Entries(Catalogues& catalogues)
{
    const char* tags[] = {"dint", "feat", "map ", "stru", "tagl", "ttyp", "game"};
    ArchiveWriter writer;
    writer.wdg5(1, "bench").required(2, "mp");
    std::vector<EntrySpec> entries;
    for (std::uint32_t i = 0; i < 5001; ++i) {
        EntrySpec e;
        e.nameHash = 0x10000000u + i;
        // One in three entries gets 0x0E778391 and the rest 0x02FA8C31, the hash on the type
        // catalogue line added below, so those entries get a type name.
        e.typeHash = i % 3 == 0 ? 0x0E778391u : 0x02FA8C31u;
        // One in four entries begins with a tag: i = 4 gives "tagl-payload-".
        e.data = i % 4 == 0 ? std::string(tags[i % 7]) + "-payload-" : "plain data " + std::to_string(i);
        entries.push_back(e);
        // Lists of 1000 entries, each keyed by the hash 0x5E6F7081 + i of its last entry: five
        // full lists, then a sixth holding entry 5000 alone.
        if (entries.size() == 1000 || i == 5000) {
            writer.list(0x5E6F7081u + i, entries);
            entries.clear();
        }
    }
    // Half of the entries have catalogue names, many of them shared, so the list hides duplicates.
    for (std::uint32_t i = 1; i < 5001; i += 2) {
        char key[16];
        // Lowercase hex with no leading zeros: 0x10000001 becomes "10000001".
        std::snprintf(key, sizeof key, "%x", 0x10000000u + i);
        catalogues.names.addLine(std::string(key) + ",file" + std::to_string(i % 2400) +
                                 ".txt,TEXT,dir\\sub");
    }
    catalogues.types.addLine("IMD,2fa8c31,pie");
    return writer.build();
}

int run()
{
    TempDir dir;
    Catalogues catalogues;
    const std::string archivePath = dir.write("bench.wdg", archiveWith5001Entries(catalogues));

    std::size_t rows = 0;
    std::size_t listed = 0;
    // Reading the raw file is the baseline each ratio below divides by.
    const double readMs = bestOf(20, [&] { readWholeFile(archivePath); });
    const double loadMs = bestOf(20, [&] {
        const LoadOutcome outcome = loadArchive(archivePath, catalogues, {});
        rows = static_cast<std::size_t>(outcome.archive->entries.count());
    });
    const double listMs = bestOf(20, [&] {
        const LoadOutcome outcome = loadArchive(archivePath, catalogues, {});
        // Each run loads again before listing, so listMs minus loadMs is roughly the listing
        // alone.
        listed = fileListItems(outcome.archive->entries, {}).size();
    });

    std::string catalogueText;
    for (int i = 0; i < 5001; ++i)
        catalogueText +=
            std::to_string(100000 + i) + ",some file name " + std::to_string(i) + ".txt,TYPE,a\\dir\n";
    dir.write("Files.txt", catalogueText);
    dir.write("Types.txt", "IMD,2fa8c31,pie\n");
    const double catalogueReadMs = bestOf(20, [&] { readWholeFile(dir.file("Files.txt")); });
    const double catalogueLoadMs = bestOf(20, [&] {
        Catalogues loaded;
        loadCatalogues(dir.path(), loaded);
    });

    // One line of 32 MiB without a line end: the reader must look at each byte once.
    TempDir longDir;
    std::string longLine(32u * 1024 * 1024, 'x');
    longDir.write("Files.txt", longLine);
    // clear alone keeps the 32 MiB buffer; shrink_to_fit lets it go before the timed runs.
    longLine.clear();
    longLine.shrink_to_fit();
    const double longReadMs = bestOf(3, [&] { readWholeFile(longDir.file("Files.txt")); });
    const double longLoadMs = bestOf(3, [&] {
        Catalogues loaded;
        loadCatalogues(longDir.path(), loaded);
    });

    // A last readWholeFile gives the archive's byte count.
    std::printf("archive: %zu rows, %zu listed, %zu bytes\n", rows, listed, readWholeFile(archivePath));
    std::printf("  read the file        %8.3f ms\n", readMs);
    std::printf("  load                 %8.3f ms   ratio %6.1f\n", loadMs, loadMs / readMs);
    std::printf("  load + list          %8.3f ms   ratio %6.1f\n", listMs, listMs / readMs);
    std::printf("catalogue: 5001 lines, %zu bytes\n", catalogueText.size());
    std::printf("  read the file        %8.3f ms\n", catalogueReadMs);
    std::printf("  load                 %8.3f ms   ratio %6.1f\n", catalogueLoadMs,
                catalogueLoadMs / catalogueReadMs);
    std::printf("catalogue: one line of 32 MiB without a line end\n");
    std::printf("  read the file        %8.3f ms\n", longReadMs);
    std::printf("  load                 %8.3f ms   ratio %6.1f\n", longLoadMs, longLoadMs / longReadMs);
    return 0;
}

// Registered under the name "load".
const tallowmere::bench::RegisterBenchmark registered{"load", run};

} // namespace
