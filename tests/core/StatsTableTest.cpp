/*
 * Checks that readStatsTable turns either a JSON object of objects or comma-separated lines into a
 * table of named columns and rows of text cells, and that any input it cannot use comes back with
 * ok false, a message and a line number. Each test feeds raw bytes and compares whole rows against
 * the helper's string lists. The last test checks the caps on columns, rows and filled cells, and
 * the note that reports what was dropped.
 */
#include "formats/StatsTable.h"

#include <gtest/gtest.h>

using namespace tallowmere;

namespace {

// Builds the expected row or column list from UTF-8 literals, so each expectation fits on one
// line.
QStringList row(std::initializer_list<const char*> cells)
{
    QStringList out;
    for (const char* cell : cells)
        out.append(QString::fromUtf8(cell));
    return out;
}

} // namespace

TEST(StatsTable, JsonObjectsOfObjectsKeysAsRowsUnionOfFieldsAsColumns)
{
    // The two items share name and damage and each adds fields of its own, so the columns must be
    // the union of both and each row has gaps.
    const QByteArray json = R"({
        "MG2Mk1": {"name": "Twin MG", "damage": 14, "flags": ["AirOnly"], "model": "gnlmg2.pie"},
        "MG1Mk1": {"name": "Machinegun", "damage": 10, "longRange": 896, "indirect": false}
    })";
    const StatsTableResult read = readStatsTable(json);
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    // Rows come out in key order, MG1Mk1 first. Its fields come first, alphabetically, then the
    // fields only MG2Mk1 adds, also alphabetically. A plain sort of all fields would put flags
    // before indirect.
    EXPECT_EQ(read.table.columns, row({"Key", "damage", "indirect", "longRange", "name", "flags", "model"}));
    ASSERT_EQ(read.table.rows.size(), 2u);
    // A field the item lacks is an empty cell, a boolean reads as "false", and an array keeps its
    // JSON text.
    EXPECT_EQ(read.table.row(0), row({"MG1Mk1", "10", "false", "896", "Machinegun", "", ""}));
    EXPECT_EQ(read.table.row(1), row({"MG2Mk1", "14", "", "", "Twin MG", "[\"AirOnly\"]", "gnlmg2.pie"}));
}

TEST(StatsTable, CommaSeparatedRowPerLine)
{
    // This input mixes CRLF and LF endings, includes a blank line, has quoted commas, spaces
    // around an unquoted field, doubled quotes inside quotes and an empty last field.
    const QByteArray csv = "Body1,\"Viper, light\",65,body4sqr.pie\r\n"
                           "\n"
                           "Body5, Cobra ,130,\"body5rec.pie\"\n"
                           "Body11,\"Python \"\"Heavy\"\"\",200,\n";
    const StatsTableResult read = readStatsTable(csv);
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    // CSV has no header row, so the columns are simply numbered from 1.
    EXPECT_EQ(read.table.columns, row({"1", "2", "3", "4"}));
    ASSERT_EQ(read.table.rows.size(), 3u);
    EXPECT_EQ(read.table.row(0), row({"Body1", "Viper, light", "65", "body4sqr.pie"}));
    // The spaces around Cobra are trimmed, and the quotes around the model name are removed.
    EXPECT_EQ(read.table.row(1), row({"Body5", "Cobra", "130", "body5rec.pie"}));
    EXPECT_EQ(read.table.row(2), row({"Body11", "Python \"Heavy\"", "200", ""}));
}

TEST(StatsTable, BadInputIsAnErrorNamingTheLine)
{
    struct Case
    {
        const char* what;
        QByteArray bytes;
        int line;
        const char* says;
    };
    // The expected line is 0 when the fault is the input's shape rather than a place in it. The
    // binary case passes an explicit length of 9 so the NUL byte stays in the array. A single row
    // is refused as too few, which also keeps one line of prose with a comma from passing as a
    // table.
    const Case cases[] = {
        {"broken JSON", "{\n\"a\": {\"x\": 1},\n\"b\": {\"x\": }\n}", 3, "not JSON at offset"},
        {"JSON array", "[{\"x\": 1}]", 0, "not an object of items"},
        {"JSON item not an object", "{\"a\": {\"x\": 1}, \"b\": 2}", 0, "value of \"b\" is not an object"},
        {"empty JSON object", "{}", 0, "holds no items"},
        {"no comma", "STR_DEMO \"Tallowmere demo\"\n", 1, "line 1 holds no comma"},
        {"ragged lines", "a,b,c\nd,e,f\ng,h\n", 3, "line 3 holds 2 fields, line 1 holds 3"},
        {"open quote", "a,b\n\"c,d\n", 2, "line 2: a quoted field is not closed"},
        {"binary", QByteArray("a,b\nc,\0d\n", 9), 2, "NUL byte"},
        {"nothing", "\n  \n", 0, "no lines"},
        {"prose with a comma", "Commander, the demo archive is ready.\n", 0,
         "1 rows of 2 fields are too few"},
        {"one row", "Body1,Viper,65\n", 0, "1 rows of 3 fields are too few"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StatsTableResult read = readStatsTable(c.bytes);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.errorLine, c.line);
        EXPECT_TRUE(read.error.contains(QLatin1String(c.says))) << read.error.toStdString();
    }
}

// Many items with fields of their own would ask for a grid of rows times columns; the table keeps
// what fits and says what it left out, and stores only the cells that hold something.
TEST(StatsTable, ATableOfManyItemsAndFieldsIsCappedWithANote)
{
    // The keys are item100000 and up, so they all have six digits and sort in the order they were
    // made. With ownFields set, every item gets field names no other item has.
    const auto json = [](int items, int fieldsEach, bool ownFields) {
        QByteArray bytes = "{";
        for (int i = 0; i < items; ++i) {
            bytes += (i ? ",\"item" : "\"item") + QByteArray::number(100000 + i) + "\": {";
            for (int f = 0; f < fieldsEach; ++f)
                bytes +=
                    (f ? ",\"f" : "\"f") + QByteArray::number(ownFields ? i * fieldsEach + f : f) + "\": 1";
            bytes += "}";
        }
        return bytes + "}";
    };
    // The expected sizes count the Key column: 5 shared fields give 6 columns. In the last case
    // kMostStatsColumns items with a field each would need one column more than the cap.
    const struct
    {
        const char* what;
        QByteArray bytes;
        qsizetype columns;
        std::size_t rows;
        bool note;
    } cases[] = {
        {"shared fields", json(3000, 5, false), 6, 3000, false},
        {"many fields each", json(3000, 100, false), 101, kMostStatsFilledCells / 101, true},
        {"a field per item", json(8000, 1, true), kMostStatsColumns, kMostStatsCells / kMostStatsColumns,
         true},
        {"just over the columns", json(kMostStatsColumns, 1, true), kMostStatsColumns, kMostStatsColumns,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const StatsTableResult read = readStatsTable(c.bytes);
        ASSERT_TRUE(read.ok) << read.error.toStdString();
        EXPECT_EQ(read.table.columns.size(), c.columns);
        EXPECT_EQ(read.table.rows.size(), c.rows);
        EXPECT_EQ(!read.table.note.isEmpty(), c.note) << read.table.note.toStdString();
        std::size_t stored = 0;
        for (const std::vector<StatsCell>& row : read.table.rows)
            stored += row.size();
        // Rows are stored sparsely, so a row with no value in a column holds no cell for it. 101
        // is the widest row any of these cases can have.
        EXPECT_LE(stored, kMostStatsFilledCells);
        EXPECT_LE(stored, 101u * read.table.rows.size()) << "only the cells that hold something";
    }
}
