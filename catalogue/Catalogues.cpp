/*
 * Loads the two catalogue files into tables and answers lookups by key. loadCatalogues opens both
 * files under the size and regular-file limits before it clears either table. readTable then hands
 * each line to the table's addLine, which splits it with splitCatalogueLine and passes its key to
 * indexRow. The hash index and its open flag give the same answer as a linear scan that stops at
 * the first empty key, so FindFileName and FindType are single map lookups. clear must run before
 * a new load so that the index is open again.
 */
#include "catalogue/Catalogues.h"

#include "catalogue/LineReader.h"

namespace tallowmere {

// Example with three columns: "a,b,c,d" gives "a", "b", "c" and drops "d". "a,b" gives "a", "b"
// and an empty third field, because the loop breaks at the first missing comma.
template <std::size_t Columns>
std::array<std::string, Columns> splitCatalogueLine(const std::string& line)
{
    std::array<std::string, Columns> fields;
    std::size_t start = 0;
    for (std::size_t k = 0; k < Columns; ++k) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string::npos) {
            fields[k] = line.substr(start);
            break;
        }
        fields[k] = line.substr(start, comma - start);
        start = comma + 1;
    }
    return fields;
}

// The template is defined only here, so these two column counts are the only ones other files can
// use.
template std::array<std::string, 3> splitCatalogueLine<3>(const std::string&);
template std::array<std::string, 4> splitCatalogueLine<4>(const std::string&);

namespace {

// Keeps the index identical to a linear scan: row 0 always takes part, later rows only until the
// first empty key, and the first row with a key wins.
void indexRow(std::unordered_map<std::string, int>& index, bool& open, const std::string& key, int row,
              int searchable)
{
    // Once closed, the index stays closed until clear, so with keys "a", "", "b" row 2 is never
    // found.
    if (!open)
        return;
    // An empty key in row 0 neither closes the index nor is stored. emplace keeps the first row
    // for a repeated key.
    if (row >= searchable || (row > 0 && key.empty())) {
        open = false;
        return;
    }
    if (!key.empty())
        index.emplace(key, row);
}

template <typename Table>
void readTable(LineReader& reader, Table& table, const ProgressCallback& progress)
{
    const double length = static_cast<double>(reader.fileSize());
    double running = 0;
    std::string line;
    while (reader.readLine(line)) {
        // Each line counts three bytes beyond its text, so the sum can pass the file size, and
        // reports stop there. An empty file never reaches the division by its zero length.
        running += static_cast<double>(line.size()) + 3;
        if (progress && running < length)
            progress(progressPercent(running * 100 / length));
        if (!table.addLine(line))
            break;
    }
    if (progress)
        progress(0);
}

} // namespace

void NameCatalogue::clear()
{
    m_rows.clear();
    m_index.clear();
    m_indexOpen = true;
}

bool NameCatalogue::addLine(const std::string& line)
{
    // Row 5000 is still stored, for at most 5001 rows, but indexRow closes the index before it.
    if (rowCount() >= kRows)
        return false;
    m_rows.push_back(splitCatalogueLine<4>(line));
    indexRow(m_index, m_indexOpen, m_rows.back()[0], rowCount() - 1, kSearchableRows);
    return true;
}

const NameCatalogue::Row* NameCatalogue::FindFileName(const std::string& key) const
{
    const auto found = m_index.find(key);
    return found == m_index.end() ? nullptr : &m_rows[static_cast<std::size_t>(found->second)];
}

void TypeCatalogue::clear()
{
    m_rows.clear();
    m_index.clear();
    m_indexOpen = true;
}

bool TypeCatalogue::addLine(const std::string& line)
{
    if (rowCount() >= kRows)
        return false;
    m_rows.push_back(splitCatalogueLine<3>(line));
    // The key of a type row is its second column.
    indexRow(m_index, m_indexOpen, m_rows.back()[1], rowCount() - 1, kSearchableRows);
    return true;
}

const std::string& TypeCatalogue::cell(int index, int column) const
{
    // A static empty string lets an out-of-range cell still be returned by reference.
    static const std::string empty;
    if (index < 0 || index >= rowCount() || column < 0 || column >= 3)
        return empty;
    return m_rows[static_cast<std::size_t>(index)][static_cast<std::size_t>(column)];
}

int TypeCatalogue::FindType(const std::string& key) const
{
    const auto found = m_index.find(key);
    return found == m_index.end() ? -1 : found->second;
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    // Examples with name "x": folders "" give "x", "a/" gives "a/x" and "a" gives "a/x".
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + '/' + name;
}

CatalogueLoadResult loadCatalogues(const std::string& folder, Catalogues& catalogues,
                                   const ProgressCallback& progress)
{
    return loadCatalogues(CataloguePaths{joinPath(folder, "Files.txt"), joinPath(folder, "Types.txt")},
                          catalogues, progress);
}

CatalogueLoadResult loadCatalogues(const CataloguePaths& paths, Catalogues& catalogues,
                                   const ProgressCallback& progress)
{
    // A FIFO or a device may never end, and no real catalogue comes near the size limit: both are
    // refused before either table is touched.
    const LineReaderLimits limits{true, kMaximumCatalogueSize};
    std::string reason;
    LineReader files;
    switch (files.open(paths.files, limits, &reason)) {
    case LineReader::OpenStatus::Opened:
        break;
    case LineReader::OpenStatus::Failed:
        return {false, "Error loading " + paths.files};
    case LineReader::OpenStatus::NotRegularFile:
    case LineReader::OpenStatus::TooLarge:
        return {false, "Error loading " + paths.files + ": " + reason};
    }
    LineReader types;
    // Types.txt is opened before anything is cleared. A plain Failed here, such as a missing file,
    // is tolerated and leaves the type table empty below.
    const LineReader::OpenStatus typesStatus = types.open(paths.types, limits, &reason);
    if (typesStatus == LineReader::OpenStatus::NotRegularFile ||
        typesStatus == LineReader::OpenStatus::TooLarge)
        return {false, "Error loading " + paths.types + ": " + reason};

    // Clearing only after both opens keeps the old tables on every early return above.
    catalogues.names.clear();
    readTable(files, catalogues.names, progress);
    catalogues.types.clear();
    if (typesStatus == LineReader::OpenStatus::Opened)
        readTable(types, catalogues.types, progress);
    return {};
}

} // namespace tallowmere
