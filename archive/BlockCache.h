#pragma once

#include "archive/ByteSource.h"

#include <cstdint>
#include <memory>

namespace tallowmere {

// Reads a source through one cached block, so that many small reads close together cost one
// system call.
class BlockCache
{
public:
    explicit BlockCache(const ByteSource& source, std::size_t blockSize = 64 * 1024);

    const ByteSource& source() const { return m_source; }

    // The byte at `offset`, or -1 where the source has ended.
    int byteAt(std::uint64_t offset)
    {
        if (offset < m_start || offset - m_start >= m_filled)
            return load(offset) ? static_cast<unsigned char>(m_block[0]) : -1;
        m_reused = true;
        return static_cast<unsigned char>(m_block[static_cast<std::size_t>(offset - m_start)]);
    }

    // Points `bytes` at the cached bytes from `offset` on and returns how many there are; 0 where
    // the source has ended.
    std::size_t span(std::uint64_t offset, const char** bytes)
    {
        if (offset < m_start || offset - m_start >= m_filled) {
            if (!load(offset))
                return 0;
        } else {
            m_reused = true;
        }
        const auto skip = static_cast<std::size_t>(offset - m_start);
        *bytes = m_block.get() + skip;
        return m_filled - skip;
    }

    // Copies up to `length` bytes at `offset`; fewer only where the source ends.
    std::size_t read(std::uint64_t offset, char* buffer, std::size_t length);

private:
    bool load(std::uint64_t offset);

    const ByteSource& m_source;
    std::size_t m_blockSize;
    std::unique_ptr<char[]> m_block;
    std::size_t m_filled = 0;
    std::uint64_t m_start = 0;
    // Whether the block was read from again after the read that loaded it. A block that was not
    // says the reads lie far apart (the first bytes of large entries): the next load is small,
    // unless it goes on where the block ends or lies within a whole block of its start.
    bool m_reused = true;
};

} // namespace tallowmere
