#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallowmere::testing {

// Builds zip packages in memory, so that every package test shows the bytes it reads: one local
// header and the data for each file, the central directory, the end record. Each field a hostile
// package lies in can be set by hand.
struct ZipFileFields
{
    std::string name;
    std::string data;
    bool deflate = false;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;                    // set from `deflate` unless given
    std::optional<std::uint32_t> crc;            // the data's CRC unless given
    std::optional<std::uint32_t> size;           // the data's size unless given
    std::optional<std::uint32_t> compressedSize; // the stored bytes' size unless given
    std::uint16_t madeBy = 0x031E;               // Unix, version 3.0
    std::uint32_t externalAttributes = 0100644u << 16;
};

class ZipWriter
{
public:
    ZipWriter& file(ZipFileFields fields);
    ZipWriter& file(const std::string& name, const std::string& data, bool deflate = false);
    ZipWriter& comment(std::string text);

    std::string build() const;
    // Where the central directory begins in what build() gives.
    std::size_t directoryOffset() const;

private:
    std::vector<ZipFileFields> m_files;
    std::string m_comment;
};

// The raw deflate stream of `data` (zlib's, at its best compression).
std::string deflateRaw(const std::string& data);

} // namespace tallowmere::testing
