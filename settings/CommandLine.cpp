#include "settings/CommandLine.h"

namespace tallowmere {

QString commandLineText(const QStringList& arguments)
{
    QStringList parts;
    parts.reserve(arguments.size());
    for (const QString& argument : arguments) {
        if (argument.contains(QLatin1Char(' ')))
            parts << QLatin1Char('"') + argument + QLatin1Char('"');
        else
            parts << argument;
    }
    return parts.join(QLatin1Char(' '));
}

QString commandLinePath(const QString& text)
{
    if (!text.endsWith(QLatin1Char('"')))
        return text;
    // The closing quote is searched from the second character on, so the text's last character
    // is always found when nothing comes earlier.
    const qsizetype close = text.indexOf(QLatin1Char('"'), 1);
    if (close < 0)
        return QString();
    return text.mid(1, close - 1);
}

} // namespace tallowmere
