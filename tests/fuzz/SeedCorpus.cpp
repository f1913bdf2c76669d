/*
 * Builds the inputs and fixtures that the fuzz targets share. seedCorpus assembles named byte
 * strings from the test writers: archives, PCX pictures, maps and map files, stats text, PIE
 * models and zip packages. fuzzCatalogues and fuzzSandbox each build one function-local static on
 * their first call and return it from then on. loadFuzzInput runs raw bytes through loadArchive
 * with those catalogues, and fromHex turns regression text back into bytes. make_fuzz_seeds uses
 * the seed names as file names, so a repeated name there would overwrite an earlier seed.
 */
#include "tests/fuzz/SeedCorpus.h"

#include "tests/support/ArchiveWriter.h"
#include "tests/support/DemoArchives.h"
#include "tests/support/DemoMapData.h"
#include "tests/support/MapArchive.h"
#include "tests/support/MapWriter.h"
#include "tests/support/PcxWriter.h"
#include "tests/support/ZipWriter.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace tallowmere::testing {
namespace {

// Gives an entry of exactly `size` bytes that begins with `head` and is padded with 'd'. For
// example, sized(0x17, 5, "feat") gives "featd", and sized(x, 2, "feat") gives "fe".
EntrySpec sized(std::uint32_t name, std::size_t size, const std::string& head = "")
{
    EntrySpec e;
    e.nameHash = name;
    e.data = head + std::string(size > head.size() ? size - head.size() : 0, 'd');
    // Padding alone cannot shorten the data, so this resize is what cuts a head that is longer
    // than `size`.
    e.data.resize(size);
    return e;
}

} // namespace

std::vector<std::pair<std::string, std::string>> seedCorpus()
{
    // One pass-through entry with no data, reused across lists so that identical rows appear more
    // than once.
    EntrySpec pass;
    pass.nameHash = 0x7E57;
    pass.passThrough = true;

    std::vector<std::pair<std::string, std::string>> seeds;
    seeds.emplace_back("no-lists-wdg4", ArchiveWriter().wdg4().build());
    seeds.emplace_back("no-lists-wdg5", ArchiveWriter().wdg5(1, "empty").build());
    // list(0x1A2B36) is given no entries, which makes this seed the empty-list case.
    seeds.emplace_back("empty-list", ArchiveWriter().wdg5(2, "one").required(1, "mp").list(0x1A2B36).build());
    seeds.emplace_back("several-lists", ArchiveWriter()
                                            .wdg4()
                                            .list(0x5E6F7081u, {sized(0xABC123u, 10), sized(0x2, 1)})
                                            .list(0x0A11CE36u)
                                            .list(0x0A11CE37u, {sized(0x3, 0), pass})
                                            .build());
    seeds.emplace_back(
        "tags", ArchiveWriter()
                    .wdg5(3, "maps")
                    .list(1, {sized(0x10, 32, "dint"), sized(0x11, 32, "feat"), sized(0x12, 32, "map "),
                              sized(0x13, 32, "stru"), sized(0x14, 32, "tagl"), sized(0x15, 32, "ttyp"),
                              sized(0x16, 32, "game"), sized(0x17, 5, "feat")})
                    .build());
    // Sizes of 0, 1, 63999, 64000 and 64001 bytes fall on both sides of the 64000-byte piece named
    // in the header's comment, plus the zero-size and one-byte edges.
    seeds.emplace_back("piece-sizes", ArchiveWriter()
                                          .wdg5(4, "sizes")
                                          .list(2, {sized(0x20, 0), sized(0x21, 1), sized(0x22, 63999),
                                                    sized(0x23, 64000), sized(0x24, 64001)})
                                          .build());
    // The same `pass` entry appears twice in one list, so the loader meets two rows with one name
    // hash.
    seeds.emplace_back("pass-through", ArchiveWriter().wdg4().list(3, {pass, pass, sized(0x30, 8)}).build());
    seeds.emplace_back("demo", demoArchive());
    seeds.emplace_back("demo4", demoArchive4());
    // Pictures for the PCX reader: 8-bit with its palette, 24-bit planes, 16 colours in 4 planes.
    seeds.emplace_back("pcx-8bit", pcxTexture(8));
    seeds.emplace_back("pcx-24bit", PcxWriter(3, 2, 8, 3).lines(std::string(24, '\x5A')).build());
    seeds.emplace_back("pcx-4plane", PcxWriter(9, 2, 1, 4).lines(std::string(32, '\xC3')).build());
    // Maps for the map reader: tiles only, tiles and gateways, more data after the gateways, the
    // demo's real map, and the data of a stats file for the stats reader.
    seeds.emplace_back("map-tiles", MapWriter(3, 2).tile(1, 1, 0xF9FF, 200).build());
    seeds.emplace_back("map-gateways", MapWriter(4, 4, 39).gateway(0, 1, 3, 1).gateway(2, 0, 2, 3).build());
    // Sixteen 0x01 bytes are appended after a complete map, so the reader has data left over after
    // the gateways.
    seeds.emplace_back("map-zones", MapWriter(2, 2).gateway(0, 0, 1, 0).build() + std::string(16, '\x01'));
    seeds.emplace_back("map-demo", std::string(kDemoGameMap, kDemoGameMapSize));
    seeds.emplace_back("map-wide-heights",
                       MapWriter(3, 3, 40).tile(2, 2, 0x1003, 250).gateway(0, 0, 2, 0).build());
    {
        // Each file of one playable map becomes its own seed, which gives every map-file reader a
        // valid starting input.
        const MapFilesSpec files = playableMap(4, "Seed");
        seeds.emplace_back("map-structures", files.structures);
        seeds.emplace_back("map-features", files.features);
        seeds.emplace_back("map-droids", files.droids);
        seeds.emplace_back("map-terrain", files.terrain);
        seeds.emplace_back("map-game", files.game);
        seeds.emplace_back("map-old-structures",
                           objectFile("stru", 20, {objectRecord("A0HQ", 1, 64, 64, 0, 200, 90, 60)}));
    }
    seeds.emplace_back("stats-json", "{\"a\": {\"x\": 1, \"y\": [2]}, \"b\": {\"z\": \"c.pie\"}}");
    // The second field is quoted and contains a comma, which tests quoting in the CSV reader.
    seeds.emplace_back("stats-csv", "a,\"b,c\",1\nd,e,2\n");
    // Models: the game's truck (version 3, "\r\n"), a version 2 quad with team colour frames, and
    // a version 4 model with the keywords a reader skips.
    seeds.emplace_back("pie-truck", demoFile("scavTruck.pie"));
    seeds.emplace_back("pie-v2-quad", "PIE 2\nTYPE 10200\nTEXTURE 0 page 9.pcx 256 256\nLEVELS 1\nLEVEL 1\n"
                                      "POINTS 4\n\t0 0 0\n\t9 0 0\n\t9 9 0\n\t0 9 0\nPOLYGONS 1\n"
                                      "\t4200 4 0 1 2 3 8 1 32 16 0 0 128 0 128 256 0 256\n"
                                      "CONNECTORS 1\n\t1 2 3\n");
    seeds.emplace_back("pie-v4", "PIE 4\n# comment\nTYPE 200\nTEXTURE 0 p.png\nNORMALMAP 0 n.png\n"
                                 "LEVELS 1\nLEVEL 1\nPOINTS 3\n\t0 0 0\n\t1 0 0\n\t0 1 0\nNORMALS 1\n"
                                 "\t0 0 1 0 0 1 0 0 1\nPOLYGONS 1\n\t200 3 0 1 2 0 0 1 0 0 1\n"
                                 "ANIMOBJECT 1 1 1\n\t0 0 0 0 0 0 0 1 1 1\n");
    // Packages of today's game: stored and deflated files in folders, an empty one, a name
    // stored twice and one leaving the package.
    seeds.emplace_back(
        "zip-mod", ZipWriter()
                       .file("stats/weapons.json", "{\"MG1Mk1\": {\"id\": \"MG1Mk1\"}}", true)
                       .file("texpages/page-7.png", std::string(300, 'p'))
                       .file("components/bodies/mybody.pie", "PIE 3\nTEXTURE 0 page-7.png 256 256\n", true)
                       .comment("a mod")
                       .build());
    seeds.emplace_back("zip-empty", ZipWriter().build());
    // One name is stored twice with different contents and flags, and "../x" points outside the
    // package.
    seeds.emplace_back("zip-hostile",
                       ZipWriter().file("a.txt", "1").file("a.txt", "22", true).file("../x", "3").build());
    return seeds;
}

// The lambda runs once, on the first call; C++ initialises function-local statics once even under
// concurrent calls. The rows give "same.txt" under ids 10 and 11, and they also hold names and
// directories built from "..", backslashes and rooted forms.
const Catalogues& fuzzCatalogues()
{
    static const Catalogues catalogues = [] {
        Catalogues c;
        c.names.addLine("abc123,known.txt,TEXT,dir\\sub");
        c.names.addLine("10,same.txt,TEXT,");
        c.names.addLine("11,same.txt,TEXT,..\\..\\up");
        c.names.addLine("12,..,TEXT,a\\..\\..\\x");
        c.names.addLine("13,/etc/passwd,TEXT,\\\\?\\C:");
        c.names.addLine("14,y.txt,TEXT,\\lead\\");
        c.types.addLine("IMD,2fa8c31,pie");
        c.types.addLine("TXT,0,txt");
        return c;
    }();
    return catalogues;
}

std::unique_ptr<LoadedArchive> loadFuzzInput(const std::uint8_t* data, std::size_t size)
{
    LoadCallbacks callbacks;
    // Every foreign magic is answered with ReadAsWdg5, so an input that starts with any bytes goes
    // on to the reader instead of stopping at the question.
    callbacks.foreignMagic = [] { return ForeignMagicAnswer::ReadAsWdg5; };
    // The fuzzer's bytes are copied into a std::string, so the source does not point into the
    // fuzzer's buffer.
    const auto source =
        std::make_shared<MemorySource>(std::string(reinterpret_cast<const char*>(data), size));
    // Only the archive is returned; the outcome's status and error text are dropped, so the caller
    // sees a failed load only as a null pointer.
    return loadArchive(source, "fuzz.wdg", fuzzCatalogues(), callbacks).archive;
}

// Pairs the digits as high then low, skipping white space even between the two digits of one byte.
// For example, "0a F f" gives the bytes 0x0A and 0xFF. A last, unpaired digit is dropped without
// an error.
std::string fromHex(const std::string& text)
{
    std::string bytes;
    int high = -1;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw std::invalid_argument("not a hex digit in a regression file");
        const int digit =
            std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
        if (high < 0) {
            high = digit;
        } else {
            // high * 16 + digit lies in 0..255, which fits one byte once it is cast to char.
            bytes.push_back(static_cast<char>(high * 16 + digit));
            high = -1;
        }
    }
    return bytes;
}

const std::filesystem::path& fuzzSandbox()
{
    static const std::filesystem::path path = [] {
        // /dev/shm is used when it exists, so the files stay in memory; otherwise /tmp is used.
        const char* base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/tallowmere-fuzz-XXXXXX";
        // mkdtemp replaces the XXXXXX with unique characters and creates the folder. If that
        // fails, the process aborts instead of giving a target a path that does not exist.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        std::atexit([] {
            // The error_code overload of remove_all reports a failure in `ignored` instead of
            // throwing during exit.
            std::error_code ignored;
            std::filesystem::remove_all(fuzzSandbox(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return path;
}

} // namespace tallowmere::testing
