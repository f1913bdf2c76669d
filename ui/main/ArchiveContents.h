#pragma once

#include "references/ContentIndex.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenu;

namespace tallowmere {

class Settings;
struct LoadedArchive;
class TypeCatalogue;

// What a loaded archive's own texts say: the names they give entries the catalogues left unnamed,
// and which entries use which.
//
// The texts are read on a worker thread once the list is shown, so the window stays as quick to
// open an archive as without them; `ready` tells the window when the names can be applied. The
// View menu's check mark "Names from &contents" (setting "viewContentNames", on when absent)
// turns the names off and on again; off, the window shows exactly the names the catalogues and
// the content tags give.
//
// The archive-information panel's "Named" line counts the names from each source.
class ArchiveContents final : public QObject
{
    Q_OBJECT

public:
    ArchiveContents(QMenu* viewMenu, QFrame* panel, Settings& settings, QObject* parent);
    ~ArchiveContents() override;

    bool enabled() const;
    // Starts reading the texts of `archive`, whose entries the window keeps as they are until
    // `ready`; a scan of an earlier archive is abandoned. With the check mark off nothing is
    // read unless `evenWhenOff` (the reference check needs the texts read all the same).
    void start(const LoadedArchive& archive, const TypeCatalogue& types, bool evenWhenOff = false);
    // Abandons the scan and forgets the archive.
    void stop();
    bool scanning() const { return m_thread != nullptr; }
    // Whether the texts of the archive last started have been read to the end of the scan.
    bool scanned() const { return m_scanned; }
    const ContentIndex& index() const { return m_index; }

    // Gives the entries the names found (when the check mark is on); takes them back. Each
    // returns whether a name changed.
    bool apply(Entries& entries);
    bool restore(Entries& entries);

    // Lines for the entry information, when the check mark is on: empty otherwise.
    std::string infoLines(const Entries& entries, int row) const;
    // The panel's count: "Named: N of M (C by catalogue, K from contents)".
    void showCount(const Entries* entries);

    QAction* toggleAction() const { return m_toggle; }

signals:
    // The scan has ended: the names can be applied.
    void ready();
    // The check mark changed.
    void toggled();

private:
    struct Job;
    void finished(const std::shared_ptr<Job>& job);
    void cancelScan();

    Settings& m_settings;
    QAction* m_toggle = nullptr;
    QLabel* lblNamed = nullptr;
    QPointer<QThread> m_thread;
    std::shared_ptr<Job> m_job;
    ContentIndex m_index;
    bool m_scanned = false;
    // The names the entries had before `apply`: row, name, directory.
    struct Before
    {
        int row;
        std::string name;
        std::string directory;
    };
    std::vector<Before> m_before;
};

} // namespace tallowmere
