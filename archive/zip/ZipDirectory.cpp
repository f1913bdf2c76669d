/*
 * Reads a zip package's central directory into a list of members, checking each offset and size
 * against the file before reading it. findEndRecord finds the end record by searching back from
 * the file's end. readZip64End replaces its figures when any field is all ones. Each central
 * record is then parsed in turn, with readZip64Extra filling in fields that are all ones. Finally
 * each member's local header is read to find where its data begins. Every failure throws
 * ArchiveError, and packages spread over several disks are refused. modified and zipMemberInfo
 * format a member for display.
 */
#include "archive/zip/ZipDirectory.h"

#include "archive/ArchiveError.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tallowmere {

namespace {

// The standard zip record signatures, compared as little-endian 32-bit values.
constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
// Fixed parts of the records; names, extra fields and comments follow them with lengths given
// inside.
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralRecordSize = 46;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
// The comment length is a 16-bit field, so the end record lies within the last 22 + 65535 bytes.
constexpr std::size_t kMaxCommentLength = 0xFFFF;
// Far more files than any package of the game holds (base.wz has under 4000); a directory that
// claims more is damaged or hostile, and each member costs memory before any is shown.
constexpr std::uint64_t kMaxMembers = 1000000;

std::uint16_t le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t le64(const unsigned char* p)
{
    // The low four bytes come first, as in every zip field.
    return static_cast<std::uint64_t>(le32(p)) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}

[[noreturn]] void damaged(const std::string& what)
{
    throw ArchiveError("the zip's central directory is damaged: " + what);
}

void readExactly(const ByteSource& source, std::uint64_t offset, unsigned char* buffer, std::size_t length,
                 const std::string& what)
{
    // Compares the remaining length rather than adding offset and length, so a huge offset cannot
    // wrap round and pass.
    if (offset > source.size() || source.size() - offset < length)
        damaged(what + " lies beyond the end of the file");
    // An empty directory reads nothing (and has no buffer to read into).
    if (length != 0 && source.readAt(offset, reinterpret_cast<char*>(buffer), length) != length)
        damaged(what + " lies beyond the end of the file");
}

struct EndRecord
{
    std::uint64_t offset = 0; // of the end record itself
    std::uint64_t members = 0;
    std::uint64_t directorySize = 0;
    std::uint64_t directoryOffset = 0;
    std::string comment;
};

// The end record is the last thing in the file, followed only by its comment: searched for from
// the end, the first signature whose comment ends exactly at the end of the file.
EndRecord findEndRecord(const ByteSource& source)
{
    const std::uint64_t fileSize = source.size();
    if (fileSize < kEndRecordSize)
        damaged("the file is too short to hold one");
    // The whole file when it is short (a 100-byte file reads all 100), otherwise the largest tail
    // an end record and comment can fill.
    const std::uint64_t span = std::min<std::uint64_t>(fileSize, kEndRecordSize + kMaxCommentLength);
    std::vector<unsigned char> tail(static_cast<std::size_t>(span));
    readExactly(source, fileSize - span, tail.data(), tail.size(), "the end record");
    // Starts at the last place a whole record fits and walks back to 0; with a 22-byte tail the
    // body sees only position 0.
    for (std::size_t at = tail.size() - kEndRecordSize + 1; at-- > 0;) {
        const unsigned char* p = tail.data() + at;
        // The comment length must reach exactly the end of the file, so signature bytes inside a
        // comment do not count unless they line up.
        if (le32(p) != kEndSignature || at + kEndRecordSize + le16(p + 20) != tail.size())
            continue;
        EndRecord end;
        end.offset = fileSize - span + at;
        // The disk number and the directory's disk must be 0, and this disk's entry count must
        // equal the total.
        if (le16(p + 4) != 0 || le16(p + 6) != 0 || le16(p + 8) != le16(p + 10))
            throw ArchiveError("the package is split across several files, which the game cannot read");
        end.members = le16(p + 10);
        end.directorySize = le32(p + 12);
        end.directoryOffset = le32(p + 16);
        end.comment.assign(reinterpret_cast<const char*>(p + kEndRecordSize), le16(p + 20));
        return end;
    }
    damaged("it has no end record");
}

// A package too large for the end record's fields keeps the true figures in a ZIP64 end record,
// found through the locator just before the end record.
void readZip64End(const ByteSource& source, EndRecord& end)
{
    if (end.offset < kZip64LocatorSize)
        damaged("its ZIP64 locator is missing");
    unsigned char locator[kZip64LocatorSize];
    readExactly(source, end.offset - kZip64LocatorSize, locator, sizeof locator, "the ZIP64 locator");
    if (le32(locator) != kZip64LocatorSignature)
        damaged("its ZIP64 locator is missing");
    // Offset 8 of the locator holds where the ZIP64 end record starts.
    const std::uint64_t at = le64(locator + 8);
    unsigned char record[kZip64EndSize];
    readExactly(source, at, record, sizeof record, "the ZIP64 end record");
    if (le32(record) != kZip64EndSignature)
        damaged("its ZIP64 end record is missing");
    // Offsets 32, 40 and 48 hold the total member count, the directory size and the directory
    // offset.
    end.members = le64(record + 32);
    end.directorySize = le64(record + 40);
    end.directoryOffset = le64(record + 48);
    // The directory must now end before the ZIP64 record, and the bounds checks later measure
    // against this offset.
    end.offset = at;
}

// The ZIP64 extra field (id 1) holds, in this order, each of the sizes and the offset whose
// record field is all ones.
void readZip64Extra(const unsigned char* extra, std::size_t length, ZipMember& member, bool size,
                    bool compressed, bool offset)
{
    std::size_t at = 0;
    // Steps through blocks of a 2-byte id and a 2-byte length; a block whose data runs past the
    // field stops the walk.
    while (at + 4 <= length) {
        const std::uint16_t id = le16(extra + at);
        const std::uint16_t dataLength = le16(extra + at + 2);
        if (at + 4 + dataLength > length)
            break;
        if (id == 1) {
            const unsigned char* data = extra + at + 4;
            std::size_t used = 0;
            // Each requested value takes the next 8 bytes, so a missing earlier value shifts the
            // later ones.
            auto next = [&](std::uint64_t& field) {
                if (used + 8 > dataLength)
                    damaged(member.path + ": its ZIP64 field is cut short");
                field = le64(data + used);
                used += 8;
            };
            if (size)
                next(member.size);
            if (compressed)
                next(member.compressedSize);
            if (offset)
                next(member.localHeader);
            return;
        }
        at += 4u + dataLength;
    }
    // Without an id 1 block this is an error only when some field asked for it.
    if (size || compressed || offset)
        damaged(member.path + ": its sizes need a ZIP64 field it lacks");
}

} // namespace

std::string ZipMember::modified() const
{
    char text[32];
    // The date packs years since 1980, month and day into 7, 4 and 5 bits; the time packs hours,
    // minutes and half-seconds into 5, 6 and 5. Time (13 << 11) | (30 << 5) | 10 prints 13:30:20.
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980u + (dosDate >> 9),
                  (dosDate >> 5) & 15u, dosDate & 31u, dosTime >> 11, (dosTime >> 5) & 63u,
                  (dosTime & 31u) * 2u);
    return text;
}

std::string zipMemberInfo(const ZipMember& member, const std::string& name)
{
    char crc[16];
    // Always eight upper-case hex digits, with leading zeros.
    std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(member.crc));
    const std::string method = member.method == 0   ? "stored"
                               : member.method == 8 ? "deflated"
                                                    : "method " + std::to_string(member.method);
    return "File info for " + name + "\r" + "\r" + "Path: " + member.path + "\r" +
           "Size in bytes: " + std::to_string(member.size) + "\r" +
           "Compressed: " + std::to_string(member.compressedSize) + " bytes, " + method + "\r" +
           "CRC-32: " + crc + "\r" + "Modified: " + member.modified() + "\r";
}

bool looksLikeZip(const ByteSource& source)
{
    unsigned char magic[4] = {};
    // A file shorter than four bytes is never taken for a zip.
    if (source.readAt(0, reinterpret_cast<char*>(magic), sizeof magic) != sizeof magic)
        return false;
    const std::uint32_t signature = le32(magic);
    // A package that opens with its end record is an empty zip, so there must be room for a whole
    // record.
    return signature == kLocalHeaderSignature ||
           (signature == kEndSignature && source.size() >= kEndRecordSize);
}

ZipDirectory readZipDirectory(const ByteSource& source)
{
    EndRecord end = findEndRecord(source);
    // A classic field at its all-ones value means its true figure is in the ZIP64 end record.
    if (end.members == 0xFFFF || end.directorySize == 0xFFFFFFFF || end.directoryOffset == 0xFFFFFFFF)
        readZip64End(source, end);
    if (end.members > kMaxMembers)
        damaged("it claims " + std::to_string(end.members) + " files");
    // The directory must lie wholly before the end record (or the ZIP64 record when there is one).
    if (end.directoryOffset > end.offset || end.directorySize > end.offset - end.directoryOffset)
        damaged("it lies outside the file");
    // Every record is at least 46 bytes: a count the directory's size cannot hold is false.
    if (end.members * kCentralRecordSize > end.directorySize)
        damaged("it claims " + std::to_string(end.members) + " files in " +
                std::to_string(end.directorySize) + " bytes");

    // The whole directory is read at once; each record is then parsed from memory.
    std::vector<unsigned char> directory(static_cast<std::size_t>(end.directorySize));
    readExactly(source, end.directoryOffset, directory.data(), directory.size(), "the central directory");

    ZipDirectory result;
    result.comment = std::move(end.comment);
    result.directoryOffset = end.directoryOffset;
    result.members.reserve(static_cast<std::size_t>(end.members));
    std::size_t at = 0;
    for (std::uint64_t index = 0; index < end.members; ++index) {
        const std::string which = "file record " + std::to_string(index + 1);
        // Checks the bytes left before reading the signature, so a short directory is reported,
        // not read past.
        if (directory.size() - at < kCentralRecordSize || le32(directory.data() + at) != kCentralSignature)
            damaged(which + " is missing or cut short");
        const unsigned char* p = directory.data() + at;
        const std::size_t nameLength = le16(p + 28);
        const std::size_t extraLength = le16(p + 30);
        const std::size_t commentLength = le16(p + 32);
        // The record plus its three variable parts: a 10-byte name with no extra field or comment
        // makes 56 bytes.
        const std::size_t recordSize = kCentralRecordSize + nameLength + extraLength + commentLength;
        if (directory.size() - at < recordSize)
            damaged(which + " is cut short");
        // The disk on which this member starts; any disk but the first is refused.
        if (le16(p + 34) != 0)
            throw ArchiveError("the package is split across several files, which the game cannot read");
        ZipMember member;
        // The high byte of "version made by" names the system that made the member.
        member.hostSystem = static_cast<std::uint8_t>(le16(p + 4) >> 8);
        member.flags = le16(p + 8);
        // General-purpose flag bit 11 marks the name as UTF-8.
        member.utf8 = (member.flags & 0x0800u) != 0;
        member.method = le16(p + 10);
        member.dosTime = le16(p + 12);
        member.dosDate = le16(p + 14);
        member.crc = le32(p + 16);
        member.compressedSize = le32(p + 20);
        member.size = le32(p + 24);
        member.externalAttributes = le32(p + 38);
        member.localHeader = le32(p + 42);
        member.path.assign(reinterpret_cast<const char*>(p + kCentralRecordSize), nameLength);
        // Only fields read as all ones are taken from the ZIP64 field, in its fixed order.
        readZip64Extra(p + kCentralRecordSize + nameLength, extraLength, member, member.size == 0xFFFFFFFF,
                       member.compressedSize == 0xFFFFFFFF, member.localHeader == 0xFFFFFFFF);
        result.members.push_back(std::move(member));
        at += recordSize;
    }

    // Where each member's data begins: after its local header, whose name and extra field may
    // differ in length from the central record's. The data must end before the directory.
    for (ZipMember& member : result.members) {
        unsigned char local[kLocalHeaderSize];
        const std::string which = member.path;
        // The 30-byte local header must fit before the directory starts.
        if (member.localHeader > end.directoryOffset ||
            end.directoryOffset - member.localHeader < kLocalHeaderSize)
            damaged(which + ": its local header lies outside the file's data");
        readExactly(source, member.localHeader, local, sizeof local, which + ": its local header");
        if (le32(local) != kLocalHeaderSignature)
            damaged(which + ": its local header is missing");
        // The local header's own name and extra lengths at offsets 26 and 28: a header at 0 with
        // an 8-byte name and no extra field puts data at 38.
        member.dataOffset = member.localHeader + kLocalHeaderSize + le16(local + 26) + le16(local + 28);
        // Compressed data must end at or before the directory's first byte.
        if (member.dataOffset > end.directoryOffset ||
            member.compressedSize > end.directoryOffset - member.dataOffset)
            damaged(which + ": its data runs past the start of the directory");
    }
    return result;
}

} // namespace tallowmere
