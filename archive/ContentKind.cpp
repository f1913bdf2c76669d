/*
 * Decides which forms an entry's data can be shown in, and formats hex-view lines. contentForms
 * combines an image reader's verdict with looksLikeText's byte test over a sample. entryData
 * places an entry's bytes against the archive's size.
 */
#include "archive/ContentKind.h"

#include "archive/Latin1Text.h"

namespace tallowmere {
namespace {

bool printable(unsigned char byte)
{
    return byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f' || (byte >= 0x20 && byte <= 0x7E) ||
           byte >= 0xA0;
}

} // namespace

bool looksLikeText(std::string_view sample)
{
    // A text padded with NULs to a block boundary is still text; the padding is not counted.
    std::size_t length = sample.size();
    // Trailing NULs are cut before counting. "ab\0\0" is judged as "ab", and a sample of only NULs
    // counts as empty, which is text.
    while (length > 0 && sample[length - 1] == '\0')
        --length;
    if (length == 0)
        return true;
    std::size_t unprintable = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(sample[i]);
        // A NUL before the trailing run marks the data as binary outright.
        if (byte == 0)
            return false;
        if (!printable(byte))
            ++unprintable;
    }
    // At most 5% may be unprintable. With 100 bytes, 5 unprintable gives 500 <= 500, which is
    // text; 6 gives 600 > 500, which is not.
    return unprintable * 100 <= length * 5;
}

ContentForms contentForms(std::string_view sample, bool decodesAsImage)
{
    ContentForms forms;
    forms.image = decodesAsImage;
    forms.text = looksLikeText(sample);
    if (forms.image)
        forms.preferred = ContentKind::Image;
    else if (forms.text)
        forms.preferred = ContentKind::Text;
    else
        forms.preferred = ContentKind::Hex;
    return forms;
}

EntryData entryData(const Entry& entry, std::uint64_t archiveSize)
{
    // This is checked first because a pass-through entry's offset and size fields hold 0xFFFFFFFF.
    if (entry.passThrough)
        return EntryData::PassThrough;
    if (entry.dataOffset < 0)
        return EntryData::BeyondEnd;
    const auto start = static_cast<std::uint64_t>(entry.dataOffset);
    // The test is written as size > archiveSize - start so that no sum can wrap. In a 100-byte
    // archive, offset 90 with size 10 is InArchive; size 11 is BeyondEnd.
    if (start > archiveSize || entry.size > archiveSize - start)
        return EntryData::BeyondEnd;
    return EntryData::InArchive;
}

std::string hexLine(std::uint64_t offset, std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (bytes.size() > kHexBytesPerLine)
        bytes = bytes.substr(0, kHexBytesPerLine);

    std::string line;
    std::string digits;
    // The offset gets at least eight digits, and more while bits remain: 0x10 gives "00000010" and
    // 0x100000000 gives "100000000".
    for (std::uint64_t rest = offset; rest != 0 || digits.size() < 8; rest >>= 4)
        digits.insert(digits.begin(), kDigits[rest & 0xF]);
    line += digits;
    line += "  ";
    for (std::size_t i = 0; i < kHexBytesPerLine; ++i) {
        if (i == kHexBytesPerLine / 2)
            line += ' ';
        if (i < bytes.size()) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            line += kDigits[byte >> 4];
            line += kDigits[byte & 0xF];
            line += ' ';
        } else {
            // Missing bytes of a short line are padded so the character column stays in place.
            line += "   ";
        }
    }
    line += ' ';
    std::string shown;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        shown.push_back((byte >= 0x20 && byte <= 0x7E) || byte >= 0xA0 ? c : '.');
    }
    line += latin1ToUtf8(shown);
    return line;
}

} // namespace tallowmere
