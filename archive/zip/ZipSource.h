#pragma once

#include "archive/ByteSource.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tallowmere {

// A zip package's files laid end to end, uncompressed, as if they were one archive's data: the
// entry table gives each file the offset of its place here, so that everything that reads an
// entry's bytes through a ByteSource reads a package's files as it reads a WDG archive's.
//
// Stored files are read from the package as they lie; deflated ones are inflated as they are
// read. Reading a file from its start to its end checks its CRC; a mismatch, compressed data that
// is damaged or ends early, is an ArchiveError naming the file. A file never yields more bytes
// than the directory says it holds, whatever its compressed data would give: memory stays bounded
// by the pieces asked for (and one small file's bytes, kept for reads out of order).
class ZipSource final : public ByteSource
{
public:
    struct File
    {
        std::string name;         // for messages: the path inside the package
        std::uint64_t offset = 0; // where the file begins here (set by the constructor)
        std::uint64_t size = 0;   // uncompressed
        std::uint64_t dataOffset = 0;
        std::uint64_t compressedSize = 0;
        std::uint32_t crc = 0;
        bool deflated = false;
    };

    // Lays `files` end to end in their order; `offset` of each is set here.
    ZipSource(std::shared_ptr<ByteSource> package, std::vector<File> files);
    ~ZipSource() override;
    ZipSource(const ZipSource&) = delete;
    ZipSource& operator=(const ZipSource&) = delete;

    const std::vector<File>& files() const { return m_files; }
    const std::shared_ptr<ByteSource>& package() const { return m_package; }

    std::uint64_t size() const override { return m_size; }
    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t length) const override;

    // Files up to this size are inflated whole when read out of order.
    static constexpr std::uint64_t kWholeFileLimit = 16u << 20;

private:
    struct Cursor;

    std::size_t readFile(std::size_t index, std::uint64_t from, char* buffer, std::size_t length) const;
    void inflateTo(const File& file, std::uint64_t from) const;
    std::size_t inflateInto(const File& file, char* buffer, std::size_t length) const;
    void finish(const File& file) const;

    std::shared_ptr<ByteSource> m_package;
    std::vector<File> m_files;
    std::uint64_t m_size = 0;

    mutable std::mutex m_mutex;
    mutable std::unique_ptr<Cursor> m_cursor;
    mutable std::size_t m_wholeIndex = static_cast<std::size_t>(-1);
    mutable std::string m_whole; // the bytes of file m_wholeIndex
};

} // namespace tallowmere
