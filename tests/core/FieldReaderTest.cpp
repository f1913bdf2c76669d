/*
 * Checks that FieldReader reads little-endian numbers and NUL-ended texts at absolute positions of
 * a MemorySource, throws ArchiveError with the errors constants on bad positions, and charges
 * every text of one reader against a shared budget. It also checks how hashText and hashKey print
 * a 32-bit value in hex.
 */
#include "archive/FieldReader.h"
#include "archive/ArchiveError.h"
#include "gamehash/HashText.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

using namespace tallowmere;
using tallowmere::testing::bytes;

TEST(FieldReader, ReadsLittleEndianUnsignedNumbers)
{
    // Bytes 4 to 7 are read lowest first, so 0x91, 0x83, 0x77, 0x0E give 0x0E778391, and the first
    // two alone give 0x8391.
    MemorySource source(bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x91, 0x83, 0x77, 0x0E}));
    FieldReader reader(source);
    EXPECT_EQ(reader.ReadNumber(0, 1), 255u);
    EXPECT_EQ(reader.ReadNumber(0, 4), 4294967295u);
    EXPECT_EQ(reader.ReadNumber(4, 4), 0x0E778391u);
    EXPECT_EQ(reader.ReadNumber(4, 2), 0x8391u);
}

TEST(FieldReader, CountZeroReadsOneByteAndIsSetToOne)
{
    MemorySource source(bytes({0x34, 0x12}));
    FieldReader reader(source);
    std::int32_t count = 0;
    // The count is a variable here, and ReadNumber may change it: a count of zero still reads one
    // byte and becomes 1.
    EXPECT_EQ(reader.ReadNumber(0, count), 0x34u);
    EXPECT_EQ(count, 1);
    // A negative count reads nothing, returns 0 and is left as it was.
    count = -3;
    EXPECT_EQ(reader.ReadNumber(0, count), 0u);
    EXPECT_EQ(count, -3);
}

TEST(FieldReader, NumberBeyondTheEndFails)
{
    MemorySource source(bytes({1, 2, 3}));
    FieldReader reader(source);
    try {
        reader.ReadNumber(0, 4);
        FAIL() << "read past the end";
    } catch (const ArchiveError& error) {
        EXPECT_STREQ(error.what(), errors::kReadPastEnd);
    }
    // Position 3 is just past the last of three bytes, so even a one-byte read there throws.
    EXPECT_THROW(reader.ReadNumber(3, 1), ArchiveError);
}

TEST(FieldReader, PositionsBeyondThe32BitRangeFail)
{
    MemorySource source(bytes({1}));
    FieldReader reader(source);
    EXPECT_THROW(reader.ReadNumber(-1, 1), ArchiveError);
    // The largest signed 32-bit position throws for numbers and texts alike, and so does -1.
    EXPECT_THROW(reader.ReadNumber(2147483647, 1), ArchiveError);
    EXPECT_THROW(reader.ReadText(2147483647), ArchiveError);
}

TEST(FieldReader, TextsEndAtNulOrAtTheEndOfTheFile)
{
    // Layout: "warzone" and its NUL fill bytes 0 to 7, the 20 letters fill 8 to 27, a NUL sits at
    // 28 and "tail" starts at 29 with no NUL after it.
    const std::string data =
        std::string("warzone\0", 8) + "0123456789abcdefNEXT" + std::string(1, '\0') + "tail";
    MemorySource source(data);
    FieldReader reader(source);
    EXPECT_EQ(reader.ReadText(0), "warzone");
    // Position 7 is the NUL itself, so the text is empty.
    EXPECT_EQ(reader.ReadText(7), "");
    // A 16-byte field without a NUL runs on into the bytes that follow it.
    EXPECT_EQ(reader.ReadText(8), "0123456789abcdefNEXT");
    EXPECT_EQ(reader.ReadText(29), "tail");
    // A text past the end comes back empty and does not throw, unlike ReadNumber.
    EXPECT_EQ(reader.ReadText(1000), "");
}

TEST(FieldReader, ReadsAcrossCacheBlocks)
{
    std::string data(200000, 'x');
    data[131071] = '\x12';
    data[131072] = '\x34';
    data[199999] = '\0';
    MemorySource source(data);
    FieldReader reader(source);
    // 131072 is 2 to the 17th, so the two bytes sit on either side of that boundary and still give
    // 0x12 low and 0x34 high.
    EXPECT_EQ(reader.ReadNumber(131071, 2), 0x3412u);
    // The text runs from 65530 to the single NUL at 199999, which gives 134469 bytes across the
    // boundary.
    EXPECT_EQ(reader.ReadText(65530).size(), 199999u - 65530u);
}

TEST(HashText, UpperCaseForDisplayLowerCaseForKeys)
{
    // hashText prints upper-case hex and hashKey lower-case, both without leading zeros, so
    // 0x0E778391 has seven digits.
    EXPECT_EQ(hashText(0x0E778391u), "E778391");
    EXPECT_EQ(hashKey(0x0E778391u), "e778391");
    EXPECT_EQ(hashText(0), "0");
    EXPECT_EQ(hashKey(255), "ff");
    EXPECT_EQ(hashText(0xFFFFFFFFu), "FFFFFFFF");
    EXPECT_EQ(hashText(0x80000000u), "80000000");
}

TEST(FieldReader, TextsOfOneReaderShareABudget)
{
    // Many texts that each run for megabytes would otherwise take time and memory without end.
    const std::string data(FieldReader::kTextBudget * 4 / 10, 'x');
    MemorySource source(data);
    FieldReader reader(source);
    EXPECT_EQ(reader.ReadText(0).size(), data.size());
    EXPECT_EQ(reader.ReadText(1).size(), data.size() - 1);
    try {
        reader.ReadText(2);
        FAIL() << "more than the budget";
    } catch (const ArchiveError& error) {
        EXPECT_STREQ(error.what(), errors::kOutOfStringSpace);
    }
}
