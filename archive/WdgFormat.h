#pragma once

// Layout of a WDG archive. Every number is unsigned little-endian; every text is 8-bit and ends
// at a NUL byte.
//
//   WDG4 header (8 bytes)          WDG5 header (32 bytes + 20 per required archive)
//     0  magic "WDG4"                0  magic "WDG5"
//     4  resource-list count         4  resource-list count
//                                    8  internal name (16-byte field, read up to its NUL)
//                                   24  internal ID
//                                   28  required-archive count
//                                   32  required-archive records: +0 name (16), +16 ID (4)
//
//   resource-list record (12 bytes):  +0 name hash, +4 directory offset D, +8 entry count
//   entry record (20 bytes, n of them from D):
//     +0 type hash, +4 name hash, +8 data offset (relative to D + 20 * n), +12 size,
//     +16 software flag (1), +17 texture page (1), +18 two bytes never read
//
// An entry whose data offset and size are both 0xFFFFFFFF is a pass-through entry: it has no
// data in the archive.

#include <cstdint>

namespace tallowmere::wdg {

inline constexpr char kMagic4[] = "WDG4";
inline constexpr char kMagic5[] = "WDG5";
inline constexpr int kMagicLength = 4;

inline constexpr std::int64_t kResourceCountOffset = 4;
inline constexpr std::int64_t kWdg4TableOffset = 8;

inline constexpr std::int64_t kInternalNameOffset = 8;
inline constexpr std::int64_t kInternalIdOffset = 24;
inline constexpr std::int64_t kRequiredCountOffset = 28;
inline constexpr std::int64_t kRequiredTableOffset = 32;
inline constexpr std::int64_t kRequiredRecordSize = 20;
inline constexpr std::int64_t kRequiredIdField = 16;
inline constexpr std::int64_t kNameFieldSize = 16;

inline constexpr std::int64_t kResourceRecordSize = 12;
inline constexpr std::int64_t kResourceNameHashField = 0;
inline constexpr std::int64_t kResourceDirectoryField = 4;
inline constexpr std::int64_t kResourceEntryCountField = 8;

inline constexpr std::int64_t kEntryRecordSize = 20;
inline constexpr std::int64_t kEntryTypeHashField = 0;
inline constexpr std::int64_t kEntryNameHashField = 4;
inline constexpr std::int64_t kEntryDataOffsetField = 8;
inline constexpr std::int64_t kEntrySizeField = 12;
inline constexpr std::int64_t kEntrySoftwareFlagField = 16;
inline constexpr std::int64_t kEntryTexturePageField = 17;
inline constexpr std::int64_t kEntryUnreadField = 18; // two bytes the window never reads

inline constexpr std::uint32_t kPassThroughMarker = 0xFFFFFFFFu;

// The one type hash known without the type catalogue.
inline constexpr std::uint32_t kMiscDataTypeHash = 0x0E778391u;
inline constexpr char kMiscDataType[] = "MISCDATA";

// The entry table holds rows 0 to 5000.
inline constexpr int kEntryCapacity = 5001;

} // namespace tallowmere::wdg
