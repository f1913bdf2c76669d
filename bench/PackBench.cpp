// unpack and pack beside tar -xf and tar -cf of the same files (pack also beside tar -cf followed
// by sync of the tar, since pack puts its archive on the disk before renaming it), and the peak
// memory of both as entries grow. Every measured run is a process of its own (tallowmere-cli as a user runs
// it), so its peak resident size (from wait4) is its own.

#include "bench/Benchmarks.h"
#include "bench/support/ProgramRun.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tallowmere::bench {
namespace {

namespace fs = std::filesystem;

using Measured = ProgramRun;

void put32(std::ofstream& out, std::uint32_t value)
{
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                           static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    out.write(bytes, 4);
}

// A WDG5 archive in the canonical layout, one list of one entry per size, streamed to disk.
bool streamArchive(const std::string& path, const std::vector<std::uint32_t>& sizes)
{
    std::ofstream out(path, std::ios::binary);
    out.write("WDG5", 4);
    put32(out, 1);
    const char name[16] = {'b', 'e', 'n', 'c', 'h'};
    out.write(name, sizeof name);
    put32(out, 1);
    put32(out, 0);
    put32(out, 0x51);
    put32(out, 32 + 12);
    put32(out, static_cast<std::uint32_t>(sizes.size()));
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        put32(out, 0x0E778391u);
        put32(out, 0x10000u + static_cast<std::uint32_t>(i));
        put32(out, offset);
        put32(out, sizes[i]);
        put32(out, 0);
        offset += sizes[i];
    }
    std::vector<char> piece(1 << 20);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        for (std::uint32_t done = 0; done < sizes[i];) {
            const std::uint32_t length =
                std::min<std::uint32_t>(sizes[i] - done, static_cast<std::uint32_t>(piece.size()));
            for (std::uint32_t k = 0; k < length; ++k)
                piece[k] = static_cast<char>((i * 131 + (done + k) * 7 + 5) & 0xFF);
            piece[0] = done == 0 ? 'D' : piece[0]; // never a map-file tag
            out.write(piece.data(), length);
            done += length;
        }
    }
    return static_cast<bool>(out);
}

bool sameFiles(const std::string& a, const std::string& b)
{
    std::FILE* x = std::fopen(a.c_str(), "rb");
    std::FILE* y = std::fopen(b.c_str(), "rb");
    bool same = x && y;
    std::vector<char> one(1 << 20);
    std::vector<char> two(1 << 20);
    while (same) {
        const std::size_t got = std::fread(one.data(), 1, one.size(), x);
        same = std::fread(two.data(), 1, two.size(), y) == got &&
               std::equal(one.begin(), one.begin() + static_cast<long>(got), two.begin());
        if (got < one.size())
            break;
    }
    if (x)
        std::fclose(x);
    if (y)
        std::fclose(y);
    return same;
}

void row(const char* what, const Measured& m, double totalMb)
{
    std::printf("  %-28s %8.3f s %9.1f MiB/s   peak RSS %7.1f MiB%s\n", what, m.seconds, totalMb / m.seconds,
                m.peakMb, m.ok ? "" : "   (FAILED)");
}

int run()
{
    const std::string cli = std::string(TALLOWMERE_PROGRAM_DIR) + "/tallowmere-cli";
    char pattern[] = "/tmp/tallowmere-packbench-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    const fs::path work = pattern;

    // --- speed: 5001 entries of 2 to 82 kB ---
    constexpr std::size_t kEntries = 5001;
    std::vector<std::uint32_t> sizes;
    double totalMb = 0;
    for (std::size_t i = 0; i < kEntries; ++i) {
        sizes.push_back(static_cast<std::uint32_t>(2000 + (i * 7919) % 80000));
        totalMb += sizes.back() / 1048576.0;
    }
    const std::string archive = (work / "bench.wdg").string();
    if (!streamArchive(archive, sizes))
        return 1;
    std::printf("pack and unpack: %zu entries, %.1f MiB of data\n", kEntries, totalMb);

    const std::string unpacked = (work / "unpacked").string();
    const Measured unpack = runProgram({cli, "unpack", archive, unpacked}, ProgramOutput::Discarded);
    const std::string tarball = (work / "same-files.tar").string();
    const Measured tarCreate =
        runProgram({"tar", "-cf", tarball, "-C", unpacked, "."}, ProgramOutput::Discarded);
    fs::remove(tarball);
    // pack puts its archive on the disk (fsync) before it takes its name; tar followed by sync of
    // the tar does the same work.
    const Measured tarSynced =
        runProgram({"sh", "-c", "tar -cf \"$0\" -C \"$1\" . && sync \"$0\"", tarball, unpacked},
                   ProgramOutput::Discarded);
    const std::string packed = (work / "packed.wdg").string();
    const Measured pack = runProgram({cli, "pack", unpacked, packed}, ProgramOutput::Discarded);
    const std::string untarred = (work / "untarred").string();
    fs::create_directory(untarred);
    const Measured tarExtract = runProgram({"tar", "-xf", tarball, "-C", untarred}, ProgramOutput::Discarded);

    row("tallowmere-cli unpack", unpack, totalMb);
    row("tar -xf (same files)", tarExtract, totalMb);
    row("tallowmere-cli pack", pack, totalMb);
    row("tar -cf (same files)", tarCreate, totalMb);
    row("tar -cf, then sync of it", tarSynced, totalMb);
    std::printf("  ratio unpack / tar -xf: %.2f\n", unpack.seconds / tarExtract.seconds);
    std::printf("  ratio pack / tar -cf:   %.2f\n", pack.seconds / tarCreate.seconds);
    std::printf("  ratio pack / (tar -cf + sync): %.2f\n", pack.seconds / tarSynced.seconds);
    std::printf("  packed archive identical to the original: %s\n",
                sameFiles(archive, packed) ? "yes" : "NO");
    fs::remove_all(unpacked);
    fs::remove_all(untarred);
    fs::remove(tarball);
    fs::remove(packed);
    fs::remove(archive);

    // --- memory: the same number of bytes in small and in large entries ---
    struct Shape
    {
        const char* name;
        std::size_t count;
        std::uint32_t size;
    };
    const Shape shapes[] = {
        {"5001 entries of 256 bytes", kEntries, 256},
        {"4 entries of 48 MiB", 4, 48u << 20},
    };
    std::printf("peak memory:\n");
    double firstUnpack = 0;
    double firstPack = 0;
    for (const Shape& shape : shapes) {
        const std::string path = (work / "shape.wdg").string();
        if (!streamArchive(path, std::vector<std::uint32_t>(shape.count, shape.size)))
            return 1;
        const std::string folder = (work / "shape").string();
        const Measured u = runProgram({cli, "unpack", path, folder}, ProgramOutput::Discarded);
        const Measured p =
            runProgram({cli, "pack", folder, (work / "shape-packed.wdg").string()}, ProgramOutput::Discarded);
        std::printf("  %-26s unpack peak RSS %6.1f MiB, pack peak RSS %6.1f MiB%s\n", shape.name, u.peakMb,
                    p.peakMb, u.ok && p.ok ? "" : "   (FAILED)");
        if (firstUnpack == 0) {
            firstUnpack = u.peakMb;
            firstPack = p.peakMb;
        } else {
            std::printf("  ratio of peaks, 192 MiB vs 1.3 MiB of data: unpack %.2f, pack %.2f\n",
                        u.peakMb / firstUnpack, p.peakMb / firstPack);
        }
        fs::remove_all(folder);
        fs::remove(path);
        fs::remove(work / "shape-packed.wdg");
    }
    fs::remove_all(work);
    return 0;
}

const RegisterBenchmark registered{"pack", run};

} // namespace
} // namespace tallowmere::bench
