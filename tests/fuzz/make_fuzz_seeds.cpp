// Writes the seed corpus into a folder for libFuzzer.

#include "tests/fuzz/SeedCorpus.h"

#include <filesystem>
#include <fstream>
#include <iostream>

// Writes one file per seed, named after the seed, into the folder given as the only argument.
int main(int argc, char* argv[])
{
    // Any other argument count prints the usage and returns 2.
    if (argc != 2) {
        std::cerr << "usage: make-fuzz-seeds FOLDER\n";
        return 2;
    }
    // create_directories also makes any missing parents and does nothing if the folder already
    // exists.
    std::filesystem::create_directories(argv[1]);
    for (const auto& [name, bytes] : tallowmere::testing::seedCorpus()) {
        // Binary mode writes the bytes unchanged, and a file already there under a seed's name is
        // overwritten.
        std::ofstream out(std::filesystem::path(argv[1]) / name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
