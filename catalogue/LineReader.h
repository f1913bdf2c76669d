#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tallowmere {

// What a reader accepts besides an ordinary readable file.
struct LineReaderLimits
{
    // Refuse anything that is not a regular file once links are followed (a FIFO, a device):
    // such a file may never end, or block until someone writes to it.
    bool regularFileOnly = false;
    // Refuse a file larger than this many bytes; 0 means no limit.
    std::uint64_t maximumSize = 0;
};

// Reads an 8-bit text file line by line through a buffer. A line ends at LF, CR LF or a lone CR;
// the line end is not part of the line. A last line without a line end still counts; an empty
// file has no lines. Each byte is looked at once, however long the line.
class LineReader
{
public:
    LineReader() = default;
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    enum class OpenStatus
    {
        Opened,
        Failed,
        NotRegularFile,
        TooLarge
    };

    // Returns false and sets `error` to the system's description when the file cannot be opened.
    bool open(const std::string& path, std::string* error = nullptr);
    // The same with limits; the status says why a file was refused. A refused file is never
    // read, and opening a FIFO does not wait for a writer.
    OpenStatus open(const std::string& path, const LineReaderLimits& limits, std::string* error = nullptr);
    std::uint64_t fileSize() const { return m_size; }

    // The next line; false at the end of the file or after a read error.
    bool readLine(std::string& line);
    bool failed() const { return m_failed; }

private:
    bool fill();

    std::FILE* m_file = nullptr;
    std::uint64_t m_size = 0;
    std::uint64_t m_maximumSize = 0;
    std::uint64_t m_bytesRead = 0;
    std::string m_buffer;
    std::size_t m_position = 0;
    bool m_eof = false;
    bool m_failed = false;
};

// Rounds a progress figure to a whole percentage, halves to the even neighbour, capped at 100.
int progressPercent(double percent);

} // namespace tallowmere
