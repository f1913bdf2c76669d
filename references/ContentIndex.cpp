/*
 * Builds an index from an entry table and a content scan: which hashes each entry's texts mention,
 * which entries mention each hash, and a name for the hashes of entries that are still unnamed.
 * The constructor does all the work, resolving each mention to rows through rowsOf and foundHash.
 * foundHash also tries the .pcx/.png alternative when the mentioned hash matches no entry. A hash
 * is named only when every mention of it agrees, ignoring ASCII case; if they disagree it is
 * marked Ambiguous. The other methods only read these tables, and applyNames writes the Named
 * results into an Entries table.
 */
#include "references/ContentIndex.h"

#include "formats/PieModel.h"
#include "gamehash/GameHash.h"

#include <algorithm>
#include <unordered_map>

namespace tallowmere {
namespace {

// Only A–Z are folded to lower case, so "A.PNG" equals "a.png", but bytes above 127 must match
// exactly.
bool sameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// A shared empty vector, so that rowsOf can return a reference even for a hash no entry has.
const std::vector<int> kNoRows;

} // namespace

ContentIndex::ContentIndex(const Entries& entries, ContentScan scan) : m_scan(std::move(scan))
{
    const auto count = static_cast<std::size_t>(entries.count());
    m_hashOf.resize(count);
    m_mentioned.resize(count);
    // -1 in m_nameOf means the row has no content name.
    m_nameOf.assign(count, -1);
    for (int row = 0; row < entries.count(); ++row) {
        m_hashOf[static_cast<std::size_t>(row)] = entries[row].nameHash;
        m_rowsByHash[entries[row].nameHash].push_back(row);
    }

    // Which name each hash takes, for the hashes of entries still without a name.
    std::unordered_map<std::uint32_t, int> nameOfHash;
    for (const FoundMention& found : m_scan.mentions) {
        // Mentions from rows outside the table, and mentions of hashes that no entry has, are
        // skipped entirely.
        if (found.row < 0 || static_cast<std::size_t>(found.row) >= count)
            continue;
        const std::uint32_t hash = foundHash(found.name);
        const std::vector<int>& targets = rowsOf(hash);
        if (targets.empty())
            continue;
        m_mentioned[static_cast<std::size_t>(found.row)].push_back(hash);
        std::vector<int>& by = m_mentionedBy[hash];
        // Because mentions arrive in row order, comparing with the last row is enough to keep each
        // mentioning row once per hash.
        if (by.empty() || by.back() != found.row) // mentions come in row order
            by.push_back(found.row);

        // A name is collected only if at least one entry with the hash is not already named by the
        // catalogue, a map file, memory or its path.
        const bool nameable = std::any_of(targets.begin(), targets.end(), [&entries](int target) {
            return !entries[target].catalogued && !entries[target].mapFile && !entries[target].remembered &&
                   !entries[target].pathNamed;
        });
        if (!nameable)
            continue;
        const auto [slot, fresh] = nameOfHash.emplace(hash, static_cast<int>(m_hashNames.size()));
        if (fresh)
            m_hashNames.emplace_back();
        ContentName& name = m_hashNames[static_cast<std::size_t>(slot->second)];
        // Found under the other of .pcx and .png, the entry takes the name its hash is of.
        const std::string swapped =
            hash == found.name.hash ? std::string() : pieTextureAlternative(found.name.fileName);
        const std::string& fileName = hash == found.name.hash ? found.name.fileName : swapped;
        // The first name makes the hash Named. A different name makes it Ambiguous for good.
        // Repeating a known name can still supply a directory the first mention lacked.
        if (name.state == ContentName::State::None) {
            name.state = ContentName::State::Named;
            name.name = fileName;
            name.directory = found.name.directory;
            name.mentionedBy = found.row;
            name.candidates.push_back(fileName);
        } else if (std::none_of(name.candidates.begin(), name.candidates.end(),
                                [&](const std::string& seen) { return sameName(seen, fileName); })) {
            name.state = ContentName::State::Ambiguous;
            name.candidates.push_back(fileName);
        } else if (name.directory.empty() && !found.name.directory.empty()) {
            name.directory = found.name.directory;
            name.mentionedBy = found.row;
        }
    }
    // Each row's mentioned hashes are sorted and deduplicated. Each eligible row is then linked to
    // its hash's name, and only Named links, not Ambiguous ones, are counted. Rows that share a
    // hash share one ContentName.
    for (std::size_t row = 0; row < count; ++row) {
        std::vector<std::uint32_t>& hashes = m_mentioned[row];
        std::sort(hashes.begin(), hashes.end());
        hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
        const Entry& entry = entries[static_cast<int>(row)];
        if (entry.catalogued || entry.mapFile || entry.remembered || entry.pathNamed)
            continue;
        const auto named = nameOfHash.find(entry.nameHash);
        if (named == nameOfHash.end())
            continue;
        m_nameOf[row] = named->second;
        m_namedCount +=
            m_hashNames[static_cast<std::size_t>(named->second)].state == ContentName::State::Named;
    }
}

const std::vector<int>& ContentIndex::rowsOf(std::uint32_t hash) const
{
    const auto found = m_rowsByHash.find(hash);
    return found != m_rowsByHash.end() ? found->second : kNoRows;
}

std::uint32_t ContentIndex::foundHash(const NameMention& mention) const
{
    if (!rowsOf(mention.hash).empty())
        return mention.hash;
    const std::string other = pieTextureAlternative(mention.fileName);
    if (other.empty())
        return mention.hash;
    const std::uint32_t hash = fileNameHash(other);
    return rowsOf(hash).empty() ? mention.hash : hash;
}

const std::vector<int>& ContentIndex::targets(std::size_t mention) const
{
    return mention < m_scan.mentions.size() ? rowsOf(foundHash(m_scan.mentions[mention].name)) : kNoRows;
}

const ContentName& ContentIndex::name(int row) const
{
    // Out-of-range and unnamed rows get this default name, whose state is None.
    static const ContentName kNone;
    if (row < 0 || static_cast<std::size_t>(row) >= m_nameOf.size() ||
        m_nameOf[static_cast<std::size_t>(row)] < 0)
        return kNone;
    return m_hashNames[static_cast<std::size_t>(m_nameOf[static_cast<std::size_t>(row)])];
}

std::vector<int> ContentIndex::uses(int row) const
{
    std::vector<int> rows;
    if (row < 0 || static_cast<std::size_t>(row) >= m_mentioned.size())
        return rows;
    for (const std::uint32_t hash : m_mentioned[static_cast<std::size_t>(row)]) {
        const std::vector<int>& targets = rowsOf(hash);
        rows.insert(rows.end(), targets.begin(), targets.end());
    }
    std::sort(rows.begin(), rows.end());
    // Each hash's rows are appended and then sorted.
    return rows; // the hashes differ, so their rows do
}

std::vector<int> ContentIndex::usedBy(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_hashOf.size())
        return {};
    const auto found = m_mentionedBy.find(m_hashOf[static_cast<std::size_t>(row)]);
    return found != m_mentionedBy.end() ? found->second : std::vector<int>{};
}

// Only Named rows are renamed; the return value counts them.
int ContentIndex::applyNames(Entries& entries) const
{
    int named = 0;
    for (int row = 0; row < entries.count() && static_cast<std::size_t>(row) < m_nameOf.size(); ++row) {
        const ContentName& name = this->name(row);
        if (name.state != ContentName::State::Named)
            continue;
        // A mention without a directory keeps the one the entry has.
        entries.rename(row, name.name, name.directory.empty() ? entries[row].directory : name.directory,
                       name.mentionedBy);
        ++named;
    }
    return named;
}

// Builds the Named or Ambiguous explanation, then the "Uses" and "Used by" lines, each ending in
// "\r". Rows outside the table appear as "?".
std::string ContentIndex::infoLines(const Entries& entries, int row) const
{
    const auto nameOf = [&entries](int other) {
        return other >= 0 && other < entries.count() ? entries[other].name : std::string("?");
    };
    const auto list = [&](const std::vector<int>& rows) {
        std::string text;
        for (const int other : rows)
            text += (text.empty() ? "" : ", ") + nameOf(other);
        return text;
    };
    std::string lines;
    const ContentName& found = name(row);
    if (found.state == ContentName::State::Named) {
        lines += "named by the archive: " + nameOf(found.mentionedBy) + "\r";
    } else if (found.state == ContentName::State::Ambiguous) {
        std::string names;
        for (const std::string& candidate : found.candidates)
            names += (names.empty() ? "" : ", ") + candidate;
        lines += "not named by the archive: its texts give this hash different names (" + names + ")\r";
    }
    const std::vector<int> used = uses(row);
    if (!used.empty())
        lines += "Uses: " + list(used) + "\r";
    const std::vector<int> users = usedBy(row);
    if (!users.empty())
        lines += "Used by: " + list(users) + "\r";
    return lines;
}

} // namespace tallowmere
