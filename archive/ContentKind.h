#pragma once

#include "archive/Entries.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tallowmere {

// The forms in which an entry's data can be shown.
enum class ContentKind
{
    Text,  // mostly printable bytes, read as Latin-1
    Image, // something an image reader decodes
    Hex,   // anything: offset, bytes and a Latin-1 column
    Map,   // a map file the map reader takes, as a picture
    Table, // stats the stats reader takes, as a table
    Model, // a 3D model of the game, drawn
};

// The forms one entry allows, and the one to show first.
struct ContentForms
{
    ContentKind preferred = ContentKind::Hex;
    bool text = false;
    bool image = false;
    bool hex = true;    // every entry can be shown as bytes
    bool model = false; // set by the viewer for data that reads as a model
    bool map = false;   // set by the viewer for data that reads as a map
    bool table = false; // set by the viewer for data that reads as stats

    bool allows(ContentKind kind) const
    {
        switch (kind) {
        case ContentKind::Text:
            return text;
        case ContentKind::Image:
            return image;
        case ContentKind::Hex:
            return hex;
        case ContentKind::Map:
            return map;
        case ContentKind::Table:
            return table;
        case ContentKind::Model:
            return model;
        }
        return false;
    }
};

// How many bytes from the start of an entry decide whether it is text.
inline constexpr std::size_t kContentSampleSize = 64 * 1024;

// Whether `sample` reads as text: no NUL before a trailing run of NULs (a padded text file), and
// at least 95 in 100 bytes printable in Latin-1 (tab, line feed, carriage return, form feed, 0x20
// to 0x7E and 0xA0 to 0xFF). Catalogues, stats, scripts and the game's text model files pass;
// pictures, sounds and compiled data don't. An empty sample is text.
bool looksLikeText(std::string_view sample);

// What to offer for data whose first bytes are `sample`, when an image reader could (or could
// not) decode the data: an image is shown as one, then text, then bytes.
ContentForms contentForms(std::string_view sample, bool decodesAsImage);

// Where an entry's data is.
enum class EntryData
{
    InArchive,   // every byte lies inside the archive file
    PassThrough, // the entry has no data in the archive
    BeyondEnd,   // some of it lies past the end of the file (or before its start)
};

EntryData entryData(const Entry& entry, std::uint64_t archiveSize);

// One line of a hex view: the offset in eight hexadecimal digits (more when it needs them), the
// bytes in hexadecimal, in two groups of eight, and the same bytes as Latin-1 characters, where a
// control character shows as a dot. A short last line keeps the columns in place.
//   "00000010  50 49 45 20 32 0A 54 59  50 45 20 32 30 30 0A 54  PIE 2.TYPE 200.T"
inline constexpr std::size_t kHexBytesPerLine = 16;
std::string hexLine(std::uint64_t offset, std::string_view bytes);

} // namespace tallowmere
