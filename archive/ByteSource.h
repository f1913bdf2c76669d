#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tallowmere {

// Random read access to an archive's bytes. The loader, its tag test and the extraction engine
// all read through this; a loaded archive keeps its source open until it is closed.
class ByteSource
{
public:
    virtual ~ByteSource() = default;

    virtual std::uint64_t size() const = 0;

    // Copies up to `length` bytes starting at `offset` into `buffer` and returns how many were
    // copied: fewer than asked only where the source ends. Throws ArchiveError on an I/O error.
    virtual std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t length) const = 0;
};

// Reads up to `length` bytes of the open file `fd` from `offset`, retrying short and interrupted
// reads; fewer only where the file ends. Throws ArchiveError on an I/O error.
std::size_t readFileAt(int fd, std::uint64_t offset, char* buffer, std::size_t length);

// An archive file opened for reading only.
class FileSource final : public ByteSource
{
public:
    // Returns null and sets `error` to the system's description when the file cannot be opened.
    static std::shared_ptr<FileSource> open(const std::string& path, std::string* error);

    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::uint64_t size() const override { return m_size; }
    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t length) const override;

private:
    FileSource(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}

    int m_fd;
    std::uint64_t m_size;
};

// Bytes held in memory: archives built by tests and fuzz inputs.
class MemorySource final : public ByteSource
{
public:
    explicit MemorySource(std::string bytes) : m_bytes(std::move(bytes)) {}

    std::uint64_t size() const override { return m_bytes.size(); }
    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t length) const override;

private:
    std::string m_bytes;
};

} // namespace tallowmere
