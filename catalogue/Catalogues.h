#pragma once

#include "catalogue/RememberedNames.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tallowmere {

using ProgressCallback = std::function<void(int percent)>;

// A line of a catalogue split into `Columns` fields at every comma. There is no quoting, no
// escaping and no trimming; text after the last column's closing comma is dropped. Columns after
// a field that ran to the line end stay empty.
template <std::size_t Columns>
std::array<std::string, Columns> splitCatalogueLine(const std::string& line);

// "Files.txt": key (the name hash in lower-case hex), file name, type, directory.
//
// Lookups compare whole keys exactly. Row 0 is always compared; after it the searchable part
// ends at the first row with an empty key, and rows from 5000 on are never searched. The first
// row with a key wins.
class NameCatalogue
{
public:
    static constexpr int kRows = 5001;
    static constexpr int kSearchableRows = 5000;
    using Row = std::array<std::string, 4>;

    void clear();
    // Stores a line as the next row; false when the table is full and the line was dropped.
    bool addLine(const std::string& line);

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    const Row& row(int index) const { return m_rows[static_cast<std::size_t>(index)]; }

    // The matching row, or null.
    const Row* FindFileName(const std::string& key) const;

private:
    std::vector<Row> m_rows;
    std::unordered_map<std::string, int> m_index;
    bool m_indexOpen = true;
};

// "Types.txt": type name, key (the type hash in lower-case hex), file extension without the dot.
// The same search rules as the name catalogue, over rows 0 to 49 and the key in column 1.
class TypeCatalogue
{
public:
    static constexpr int kRows = 51;
    static constexpr int kSearchableRows = 50;
    using Row = std::array<std::string, 3>;

    void clear();
    bool addLine(const std::string& line);

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    // Cells of rows no line reached are empty.
    const std::string& cell(int index, int column) const;

    // The matching row index, or -1.
    int FindType(const std::string& key) const;

private:
    std::vector<Row> m_rows;
    std::unordered_map<std::string, int> m_index;
    bool m_indexOpen = true;
};

struct Catalogues
{
    NameCatalogue names;
    TypeCatalogue types;
    // The names the user gave files this program packed; consulted after the name catalogue and
    // the content tags. Empty unless the front end loaded them (loadRememberedNames).
    RememberedNames remembered;
};

struct CatalogueLoadResult
{
    bool ok = true;
    // "Error loading <folder>/Files.txt" when "Files.txt" could not be opened; a catalogue that
    // was refused adds why: "Error loading <path>: not a regular file" or ": larger than 64 MiB".
    std::string message;
};

// No real catalogue comes near this size; a larger file is refused.
constexpr std::uint64_t kMaximumCatalogueSize = 64 * 1024 * 1024;

// Where the two catalogue files are read from.
struct CataloguePaths
{
    std::string files; // "Files.txt"
    std::string types; // "Types.txt"
};

// Loads "Files.txt" and "Types.txt" from `folder`. When "Files.txt" cannot be opened, or either
// file is not a regular file or is larger than kMaximumCatalogueSize, both tables keep what they
// held. A missing "Types.txt" leaves the type table empty without complaint.
// Reading stops silently at a read error or when a table is full; the rows read so far stay.
CatalogueLoadResult loadCatalogues(const std::string& folder, Catalogues& catalogues,
                                   const ProgressCallback& progress = {});
// The same, with each catalogue file named by its own path.
CatalogueLoadResult loadCatalogues(const CataloguePaths& paths, Catalogues& catalogues,
                                   const ProgressCallback& progress = {});

// The path of a file in a folder, joined with the platform's separator.
std::string joinPath(const std::string& folder, const std::string& name);

} // namespace tallowmere
