// The remembered-names file: what one `list` of a small archive costs beside it, at the size a
// write keeps it within and near the largest file a reader accepts (one an older writer may have
// left), and what a write of a few names costs on a file at its size. `list` reads only the rows
// of the archive's own names, in one pass.

#include "bench/Benchmarks.h"
#include "bench/support/ProgramRun.h"
#include "catalogue/RememberedNames.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"
#include "tests/support/ArchiveWriter.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace tallowmere::bench {
namespace {

namespace fs = std::filesystem;

// A names file of about `bytes` bytes, one row for each of "name<N>.png", written straight to
// disk (a writer of this program would keep it smaller).
std::size_t writeNamesFile(const std::string& path, std::size_t bytes)
{
    std::ofstream out(path, std::ios::binary);
    std::size_t written = 0;
    std::size_t rows = 0;
    while (written < bytes) {
        const std::string name = "name" + std::to_string(rows) + ".png";
        const std::string line = hashKey(fileNameHash(name)) + "," + name + ",TEXPAGE,texpages\n";
        out << line;
        written += line.size();
        ++rows;
    }
    return rows;
}

void row(const char* what, double mib, const ProgramRun& run)
{
    std::printf("  %-44s %7.1f MiB file  %7.3f s  peak RSS %7.1f MiB%s\n", what, mib, run.seconds, run.peakMb,
                run.ok ? "" : "   (FAILED)");
}

int run()
{
    const std::string cli = std::string(TALLOWMERE_PROGRAM_DIR) + "/tallowmere-cli";
    if (!fs::exists(cli)) {
        std::printf("%s is missing: build the tallowmere-cli target\n", cli.c_str());
        return 1;
    }
    const testing::TempDir dir;
    testing::ArchiveWriter writer;
    writer.wdg5(1, "bench").list(fileNameHash("bench.wrf"));
    for (int i = 0; i < 50; ++i)
        writer.entry(fileNameHash("name" + std::to_string(i * 1000) + ".png"), "png");
    const std::string archive = dir.write("bench.wdg", writer.build());
    const std::string userDir = dir.path() + "/data/Tallowmere";
    fs::create_directories(userDir);
    const std::string namesFile = rememberedNamesPath(userDir);

    std::printf("remembered names: `tallowmere-cli list` of a 50-entry archive\n");
    const ProgramRun none = runProgram({"env", "XDG_DATA_HOME=" + dir.path() + "/data", cli, "list", archive},
                                       ProgramOutput::Discarded);
    row("no names file", 0, none);
    double bounded = 0;
    for (const std::size_t bytes : {RememberedNames::kLargestWritten, std::size_t{250} * 1024 * 1024}) {
        const std::size_t rows = writeNamesFile(namesFile, bytes);
        const double mib = static_cast<double>(fs::file_size(namesFile)) / (1024.0 * 1024.0);
        const ProgramRun list = runProgram(
            {"env", "XDG_DATA_HOME=" + dir.path() + "/data", cli, "list", archive}, ProgramOutput::Discarded);
        const std::string what = std::to_string(rows) + " names";
        row(what.c_str(), mib, list);
        if (bytes == RememberedNames::kLargestWritten)
            bounded = list.seconds;
        else if (bounded > 0)
            std::printf("  near the reader's limit / at the written bound: %.1fx the time\n",
                        list.seconds / bounded);
    }

    // A write of three names on the file near the limit: read whole, trimmed to the bound.
    RememberedNames added;
    for (const char* name : {"given1.pie", "given2.pie", "given3.pie"})
        added.add(name, "IMD", "components\\bodies");
    const auto start = std::chrono::steady_clock::now();
    const std::string error = rememberNames(namesFile, added);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("  remembering 3 names on that file: %.3f s, the file is now %.1f MiB%s\n", seconds,
                static_cast<double>(fs::file_size(namesFile)) / (1024.0 * 1024.0),
                error.empty() ? "" : ("   (FAILED: " + error + ")").c_str());
    return none.ok ? 0 : 1;
}

const RegisterBenchmark registered{"remembered-names", run};

} // namespace
} // namespace tallowmere::bench
