#include "formats/StatsTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <QHash>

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
        return QString::number(number, 'g', 15);
    }
    case QJsonValue::Array:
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

} // namespace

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
    QHash<QString, qsizetype> columnOf;
    // QJsonObject keeps its keys sorted; the rows follow that order.
    for (auto item = items.begin(); item != items.end(); ++item) {
        if (!item.value().isObject())
            return failure(0, QStringLiteral("the value of \"%1\" is not an object").arg(item.key()));
        const QJsonObject fields = item.value().toObject();
        for (auto field = fields.begin(); field != fields.end(); ++field) {
            if (!columnOf.contains(field.key())) {
                columnOf.insert(field.key(), table.columns.size());
                table.columns.append(field.key());
            }
        }
    }
    for (auto item = items.begin(); item != items.end(); ++item) {
        QStringList row;
        row.reserve(table.columns.size());
        row.append(item.key());
        for (qsizetype i = 1; i < table.columns.size(); ++i)
            row.append(QString());
        const QJsonObject fields = item.value().toObject();
        for (auto field = fields.begin(); field != fields.end(); ++field)
            row[columnOf.value(field.key())] = cellText(field.value());
        table.rows.push_back(row);
    }
    result.ok = true;
    return result;
}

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
        if (table.rows.empty()) {
            if (fields.size() < 2)
                return failure(lineNumber, QStringLiteral("line %1 holds no comma").arg(lineNumber));
            firstLine = lineNumber;
            for (qsizetype column = 1; column <= fields.size(); ++column)
                table.columns.append(QString::number(column));
        } else if (fields.size() != table.columns.size()) {
            return failure(lineNumber, QStringLiteral("line %1 holds %2 fields, line %3 holds %4")
                                           .arg(lineNumber)
                                           .arg(fields.size())
                                           .arg(firstLine)
                                           .arg(table.columns.size()));
        }
        table.rows.push_back(fields);
    }
    if (table.rows.empty())
        return failure(0, QStringLiteral("no lines"));
    result.ok = true;
    return result;
}

StatsTableResult readStatsTable(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        if (c == '{' || c == '[')
            return readJsonStats(bytes);
        break;
    }
    StatsTableResult result = readCsvStats(bytes);
    if (result.ok && (result.table.rows.size() < static_cast<std::size_t>(kLeastCsvRows) ||
                      result.table.columns.size() < kLeastCsvColumns))
        return failure(0, QStringLiteral("%1 rows of %2 fields are too few for stats")
                              .arg(result.table.rows.size())
                              .arg(result.table.columns.size()));
    return result;
}

} // namespace tallowmere
