/*
 * Reads header and directory fields through one block cache. Each byte's offset is first checked
 * as a 1-based 32-bit position. Numbers are read byte by byte and texts a cached span at a time,
 * and every text's length is charged to one budget shared by all reads of the reader.
 */
#include "archive/FieldReader.h"

#include "archive/ArchiveError.h"

#include <cstring>
#include <limits>

namespace tallowmere {
namespace {

constexpr std::int64_t kLastPosition = std::numeric_limits<std::int32_t>::max();

// The 1-based position of the byte at `offset`, as a 32-bit signed number.
void checkPosition(std::int64_t offset)
{
    // The last reachable offset is 2147483646, which is position 2147483647.
    if (offset < 0 || offset + 1 > kLastPosition)
        throw ArchiveError(errors::kBadPosition);
}

} // namespace

FieldReader::FieldReader(const ByteSource& source) : m_cache(source) {}

std::uint64_t FieldReader::ReadNumber(std::int64_t offset, std::int32_t& count)
{
    if (count == 0)
        count = 1;
    std::uint64_t value = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int64_t at = offset + i;
        checkPosition(at);
        const int byte = m_cache.byteAt(static_cast<std::uint64_t>(at));
        if (byte < 0)
            throw ArchiveError(errors::kReadPastEnd);
        // Bytes beyond the eighth cannot fit a 64-bit value and must be zero. A count of 10 whose
        // bytes 9 and 10 are zero reads like a count of 8.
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
    for (std::int64_t at = offset;;) {
        checkPosition(at);
        const char* bytes = nullptr;
        std::size_t available = m_cache.span(static_cast<std::uint64_t>(at), &bytes);
        if (available == 0)
            return text; // the file ends: so does the text
        // Positions stop at the last 32-bit one.
        const auto reachable = static_cast<std::uint64_t>(kLastPosition - at);
        // The span is cut at the last position, so a text still running there throws Bad record
        // number on the next pass instead of reading on.
        if (available > reachable)
            available = static_cast<std::size_t>(reachable);
        const void* nul = std::memchr(bytes, 0, available);
        const std::size_t length =
            nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : available;
        if (length > kTextBudget - m_textBytes)
            throw ArchiveError(errors::kOutOfStringSpace);
        m_textBytes += length;
        text.append(bytes, length);
        if (nul)
            return text;
        at += static_cast<std::int64_t>(length);
    }
}

} // namespace tallowmere
