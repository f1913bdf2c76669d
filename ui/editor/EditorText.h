#pragma once

#include <QFile>
#include <QString>

#include <string>

namespace tallowmere {

// The editor's texts cross two encodings: the archive's names are Latin-1, paths on disk are in
// the local file-name encoding.
inline QString fromArchive(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A name as the archive holds it, or false when it has a character Latin-1 lacks.
inline bool toArchive(const QString& text, std::string& latin1)
{
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    latin1 = text.toLatin1().toStdString();
    return true;
}

inline QString fromLocal(const std::string& text)
{
    return QFile::decodeName(QByteArray::fromStdString(text));
}

inline std::string toLocal(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace tallowmere
