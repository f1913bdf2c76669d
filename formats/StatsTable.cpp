/*
 * Turns a stats file's bytes into a StatsTable of text cells, reading it as JSON when the first
 * non-blank byte is '{' or '[', and as comma-separated lines otherwise. Both readers build each
 * row as a sparse list of StatsCell (column index and text) in ascending column order. Both stop
 * at kMostStatsColumns, kMostStatsCells and kMostStatsFilledCells, and leave in table.note how
 * much was cut. Errors come back through failure() as a line number and a message. StatsTable::row
 * spreads a sparse row out to one string per column.
 */
#include "formats/StatsTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <QHash>

#include <algorithm>

namespace tallowmere {
namespace {

StatsTableResult failure(int line, const QString& text)
{
    StatsTableResult result;
    result.errorLine = line;
    result.error = text;
    return result;
}

int lineOfOffset(const QByteArray& bytes, qsizetype offset)
{
    return 1 + static_cast<int>(bytes.left(offset).count('\n'));
}

QString cellText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Fifteen significant digits show 0.1 as "0.1" and whole numbers without a fraction.
        return QString::number(number, 'g', 15);
    }
    case QJsonValue::Array:
        // Nested arrays and objects are shown as compact JSON text in one cell.
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

// Splits one line at commas outside double quotes. False when a quote is left open.
bool splitFields(const QString& line, QStringList& fields)
{
    fields.clear();
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.trimmed().isEmpty() && !wasQuoted) {
            field.clear();
            quoted = true;
            wasQuoted = true;
        } else if (c == QLatin1Char(',')) {
            fields.append(wasQuoted ? field : field.trimmed());
            field.clear();
            wasQuoted = false;
        } else if (!wasQuoted) {
            field += c;
        }
    }
    if (quoted)
        return false;
    fields.append(wasQuoted ? field : field.trimmed());
    return true;
}

// The rows that fit beside `columns` columns.
std::size_t rowsThatFit(qsizetype columns)
{
    // The column count is taken as at least 1, so an empty header cannot divide by zero.
    return kMostStatsCells / static_cast<std::size_t>(std::max<qsizetype>(columns, 1));
}

QString leftOutNote(std::size_t rowsShown, std::size_t rows, qsizetype columnsShown, qsizetype columns)
{
    // Nothing was cut, so there is no note.
    if (rowsShown == rows && columnsShown == columns)
        return {};
    return QStringLiteral("Showing %1 of %2 rows and %3 of %4 columns: a table holds at most %5 columns, "
                          "%6 cells and %7 cells that hold something.")
        .arg(rowsShown)
        .arg(rows)
        .arg(columnsShown)
        .arg(columns)
        .arg(kMostStatsColumns)
        .arg(kMostStatsCells)
        .arg(kMostStatsFilledCells);
}

} // namespace

QStringList StatsTable::row(std::size_t index) const
{
    QStringList cells;
    cells.reserve(columns.size());
    for (qsizetype i = 0; i < columns.size(); ++i)
        cells.append(QString());
    // An index past the rows gives all-empty cells, and cells whose column is outside `columns`
    // are ignored.
    if (index < rows.size())
        for (const StatsCell& cell : rows[index])
            if (cell.column >= 0 && cell.column < columns.size())
                cells[cell.column] = cell.text;
    return cells;
}

// The first pass collects column names in the order first met, after "Key" as column 0. The second
// pass fills rows until a budget runs out. A row is dropped whole rather than cut.
StatsTableResult readJsonStats(const QByteArray& bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return failure(
            lineOfOffset(bytes, parseError.offset),
            QStringLiteral("not JSON at offset %1: %2").arg(parseError.offset).arg(parseError.errorString()));
    if (!document.isObject())
        return failure(0, QStringLiteral("the JSON is not an object of items"));
    const QJsonObject items = document.object();
    if (items.isEmpty())
        return failure(0, QStringLiteral("the JSON object holds no items"));

    StatsTableResult result;
    StatsTable& table = result.table;
    table.columns.append(QStringLiteral("Key"));
    QHash<QString, int> columnOf;
    qsizetype allColumns = 1;
    // QJsonObject keeps its keys sorted; the rows follow that order.
    for (auto item = items.begin(); item != items.end(); ++item) {
        if (!item.value().isObject())
            return failure(0, QStringLiteral("the value of \"%1\" is not an object").arg(item.key()));
        const QJsonObject fields = item.value().toObject();
        for (auto field = fields.begin(); field != fields.end(); ++field) {
            if (columnOf.contains(field.key()))
                continue;
            // Columns past the limit are counted by the -1, never stored as names.
            const bool kept = table.columns.size() < kMostStatsColumns;
            columnOf.insert(field.key(), kept ? static_cast<int>(table.columns.size()) : -1);
            if (kept)
                table.columns.append(field.key());
            ++allColumns;
        }
    }
    const std::size_t fit = rowsThatFit(table.columns.size());
    std::size_t filled = 0;
    // The rows count toward the budget in key order.
    for (auto item = items.begin(); item != items.end() && table.rows.size() < fit; ++item) {
        const QJsonObject fields = item.value().toObject();
        // Counts the key and every field, including fields whose column was dropped. The loop
        // stops before the row that would pass the limit.
        filled += 1 + static_cast<std::size_t>(fields.size());
        if (filled > kMostStatsFilledCells)
            break;
        std::vector<StatsCell> row;
        row.push_back({0, item.key()});
        for (auto field = fields.begin(); field != fields.end(); ++field) {
            const int column = columnOf.value(field.key());
            // Dropped columns map to -1 and are skipped here.
            if (column > 0)
                row.push_back({column, cellText(field.value())});
        }
        // Keys come in sorted order, but column numbers follow the order columns were first met,
        // so the cells are sorted back into column order.
        std::sort(row.begin(), row.end(),
                  [](const StatsCell& a, const StatsCell& b) { return a.column < b.column; });
        table.rows.push_back(std::move(row));
    }
    table.note = leftOutNote(table.rows.size(), static_cast<std::size_t>(items.size()), table.columns.size(),
                             allColumns);
    result.ok = true;
    return result;
}

// Latin-1 gives every byte a character, so only a NUL byte is refused as non-text. Blank lines are
// skipped but still counted in line numbers. The first other line fixes the field count, needs at
// least two fields and names the columns "1", "2", and so on.
StatsTableResult readCsvStats(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        return failure(lineOfOffset(bytes, bytes.indexOf('\0')),
                       QStringLiteral("a NUL byte: this is not text"));
    const QString text = QString::fromLatin1(bytes);
    const QStringList lines = text.split(QLatin1Char('\n'));
    StatsTableResult result;
    StatsTable& table = result.table;
    QStringList fields;
    int firstLine = 0;
    qsizetype fieldsPerLine = 0;
    std::size_t rowsInFile = 0;
    std::size_t filled = 0;
    bool full = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const int lineNumber = static_cast<int>(i + 1);
        if (!splitFields(line, fields))
            return failure(lineNumber,
                           QStringLiteral("line %1: a quoted field is not closed").arg(lineNumber));
        // Checks whether this is the first non-blank line.
        if (rowsInFile == 0) {
            if (fields.size() < 2)
                return failure(lineNumber, QStringLiteral("line %1 holds no comma").arg(lineNumber));
            firstLine = lineNumber;
            fieldsPerLine = fields.size();
            for (qsizetype column = 1; column <= std::min<qsizetype>(fields.size(), kMostStatsColumns);
                 ++column)
                table.columns.append(QString::number(column));
        } else if (fields.size() != fieldsPerLine) {
            return failure(lineNumber, QStringLiteral("line %1 holds %2 fields, line %3 holds %4")
                                           .arg(lineNumber)
                                           .arg(fields.size())
                                           .arg(firstLine)
                                           .arg(fieldsPerLine));
        }
        ++rowsInFile;
        // Past what the table holds, the lines are still read: each must hold as many fields as
        // the first.
        if (full || table.rows.size() >= rowsThatFit(table.columns.size()))
            continue;
        std::vector<StatsCell> row;
        // Empty fields are left out of the row, and fields past kMostStatsColumns are dropped.
        for (qsizetype column = 0; column < fields.size() && column < kMostStatsColumns; ++column)
            if (!fields.at(column).isEmpty())
                row.push_back({static_cast<int>(column), fields.at(column)});
        filled += row.size();
        // Once the filled-cell budget is passed, the row that passed it and every later row are
        // left out.
        full = filled > kMostStatsFilledCells;
        if (!full)
            table.rows.push_back(std::move(row));
    }
    if (rowsInFile == 0)
        return failure(0, QStringLiteral("no lines"));
    table.note = leftOutNote(table.rows.size(), rowsInFile, table.columns.size(), fieldsPerLine);
    result.ok = true;
    return result;
}

StatsTableResult readStatsTable(const QByteArray& bytes)
{
    // Looks at the first byte that is not a space, tab, '\r' or '\n'. A leading '[' also goes to
    // readJsonStats, which refuses anything but an object.
    for (const char c : bytes) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        if (c == '{' || c == '[')
            return readJsonStats(bytes);
        break;
    }
    StatsTableResult result = readCsvStats(bytes);
    // The minimum is checked against the rows and columns kept, not against the file's own line
    // count.
    if (result.ok && (result.table.rows.size() < static_cast<std::size_t>(kLeastCsvRows) ||
                      result.table.columns.size() < kLeastCsvColumns))
        return failure(0, QStringLiteral("%1 rows of %2 fields are too few for stats")
                              .arg(result.table.rows.size())
                              .arg(result.table.columns.size()));
    return result;
}

} // namespace tallowmere
