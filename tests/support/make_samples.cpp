// Writes the demo archives into the folder given on the command line.

#include "tests/support/DemoArchives.h"

#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char* argv[])
{
    // Exactly one argument, the target folder, is accepted; anything else exits with status 2.
    if (argc != 2) {
        std::cerr << "usage: make-samples FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // Missing parent folders are created too, and an existing folder is left as it is.
    std::filesystem::create_directories(folder);
    const std::pair<const char*, std::string> samples[] = {
        {"demo.wdg", tallowmere::testing::demoArchive()},
        {"demo4.wdg", tallowmere::testing::demoArchive4()},
    };
    for (const auto& [name, bytes] : samples) {
        // Binary mode with truncation, so an older, longer file keeps no trailing bytes.
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A failed open and a failed write both leave the stream failed, so this one check covers
        // both.
        if (!out) {
            std::cerr << "make-samples: cannot write " << (folder / name).string() << "\n";
            return 1;
        }
    }
    return 0;
}
