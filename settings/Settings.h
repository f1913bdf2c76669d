#pragma once

#include <QSettings>
#include <QString>

#include <memory>

namespace tallowmere {

// The per-user settings store of application "Tallowmere": sections of keys holding texts.
class Settings
{
public:
    // The user's own store.
    Settings();
    // A store in an INI file of its own (tests, portable use).
    explicit Settings(const QString& iniPath);

    QString value(const QString& section, const QString& key, const QString& fallback = QString()) const;
    bool contains(const QString& section, const QString& key) const;
    // Both return false, with `error` set to a description, when the store cannot be written.
    bool setValue(const QString& section, const QString& key, const QString& value, QString* error = nullptr);
    bool remove(const QString& section, const QString& key, QString* error = nullptr);

    // Reads a stored truth value the way the settings were always read: True, False, or a number
    // (0 false, anything else true). Anything else is no truth value.
    static bool parseBool(const QString& text, bool* ok);
    static QString boolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

private:
    bool commit(QString* error);

    std::unique_ptr<QSettings> m_store;
};

} // namespace tallowmere
