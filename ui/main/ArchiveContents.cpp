/*
 * Keeps the names that a loaded archive's own texts give its entries, read on a worker thread.
 * start() copies what the scan needs into a shared Job and runs it at low priority. When the
 * thread ends, the result becomes the index only if that job is still current, and ready is
 * emitted. apply() renames the entries and records their old names, which restore() puts back.
 * stop() and the destructor abandon the scan and wait for the thread.
 */
#include "ui/main/ArchiveContents.h"

#include "archive/ArchiveLoader.h"
#include "archive/FileListFilter.h"
#include "catalogue/Catalogues.h"
#include "settings/Settings.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QThread>

namespace tallowmere {

namespace {

const QString kSection = QStringLiteral("Settings");
const QString kKey = QStringLiteral("viewContentNames");
constexpr int kTwipsPerPixel = 15;

} // namespace

// One scan: a copy of what it reads, so that the window may close or reload the archive meanwhile.
struct ArchiveContents::Job
{
    Entries entries;
    std::shared_ptr<ByteSource> source;
    std::set<std::string> extensions;
    std::atomic<bool> cancelled{false};
    ContentScan scan;
};

ArchiveContents::ArchiveContents(QMenu* viewMenu, QFrame* panel, Settings& settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
    m_toggle = new QAction(QStringLiteral("Names from &contents"), this);
    m_toggle->setObjectName(QStringLiteral("viewContentNames"));
    m_toggle->setCheckable(true);
    bool ok = false;
    const bool on = Settings::parseBool(m_settings.value(kSection, kKey, QStringLiteral("True")), &ok);
    // A stored value that does not parse leaves the mark on, as an absent one does through the
    // default "True".
    m_toggle->setChecked(!ok || on);
    viewMenu->addAction(m_toggle);
    connect(m_toggle, &QAction::triggered, this, [this] {
        m_settings.setValue(kSection, kKey, Settings::boolText(m_toggle->isChecked()));
        emit toggled();
    });

    // Beside the resource lists, where the panel has room at any window size.
    lblNamed = new QLabel(panel);
    lblNamed->setObjectName(QStringLiteral("lblNamed"));
    lblNamed->setWordWrap(true);
    lblNamed->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The geometry is given in twips and divided into pixels: 4935/15 gives x 329, 960/15 gives y
    // 64, and the size comes to 160 by 80.
    lblNamed->setGeometry(4935 / kTwipsPerPixel, 960 / kTwipsPerPixel, 2400 / kTwipsPerPixel,
                          1200 / kTwipsPerPixel);
}

// The window's widgets, the count among them, may be gone by now: only the scan is ended here.
ArchiveContents::~ArchiveContents()
{
    cancelScan();
}

bool ArchiveContents::enabled() const
{
    return m_toggle->isChecked();
}

void ArchiveContents::start(const LoadedArchive& archive, const TypeCatalogue& types, bool evenWhenOff)
{
    // This clears the previous archive's index, recorded names and count first, even when nothing
    // new will be read, so a reload never mixes two archives.
    stop();
    if (!enabled() && !evenWhenOff)
        return;
    auto job = std::make_shared<Job>();
    job->entries = archive.entries;
    job->source = archive.source;
    job->extensions = fileNameExtensions(types);
    m_job = job;
    // The thread holds its own reference to the job, so the job survives a cancel that drops m_job
    // while the scan still runs.
    QThread* thread = QThread::create([job] {
        job->scan = scanContents(job->entries, *job->source, job->extensions, {},
                                 [&job] { return job->cancelled.load(); });
    });
    thread->setObjectName(QStringLiteral("ArchiveContents"));
    m_thread = thread;
    // This runs on this object's thread once the worker ends. A job that was cancelled or replaced
    // by a later start() is dropped, so a late end of an old scan never overwrites the newer
    // index.
    connect(thread, &QThread::finished, this, [this, job, thread] {
        thread->deleteLater();
        if (m_thread == thread)
            m_thread = nullptr;
        if (!job->cancelled && job == m_job)
            finished(job);
    });
    thread->start(QThread::LowPriority);
}

void ArchiveContents::cancelScan()
{
    // Raising the flag before dropping the reference lets the running scan see it, and the wait
    // ensures no worker still reads the source when this returns.
    if (m_job)
        m_job->cancelled = true;
    m_job.reset();
    if (QThread* thread = m_thread.data()) {
        // The scan looks at the flag between entries: the wait is one entry's read at most.
        thread->wait();
        m_thread = nullptr;
    }
}

void ArchiveContents::stop()
{
    cancelScan();
    m_index = ContentIndex();
    m_scanned = false;
    m_before.clear();
    lblNamed->clear();
}

void ArchiveContents::finished(const std::shared_ptr<Job>& job)
{
    m_index = ContentIndex(job->entries, std::move(job->scan));
    m_scanned = true;
    m_job.reset();
    emit ready();
}

bool ArchiveContents::apply(Entries& entries)
{
    // It refuses while names from an earlier apply() are still recorded, so the original names are
    // never overwritten by content names.
    if (!enabled() || m_index.empty() || !m_before.empty())
        return false;
    // Each row the index names is recorded with its current name and directory before applyNames
    // changes them.
    for (int row = 0; row < entries.count(); ++row) {
        if (m_index.name(row).state == ContentName::State::Named)
            m_before.push_back({row, entries[row].name, entries[row].directory});
    }
    m_index.applyNames(entries);
    return !m_before.empty();
}

bool ArchiveContents::restore(Entries& entries)
{
    // A change is reported only when apply() had recorded names; clearing them lets apply() run
    // again.
    const bool changed = !m_before.empty();
    for (const Before& before : m_before)
        entries.rename(before.row, before.name, before.directory, -1);
    m_before.clear();
    return changed;
}

std::string ArchiveContents::infoLines(const Entries& entries, int row) const
{
    // A remembered name is the user's own, given when the file was packed or added.
    const std::string remembered =
        row >= 0 && row < entries.count() ? rememberedNameLine(entries[row]) : std::string();
    return remembered + (enabled() ? m_index.infoLines(entries, row) : std::string());
}

void ArchiveContents::showCount(const Entries* entries)
{
    if (!entries) {
        lblNamed->clear();
        return;
    }
    // Example: ten entries, three catalogued, one remembered and two named by a text give "Named:
    // 6 of 10" and "(3 by catalogue, 1 remembered, 2 from contents)".
    int known = 0;
    int remembered = 0;
    int fromContents = 0;
    for (const Entry& entry : *entries) {
        known += entry.catalogued || entry.mapFile ? 1 : 0;
        remembered += entry.remembered ? 1 : 0;
        fromContents += entry.mentionedBy >= 0 ? 1 : 0;
    }
    QString text =
        QStringLiteral("Named: %1 of %2").arg(known + remembered + fromContents).arg(entries->count());
    const QString byRemembering = remembered ? QStringLiteral("%1 remembered, ").arg(remembered) : QString();
    // The breakdown appears only with the mark on; while the worker runs, a note that the texts
    // are being read takes its place.
    if (enabled())
        text += scanning() ? QStringLiteral("\n(reading the archive's texts)")
                           : QStringLiteral("\n(%1 by catalogue, %2%3 from contents)")
                                 .arg(known)
                                 .arg(byRemembering)
                                 .arg(fromContents);
    lblNamed->setText(text);
}

} // namespace tallowmere
