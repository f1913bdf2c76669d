#pragma once

#include "archive/Entries.h"
#include "references/ContentScan.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace tallowmere {

// What an archive's own texts say about one entry's name.
struct ContentName
{
    enum class State
    {
        None,      // no text mentions a name with the entry's hash, or the entry had a name
        Named,     // one name: `name`, `directory`, mentioned by `mentionedBy`
        Ambiguous, // several different names share the entry's hash; none is taken
    };
    State state = State::None;
    std::string name;
    std::string directory;
    int mentionedBy = -1;
    std::vector<std::string> candidates; // the different names, when Ambiguous
};

// The names and links an archive's texts give its entries.
//
// A mention links the entry that holds it to every entry whose name hash equals the mention's;
// a ".pcx" or ".png" name that no entry has links to the entries of the same name with the other
// of the two extensions, as the model renderer finds its texture page.
// An entry that neither the name catalogue nor a content tag named takes the mentioned name when
// all mentions of its hash spell the same name (letters in either case are the same name: the
// hash does not tell them apart). Its directory comes from the first mention that has one.
//
// The index holds each entry's mentioned hashes and each hash's entries, never the links
// themselves: many texts naming a hash that many entries share cost their sum, not their product.
class ContentIndex
{
public:
    ContentIndex() = default;
    ContentIndex(const Entries& entries, ContentScan scan);

    bool empty() const { return m_hashOf.empty(); }
    const ContentScan& scan() const { return m_scan; }
    const ContentName& name(int row) const;
    // Rows this entry's text mentions, and rows whose texts mention this entry; ascending.
    std::vector<int> uses(int row) const;
    std::vector<int> usedBy(int row) const;
    // For each mention of scan().mentions, the rows it names; empty for a missing file.
    const std::vector<int>& targets(std::size_t mention) const;
    int namedCount() const { return m_namedCount; }

    // Gives every Named entry its name and directory and marks it. Returns how many were named.
    int applyNames(Entries& entries) const;

    // Lines for the entry information, each ended by a carriage return: where the name came from,
    // and the entries this one uses and is used by, each line only when it has something to say.
    // `entries` gives their display names.
    std::string infoLines(const Entries& entries, int row) const;

private:
    const std::vector<int>& rowsOf(std::uint32_t hash) const;
    // The hash a mention finds its entries under: its own, or, when no entry has it, that of the
    // same name with the other of ".pcx" and ".png" if an entry has that one (the model renderer
    // finds a texture page so).
    std::uint32_t foundHash(const NameMention& mention) const;

    ContentScan m_scan;
    std::vector<std::uint32_t> m_hashOf;                              // each row's name hash
    std::unordered_map<std::uint32_t, std::vector<int>> m_rowsByHash; // ascending rows
    std::vector<std::vector<std::uint32_t>> m_mentioned; // each row's mentioned hashes, ascending
    std::unordered_map<std::uint32_t, std::vector<int>>
        m_mentionedBy;                    // ascending rows whose texts name a hash
    std::vector<ContentName> m_hashNames; // what the texts name each hash
    std::vector<int> m_nameOf;            // each row's m_hashNames index, or -1
    int m_namedCount = 0;
};

} // namespace tallowmere
