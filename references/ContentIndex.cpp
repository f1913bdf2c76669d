#include "references/ContentIndex.h"

#include <algorithm>
#include <unordered_map>

namespace tallowmere {
namespace {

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

void sortUnique(std::vector<int>& rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
}

} // namespace

ContentIndex::ContentIndex(const Entries& entries, ContentScan scan) : m_scan(std::move(scan))
{
    const auto count = static_cast<std::size_t>(entries.count());
    m_names.resize(count);
    m_uses.resize(count);
    m_usedBy.resize(count);
    std::unordered_map<std::uint32_t, std::vector<int>> rowsByHash;
    for (int row = 0; row < entries.count(); ++row)
        rowsByHash[entries[row].nameHash].push_back(row);

    m_targets.reserve(m_scan.mentions.size());
    for (const FoundMention& found : m_scan.mentions) {
        const auto match = rowsByHash.find(found.name.hash);
        m_targets.push_back(match != rowsByHash.end() ? match->second : std::vector<int>{});
        if (found.row < 0 || static_cast<std::size_t>(found.row) >= count)
            continue;
        for (const int target : m_targets.back()) {
            m_uses[static_cast<std::size_t>(found.row)].push_back(target);
            m_usedBy[static_cast<std::size_t>(target)].push_back(found.row);

            const Entry& entry = entries[target];
            if (entry.catalogued || entry.mapFile || entry.remembered)
                continue;
            ContentName& name = m_names[static_cast<std::size_t>(target)];
            if (name.state == ContentName::State::None) {
                name.state = ContentName::State::Named;
                name.name = found.name.fileName;
                name.directory = found.name.directory;
                name.mentionedBy = found.row;
                name.candidates.push_back(found.name.fileName);
            } else if (std::none_of(
                           name.candidates.begin(), name.candidates.end(),
                           [&](const std::string& seen) { return sameName(seen, found.name.fileName); })) {
                name.state = ContentName::State::Ambiguous;
                name.candidates.push_back(found.name.fileName);
            } else if (name.directory.empty() && !found.name.directory.empty()) {
                name.directory = found.name.directory;
                name.mentionedBy = found.row;
            }
        }
    }
    for (std::size_t row = 0; row < count; ++row) {
        sortUnique(m_uses[row]);
        sortUnique(m_usedBy[row]);
        m_namedCount += m_names[row].state == ContentName::State::Named ? 1 : 0;
    }
}

const ContentName& ContentIndex::name(int row) const
{
    static const ContentName kNone;
    return row >= 0 && static_cast<std::size_t>(row) < m_names.size() ? m_names[static_cast<std::size_t>(row)]
                                                                      : kNone;
}

const std::vector<int>& ContentIndex::uses(int row) const
{
    static const std::vector<int> kNone;
    return row >= 0 && static_cast<std::size_t>(row) < m_uses.size() ? m_uses[static_cast<std::size_t>(row)]
                                                                     : kNone;
}

const std::vector<int>& ContentIndex::usedBy(int row) const
{
    static const std::vector<int> kNone;
    return row >= 0 && static_cast<std::size_t>(row) < m_usedBy.size()
               ? m_usedBy[static_cast<std::size_t>(row)]
               : kNone;
}

int ContentIndex::applyNames(Entries& entries) const
{
    int named = 0;
    for (int row = 0; row < entries.count() && static_cast<std::size_t>(row) < m_names.size(); ++row) {
        const ContentName& name = m_names[static_cast<std::size_t>(row)];
        if (name.state != ContentName::State::Named)
            continue;
        // A mention without a directory keeps the one the entry has.
        entries.rename(row, name.name, name.directory.empty() ? entries[row].directory : name.directory,
                       name.mentionedBy);
        ++named;
    }
    return named;
}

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
    if (!uses(row).empty())
        lines += "Uses: " + list(uses(row)) + "\r";
    if (!usedBy(row).empty())
        lines += "Used by: " + list(usedBy(row)) + "\r";
    return lines;
}

} // namespace tallowmere
