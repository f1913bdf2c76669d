// Runs a fuzz target without libFuzzer: over the seed corpus, and over every regression file
// (hex text) in the folders or files named on the command line.

#include "tests/fuzz/SeedCorpus.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

// The fuzz target, declared with C linkage so this replay main calls the same function libFuzzer
// would; its return value is not used.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void runOne(const std::string& name, const std::string& bytes)
{
    // The name and size are written before the target runs, so the output shows which input was
    // being replayed.
    std::cout << "replay " << name << " (" << bytes.size() << " bytes)\n";
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

int main(int argc, char* argv[])
{
    int count = 0;
    for (const auto& [name, bytes] : tallowmere::testing::seedCorpus()) {
        runOne("seed " + name, bytes);
        ++count;
    }
    // Each argument is a folder, from which only files ending in ".hex" are taken, or a single
    // file, which is taken whatever its extension.
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path root = argv[i];
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(root)) {
            for (const auto& item : std::filesystem::directory_iterator(root))
                if (item.path().extension() == ".hex")
                    files.push_back(item.path());
        } else {
            files.push_back(root);
        }
        // The files are sorted because directory_iterator gives no fixed order, and this keeps the
        // replay order the same from run to run.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            // fromHex throws std::invalid_argument on any character that is neither white space
            // nor a hex digit; nothing here catches it, so the run ends there.
            runOne(file.filename().string(), tallowmere::testing::fromHex(text.str()));
            ++count;
        }
    }
    std::cout << count << " inputs replayed\n";
    return 0;
}
