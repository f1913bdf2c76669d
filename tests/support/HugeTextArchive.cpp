#include "tests/support/HugeTextArchive.h"

#include "tests/support/ArchiveWriter.h"

namespace tallowmere::testing {

std::size_t PatternTail::readAt(std::uint64_t offset, char* buffer, std::size_t length) const
{
    std::size_t done = 0;
    for (; done < length && offset + done < m_size; ++done) {
        const std::uint64_t at = offset + done;
        if (at < m_head.size())
            buffer[done] = m_head[at];
        else if ((at - m_head.size()) % 64 == 63)
            buffer[done] = '\n';
        else
            buffer[done] = static_cast<char>('a' + (at - m_head.size()) % 64 % 26);
    }
    m_read += done;
    return done;
}

std::shared_ptr<PatternTail> hugeTextArchive(std::uint32_t size)
{
    ArchiveWriter writer;
    writer.wdg5(1, "big").list(0x1u, {EntrySpec{0x0E778391u, 0x2u, "abcd", 0, 0, false}});
    std::string head = writer.build();
    // The entry's size field (the fourth of its record), then its four bytes of data, which come
    // from the pattern instead.
    put32(head, writer.tableOffset() + 12 + 12, size);
    head.resize(head.size() - 4);
    const std::uint64_t total = head.size() + std::uint64_t{size};
    return std::make_shared<PatternTail>(std::move(head), total);
}

} // namespace tallowmere::testing
