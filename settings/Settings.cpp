#include "settings/Settings.h"

namespace tallowmere {
namespace {

QString path(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}

} // namespace

Settings::Settings()
    : m_store(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                          QStringLiteral("Tallowmere"), QStringLiteral("Tallowmere")))
{}

Settings::Settings(const QString& iniPath)
    : m_store(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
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
    m_store->setValue(path(section, key), value);
    return commit(error);
}

bool Settings::remove(const QString& section, const QString& key, QString* error)
{
    m_store->remove(path(section, key));
    return commit(error);
}

bool Settings::commit(QString* error)
{
    m_store->sync();
    switch (m_store->status()) {
    case QSettings::NoError:
        return true;
    case QSettings::AccessError:
        if (error)
            *error = QStringLiteral("Permission denied: ") + m_store->fileName();
        return false;
    case QSettings::FormatError:
        if (error)
            *error = QStringLiteral("The settings file is damaged: ") + m_store->fileName();
        return false;
    }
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

} // namespace tallowmere
