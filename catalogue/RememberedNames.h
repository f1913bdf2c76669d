#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tallowmere {

// The names the user gave the program for files it put into archives (packing a folder, adding a
// file), kept in the user's data folder as "Names.txt" so that those entries keep their names
// when an archive is opened again, although the archive itself holds only hashes.
//
// The file has the name catalogue's lines, "key,name,TYPE,directory", key the name hash in
// lower-case hex; the last line of a key wins, as the name given last is the one the user means
// now. Other lines (comments, lines whose key is no hash of their name) name nothing, but are kept
// where they stand when the file is written again. The file is kept within a size (kLargestWritten)
// when written: the names given longest ago make room for the new ones.
class RememberedNames
{
public:
    using Row = std::array<std::string, 4>; // key, name, type, directory

    static constexpr const char* kFileName = "Names.txt";
    // What a write keeps the file within, far below what a reader accepts, so that a file written
    // by this program is always read whole, and quickly.
    static constexpr std::size_t kLargestWritten = 16u * 1024 * 1024;

    void clear();
    // Takes one line of the file; false when it is no line of the format.
    bool addLine(const std::string& line);
    // Keeps a line that is no row, to be written back after the rows read before it.
    void keepLine(std::string line);
    // Takes a name (Latin-1, as the archive's texts), its type and its directory ("a\b").
    void add(const std::string& name, const std::string& type, const std::string& directory);

    // The row for a name hash, or null.
    const Row* find(std::uint32_t nameHash) const;
    std::size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    // Every row, in the order of their keys' first lines.
    const std::vector<Row>& rows() const { return m_rows; }
    // The file's text: one line per row, and the lines kept where they stood.
    std::string text() const;
    // Moves the rows of `names` behind all others, as the names given last.
    void moveToEnd(const RememberedNames& names);
    // Drops the oldest rows until the text has at most `bytes` bytes. False when the kept lines
    // alone are more.
    bool keepWithin(std::size_t bytes);

private:
    void put(std::uint32_t hash, Row row);
    // Keeps the rows for which `stays` is true, in their order, and the kept lines where they were.
    void keepRows(const std::vector<bool>& stays);
    void reindex();

    std::vector<Row> m_rows;
    std::unordered_map<std::uint32_t, std::size_t> m_index;
    // The lines that are no rows, each with the number of rows before it.
    std::vector<std::pair<std::size_t, std::string>> m_kept;
};

// "<userFolder>/Names.txt"; empty when there is no user folder.
std::string rememberedNamesPath(const std::string& userFolder);

// Reads the file at `path` into `names` (a missing file is an empty one). False with `error`
// set when it exists and cannot be read or is no regular file; `names` is then left empty. With
// `wanted`, only the rows of those name hashes are taken (and no other lines): reading for one
// archive costs one pass over the file and memory for its own names only.
bool loadRememberedNames(const std::string& path, RememberedNames& names, std::string* error = nullptr,
                         const std::unordered_set<std::uint32_t>* wanted = nullptr);

// What tells one state of the file from another: a reader that has these of the file it read
// knows whether another program has remembered names since.
struct RememberedNamesStamp
{
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;

    bool operator==(const RememberedNamesStamp& other) const;
    bool operator!=(const RememberedNamesStamp& other) const { return !(*this == other); }
};
RememberedNamesStamp rememberedNamesStamp(const std::string& path);

// Adds `added` to the file at `path`, creating it and its folder when missing. The file is
// re-read under an exclusive lock (a ".lock" file beside it) and the merged text saved through a
// temporary renamed into place, so two programs remembering at once keep each other's names.
// The names added last, and the file's other lines, are kept within `largest` bytes.
// Returns an empty text, or what went wrong.
std::string rememberNames(const std::string& path, const RememberedNames& added,
                          std::size_t largest = RememberedNames::kLargestWritten);

} // namespace tallowmere
