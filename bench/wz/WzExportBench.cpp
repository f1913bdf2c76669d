// export-wz of archives of 10, 20 and 40 maps of 128 x 128 tiles, each run a process of its own
// (tallowmere-cli as a user runs it), so its time and peak resident size (from wait4) are its
// own. The goal: every map of 40 in under a second, memory flat as the maps grow. Then one map
// beside level files of growing size, each parsed once. Then a mod (--mod) of 1, 8 and 32
// entries of 16 MiB that all share one block of the archive: its peak memory against the largest
// entry, which should stay flat as the entries grow.
#include "bench/support/ProgramRun.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/CataloguedArchive.h"
#include "tests/support/MapArchive.h"
#include "tests/support/MapWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tallowmere::testing;

} // namespace

int main(int argc, char** argv)
{
    const fs::path cli =
        fs::path(argc > 1 ? argv[1] : fs::path(argv[0]).parent_path() / ".." / "bin" / "tallowmere-cli");
    const TempDir folder;
    std::printf("export-wz: every map of an archive of N maps of 128 x 128 tiles\n");
    std::printf("%6s %10s %10s %12s\n", "maps", "seconds", "peak MB", "ms per map");
    for (const int count : {10, 20, 40}) {
        std::vector<MapFilesSpec> maps;
        for (int i = 0; i < count; ++i) {
            MapFilesSpec map = playableMap(2 + i % 7, "Bench" + std::to_string(i));
            MapWriter big(128, 128);
            big.heights([i](std::uint32_t x, std::uint32_t y) {
                return (x * 3 + y * 5 + static_cast<std::uint32_t>(i)) % 200;
            });
            for (std::uint32_t y = 0; y < 128; ++y)
                for (std::uint32_t x = 0; x < 128; ++x)
                    big.tile(x, y, static_cast<std::uint16_t>((x + y) % 70),
                             static_cast<std::uint8_t>((x * y) % 250));
            map.map = big.build();
            maps.push_back(std::move(map));
        }
        const std::string archive = folder.write("maps" + std::to_string(count) + ".wdg", mapArchive(maps));
        const std::string out = folder.path() + "/out" + std::to_string(count);
        const tallowmere::bench::ProgramRun run =
            tallowmere::bench::runProgram({cli.string(), "export-wz", "--quiet", archive, out},
                                          tallowmere::bench::ProgramOutput::Discarded);
        if (!run.ok) {
            std::fprintf(stderr, "export-wz of %d maps failed (%s)\n", count, cli.c_str());
            return 1;
        }
        std::printf("%6d %10.3f %10.1f %12.2f\n", count, run.seconds, run.peakMb, 1000 * run.seconds / count);
    }

    // A level file of many levels, read once whatever its size: the time should grow with its
    // length, not with its length times its levels.
    std::printf("\nexport-wz: one map beside a level file of N KiB (many levels)\n");
    std::printf("%6s %10s %12s\n", "KiB", "seconds", "ratio to 16");
    double first = 0;
    for (const int kib : {16, 32, 64}) {
        std::string levels;
        for (int i = 0; levels.size() + 120 < static_cast<std::size_t>(kib) * 1024; ++i)
            levels += "level Sk-L" + std::to_string(i) +
                      "-T1\nplayers 2\ntype 14\ndataset MULTI_CAM_1\n"
                      "game \"multiplay/maps/2c-l" +
                      std::to_string(i) + ".gam\"\n";
        // Unnamed entries of up to 64 KiB are looked into as level files.
        levels.resize(static_cast<std::size_t>(kib) * 1024 - 1, '\n');
        const std::string archive =
            folder.write("levels" + std::to_string(kib) + ".wdg",
                         mapArchive({playableMap(2, "Levels")}, {{"big.lev", levels}}));
        const std::string out = folder.path() + "/levels" + std::to_string(kib);
        const tallowmere::bench::ProgramRun run =
            tallowmere::bench::runProgram({cli.string(), "export-wz", "--quiet", archive, out},
                                          tallowmere::bench::ProgramOutput::Discarded);
        if (!run.ok) {
            std::fprintf(stderr, "export-wz beside a level file of %d KiB failed\n", kib);
            return 1;
        }
        if (first == 0)
            first = run.seconds;
        std::printf("%6d %10.3f %12.2f\n", kib, run.seconds, first > 0 ? run.seconds / first : 0.0);
    }

    // The mod: entries named by a names file, all pointing at one block.
    constexpr std::size_t kEntryBytes = 16 << 20;
    std::string block(kEntryBytes, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 7 + i / 4096) % 251);
    std::printf("\nexport-wz --mod: N entries of %zu MiB sharing one block\n", kEntryBytes >> 20);
    std::printf("%6s %10s %10s %10s %14s\n", "entries", "data MB", "seconds", "peak MB", "peak/entry");
    for (const int count : {1, 8, 32}) {
        std::vector<CataloguedEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back({"block" + std::to_string(i) + ".bin", "data", i == 0 ? block : std::string()});
        const CataloguedArchive named = cataloguedArchive(entries, true);
        const std::string archive = folder.write("mod" + std::to_string(count) + ".wdg", named.bytes);
        const std::string catalogues = folder.path() + "/catalogues" + std::to_string(count);
        fs::create_directory(catalogues);
        std::ofstream files(catalogues + "/Files.txt");
        for (const std::string& line : named.nameLines)
            files << line << "\n";
        files.close();
        const std::string out = folder.path() + "/mod" + std::to_string(count);
        const tallowmere::bench::ProgramRun run = tallowmere::bench::runProgram(
            {cli.string(), "export-wz", "--quiet", "--catalogues", catalogues, "--mod", "big", archive, out},
            tallowmere::bench::ProgramOutput::Discarded);
        if (!run.ok) {
            std::fprintf(stderr, "export-wz --mod of %d entries failed (%s)\n", count, cli.c_str());
            return 1;
        }
        std::printf("%6d %10zu %10.3f %10.1f %14.2f\n", count, (kEntryBytes >> 20) * count, run.seconds,
                    run.peakMb, run.peakMb / static_cast<double>(kEntryBytes >> 20));
    }
    return 0;
}
