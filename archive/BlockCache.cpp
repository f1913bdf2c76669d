#include "archive/BlockCache.h"

#include <algorithm>
#include <cstring>

namespace tallowmere {

BlockCache::BlockCache(const ByteSource& source, std::size_t blockSize)
    : m_source(source),
      // A small file needs no more than its own size.
      m_blockSize(static_cast<std::size_t>(
          std::max<std::uint64_t>(1, std::min<std::uint64_t>(blockSize, source.size())))),
      m_block(new char[m_blockSize])
{}

bool BlockCache::load(std::uint64_t offset)
{
    constexpr std::size_t kFarApartRead = 64;
    // A read that goes on where the block ends is a stream, and one that a whole block would have
    // held lies near: either wants a whole block, whatever came before.
    const bool streaming = m_filled != 0 && offset == m_start + m_filled;
    const bool near = m_filled != 0 && offset > m_start && offset - m_start < m_blockSize;
    const std::size_t size =
        m_reused || streaming || near ? m_blockSize : std::min(m_blockSize, kFarApartRead);
    m_filled = m_source.readAt(offset, m_block.get(), size);
    m_start = offset;
    m_reused = false;
    return m_filled != 0;
}

std::size_t BlockCache::read(std::uint64_t offset, char* buffer, std::size_t length)
{
    std::size_t done = 0;
    while (done < length) {
        const int byte = byteAt(offset + done);
        if (byte < 0)
            break;
        // Copy what the cached block holds in one go.
        const std::size_t inBlock = static_cast<std::size_t>(offset + done - m_start);
        std::size_t count = m_filled - inBlock;
        if (count > length - done)
            count = length - done;
        std::memcpy(buffer + done, m_block.get() + inBlock, count);
        done += count;
    }
    return done;
}

} // namespace tallowmere
