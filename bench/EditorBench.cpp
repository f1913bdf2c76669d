// The archive editor's model on a full archive (5001 entries): opening it, one change with its
// undo step, the archive a save writes; and what a history of single-entry steps holds beside what
// it would hold as copies of the whole archive.

#include "bench/Benchmarks.h"
#include "catalogue/Catalogues.h"
#include "gamehash/GameHash.h"
#include "pack/ArchiveDocument.h"
#include "tests/support/ArchiveWriter.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

using namespace tallowmere;
using tallowmere::testing::ArchiveWriter;
using tallowmere::testing::EntrySpec;

namespace {

double bestOf(int runs, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(
            best,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

int run()
{
    constexpr int kEntries = 5001;
    ArchiveWriter writer;
    writer.wdg5(1, "bench").list(fileNameHash("bench.wrf"));
    for (int i = 0; i < kEntries; ++i) {
        EntrySpec entry;
        entry.nameHash = 0x01000000u + static_cast<std::uint32_t>(i);
        entry.data = "D" + std::to_string(i);
        writer.entry(entry);
    }
    const auto source = std::make_shared<MemorySource>(writer.build());
    const Catalogues catalogues;
    std::string error;
    std::unique_ptr<ArchiveDocument> document;
    const double open =
        bestOf(5, [&] { document = ArchiveDocument::open(source, "bench.wdg", catalogues, &error); });
    if (!document) {
        std::printf("editor: couldn't open the archive: %s\n", error.c_str());
        return 1;
    }

    // Each step as the window makes it: the state before, the edit, the change between them.
    constexpr int kSteps = 200;
    std::size_t held = 0;
    const double steps = bestOf(1, [&] {
        for (int i = 0; i < kSteps; ++i) {
            const DocumentState before = document->state();
            document->setFlag(0, static_cast<std::size_t>(i * 17 % kEntries), static_cast<unsigned>(i % 256));
            held += DocumentChange::between(before, document->state()).entriesHeld();
        }
    });
    ArchivePlan plan;
    const double planned = bestOf(5, [&] { plan = document->plan(); });
    const double pending = bestOf(5, [&] { (void)document->pendingChanges(); });

    std::printf("editor: %d entries\n", kEntries);
    std::printf("  open                      %8.2f ms\n", open);
    std::printf("  one change with its step  %8.3f ms   (%d steps)\n", steps / kSteps, kSteps);
    std::printf("  count pending changes     %8.3f ms\n", pending);
    std::printf("  the archive to save       %8.2f ms\n", planned);
    std::printf("  entries held by %d steps: %zu; as whole copies before and after: %zu (ratio %.5f)\n",
                kSteps, held, static_cast<std::size_t>(2) * kEntries * kSteps,
                static_cast<double>(held) / (2.0 * kEntries * kSteps));
    std::printf("  ratio one change / open:  %.3f\n", steps / kSteps / open);
    return 0;
}

const tallowmere::bench::RegisterBenchmark registered{"editor", run};

} // namespace
