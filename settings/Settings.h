#pragma once

#include <QSettings>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace tallowmere {

// The per-user settings store of application "Tallowmere": sections of keys holding texts.
//
// Each write reports its own outcome. QSettings keeps the first error it meets for as long as the
// object lives, so every write goes through a QSettings of its own over the same file (the
// objects share one cache of the file's contents): a write that fails leaves no trace on the
// writes after it, and a store that can be written again reports success again.
class Settings
{
public:
    // The user's own store.
    Settings();
    // A store in an INI file of its own (tests, portable use).
    explicit Settings(const QString& iniPath);

    QString value(const QString& section, const QString& key, const QString& fallback = QString()) const;
    bool contains(const QString& section, const QString& key) const;
    // Both return false, with `error` set to a description, when this write did not reach the file.
    bool setValue(const QString& section, const QString& key, const QString& value, QString* error = nullptr);
    bool remove(const QString& section, const QString& key, QString* error = nullptr);
    // Writes several keys of one section as one write, with one outcome for all of them.
    bool setValues(const QString& section, const std::vector<std::pair<QString, QString>>& values,
                   QString* error = nullptr);

    // The file the store is written to.
    QString fileName() const { return m_fileName; }

    // Reads a stored truth value the way the settings were always read: True, False, or a number
    // (0 false, anything else true). Anything else is no truth value.
    static bool parseBool(const QString& text, bool* ok);
    static QString boolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

private:
    bool commit(QSettings& writer, QString* error) const;

    std::unique_ptr<QSettings> m_store;
    QString m_fileName;
};

// Whether names the user gives files the program packs are remembered and used to name entries:
// the key "RememberNames" of section "Settings", true unless set to a false value.
bool rememberNamesSetting(const Settings& settings);
inline const QString kRememberNamesKey = QStringLiteral("RememberNames");

} // namespace tallowmere
