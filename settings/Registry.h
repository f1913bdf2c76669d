#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>

namespace tallowmere {

// A read-only registry of keys and typed values, shaped after the Windows registry calls the About
// box relies on (open a key with an access mask, query a value into a buffer, close the key).
//
// On this host the registry is a text file of ours in the REGEDIT4 export format:
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Shared Tools\MSINFO]
//   "PATH"="/usr/local/bin/msinfo"
//   "Count"=dword:0000002a
//   "Raw"=hex(1):41,42
//   @="the key's default value"
//
// A quoted text is a string value (type 1) stored with its terminating zero byte, as the Windows
// registry stores strings; "\\" and "\"" are its only escapes. dword:XXXXXXXX is a 32-bit number
// (type 4) stored as four little-endian bytes. hex:bb,bb,... is binary (type 3) and
// hex(N):bb,bb,... stores the bytes as they stand under type N (hexadecimal), which also gives a
// string without its zero byte. A hex list may go on over several lines, each but the last ending
// in a backslash. Lines starting with ";" and lines not understood are ignored; key and value
// names compare without regard to case; a later definition of a value replaces an earlier one.
//
// The file lies at $TALLOWMERE_REGISTRY when that is set, otherwise at
// "Tallowmere/registry.reg" under the first folder of $XDG_CONFIG_DIRS (by default /etc/xdg) that
// holds one. It is only ever read: a key opened with any of the write rights (set value, create
// sub-key, create link) is refused with "access denied".
class Registry
{
public:
    // Root key handles.
    static constexpr std::uint32_t kClassesRoot = 0x80000000u;
    static constexpr std::uint32_t kCurrentUser = 0x80000001u;
    static constexpr std::uint32_t kLocalMachine = 0x80000002u;
    static constexpr std::uint32_t kUsers = 0x80000003u;
    static constexpr std::uint32_t kCurrentConfig = 0x80000005u;

    // Access rights.
    static constexpr std::uint32_t kQueryValue = 0x0001u;
    static constexpr std::uint32_t kSetValue = 0x0002u;
    static constexpr std::uint32_t kCreateSubKey = 0x0004u;
    static constexpr std::uint32_t kEnumerateSubKeys = 0x0008u;
    static constexpr std::uint32_t kNotify = 0x0010u;
    static constexpr std::uint32_t kCreateLink = 0x0020u;
    static constexpr std::uint32_t kReadControl = 0x20000u;
    static constexpr std::uint32_t kRead =
        kReadControl | kQueryValue | kEnumerateSubKeys | kNotify;                                // 0x20019
    static constexpr std::uint32_t kAllRights = kRead | kSetValue | kCreateSubKey | kCreateLink; // 0x2003F

    // Value types.
    static constexpr std::uint32_t kString = 1;
    static constexpr std::uint32_t kBinary = 3;
    static constexpr std::uint32_t kNumber = 4;

    // Result codes.
    static constexpr long kSuccess = 0;
    static constexpr long kNotFound = 2;
    static constexpr long kAccessDenied = 5;
    static constexpr long kMoreData = 234;

    struct Value
    {
        std::uint32_t type = 0;
        QByteArray data;
    };
    // An open key: a copy of its values, by lower-cased name.
    struct Key
    {
        std::map<QString, Value> values;
    };

    // An empty registry: every key is missing.
    Registry() = default;

    // The registry file's location on this host.
    static QString defaultPath();
    // Reads the file at `path`; a missing or unreadable file gives an empty registry.
    static Registry load(const QString& path);
    static Registry parse(const QByteArray& text);

    // Opens `subKey` ("SOFTWARE\Microsoft\...") under `root`. kNotFound for an unknown root or key,
    // kAccessDenied when `access` asks for any write right.
    long openKey(std::uint32_t root, const QString& subKey, std::uint32_t access, Key& key) const;

    // Copies the value named `name` into `buffer`, which holds `*length` bytes, and sets `*type`
    // and `*length` to the value's type and length in bytes. kNotFound for a missing value,
    // kMoreData (length set, buffer untouched) when the value does not fit.
    static long queryValue(const Key& key, const QString& name, std::uint32_t* type, char* buffer,
                           std::uint32_t* length);

    // Nothing to release: an open key is a copy.
    static long closeKey(Key& key);

private:
    std::map<QString, Key> m_keys; // by lower-cased root name + "\" + lower-cased path
};

enum class KeyValueStatus
{
    Read,    // the value was read
    Missing, // the key could not be opened, or the value could not be queried
    Failed,  // the value was found but its length is 0
};

// Reads one registry value as text, the way the About box reads the system information tool's
// location:
//  - the key is opened with `access` (read rights by default); a key that cannot be opened with
//    them counts as missing;
//  - the value is queried into a buffer of 1024 zero bytes, so longer values count as missing;
//  - of its n bytes the first n are taken, or n - 1 when the n-th is a zero byte; n = 0 fails;
//  - a string (type 1) gives the text itself (8-bit, in the local encoding); a 32-bit number
//    (type 4) gives "&h" and the taken bytes in hexadecimal from the last to the first, each
//    without a leading zero (so 0x0000002A, whose fourth byte is zero, gives "&h002A"); any other
//    type leaves `value` as it was.
// `value` is emptied when the result is Missing or Failed.
KeyValueStatus getKeyValue(const Registry& registry, std::uint32_t root, const QString& keyName,
                           const QString& valueName, QString& value, std::uint32_t access = Registry::kRead);

} // namespace tallowmere
