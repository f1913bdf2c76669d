#pragma once

#include "archive/ByteSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace tallowmere::testing {

// An archive's first bytes from memory, then lines of a made-up text up to `size` bytes, counting
// what is read: a huge entry without the memory to hold it.
class PatternTail final : public ByteSource
{
public:
    PatternTail(std::string head, std::uint64_t size) : m_head(std::move(head)), m_size(size) {}

    std::uint64_t size() const override { return m_size; }
    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t length) const override;
    std::uint64_t bytesRead() const { return m_read; }

private:
    std::string m_head;
    std::uint64_t m_size;
    mutable std::atomic<std::uint64_t> m_read{0};
};

// A WDG5 archive whose one entry (row 0, MISCDATA) holds `size` bytes of that text.
std::shared_ptr<PatternTail> hugeTextArchive(std::uint32_t size);

} // namespace tallowmere::testing
