#pragma once

#include "archive/BlockCache.h"

#include <cstdint>
#include <string>

namespace tallowmere {

// The two field reads the loader uses for an archive's header and directories: an unsigned
// little-endian number and a NUL-terminated text, both at a 0-based byte offset.
//
// Positions are formed as 32-bit signed 1-based numbers (offset + 1 for the first byte), so only
// the first 2147483647 bytes can be reached; a position outside that range fails with
// "Bad record number". A byte beyond the end of the file fails with "Read past end of file",
// except inside a text, which simply ends there.
//
// Texts may run far beyond their fields, so a damaged file could make every text of a load
// stretch over megabytes. The texts of one reader may together hold at most 4 MiB; beyond that
// the read fails with "Out of string space". Real archives' texts are a few bytes each.
//
// Reads go through a block cache over the source, never a system call per byte.
class FieldReader
{
public:
    explicit FieldReader(const ByteSource& source);

    // Reads `count` bytes at `offset`, least significant first. A count of 0 is replaced by 1
    // (in the caller's variable too); a negative count reads nothing and gives 0.
    std::uint64_t ReadNumber(std::int64_t offset, std::int32_t& count);
    std::uint64_t ReadNumber(std::int64_t offset, std::int32_t&& count) { return ReadNumber(offset, count); }

    // The bytes from `offset` up to, not including, the first NUL, with no length limit.
    std::string ReadText(std::int64_t offset);

    static constexpr std::size_t kTextBudget = 4 * 1024 * 1024;

private:
    BlockCache m_cache;
    std::size_t m_textBytes = 0;
};

} // namespace tallowmere
