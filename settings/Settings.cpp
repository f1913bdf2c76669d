/*
 * Stores text settings in an INI file through QSettings. Reads go through the one long-lived
 * m_store. setValue, setValues and remove each open a fresh QSettings on m_fileName and hand it to
 * commit, which syncs it and turns its status into true or an error text. For an access error,
 * accessFailure looks at the disk to name the actual reason. parseBool and rememberNamesSetting
 * read stored truth values, and a missing or unreadable value counts as true.
 */
#include "settings/Settings.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tallowmere {
namespace {

QString path(const QString& section, const QString& key)
{
    // QSettings treats "/" as a group separator, so ("Settings", "RememberNames") is the key
    // RememberNames in the INI section [Settings].
    return section + QLatin1Char('/') + key;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// QSettings says only that the file could not be written; look for the reason on the disk.
QString accessFailure(const QString& file)
{
    const QFileInfo info(file);
    // The checks run in this order: a folder standing where the file should be, then a parent
    // folder that can't be written or entered, then an existing file that can't be written. errno
    // is read right after the failing access call, before anything else can change it.
    if (info.isDir())
        return systemError(EISDIR) + QStringLiteral(": ") + file;
    const QString folder = info.absolutePath();
    const QByteArray folderName = QFile::encodeName(folder);
    if (::access(folderName.constData(), W_OK | X_OK) != 0)
        return systemError(errno) + QStringLiteral(": ") + folder;
    const QByteArray fileName = QFile::encodeName(file);
    if (info.exists() && ::access(fileName.constData(), W_OK) != 0)
        return systemError(errno) + QStringLiteral(": ") + file;
    return QStringLiteral("The settings file could not be written: ") + file;
}

} // namespace

Settings::Settings()
    : m_store(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                          QStringLiteral("Tallowmere"), QStringLiteral("Tallowmere"))),
      m_fileName(m_store->fileName())
{}

Settings::Settings(const QString& iniPath)
    : m_store(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)), m_fileName(m_store->fileName())
{}

QString Settings::value(const QString& section, const QString& key, const QString& fallback) const
{
    return m_store->value(path(section, key), fallback).toString();
}

bool Settings::contains(const QString& section, const QString& key) const
{
    return m_store->contains(path(section, key));
}

bool Settings::setValue(const QString& section, const QString& key, const QString& value, QString* error)
{
    QSettings writer(m_fileName, QSettings::IniFormat);
    writer.setValue(path(section, key), value);
    return commit(writer, error);
}

bool Settings::setValues(const QString& section, const std::vector<std::pair<QString, QString>>& values,
                         QString* error)
{
    QSettings writer(m_fileName, QSettings::IniFormat);
    for (const auto& [key, value] : values)
        writer.setValue(path(section, key), value);
    return commit(writer, error);
}

bool Settings::remove(const QString& section, const QString& key, QString* error)
{
    QSettings writer(m_fileName, QSettings::IniFormat);
    writer.remove(path(section, key));
    return commit(writer, error);
}

bool Settings::commit(QSettings& writer, QString* error) const
{
    writer.sync();
    switch (writer.status()) {
    case QSettings::NoError:
        return true;
    case QSettings::AccessError:
        if (error)
            *error = accessFailure(m_fileName);
        return false;
    case QSettings::FormatError:
        if (error)
            *error = QStringLiteral("The settings file is damaged: ") + m_fileName;
        return false;
    }
    // Reached only for a status other than the three listed above.
    return false;
}

bool Settings::parseBool(const QString& text, bool* ok)
{
    const QString word = text.trimmed();
    *ok = true;
    if (word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    const double number = word.toDouble(ok);
    return *ok && number != 0;
}

bool rememberNamesSetting(const Settings& settings)
{
    bool ok = false;
    const bool value = Settings::parseBool(
        settings.value(QStringLiteral("Settings"), kRememberNamesKey, QStringLiteral("True")), &ok);
    // A missing key reads the fallback "True", and unreadable text such as "maybe" also counts as
    // true, so only a false word or zero turns the setting off.
    return !ok || value;
}

} // namespace tallowmere
