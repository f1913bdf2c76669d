#pragma once

#include <QString>
#include <QStringList>

namespace tallowmere {

// The program's command line as one text, the form the archive path is taken from: the
// arguments joined by single blanks, an argument that holds a blank put in double quotes.
QString commandLineText(const QStringList& arguments);

// The archive path named by a command line. When the text ends with a double quote, the path is
// what stands between its first character and the next double quote after it (a quoted path,
// with anything after it ignored); otherwise it is the whole text, blanks and all. A lone double
// quote names nothing.
QString commandLinePath(const QString& text);

} // namespace tallowmere
