#include "ui/main/FileListDrag.h"

#include "archive/ArchiveLoader.h"
#include "archive/FileListFilter.h"
#include "archive/Latin1Text.h"
#include "extract/ExtractEngine.h"
#include "extract/Folders.h"
#include "ui/extract/ExtractQuestions.h"
#include "ui/widgets/Prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>

#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace tallowmere {

FileListDrag::FileListDrag(QTreeWidget* list, Prompter& prompter, ArchiveFunction archive,
                           ProgressCallback progress)
    : QObject(list), m_list(list), m_prompter(prompter), m_archive(std::move(archive)),
      m_progress(std::move(progress))
{
    setObjectName(QStringLiteral("FileListDrag"));
}

FileListDrag::~FileListDrag() = default;

QString FileListDrag::folderPattern(qint64 pid)
{
    return QStringLiteral("tallowmere-drag-%1-").arg(pid);
}

int FileListDrag::removeAbandonedFolders(const QString& tempFolder)
{
    static const QRegularExpression kName(QStringLiteral("^tallowmere-drag-([0-9]+)-[A-Za-z0-9]{6}$"));
    int removed = 0;
    const QDir folder(tempFolder);
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QRegularExpressionMatch match = kName.match(name);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const qint64 pid = match.captured(1).toLongLong(&ok);
        if (!ok || pid <= 0 || pid == QCoreApplication::applicationPid() ||
            pid > std::numeric_limits<pid_t>::max())
            continue;
        // Only the user's own folders, and only of a process that is gone: EPERM means it runs
        // as someone else.
        const QString path = folder.filePath(name);
        struct stat info
        {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::getuid())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        if (QDir(path).removeRecursively())
            ++removed;
    }
    return removed;
}

QStringList FileListDrag::extractToTemporary(const LineChooser& take)
{
    const LoadedArchive* archive = m_archive ? m_archive() : nullptr;
    if (!archive)
        return {};

    std::vector<ExtractItem> lines;
    std::vector<int> offered; // the rows the engine will take, in list order
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* line = m_list->topLevelItem(i);
        const std::string key = line->data(0, Qt::UserRole).toString().toStdString();
        const bool taken = take(*line);
        lines.push_back({key, taken});
        const int row = rowFromKey(key);
        if (taken && row >= 0 && row < archive->entries.count() && !archive->entries[row].passThrough)
            offered.push_back(row);
    }
    if (offered.empty())
        return {};

    // The process id in the name lets the next start remove the folder of a window that was
    // killed before it could.
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') +
                                                  folderPattern(QCoreApplication::applicationPid()) +
                                                  QStringLiteral("XXXXXX"));
    if (!folder->isValid()) {
        m_prompter.message(m_list->window(),
                           QStringLiteral("Couldn't create a temporary folder for the dragged files: \r") +
                               folder->errorString(),
                           QStringLiteral("Tallowmere"), Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return {};
    }
    // QTemporaryDir makes its folder for its owner alone; make sure of it, the files are the
    // archive's and the folder outlives the drag.
    QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The rows a question ended without a file: Ignore skips one, Abort ends the run there.
    std::set<int> unwritten;
    bool aborted = false;
    m_asked = false;
    ExtractCallbacks callbacks;
    callbacks.progress = m_progress;
    callbacks.question = [this, &unwritten, &aborted](const ExtractProblem& problem) {
        m_asked = true;
        const ExtractAnswer answer = askExtractQuestion(m_prompter, m_list->window(), problem);
        if (answer != ExtractAnswer::Retry)
            unwritten.insert(problem.row);
        if (answer == ExtractAnswer::Abort)
            aborted = true;
        return answer;
    };
    const std::string location = QFile::encodeName(folder->path()).toStdString();
    extractFiles(*archive, lines, location, false, false, callbacks);
    if (aborted)
        return {};

    QStringList files;
    std::set<std::string> seen;
    for (const int row : offered) {
        if (unwritten.count(row) != 0)
            continue;
        const std::string path = location + kPathSeparator + latin1ToUtf8(archive->entries[row].name);
        // Two entries of the same name write the same file: it is offered once.
        if (!seen.insert(path).second)
            continue;
        const QString file = QFile::decodeName(QByteArray::fromStdString(path));
        if (QFileInfo(file).isFile())
            files.append(file);
    }
    if (!files.isEmpty())
        m_folders.push_back(std::move(folder));
    return files;
}

std::unique_ptr<QMimeData> FileListDrag::prepare()
{
    const QStringList files =
        extractToTemporary([](const QTreeWidgetItem& line) { return line.isSelected(); });
    if (files.isEmpty())
        return nullptr;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls.append(QUrl::fromLocalFile(file));
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

void FileListDrag::start()
{
    std::unique_ptr<QMimeData> data = prepare();
    if (!data)
        return;
    // The user let go of the mouse to answer: a drag started now would follow the pointer with
    // no button held and drop at the next click. The files go; the user drags again.
    if (m_asked) {
        m_folders.pop_back();
        return;
    }
    // The drag must outlive this call: a target asks for the files' URLs after the drop, and
    // may do so after exec() has returned. Qt deletes it itself once nobody can ask any more; a
    // drag not run by exec() goes with the list.
    auto* drag = new QDrag(m_list);
    drag->setMimeData(data.release());
    const Qt::DropAction action = m_runner ? m_runner(*drag) : drag->exec(Qt::CopyAction, Qt::CopyAction);
    // Nobody took the files: their folder can go now.
    if (action == Qt::IgnoreAction)
        m_folders.pop_back();
}

std::vector<QString> FileListDrag::keptFolders() const
{
    std::vector<QString> paths;
    for (const auto& folder : m_folders)
        paths.push_back(folder->path());
    return paths;
}

} // namespace tallowmere
