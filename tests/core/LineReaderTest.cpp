#include "catalogue/LineReader.h"
#include "tests/support/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tallowmere;
using tallowmere::testing::TempDir;

namespace {

constexpr std::size_t kChunk = 64 * 1024; // the reader's buffer step

std::vector<std::string> readAll(const std::string& path)
{
    LineReader reader;
    EXPECT_TRUE(reader.open(path));
    std::vector<std::string> lines;
    std::string line;
    while (reader.readLine(line))
        lines.push_back(line);
    EXPECT_FALSE(reader.failed());
    return lines;
}

struct LineCase
{
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

} // namespace

TEST(LineReader, LineEndsAndBufferBoundaries)
{
    const std::string a(kChunk - 1, 'a');
    const std::string b(kChunk, 'b');
    const std::string c(3 * kChunk + 17, 'c');
    const LineCase cases[] = {
        {"empty file", "", {}},
        {"mixed ends", "one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
        {"blank lines kept", "\n\r\n\r", {"", "", ""}},
        {"CR LF split by the buffer", a + "\r\nnext", {a, "next"}},
        {"lone CR last in the buffer", a + "\rnext", {a, "next"}},
        {"CR last in the buffer and the file", a + "\r", {a}},
        {"CR LF after a full buffer", b + "\r\n", {b}},
        {"line over several buffers", "x\n" + c + "\ny", {"x", c, "y"}},
        {"line of exactly one buffer, no end", b, {b}},
    };
    TempDir dir;
    for (const LineCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(readAll(dir.write("lines.txt", test.text)), test.lines);
    }
}

// Before, the whole line was searched again from its start after every buffer read, so a line
// of n bytes took time in n squared: 32 MiB ran for many seconds. The time is measured in the
// load benchmark; here the line must come back whole.
TEST(LineReader, OneLineOf32MiBWithoutLineEnd)
{
    TempDir dir;
    std::string text(32u * 1024 * 1024, 'q');
    text[12345678] = ',';
    const std::string path = dir.write("long.txt", text);
    LineReader reader;
    ASSERT_TRUE(reader.open(path));
    std::string line;
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line.size(), text.size());
    EXPECT_EQ(line[12345678], ',');
    EXPECT_FALSE(reader.readLine(line));
}
