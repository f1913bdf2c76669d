#pragma once

#include "archive/ArchiveLoader.h"
#include "catalogue/Catalogues.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include <string>
#include <utility>
#include <vector>

namespace tallowmere::testing {

// Small valid and nearly valid archives that start the fuzzers off on every path of the loader:
// no lists, an empty list, several lists, content tags, sizes around the 64000-byte copy piece,
// pass-through entries, WDG4 and WDG5.
std::vector<std::pair<std::string, std::string>> seedCorpus();

// The catalogues the fuzz targets name entries with: ordinary rows, a duplicate name, and names
// and directories that try to leave the destination folder.
const Catalogues& fuzzCatalogues();

// Loads the fuzzer's bytes with those catalogues. A foreign magic is read as WDG5, as after Ignore
// and Yes, so every input reaches the reader. Null when the load fails.
std::unique_ptr<LoadedArchive> loadFuzzInput(const std::uint8_t* data, std::size_t size);

// A private folder for a fuzz target's files, made on first use (in memory where /dev/shm is) and
// removed when the process exits.
const std::filesystem::path& fuzzSandbox();

// Fuzz regressions are kept as hex text: two hex digits per byte, white space ignored.
std::string fromHex(const std::string& text);

} // namespace tallowmere::testing
