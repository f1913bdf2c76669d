#pragma once

#include "catalogue/ResourceList.h"

#include <map>
#include <string>
#include <vector>

namespace tallowmere {

// Builds "Files.txt" and "Types.txt" lines from resource lists.
//
// Every file line of a list becomes a name line "key,name,TYPE,directory", keyed by the name's
// hash in the case-folding form; the list's own file name becomes one too, of type WRF, in the
// folder the list lies in. The first line of a key wins, as it does in the name catalogue; a
// later line with the same key and a name the hash tells apart from the first (not just a
// difference of letter case) is a collision. Type lines "TYPE,key,extension" are keyed by the
// type's hash in the signed form and carry the most common extension among that type's names
// (the first seen wins a tie). Lines come out in the order they were first added.
class CatalogueBuilder
{
public:
    struct Origin
    {
        std::string list; // the resource list's path, as it was found
        int line = 0;     // 0 for the list's own name line
    };

    struct Collision
    {
        std::string key;
        std::string kept;
        Origin keptFrom;
        std::string dropped;
        Origin droppedFrom;
    };

    struct Refusal
    {
        Origin where;
        std::string message;
    };

    // Adds one resource list. Fails, adding nothing, when a name, type or folder holds a comma,
    // which no catalogue line can carry.
    bool addList(const std::string& listPath, const std::string& listName, const std::string& listDirectory,
                 const std::vector<ResourceListFile>& files, Refusal& refusal);

    std::vector<std::string> fileLines() const;
    std::vector<std::string> typeLines() const;
    const std::vector<Collision>& nameCollisions() const { return m_nameCollisions; }
    const std::vector<Collision>& typeCollisions() const { return m_typeCollisions; }

private:
    struct NameLine
    {
        std::string key;
        std::string name;
        std::string type;
        std::string directory;
        Origin origin;
    };
    struct TypeLine
    {
        std::string key;
        std::string type;
        Origin origin;
        std::vector<std::pair<std::string, int>> extensions; // in order of first appearance
    };

    void addName(const ResourceListFile& file, const Origin& origin);

    std::vector<NameLine> m_names;
    std::map<std::string, std::size_t> m_nameIndex;
    std::vector<TypeLine> m_types;
    std::map<std::string, std::size_t> m_typeIndex;
    std::vector<Collision> m_nameCollisions;
    std::vector<Collision> m_typeCollisions;
};

// A resource list to read, and the catalogue folder its own name line gets.
struct ResourceListSource
{
    std::string path;
    std::string directory;
};

// Resolves the command's sources: a file is taken as it is, a folder is searched recursively for
// "*.wrf" files (any letter case), which come out sorted by path so the order never depends on
// the file system. A list found in a folder gets the folder it lies in relative to that source
// ("wrf\cam1"); a list named directly gets the folder part of the path as written, or none when
// that path is absolute or climbs with "..". Returns false with `error` set when a source is
// missing or can't be searched, or is a folder without a resource list (most likely the wrong one:
// its empty catalogue would replace a good one).
bool findResourceLists(const std::vector<std::string>& sources, std::vector<ResourceListSource>& lists,
                       std::string& error);

// Replaces `path` with `bytes` only once they are written in full (SaveFile): a failed save leaves
// an earlier file as it was. A device, a pipe or a terminal at `path` is written into, never
// replaced.
bool saveAtomically(const std::string& path, const std::string& bytes, std::string& error);

} // namespace tallowmere
