#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tallowmere {

// The names the user gave the program for files it put into archives (packing a folder, adding a
// file), kept in the user's data folder as "Names.txt" so that those entries keep their names
// when an archive is opened again, although the archive itself holds only hashes.
//
// The file has the name catalogue's lines, "key,name,TYPE,directory", key the name hash in
// lower-case hex. It has no row limit; the last line of a key wins, as the name given last is the
// one the user means now. Lines whose key is no hash are skipped.
class RememberedNames
{
public:
    using Row = std::array<std::string, 4>; // key, name, type, directory

    static constexpr const char* kFileName = "Names.txt";

    void clear();
    // Takes one line of the file; false when it is no line of the format.
    bool addLine(const std::string& line);
    // Takes a name (Latin-1, as the archive's texts), its type and its directory ("a\b").
    void add(const std::string& name, const std::string& type, const std::string& directory);

    // The row for a name hash, or null.
    const Row* find(std::uint32_t nameHash) const;
    std::size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    // Every row, in the order of their keys' first lines.
    const std::vector<Row>& rows() const { return m_rows; }
    // The file's text: one line per row.
    std::string text() const;

private:
    void put(std::uint32_t hash, Row row);

    std::vector<Row> m_rows;
    std::unordered_map<std::uint32_t, std::size_t> m_index;
};

// "<userFolder>/Names.txt"; empty when there is no user folder.
std::string rememberedNamesPath(const std::string& userFolder);

// Reads the file at `path` into `names` (a missing file is an empty one). False with `error`
// set when it exists and cannot be read or is no regular file; `names` is then left empty.
bool loadRememberedNames(const std::string& path, RememberedNames& names, std::string* error = nullptr);

// Adds `added` to the file at `path`, creating it and its folder when missing. The file is
// re-read under an exclusive lock (a ".lock" file beside it) and the merged text saved through a
// temporary renamed into place, so two programs remembering at once keep each other's names.
// Returns an empty text, or what went wrong.
std::string rememberNames(const std::string& path, const RememberedNames& added);

} // namespace tallowmere
