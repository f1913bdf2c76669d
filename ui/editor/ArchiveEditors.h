#pragma once

#include "catalogue/Catalogues.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QWidget;

namespace tallowmere {

class ArchiveEditor;
class Prompter;
class Settings;
struct LoadedArchive;

// The main window's archive editors: "Edit Archive..." opens one on the loaded archive (one per
// archive; asked again, it comes to the front) and "New Archive..." one on an empty archive. The
// main window asks here before it closes or leaves its archive, so that pending changes are saved
// or dropped on purpose, and hears of every save, to show what was written.
class ArchiveEditors final : public QObject
{
    Q_OBJECT

public:
    using ArchiveFunction = std::function<const LoadedArchive*()>;

    ArchiveEditors(QWidget* owner, Prompter& prompter, Settings& settings, const Catalogues& catalogues,
                   ArchiveFunction archive);

    QAction* editAction() const { return m_edit; }
    QAction* newAction() const { return m_new; }

    // The editors on screen, and the one of the archive at `path` (or null).
    ArchiveEditor* editorFor(const QString& path) const;
    std::vector<ArchiveEditor*> editors() const;

    // Before the main window closes: every editor with pending changes asks what to do with them.
    // True when all are settled; the editors are closed then.
    bool settleAll();
    // Before the main window leaves the archive at `leaving` for the one at `opening`: the editor
    // of the one it leaves asks, and goes. Opening the same archive again leaves it be.
    bool settleFor(const QString& leaving, const QString& opening);
    // The user's data folder, handed to every editor: where the names given are remembered.
    void setUserFolder(const QString& folder);
    // Two names for one file.
    static bool sameFile(const QString& one, const QString& other);

public slots:
    void editLoaded();
    void createNew();

signals:
    // An editor wrote the archive at `path`.
    void saved(const QString& path);

private:
    ArchiveEditor* adopt(ArchiveEditor* editor);

    QWidget* m_owner;
    Prompter& m_prompter;
    Settings& m_settings;
    const Catalogues& m_catalogues;
    ArchiveFunction m_archive;
    QString m_userFolder;
    std::vector<QPointer<ArchiveEditor>> m_editors;
    QAction* m_edit = nullptr;
    QAction* m_new = nullptr;
};

} // namespace tallowmere
