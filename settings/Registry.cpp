/*
 * Reads a REGEDIT4-style text file into an in-memory map of keys and answers Windows-shaped open,
 * query and close calls over it. parse splits the text with logicalLines, follows the current key
 * from each bracketed header, and stores the values that parseData decodes under lower-cased
 * names. keyId builds the map's lookup strings, so openKey finds a root handle and path without
 * regard to case. openKey hands out a copy of a key's values, and queryValue copies one value into
 * a caller's buffer. getKeyValue chains open, query and close to turn a string or number value
 * into text.
 */
#include "settings/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cctype>
#include <cstring>
#include <optional>

namespace tallowmere {
namespace {

// An access mask holding any one of these bits makes openKey refuse the key, even when read bits
// come with it, so kAllRights is refused as well.
constexpr std::uint32_t kWriteRights = Registry::kSetValue | Registry::kCreateSubKey | Registry::kCreateLink;

// Each root name matches without regard to case, in its long form or its abbreviation, so "hklm"
// and "HKEY_LOCAL_MACHINE" give the same handle; any other name gives nothing, and parse then
// skips that whole section.
std::optional<std::uint32_t> rootHandle(const QByteArray& name)
{
    const QByteArray upper = name.toUpper();
    if (upper == "HKEY_CLASSES_ROOT" || upper == "HKCR")
        return Registry::kClassesRoot;
    if (upper == "HKEY_CURRENT_USER" || upper == "HKCU")
        return Registry::kCurrentUser;
    if (upper == "HKEY_LOCAL_MACHINE" || upper == "HKLM")
        return Registry::kLocalMachine;
    if (upper == "HKEY_USERS" || upper == "HKU")
        return Registry::kUsers;
    if (upper == "HKEY_CURRENT_CONFIG" || upper == "HKCC")
        return Registry::kCurrentConfig;
    return std::nullopt;
}

QString keyId(std::uint32_t root, const QString& path)
{
    // The root handle in decimal, a backslash and the lower-cased path: kLocalMachine with
    // "SOFTWARE\X" gives "2147483650\software\x"; an empty path names the root key itself.
    return QString::number(root) + QLatin1Char('\\') + path.toLower();
}

// A quoted text starting at `pos` (at its opening quote) with "\\" and "\"" as escapes. Moves
// `pos` past the closing quote.
std::optional<QByteArray> quoted(const QByteArray& line, qsizetype& pos)
{
    if (pos >= line.size() || line[pos] != '"')
        return std::nullopt;
    QByteArray text;
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') {
            ++pos;
            return text;
        }
        // A backslash escapes only a following backslash or quote; before any other character it
        // is kept, so "a\b" reads as a\b. Reaching the end of the line without a closing quote
        // gives nothing.
        if (c == '\\' && pos + 1 < line.size() && (line[pos + 1] == '\\' || line[pos + 1] == '"'))
            ++pos;
        text.append(line[pos]);
    }
    return std::nullopt;
}

std::optional<std::uint32_t> hexNumber(const QByteArray& text, int maxDigits)
{
    // Each character is checked first, so only plain hexadecimal digits ever reach toUInt; at most
    // 8 of them always fit in 32 bits.
    const QByteArray digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > maxDigits)
        return std::nullopt;
    for (const char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    bool ok = false;
    const std::uint32_t number = digits.toUInt(&ok, 16);
    return ok ? std::optional<std::uint32_t>(number) : std::nullopt;
}

std::optional<QByteArray> hexBytes(const QByteArray& list)
{
    QByteArray bytes;
    // Empty items are skipped wherever they fall, so "41,,42" still gives two bytes and an empty
    // list gives an empty value; one item with three digits or a non-hex character rejects the
    // whole list.
    for (const QByteArray& item : list.split(',')) {
        if (item.trimmed().isEmpty())
            continue; // a trailing comma, or an empty list
        const auto byte = hexNumber(item, 2);
        if (!byte)
            return std::nullopt;
        bytes.append(static_cast<char>(*byte));
    }
    return bytes;
}

// The data after "=": a value, or nothing when it is not understood.
std::optional<Registry::Value> parseData(const QByteArray& data)
{
    if (data.startsWith('"')) {
        qsizetype pos = 0;
        const auto text = quoted(data, pos);
        // Anything but spaces after the closing quote, as in "a"x, rejects the value.
        if (!text || !data.mid(pos).trimmed().isEmpty())
            return std::nullopt;
        return Registry::Value{Registry::kString, *text + '\0'};
    }
    if (data.startsWith("dword:")) {
        const auto number = hexNumber(data.mid(6), 8);
        if (!number)
            return std::nullopt;
        // Little-endian: dword:0000002a gives the bytes 2A 00 00 00.
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>((*number >> (8 * i)) & 0xFFu);
        return Registry::Value{Registry::kNumber, bytes};
    }
    if (data.startsWith("hex:")) {
        const auto bytes = hexBytes(data.mid(4));
        if (!bytes)
            return std::nullopt;
        return Registry::Value{Registry::kBinary, *bytes};
    }
    if (data.startsWith("hex(")) {
        const qsizetype close = data.indexOf("):");
        if (close < 0)
            return std::nullopt;
        // The type is whatever hexadecimal number sits between "hex(" and "):", so hex(1):41,42
        // gives type 1 with the two bytes 41 42; an empty or over-long type number rejects the
        // line.
        const auto type = hexNumber(data.mid(4, close - 4), 8);
        const auto bytes = hexBytes(data.mid(close + 2));
        if (!type || !bytes)
            return std::nullopt;
        return Registry::Value{*type, *bytes};
    }
    return std::nullopt;
}

// The file's lines, with a hex list that goes on over several lines joined into one.
QList<QByteArray> logicalLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    bool continuing = false;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed(); // also drops the CR of a CR LF line end
        if (continuing)
            lines.back() += line;
        else
            lines.append(line);
        QByteArray& current = lines.back();
        continuing = current.endsWith('\\') && current.contains("=hex");
        if (continuing)
            current.chop(1);
    }
    return lines;
}

} // namespace

QString Registry::defaultPath()
{
    const QString overridden = qEnvironmentVariable("TALLOWMERE_REGISTRY");
    if (!overridden.isEmpty())
        return overridden;
    QString folders = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (folders.isEmpty())
        folders = QStringLiteral("/etc/xdg");
    // Empty entries, as in "/a::/b", are dropped.
    const QStringList list = folders.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const QString relative = QStringLiteral("/Tallowmere/registry.reg");
    for (const QString& folder : list)
        if (QFileInfo::exists(folder + relative))
            return folder + relative;
    // When no folder holds the file, the path under the first listed folder is returned anyway,
    // and load then gives an empty registry; a variable made only of colons falls back to
    // /etc/xdg.
    return (list.isEmpty() ? QStringLiteral("/etc/xdg") : list.first()) + relative;
}

Registry Registry::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

Registry Registry::parse(const QByteArray& text)
{
    Registry registry;
    Key* current = nullptr;
    for (const QByteArray& line : logicalLines(text)) {
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            // current is cleared first, so the values under a skipped header, such as a "[-...]"
            // deletion or an unknown root, are dropped rather than added to the key before it.
            current = nullptr;
            if (!line.endsWith(']') || line.startsWith("[-"))
                continue;
            const QString path = QString::fromLocal8Bit(line.mid(1, line.size() - 2));
            const qsizetype slash = path.indexOf(QLatin1Char('\\'));
            const auto root = rootHandle(path.left(slash < 0 ? path.size() : slash).toLocal8Bit());
            if (!root)
                continue;
            const QString subKey = slash < 0 ? QString() : path.mid(slash + 1);
            // Every key above it exists as well, as in the real registry.
            registry.m_keys[keyId(*root, QString())];
            for (qsizetype end = subKey.indexOf(QLatin1Char('\\')); end >= 0;
                 end = subKey.indexOf(QLatin1Char('\\'), end + 1))
                registry.m_keys[keyId(*root, subKey.left(end))];
            // The pointer stays valid while later headers insert more keys, because std::map never
            // moves its elements.
            current = &registry.m_keys[keyId(*root, subKey)];
            continue;
        }
        if (!current)
            continue;

        qsizetype pos = 0;
        QByteArray name;
        // "@" stands for the key's default value, whose name is empty.
        if (line.startsWith('@')) {
            pos = 1;
        } else {
            const auto quotedName = quoted(line, pos);
            if (!quotedName)
                continue;
            name = *quotedName;
        }
        const QByteArray rest = line.mid(pos).trimmed();
        if (!rest.startsWith('='))
            continue;
        const QByteArray data = rest.mid(1).trimmed();
        // Names are lower-cased here and again in queryValue, so they match without regard to
        // case.
        const QString valueName = QString::fromLocal8Bit(name).toLower();
        if (data == "-") {
            // "=-" deletes a value; deleting a value that was never defined does nothing.
            current->values.erase(valueName);
            continue;
        }
        // Data that parseData cannot read is skipped, so any earlier value of the same name stays
        // in place.
        if (const auto value = parseData(data))
            current->values[valueName] = *value;
    }
    return registry;
}

long Registry::openKey(std::uint32_t root, const QString& subKey, std::uint32_t access, Key& key) const
{
    // The key is emptied first, so a failed open carries no values over from an earlier key.
    key = Key();
    const auto found = m_keys.find(keyId(root, subKey));
    if (found == m_keys.end())
        return kNotFound;
    // Existence is checked before the access mask, so a missing key opened for writing gives
    // kNotFound, not kAccessDenied.
    if (access & kWriteRights)
        return kAccessDenied;
    key = found->second;
    return kSuccess;
}

long Registry::queryValue(const Key& key, const QString& name, std::uint32_t* type, char* buffer,
                          std::uint32_t* length)
{
    const auto found = key.values.find(name.toLower());
    if (found == key.values.end())
        return kNotFound;
    const Value& value = found->second;
    const auto size = static_cast<std::uint32_t>(value.data.size());
    *type = value.type;
    if (size > *length) {
        *length = size;
        return kMoreData;
    }
    // The guard leaves the buffer untouched for an empty value.
    if (size > 0)
        std::memcpy(buffer, value.data.constData(), size);
    *length = size;
    return kSuccess;
}

long Registry::closeKey(Key& key)
{
    key = Key();
    return kSuccess;
}

KeyValueStatus getKeyValue(const Registry& registry, std::uint32_t root, const QString& keyName,
                           const QString& valueName, QString& value, std::uint32_t access)
{
    constexpr std::uint32_t kBufferSize = 1024;
    Registry::Key key;
    KeyValueStatus status = KeyValueStatus::Read;
    if (registry.openKey(root, keyName, access, key) != Registry::kSuccess) {
        status = KeyValueStatus::Missing;
    } else {
        QByteArray buffer(kBufferSize, '\0');
        std::uint32_t type = 0;
        std::uint32_t length = kBufferSize;
        if (Registry::queryValue(key, valueName, &type, buffer.data(), &length) != Registry::kSuccess) {
            status = KeyValueStatus::Missing;
        } else if (length == 0) {
            status = KeyValueStatus::Failed;
        } else {
            QByteArray taken = buffer.left(static_cast<qsizetype>(length));
            if (taken.endsWith('\0'))
                taken.chop(1);
            if (type == Registry::kString) {
                value = QString::fromLocal8Bit(taken);
            } else if (type == Registry::kNumber) {
                QString text = QStringLiteral("&h");
                // dword:00001234 is stored as 34 12 00 00; dropping the last zero leaves 34 12 00,
                // which prints from the end as "0", "12", "34", giving "&h01234".
                for (qsizetype i = taken.size() - 1; i >= 0; --i)
                    text += QString::number(static_cast<unsigned char>(taken[i]), 16).toUpper();
                value = text;
            }
        }
    }
    if (status != KeyValueStatus::Read)
        value.clear();
    // The key is closed on every path; closing only empties the copy.
    Registry::closeKey(key);
    return status;
}

} // namespace tallowmere
