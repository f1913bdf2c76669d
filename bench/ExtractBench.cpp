// Extraction speed beside tar and cp, the extraction's peak memory as entries grow, and the CPU
// time of listing the same archive beside bsdtar listing a tar of the same files.
//
// Every measured run is a process of its own, so its peak resident size (from wait4) is its
// own. The archives are streamed to disk in the layout tests/support/ArchiveWriter builds (the
// streamed bytes are checked against it on a small archive first), so the benchmark itself
// never holds an archive in memory.

#include "archive/ArchiveLoader.h"
#include "archive/FileListFilter.h"
#include "bench/Benchmarks.h"
#include "bench/support/ProgramRun.h"
#include "extract/ExtractEngine.h"
#include "gamehash/HashText.h"
#include "tests/support/ArchiveWriter.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tallowmere::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Entry i gets the name hash kFirstHash + i, both in streamArchive and in the test writer's
// records, and benchCatalogueLines keys its lines by the same hashes, so every entry has a
// catalogue name.
constexpr std::uint32_t kFirstHash = 0x10000;
// The one resource list's hash; streamArchive and streamMatchesTheTestWriter must use the same
// value for their bytes to compare equal.
constexpr std::uint32_t kListHash = 0x51;
// The type hash streamArchive writes in every directory row; the test writer's records set no
// type, so the byte check passes only while that writer's default type is this value.
constexpr std::uint32_t kMiscType = 0x0E778391u;

// The bytes of entry `index` from `offset` on; they never begin with a map-file tag.
void entryBytes(std::size_t index, std::uint64_t offset, char* out, std::size_t length)
{
    // The first four bytes of every entry are "DATA"; an entry shorter than four bytes gets only a
    // prefix of it, and an empty one gets nothing.
    static const char kLead[] = "DATA";
    for (std::size_t i = 0; i < length; ++i) {
        // The position counts from the entry's start, not from the chunk, so the 1 MiB chunks of
        // streamArchive give the same bytes as one call over the whole entry.
        const std::uint64_t position = offset + i;
        // Worked example: entry 1 at position 4100 gives (131 + 28700 + 1) & 0xFF = 28832 & 0xFF =
        // 160; the position / 4093 term shifts the pattern once every 4093 bytes.
        out[i] = position < 4 ? kLead[position]
                              : static_cast<char>((index * 131 + position * 7 + position / 4093) & 0xFFu);
    }
}

// Writes the value little-endian, low byte first, so 0x51 becomes 51 00 00 00; a write error is
// caught later by streamArchive's ferror check.
void put32(std::FILE* file, std::uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 24)};
    std::fwrite(bytes, 1, 4, file);
}

// A WDG5 archive with one resource list holding one entry per size.
bool streamArchive(const std::string& path, const std::vector<std::uint32_t>& sizes)
{
    // Binary mode, so no byte is translated on the way out.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // The 32 bytes of the header go out in five writes: this 4-byte magic, the list count, the
    // 16-byte name, the internal ID and the count of required archives (4 + 4 + 16 + 4 + 4 = 32).
    char header[32] = {'W', 'D', 'G', '5'};
    std::fwrite(header, 1, 4, file);
    put32(file, 1); // resource lists
    // The remaining bytes of the 16-byte name field stay zero.
    char name[16] = {'b', 'e', 'n', 'c', 'h'};
    std::fwrite(name, 1, sizeof name, file);
    put32(file, 1); // internal ID
    put32(file, 0); // required archives
    // The list's directory starts right after the 32-byte header and this list's own 12-byte
    // record of hash, offset and count.
    const std::uint32_t directory = 32 + 12;
    put32(file, kListHash);
    put32(file, directory);
    put32(file, static_cast<std::uint32_t>(sizes.size()));
    // Offsets start at 0 and rise by each size, so entries lie back to back in row order: sizes
    // {5, 70000, 0} get offsets 0, 5 and 70005. Being 32-bit, the whole data must stay under 4
    // GiB.
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // Each directory row is 20 bytes: type, name hash, offset, size and four zero flag bytes.
        put32(file, kMiscType);
        put32(file, kFirstHash + static_cast<std::uint32_t>(i));
        put32(file, offset);
        put32(file, sizes[i]);
        const char flags[4] = {};
        std::fwrite(flags, 1, 4, file);
        offset += sizes[i];
    }
    // The data goes out one 1 MiB chunk at a time, so the benchmark's memory stays the same
    // whatever the entry sizes.
    std::vector<char> chunk(1 << 20);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        for (std::uint64_t done = 0; done < sizes[i];) {
            const auto length =
                static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), sizes[i] - done));
            entryBytes(i, done, chunk.data(), length);
            std::fwrite(chunk.data(), 1, length, file);
            done += length;
        }
    }
    // ferror is read before fclose releases the stream; success needs both no failed write and a
    // close that flushed its buffered bytes.
    const bool ok = std::ferror(file) == 0;
    return std::fclose(file) == 0 && ok;
}

bool streamMatchesTheTestWriter(const std::string& folder)
{
    // An empty entry, a small one, and two long enough for the position / 4093 term to change
    // inside them.
    const std::vector<std::uint32_t> sizes = {5, 70000, 0, 64001};
    testing::ArchiveWriter writer;
    writer.wdg5(1, "bench").list(kListHash);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        testing::EntrySpec record;
        record.nameHash = kFirstHash + static_cast<std::uint32_t>(i);
        record.data.resize(sizes[i]);
        entryBytes(i, 0, record.data.data(), record.data.size());
        writer.entry(record);
    }
    const std::string path = folder + "/check.wdg";
    // If streaming fails, the file is not read and the result is false; the file is removed either
    // way.
    const bool same = streamArchive(path, sizes) && testing::readFile(path) == writer.build();
    fs::remove(path);
    return same;
}

// Names for the entries, in twenty folders of three sub-folders each: catalogue lines.
std::string benchCatalogueLines(std::size_t count)
{
    // Worked example: i = 25 gives the key of kFirstHash + 25, then
    // ",file25.dat,MISCDATA,dir5\sub1". Because 20 and 3 share no factor, every 60 consecutive
    // entries cover all 60 folder pairs.
    std::string lines;
    for (std::size_t i = 0; i < count; ++i)
        lines += hashKey(kFirstHash + static_cast<std::uint32_t>(i)) + ",file" + std::to_string(i) +
                 ".dat,MISCDATA,dir" + std::to_string(i % 20) + "\\sub" + std::to_string(i % 3) + "\n";
    return lines;
}

Catalogues benchCatalogues(std::size_t count)
{
    Catalogues catalogues;
    const std::string lines = benchCatalogueLines(count);
    for (std::size_t start = 0; start < lines.size();) {
        // Every line ends in '\n', so find never returns npos here; after the last line, start
        // equals the size and the loop ends.
        const std::size_t end = lines.find('\n', start);
        catalogues.names.addLine(lines.substr(start, end - start));
        start = end + 1;
    }
    return catalogues;
}

// A program's run, and for the extraction what the child measured inside: its resident size once
// the archive was loaded, and the time the extraction itself took.
struct Measured : ProgramRun
{
    // ru_maxrss is a high-water mark, so this is the largest resident size up to the end of
    // loading.
    double loadedMb = 0;
    // Wall time of extractFiles alone, taken with the child's steady clock.
    double extractSeconds = 0;
};

// The least CPU time of `runs` runs.
ProgramRun leastCpu(int runs, const std::vector<std::string>& arguments)
{
    // best starts out not ok, so the first run that succeeds is always taken.
    ProgramRun best;
    for (int i = 0; i < runs; ++i) {
        const ProgramRun m = runProgram(arguments, ProgramOutput::Discarded);
        // A failing run ends the loop at once, so the caller sees the failure instead of the best
        // of the other runs.
        if (!m.ok)
            return m;
        if (!best.ok || m.cpuSeconds < best.cpuSeconds)
            best = m;
    }
    return best;
}

// Loads the archive and extracts every entry, with sub-folders, in a process of its own.
Measured extractInChild(const std::string& archivePath, const std::string& destination,
                        const Catalogues& catalogues)
{
    // The pipe carries two doubles from the child to the parent as raw bytes; both run the same
    // program, so the layout matches.
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    // Taken before fork, so the run's seconds cover the fork, the load, the listing, the
    // extraction and the exit.
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // Loading happens in the child, so the memory of the loaded archive counts in the child's
        // own peak.
        LoadOutcome outcome = loadArchive(archivePath, catalogues, {});
        // _exit skips the stdio flush, so output the parent had buffered is not written a second
        // time by the child.
        if (outcome.status != LoadStatus::Loaded)
            ::_exit(2);
        std::vector<ExtractItem> items;
        for (const FileListItem& line : fileListItems(outcome.archive->entries, ViewFilters{}))
            items.push_back({line.key, false});
        // Read before the extraction, so it holds the peak of loading alone.
        rusage loaded{};
        ::getrusage(RUSAGE_SELF, &loaded);
        const auto extractStart = Clock::now();
        const ExtractReport report = extractFiles(*outcome.archive, items, destination, true, true, {});
        const double figures[2] = {megabytes(loaded.ru_maxrss),
                                   std::chrono::duration<double>(Clock::now() - extractStart).count()};
        // The write must deliver all 16 bytes; a short write also makes the child fail.
        const bool written = ::write(channel[1], figures, sizeof figures) == sizeof figures;
        ::_exit(report.complete() && report.written == items.size() && written ? 0 : 1);
    }
    ::close(channel[1]);
    // Stays zero when the child sends nothing.
    double figures[2] = {};
    // The parent closed its write end first, so if the child exits without writing, this read
    // returns at end of file instead of waiting forever.
    const bool read = ::read(channel[0], figures, sizeof figures) == sizeof figures;
    ::close(channel[0]);
    // The base ProgramRun comes from waitForChild, which reaps the child; the two figures are
    // added on top.
    Measured result{waitForChild(child, start)};
    // ok needs both a good child run and both figures read.
    result.ok = result.ok && read;
    result.loadedMb = figures[0];
    result.extractSeconds = figures[1];
    return result;
}

// Counts the regular files under root into *files, which is reset first, and returns the sum of
// their sizes.
std::uint64_t treeBytes(const std::string& root, std::size_t* files)
{
    std::uint64_t bytes = 0;
    *files = 0;
    for (const auto& item : fs::recursive_directory_iterator(root))
        if (item.is_regular_file()) {
            ++*files;
            bytes += item.file_size();
        }
    return bytes;
}

// Throughput is the archive's size over wall time: 200 MiB in 0.5 s prints 400 MiB/s.
void row(const char* what, const Measured& m, double totalMb)
{
    std::printf("  %-26s %8.3f s %9.1f MiB/s   peak RSS %7.1f MiB\n", what, m.seconds, totalMb / m.seconds,
                m.peakMb);
}

int run()
{
    testing::TempDir work;
    // Checked first, so every measured archive has a layout proven equal to ArchiveWriter's.
    if (!streamMatchesTheTestWriter(work.path())) {
        std::printf("the streamed archive differs from ArchiveWriter's\n");
        return 1;
    }

    // --- speed: 5001 entries of 2 to 82 kB, at least 200 MiB, in 60 sub-folders ---
    constexpr std::size_t kEntries = 5001;
    std::vector<std::uint32_t> sizes(kEntries);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < kEntries; ++i) {
        // Sizes run from 2000 to 82000 bytes: i = 1 gives 2000 + 7919 = 9919.
        sizes[i] = 2000 + static_cast<std::uint32_t>((i * 7919) % 80001);
        total += sizes[i];
    }
    constexpr std::uint64_t kAtLeast = 200ull << 20;
    // Adds one byte at a time, entry after entry, until the total reaches 200 MiB exactly; if the
    // sizes already reach it, nothing changes.
    for (std::size_t i = 0; total < kAtLeast; i = (i + 1) % kEntries, ++total)
        ++sizes[i];
    const double totalMb = static_cast<double>(total) / (1 << 20);

    // Every entry has a catalogue name, so the extraction writes named files into the 60
    // sub-folders.
    const Catalogues catalogues = benchCatalogues(kEntries);
    const std::string archive = work.file("bench.wdg");
    if (!streamArchive(archive, sizes))
        return 1;
    const std::string extracted = work.file("extracted");
    fs::create_directory(extracted);
    const Measured engine = extractInChild(archive, extracted, catalogues);
    std::size_t files = 0;
    const std::uint64_t bytes = treeBytes(extracted, &files);
    std::printf("archive: %zu entries, %.1f MiB; extracted %zu files, %.1f MiB\n", kEntries, totalMb, files,
                static_cast<double>(bytes) / (1 << 20));
    // The comparisons below mean something only if every entry was written whole: the file count
    // and the byte total must both match the archive.
    if (!engine.ok || files != kEntries || bytes != total) {
        std::printf("the extraction did not write every entry\n");
        return 1;
    }

    const std::string copied = work.file("copied");
    const Measured cp{runProgram({"cp", "-r", extracted, copied}, ProgramOutput::Shown)};
    fs::remove_all(copied);

    // The tar is built from the extracted tree before that tree is removed, so tar and cp handle
    // the same files the extraction wrote.
    const std::string tarball = work.file("same-files.tar");
    if (!runProgram({"tar", "-cf", tarball, "-C", extracted, "."}, ProgramOutput::Shown).ok)
        return 1;
    fs::remove_all(extracted);
    const std::string untarred = work.file("untarred");
    fs::create_directory(untarred);
    const Measured tar{runProgram({"tar", "-xf", tarball, "-C", untarred}, ProgramOutput::Shown)};
    fs::remove_all(untarred);
    fs::remove(tarball);
    fs::remove(archive);

    row("tallowmere extract --dirs", engine, totalMb);
    // The difference is everything but extractFiles: fork, loading, listing and exit.
    std::printf("  %-26s %8.3f s (of which loading %.3f s)\n", "  extraction alone", engine.extractSeconds,
                engine.seconds - engine.extractSeconds);
    row("tar -xf (same files)", tar, totalMb);
    row("cp -r (extracted tree)", cp, totalMb);
    // A ratio below 1 means the extraction was faster.
    std::printf("  ratio extract / tar -xf: %.2f\n", engine.seconds / tar.seconds);
    std::printf("  ratio extract / cp -r:   %.2f\n", engine.seconds / cp.seconds);

    // --- memory: the same work with tiny entries and with huge ones ---
    struct Shape
    {
        const char* name;
        std::size_t entries;
        std::uint32_t size;
    };
    // About 1.2 MiB in tiny entries against 192 MiB in four large ones; a peak that grows with the
    // entry size shows that entries are held whole.
    const Shape shapes[] = {
        {"5001 entries of 256 bytes", kEntries, 256},
        {"4 entries of 48 MiB", 4, 48u << 20},
    };
    std::printf("peak memory of the extraction process:\n");
    // Zero marks the first shape; the ratio is printed with the second, so the order of the shapes
    // matters.
    double smallPeak = 0;
    for (const Shape& shape : shapes) {
        const std::string path = work.file("memory.wdg");
        const std::string out = work.file("memory-out");
        // Each shape reuses the same paths, which are removed before the next one.
        if (!streamArchive(path, std::vector<std::uint32_t>(shape.entries, shape.size)))
            return 1;
        fs::create_directory(out);
        const Measured m = extractInChild(path, out, benchCatalogues(shape.entries));
        fs::remove_all(out);
        fs::remove(path);
        if (!m.ok)
            return 1;
        std::printf("  %-26s peak RSS %6.1f MiB (%.1f MiB after loading, +%.1f MiB while extracting)\n",
                    shape.name, m.peakMb, m.loadedMb, m.peakMb - m.loadedMb);
        if (smallPeak == 0)
            smallPeak = m.peakMb;
        else
            std::printf("  ratio of peaks, largest entry 48 MiB vs 256 bytes: %.2f\n", m.peakMb / smallPeak);
    }
    std::printf("  (mixed archive above: peak RSS %.1f MiB)\n", engine.peakMb);
    return 0;
}

// Registered under the name "extract".
const RegisterBenchmark registered{"extract", run};

// tallowmere-cli beside this program, in the build's bin folder.
std::string cliProgram()
{
    // With the error_code form, a failed readlink gives an empty path instead of throwing; the
    // result is then "bin/tallowmere-cli", which runList's exists check reports as missing.
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    // Two levels up from this program's path: /build/bench/prog gives /build/bin/tallowmere-cli.
    return (self.parent_path().parent_path() / "bin" / "tallowmere-cli").string();
}

int runList()
{
    testing::TempDir work;
    const std::string cli = cliProgram();
    if (!fs::exists(cli)) {
        std::printf("%s is missing: build the tallowmere-cli target\n", cli.c_str());
        return 1;
    }
    // The extraction benchmark's archive.
    constexpr std::size_t kEntries = 5001;
    // The same sizes as run's, without the padding to 200 MiB.
    std::vector<std::uint32_t> sizes(kEntries);
    for (std::size_t i = 0; i < kEntries; ++i)
        sizes[i] = 2000 + static_cast<std::uint32_t>((i * 7919) % 80001);
    const std::string archive = work.file("bench.wdg");
    if (!streamArchive(archive, sizes))
        return 1;
    const Catalogues catalogues = benchCatalogues(kEntries);
    // "named" holds a catalogue naming every entry, "unnamed" holds empty ones; each has an empty
    // Types.txt.
    fs::create_directory(work.file("named"));
    fs::create_directory(work.file("unnamed"));
    work.write("named/Files.txt", benchCatalogueLines(kEntries));
    work.write("named/Types.txt", "");
    work.write("unnamed/Files.txt", "");
    work.write("unnamed/Types.txt", "");

    // A tar of the same files, as the extraction writes them.
    const std::string extracted = work.file("extracted");
    fs::create_directory(extracted);
    // Extracted with the names, so the tar holds the same named files in sub-folders that list
    // reports.
    if (!extractInChild(archive, extracted, catalogues).ok)
        return 1;
    const std::string tarball = work.file("same-files.tar");
    if (!runProgram({"tar", "-cf", tarball, "-C", extracted, "."}, ProgramOutput::Shown).ok)
        return 1;
    fs::remove_all(extracted);

    const ProgramRun bsdtar = leastCpu(5, {"bsdtar", "-tf", tarball});
    if (!bsdtar.ok) {
        std::printf("bsdtar -tf failed: is libarchive-tools installed?\n");
        return 1;
    }
    std::printf("list of %zu entries, CPU time (user + system), least of 5 runs:\n", kEntries);
    std::printf("  %-46s %8.2f ms\n", "bsdtar -tf (a tar of the same files)", bsdtar.cpuSeconds * 1000);
    // Two catalogues, each with and without names from contents, give four runs.
    const struct
    {
        const char* what;
        std::vector<std::string> arguments;
    } runs[] = {
        {"list, named, names from contents", {cli, "list", "--catalogues", work.file("named"), archive}},
        {"list, named, --no-content-names",
         {cli, "list", "--no-content-names", "--catalogues", work.file("named"), archive}},
        {"list, unnamed, names from contents", {cli, "list", "--catalogues", work.file("unnamed"), archive}},
        {"list, unnamed, --no-content-names",
         {cli, "list", "--no-content-names", "--catalogues", work.file("unnamed"), archive}},
    };
    for (const auto& r : runs) {
        const ProgramRun m = leastCpu(5, r.arguments);
        if (!m.ok) {
            std::printf("  %s failed\n", r.what);
            return 1;
        }
        std::printf("  %-46s %8.2f ms   ratio to bsdtar %.2f\n", r.what, m.cpuSeconds * 1000,
                    m.cpuSeconds / bsdtar.cpuSeconds);
    }
    return 0;
}

const RegisterBenchmark registeredList{"list", runList};

} // namespace
} // namespace tallowmere::bench
