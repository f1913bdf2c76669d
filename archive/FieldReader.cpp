#include "archive/FieldReader.h"

#include "archive/ArchiveError.h"

#include <limits>

namespace tallowmere {
namespace {

constexpr std::int64_t kLastPosition = std::numeric_limits<std::int32_t>::max();

// The 1-based position of the byte at `offset`, as a 32-bit signed number.
void checkPosition(std::int64_t offset)
{
    if (offset < 0 || offset + 1 > kLastPosition)
        throw ArchiveError(errors::kBadPosition);
}

} // namespace

FieldReader::FieldReader(const ByteSource& source) : m_source(source)
{
    m_block.resize(kBlockSize);
}

int FieldReader::byteAt(std::int64_t offset)
{
    if (m_blockStart < 0 || offset < m_blockStart ||
        offset >= m_blockStart + static_cast<std::int64_t>(m_block.size())) {
        if (static_cast<std::uint64_t>(offset) >= m_source.size())
            return -1;
        m_block.resize(kBlockSize);
        const std::size_t got =
            m_source.readAt(static_cast<std::uint64_t>(offset), m_block.data(), kBlockSize);
        m_block.resize(got);
        m_blockStart = offset;
        if (got == 0)
            return -1;
    }
    return static_cast<unsigned char>(m_block[static_cast<std::size_t>(offset - m_blockStart)]);
}

std::uint64_t FieldReader::ReadNumber(std::int64_t offset, std::int32_t& count)
{
    if (count == 0)
        count = 1;
    std::uint64_t value = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int64_t at = offset + i;
        checkPosition(at);
        const int byte = byteAt(at);
        if (byte < 0)
            throw ArchiveError(errors::kReadPastEnd);
        if (i >= 8) {
            if (byte != 0)
                throw ArchiveError(errors::kOverflow);
            continue;
        }
        value |= static_cast<std::uint64_t>(byte) << (8 * i);
    }
    return value;
}

std::string FieldReader::ReadText(std::int64_t offset)
{
    std::string text;
    for (std::int64_t at = offset;; ++at) {
        checkPosition(at);
        const int byte = byteAt(at);
        if (byte <= 0)
            return text;
        text.push_back(static_cast<char>(byte));
    }
}

} // namespace tallowmere
