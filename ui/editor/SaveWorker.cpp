#include "ui/editor/SaveWorker.h"

#include "files/TemporaryCleanup.h"

#include <QFile>
#include <QPointer>
#include <QThread>

#include <cerrno>

namespace tallowmere {
namespace {

// Cuts a save short when the user asks: the writer stops at its next piece with the reason given.
class StoppableSink final : public ArchiveSink
{
public:
    StoppableSink(ArchiveSink& inner, std::shared_ptr<std::atomic<bool>> stop)
        : m_inner(inner), m_stop(std::move(stop))
    {}
    int write(const char* data, std::size_t length) override
    {
        if (m_stop->load())
            return ECANCELED;
        return m_inner.write(data, length);
    }

private:
    ArchiveSink& m_inner;
    std::shared_ptr<std::atomic<bool>> m_stop;
};

// The stop in front of a planted fault, if any, in front of the file; it owns both.
class SinkChain final : public ArchiveSink
{
public:
    SinkChain(ArchiveSink& file, const SaveWorker::SinkWrapper& wrap, std::shared_ptr<std::atomic<bool>> stop)
        : m_planted(wrap ? wrap(file) : nullptr), m_stoppable(m_planted ? *m_planted : file, std::move(stop))
    {}
    int write(const char* data, std::size_t length) override { return m_stoppable.write(data, length); }

private:
    std::unique_ptr<ArchiveSink> m_planted;
    StoppableSink m_stoppable;
};

} // namespace

SaveWorker::SaveWorker(QObject* parent) : QObject(parent) {}

SaveWorker::~SaveWorker()
{
    if (m_thread) {
        m_stop->store(true);
        m_thread->wait();
        delete m_thread;
    }
}

bool SaveWorker::start(const QString& path, const ArchivePlan& plan, bool backup, bool replaceWriteProtected)
{
    if (m_thread)
        return false;
    m_stop = std::make_shared<std::atomic<bool>>(false);
    SaveOptions options;
    options.backup = backup;
    options.replaceWriteProtected = replaceWriteProtected;
    // Progress crosses to the window's thread as a queued signal, once per percent.
    QPointer<SaveWorker> self = this;
    auto shown = std::make_shared<std::atomic<int>>(-1);
    options.callbacks.progress = [self, shown](std::uint64_t done, std::uint64_t total) {
        const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
        if (shown->exchange(percent) == percent)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, percent] {
                if (self)
                    emit self->progress(percent);
            },
            Qt::QueuedConnection);
    };
    const std::shared_ptr<std::atomic<bool>> stop = m_stop;
    const SinkWrapper wrap = m_wrapSink;
    options.wrapSink = [stop, wrap](ArchiveSink& file) -> std::unique_ptr<ArchiveSink> {
        return std::make_unique<SinkChain>(file, wrap, stop);
    };
    auto result = std::make_shared<SaveResult>();
    const std::string target = QFile::encodeName(path).toStdString();
    m_thread =
        QThread::create([result, target, plan, options] { *result = saveArchive(target, plan, options); });
    connect(m_thread, &QThread::finished, this, [this, result, path] {
        m_thread->deleteLater();
        m_thread = nullptr;
        m_cleanup.reset();
        emit finished(*result, path, m_stop->load());
    });
    // A signal that ends the program mid-save takes the temporary with it.
    m_cleanup = std::make_unique<TemporaryCleanupOnSignals>();
    m_thread->start();
    return true;
}

void SaveWorker::cancel()
{
    if (m_stop)
        m_stop->store(true);
}

} // namespace tallowmere
