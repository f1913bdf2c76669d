#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace tallowmere {

// One cell that holds something.
struct StatsCell
{
    int column = 0;
    QString text;
};

// A table holds at most this many columns, and at most kMostStatsCells rows times columns: a file
// of many items that each have fields of their own would otherwise ask for a grid of millions of
// cells. What lies beyond is left out, and the table's note says so.
inline constexpr int kMostStatsColumns = 1000;
inline constexpr std::size_t kMostStatsCells = 2'000'000;
// And at most this many cells that hold something, each an item the window builds when it shows
// the table: the game's largest stats hold some tens of thousands.
inline constexpr std::size_t kMostStatsFilledCells = 250'000;

// A stats file as a table of texts: a header of column names and rows of cells. Only the cells
// that hold something are stored, in column order; any other cell is empty.
struct StatsTable
{
    QStringList columns;
    std::vector<std::vector<StatsCell>> rows;
    QString note; // what of the file the table leaves out; empty when it holds all of it

    // A row's cells, every one of them, as long as the header.
    QStringList row(std::size_t index) const;
};

// What reading a stats file gave: the table, or an error that names the line (1-based; 0 when the
// error is not on one line) and, for JSON, the byte offset.
struct StatsTableResult
{
    bool ok = false;
    StatsTable table;
    int errorLine = 0;
    QString error;
};

// The game's JSON stats: one object whose values are all objects, one per item ("MG1Mk1": {...}).
// Each item is a row, in key order; the first column, "Key", holds the item's key and the others
// are the union of the items' fields, in the order they first appear going through the items in
// key order and each item's fields in name order. A field an item lacks is an empty cell;
// texts are shown as they are, numbers and booleans as JSON writes them, arrays and objects as
// compact JSON.
StatsTableResult readJsonStats(const QByteArray& bytes);

// The older comma-separated stats: one row per line, fields separated by commas, a field may be
// enclosed in double quotes (a doubled quote inside stands for one). Blank lines are skipped. Every
// line holds as many fields as the first, at least two; the columns are numbered "1", "2", ...
StatsTableResult readCsvStats(const QByteArray& bytes);

// JSON when the data's first non-blank character opens an object or an array, comma-separated
// text otherwise.
// Prose with a comma here and there is not stats: comma-separated text counts only with at least
// kLeastCsvRows rows of at least kLeastCsvColumns fields.
inline constexpr int kLeastCsvRows = 2;
inline constexpr int kLeastCsvColumns = 3;
StatsTableResult readStatsTable(const QByteArray& bytes);

} // namespace tallowmere
