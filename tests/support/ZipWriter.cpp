/*
 * Assembles zip packages from a list of ZipFileFields. build() writes each file's local header and
 * stored bytes, and collects a matching central record in a second buffer holding the offset where
 * that header began. It then appends that directory and the end record. directoryOffset() also
 * calls deflateRaw, so its sum matches build(). Any size, CRC or method left unset is derived from
 * the data during build(), so a test can set only the field it wants wrong.
 */
#include "tests/support/ZipWriter.h"

#include <zlib.h>

#include <stdexcept>

namespace tallowmere::testing {

namespace {

void put16(std::string& out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// Low half first, so the whole value comes out little-endian.
void put32le(std::string& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

} // namespace

std::string deflateRaw(const std::string& data)
{
    z_stream z{};
    // A negative window size asks zlib for a raw stream with no zlib header or checksum, the form
    // a zip stores.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound sizes the buffer so that one Z_FINISH call can finish the stream; the string is
    // then trimmed to what was written.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("deflate");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

ZipWriter& ZipWriter::file(ZipFileFields fields)
{
    m_files.push_back(std::move(fields));
    return *this;
}

ZipWriter& ZipWriter::file(const std::string& name, const std::string& data, bool deflate)
{
    ZipFileFields fields;
    fields.name = name;
    fields.data = data;
    fields.deflate = deflate;
    return file(std::move(fields));
}

ZipWriter& ZipWriter::comment(std::string text)
{
    m_comment = std::move(text);
    return *this;
}

std::size_t ZipWriter::directoryOffset() const
{
    std::size_t at = 0;
    for (const ZipFileFields& fields : m_files)
        at +=
            30 + fields.name.size() + (fields.deflate ? deflateRaw(fields.data).size() : fields.data.size());
    return at;
}

std::string ZipWriter::build() const
{
    std::string out;
    std::string directory;
    for (const ZipFileFields& fields : m_files) {
        const std::string stored = fields.deflate ? deflateRaw(fields.data) : fields.data;
        // A nonzero `method` is written as given, even when it disagrees with how the data was
        // stored; 0 means 8 for deflated data and 0 for stored data.
        const std::uint16_t method = fields.method != 0 ? fields.method : (fields.deflate ? 8 : 0);
        // The CRC and the uncompressed size come from the original data, the compressed size from
        // the bytes actually stored.
        const auto crc = fields.crc.value_or(static_cast<std::uint32_t>(crc32(
            0, reinterpret_cast<const Bytef*>(fields.data.data()), static_cast<uInt>(fields.data.size()))));
        const std::uint32_t size = fields.size.value_or(static_cast<std::uint32_t>(fields.data.size()));
        const std::uint32_t compressed =
            fields.compressedSize.value_or(static_cast<std::uint32_t>(stored.size()));
        // Taken before the header is written, so the central record points at the header's
        // signature.
        const auto offset = static_cast<std::uint32_t>(out.size());
        // Local header: version needed, flags, method, time, date, CRC, sizes, name, no extra.
        put32le(out, 0x04034b50);
        put16(out, 20);
        put16(out, fields.flags);
        put16(out, method);
        put16(out, 0x6000); // 12:00:00
        put16(out, 0x5B8E); // 2025-12-14
        put32le(out, crc);
        put32le(out, compressed);
        put32le(out, size);
        put16(out, static_cast<std::uint32_t>(fields.name.size()));
        put16(out, 0);
        out += fields.name;
        out += stored;
        // Central record.
        put32le(directory, 0x02014b50);
        put16(directory, fields.madeBy);
        put16(directory, 20);
        put16(directory, fields.flags);
        put16(directory, method);
        put16(directory, 0x6000);
        put16(directory, 0x5B8E);
        put32le(directory, crc);
        put32le(directory, compressed);
        put32le(directory, size);
        put16(directory, static_cast<std::uint32_t>(fields.name.size()));
        // Extra field length, comment length, disk number and internal attributes, all zero.
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32le(directory, fields.externalAttributes);
        put32le(directory, offset);
        directory += fields.name;
    }
    const auto directoryAt = static_cast<std::uint32_t>(out.size());
    out += directory;
    put32le(out, 0x06054b50);
    // Both disk numbers are zero and both entry counts are the number of files, as for a package
    // on one disk.
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(m_files.size()));
    put16(out, static_cast<std::uint32_t>(m_files.size()));
    put32le(out, static_cast<std::uint32_t>(directory.size()));
    put32le(out, directoryAt);
    put16(out, static_cast<std::uint32_t>(m_comment.size()));
    out += m_comment;
    return out;
}

} // namespace tallowmere::testing
