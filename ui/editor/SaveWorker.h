#pragma once

#include "pack/ArchiveSave.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace tallowmere {

class TemporaryCleanupOnSignals;

// Saves an archive on a thread of its own, so that the window answers while it is written: the
// core's save (a temporary beside the target, read back and verified, then renamed), its progress
// as percentages, and a stop the user can ask for, which leaves the target as it was.
class SaveWorker final : public QObject
{
    Q_OBJECT

public:
    using SinkWrapper = std::function<std::unique_ptr<ArchiveSink>(ArchiveSink&)>;

    explicit SaveWorker(QObject* parent = nullptr);
    // Asks a save in progress to stop and waits for it.
    ~SaveWorker() override;

    // Starts writing `plan` to `path`; false when a save is running already. `replaceWriteProtected`
    // replaces an archive that is write-protected, which is refused otherwise.
    bool start(const QString& path, const ArchivePlan& plan, bool backup, bool replaceWriteProtected = false);
    bool running() const { return m_thread != nullptr; }
    // Asks the running save to stop at its next piece; it ends with finished(..., true).
    void cancel();
    // Planted faults for the tests: a sink between the writer and the file.
    void setSinkWrapper(SinkWrapper wrap) { m_wrapSink = std::move(wrap); }

signals:
    void progress(int percent);
    void finished(const tallowmere::SaveResult& result, const QString& path, bool cancelled);

private:
    QThread* m_thread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::unique_ptr<TemporaryCleanupOnSignals> m_cleanup;
    SinkWrapper m_wrapSink;
};

} // namespace tallowmere
