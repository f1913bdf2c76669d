/*
 * Changes to the entry table, which never holds more than kCapacity rows.
 */
#include "archive/Entries.h"

#include "archive/ArchiveError.h"

namespace tallowmere {

void Entries::append(Entry entry)
{
    if (count() >= kCapacity)
        throw ArchiveError(errors::kTooManyEntries);
    m_rows.push_back(std::move(entry));
}

void Entries::reserveMore(int more)
{
    // Comparing more < kCapacity - count() keeps count() + more from overflowing; the target is
    // clamped to the capacity.
    const int wanted = more < kCapacity - count() ? count() + more : kCapacity;
    if (wanted > count())
        m_rows.reserve(static_cast<std::size_t>(wanted));
}

void Entries::clear()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
}

void Entries::rename(int row, std::string name, std::string directory, int mentionedBy)
{
    // at() throws std::out_of_range for a row outside the table.
    Entry& entry = m_rows.at(static_cast<std::size_t>(row));
    entry.name = std::move(name);
    entry.directory = std::move(directory);
    entry.mentionedBy = mentionedBy;
}

} // namespace tallowmere
