#pragma once

#include <array>
#include <streambuf>

namespace tallowmere::cli {

// A buffered output stream buffer over a file descriptor that remembers why a write failed.
// std::cout's own buffer loses the reason (and, once its buffer is flushed at exit, the failure
// itself); this one keeps the errno of the first failed write, so a command can say why its
// output was lost: a full disk, a closed descriptor, a pipe whose reader has gone.
class DescriptorBuffer : public std::streambuf
{
public:
    explicit DescriptorBuffer(int fd);
    ~DescriptorBuffer() override;
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

    // The errno of the first write that failed; 0 while every write has succeeded.
    int error() const { return m_error; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;
    int sync() override;

private:
    bool writeAll(const char* data, std::size_t count);
    bool drain();

    int m_fd;
    int m_error = 0;
    std::array<char, 65536> m_buffer{};
};

// Makes sure descriptors 0, 1 and 2 are open before anything else is opened. A program started
// with one of them closed would otherwise hand that number to the next file it opens (an archive,
// an extracted file) and print into it. A closed one is taken by /dev/null opened for reading
// only, so that writes to it still fail, with EBADF, as writes to a closed descriptor do.
void reserveStandardDescriptors();

} // namespace tallowmere::cli
