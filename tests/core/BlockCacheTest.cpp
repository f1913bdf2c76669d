// The reader's block cache: every byte as the source holds it, whatever the order of the reads,
// and reads of the source sized for the pattern: small ones where the reads lie far apart, whole
// blocks where they lie near or go on from one another.
#include "archive/BlockCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tallowmere;

namespace {

// A source that counts what is asked of it.
class CountingSource final : public ByteSource
{
public:
    explicit CountingSource(std::string bytes) : m_bytes(std::move(bytes)) {}

    std::uint64_t size() const override { return m_bytes.size(); }
    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t length) const override
    {
        sizes.push_back(length);
        if (offset >= m_bytes.size())
            return 0;
        const std::size_t count = std::min<std::size_t>(length, m_bytes.size() - offset);
        m_bytes.copy(buffer, count, offset);
        return count;
    }

    mutable std::vector<std::size_t> sizes;

private:
    std::string m_bytes;
};

std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

} // namespace

TEST(BlockCache, EveryReadGivesTheSourcesBytes)
{
    const std::string bytes = pattern(200000);
    CountingSource source(bytes);
    BlockCache cache(source, 4096);
    // Far apart, near, backwards, across block ends, long, and at and past the end.
    const struct
    {
        std::uint64_t offset;
        std::size_t length;
    } reads[] = {{0, 4},      {50000, 4},  {100000, 4}, {100010, 30}, {4090, 20},   {150000, 10000},
                 {150100, 4}, {10, 4},     {199990, 4}, {199998, 10}, {200000, 4},  {60000, 70000},
                 {70000, 1},  {60000, 64}, {60063, 2},  {0, 200000},  {123456, 789}};
    for (const auto& read : reads) {
        std::string got(read.length, '\0');
        const std::size_t count = cache.read(read.offset, got.data(), got.size());
        const std::size_t expected =
            read.offset >= bytes.size() ? 0 : std::min<std::size_t>(read.length, bytes.size() - read.offset);
        ASSERT_EQ(count, expected) << read.offset;
        EXPECT_EQ(got.substr(0, count), bytes.substr(read.offset, count)) << read.offset;
    }
}

TEST(BlockCache, ReadsFarApartAreSmallAndAStreamTakesWholeBlocks)
{
    CountingSource source(pattern(1 << 20));
    BlockCache cache(source, 4096);
    char tag[4];
    // The first bytes of entries 40 KiB apart: after the first block, small reads only.
    for (std::uint64_t offset = 0; offset < 400000; offset += 40000)
        ASSERT_EQ(cache.read(offset, tag, sizeof tag), sizeof tag);
    ASSERT_EQ(source.sizes.size(), 10u);
    EXPECT_EQ(source.sizes.front(), 4096u);
    for (std::size_t i = 1; i < source.sizes.size(); ++i)
        EXPECT_EQ(source.sizes[i], 64u) << i;

    // A long read from there goes on in whole blocks.
    source.sizes.clear();
    std::string text(20000, '\0');
    ASSERT_EQ(cache.read(500000, text.data(), text.size()), text.size());
    ASSERT_GE(source.sizes.size(), 2u);
    EXPECT_EQ(source.sizes[0], 64u);
    for (std::size_t i = 1; i < source.sizes.size(); ++i)
        EXPECT_EQ(source.sizes[i], 4096u) << i;

    // Reads near each other bring back whole blocks.
    source.sizes.clear();
    for (std::uint64_t offset = 700000; offset < 700000 + 8 * 100; offset += 100)
        ASSERT_EQ(cache.read(offset, tag, sizeof tag), sizeof tag);
    ASSERT_FALSE(source.sizes.empty());
    EXPECT_EQ(source.sizes.back(), 4096u);
    EXPECT_LE(source.sizes.size(), 3u);
}
