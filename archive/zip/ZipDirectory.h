#pragma once

#include "archive/ByteSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tallowmere {

// One file of a zip package as its central directory records it, with where its data begins
// (read from its local header).
struct ZipMember
{
    std::string path;         // the stored name, bytes as they are
    bool utf8 = false;        // general purpose flag bit 11: the name is UTF-8
    std::uint16_t flags = 0;  // general purpose bit flags
    std::uint16_t method = 0; // 0 stored, 8 deflated
    std::uint32_t crc = 0;    // CRC-32 of the uncompressed data
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;        // uncompressed
    std::uint64_t localHeader = 0; // offset of the local file header
    std::uint64_t dataOffset = 0;  // offset of the (compressed) data
    std::uint16_t dosTime = 0;     // modification time, MS-DOS form
    std::uint16_t dosDate = 0;
    std::uint8_t hostSystem = 0; // "version made by", high byte: 3 is Unix
    std::uint32_t externalAttributes = 0;

    bool encrypted() const { return (flags & 1u) != 0; }
    bool folder() const { return !path.empty() && path.back() == '/'; }
    // A Unix symbolic link: its data is the link's target, not a file.
    bool symbolicLink() const
    {
        return hostSystem == 3 && ((externalAttributes >> 16) & 0170000u) == 0120000u;
    }
    // The modification time as "YYYY-MM-DD HH:MM:SS" (local time of the packer, as zip keeps it).
    std::string modified() const;
};

// The entry-information message for a package's file: its path, sizes, method, CRC and time,
// lines ended by carriage returns as the WDG entry's message has them.
std::string zipMemberInfo(const ZipMember& member, const std::string& name);

struct ZipDirectory
{
    std::vector<ZipMember> members; // in central directory order
    std::string comment;            // the package's comment
    std::uint64_t directoryOffset = 0;
};

// Whether the source begins as a zip does: a local file header, or the end record of an empty
// package. The file's name plays no part.
bool looksLikeZip(const ByteSource& source);

// Reads the end record and the central directory, and each member's local header for where its
// data begins. Throws ArchiveError naming what is damaged: no end record, a directory outside the
// file, a record that is cut or whose data lies outside the file, a package split across files.
ZipDirectory readZipDirectory(const ByteSource& source);

} // namespace tallowmere
