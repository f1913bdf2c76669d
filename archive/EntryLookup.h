#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tallowmere {

class Entries;
struct LoadedArchive;

// Finds entries by file name: the first row with data whose name hash is the game's hash of the
// name (case does not matter, as in the game's hash). A name with folders ("texpages\a.png",
// "stats/a.json") is looked up by its last part, as the archive stores names without folders.
class EntryIndex
{
public:
    explicit EntryIndex(const Entries& entries);
    // The row, or -1 when there is none.
    int rowNamed(std::string_view fileName) const;

private:
    std::unordered_map<std::uint32_t, int> m_rows;
};

// The same for one look-up.
int rowNamed(const Entries& entries, std::string_view fileName);

// A row's whole data when all of it lies in the archive and it is at most `most` bytes long.
// Otherwise nothing, and `error`, when given, says why: no such row, a pass-through entry, data
// past the end of the file, more than `most` bytes, a failed read.
std::optional<std::string> entryBytes(const LoadedArchive& archive, int row, std::uint64_t most,
                                      std::string* error = nullptr);

} // namespace tallowmere
