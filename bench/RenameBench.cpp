// Extraction with --overwrite rename of many entries that share one name: each copy finds its
// free "name (N).ext" without trying every number before it, so the time grows with the number of
// copies, not with its square.

#include "archive/ByteSource.h"
#include "archive/FileListFilter.h"
#include "bench/Benchmarks.h"
#include "extract/ExtractEngine.h"
#include "tests/support/ArchiveWriter.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace tallowmere::bench {
namespace {

// Seconds to extract `copies` one-byte entries, all named "same.txt", into an empty folder.
double renameRun(int copies, bool& complete)
{
    LoadedArchive archive;
    archive.source = std::make_shared<MemorySource>(std::string("x"));
    std::vector<ExtractItem> items;
    for (int row = 0; row < copies; ++row) {
        Entry entry;
        entry.name = "same.txt";
        entry.size = 1;
        entry.dataOffset = 0;
        archive.entries.append(entry);
        items.push_back({itemKey(row), false});
    }
    const testing::TempDir dir;
    ExtractCallbacks callbacks;
    callbacks.overwrite = OverwritePolicy::Rename;
    const auto start = std::chrono::steady_clock::now();
    const ExtractReport report = extractFiles(archive, items, dir.path(), true, false, callbacks);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    complete = report.complete() && report.filesInPlace() == static_cast<std::uint64_t>(copies);
    return seconds;
}

int run()
{
    double first = 0;
    for (const int copies : {1000, 2000, 4000}) {
        bool complete = false;
        const double seconds = renameRun(copies, complete);
        if (!complete) {
            std::printf("the extraction did not write every copy\n");
            return 1;
        }
        if (copies == 1000)
            first = seconds;
        std::printf("  %5d copies of one name   %8.3f s   %7.1f us a file   time / time of 1000: %.2f\n",
                    copies, seconds, seconds * 1e6 / copies, seconds / first);
    }
    std::printf("  (linear time gives 2 and 4; time growing with the square would give 4 and 16)\n");
    return 0;
}

const RegisterBenchmark registered{"rename", run};

} // namespace
} // namespace tallowmere::bench
