// Reads the fuzzer's bytes as stats, and as the body of an item that a JSON file repeats for
// thousands of items, each "#" in it replaced by the item's number: `"f#": 1` gives every item a
// field of its own, the shape that asks for the largest grid. The table must stay within its limits
// and the fuzzing's memory and time limits however the bytes read.

#include "formats/StatsTable.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

void check(const QByteArray& bytes)
{
    const tallowmere::StatsTableResult read = tallowmere::readStatsTable(bytes);
    if (!read.ok) {
        if (read.error.isEmpty())
            __builtin_trap();
        return;
    }
    const tallowmere::StatsTable& table = read.table;
    if (table.columns.size() > tallowmere::kMostStatsColumns ||
        table.rows.size() * static_cast<std::size_t>(table.columns.size()) > tallowmere::kMostStatsCells)
        __builtin_trap();
    std::size_t filled = 0;
    for (const std::vector<tallowmere::StatsCell>& row : table.rows) {
        filled += row.size();
        for (const tallowmere::StatsCell& cell : row)
            if (cell.column < 0 || cell.column >= table.columns.size())
                __builtin_trap();
    }
    if (filled > tallowmere::kMostStatsFilledCells)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    check(body);

    // Twelve thousand items, or as many as half a megabyte of JSON holds.
    constexpr qsizetype kMostBytes = 512 * 1024;
    const qsizetype items = std::min<qsizetype>(12000, kMostBytes / (body.size() + 24));
    QByteArray json = "{";
    for (qsizetype i = 0; i < items; ++i) {
        QByteArray item = body;
        item.replace('#', QByteArray::number(i));
        json += (i ? ",\"item" : "\"item") + QByteArray::number(i) + "\": {" + item + "}";
    }
    check(json + "}");
    return 0;
}
