#include "archive/BlockCache.h"

namespace tallowmere {

BlockCache::BlockCache(const ByteSource& source, std::size_t blockSize)
    : m_source(source), m_blockSize(blockSize)
{}

bool BlockCache::load(std::uint64_t offset)
{
    m_block.resize(m_blockSize);
    m_block.resize(m_source.readAt(offset, m_block.data(), m_blockSize));
    m_start = offset;
    return !m_block.empty();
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
        std::size_t count = m_block.size() - inBlock;
        if (count > length - done)
            count = length - done;
        m_block.copy(buffer + done, count, inBlock);
        done += count;
    }
    return done;
}

} // namespace tallowmere
