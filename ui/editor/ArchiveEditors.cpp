/*
 * Manages the archive editor windows opened from the main window. It creates editors for the
 * loaded archive or for a new empty one, and it brings an existing window forward instead of
 * opening a second editor on the same file. Before the main window closes or switches archive, it
 * asks editors to settle their pending changes. Editors are held as QPointers and filtered to the
 * visible ones, so a closed window drops out before it is deleted. Each adopted editor receives
 * the current user folder, and its successful saves are passed on as saved().
 */
#include "ui/editor/ArchiveEditors.h"

#include "archive/ArchiveLoader.h"
#include "ui/editor/ArchiveEditor.h"
#include "ui/widgets/Prompter.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace tallowmere {
namespace {

// Converts the document's path from the local file-name encoding. The path can be empty, for a new
// archive, and editorFor skips that case.
QString pathOf(const ArchiveEditor& editor)
{
    return QFile::decodeName(QByteArray::fromStdString(editor.document().path()));
}

} // namespace

bool ArchiveEditors::sameFile(const QString& one, const QString& other)
{
    const QFileInfo a(one);
    const QFileInfo b(other);
    // canonicalFilePath gives an empty string for a missing file, so two different missing paths
    // would compare equal. Only files that both exist are compared after resolving links;
    // otherwise their absolute paths are compared as written.
    if (a.exists() && b.exists())
        return a.canonicalFilePath() == b.canonicalFilePath();
    return a.absoluteFilePath() == b.absoluteFilePath();
}

ArchiveEditors::ArchiveEditors(QWidget* owner, Prompter& prompter, Settings& settings,
                               const Catalogues& catalogues, ArchiveFunction archive)
    : QObject(owner), m_owner(owner), m_prompter(prompter), m_settings(settings), m_catalogues(catalogues),
      m_archive(std::move(archive))
{
    // The actions are children of this object, so they live as long as it does; the main window
    // only borrows them through editAction() and newAction().
    m_edit = new QAction(QStringLiteral("&Edit Archive..."), this);
    m_edit->setObjectName(QStringLiteral("arcEditArchive"));
    m_edit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(m_edit, &QAction::triggered, this, &ArchiveEditors::editLoaded);
    m_new = new QAction(QStringLiteral("&New Archive..."), this);
    m_new->setObjectName(QStringLiteral("arcNewArchive"));
    connect(m_new, &QAction::triggered, this, &ArchiveEditors::createNew);
}

std::vector<ArchiveEditor*> ArchiveEditors::editors() const
{
    // A closed editor lingers until the event loop deletes it: it is no longer one of them.
    std::vector<ArchiveEditor*> open;
    // A deleted editor leaves a null QPointer; a hidden one is skipped too.
    for (const QPointer<ArchiveEditor>& editor : m_editors)
        if (ArchiveEditor* alive = editor.data(); alive && alive->isVisible())
            open.push_back(alive);
    return open;
}

ArchiveEditor* ArchiveEditors::editorFor(const QString& path) const
{
    // An editor whose document has no path yet is never matched, so any number of new-archive
    // editors can be open at once.
    for (ArchiveEditor* editor : editors())
        if (!editor->document().path().empty() && sameFile(pathOf(*editor), path))
            return editor;
    return nullptr;
}

void ArchiveEditors::setUserFolder(const QString& folder)
{
    // The folder is stored for editors adopted later and pushed to those already open.
    m_userFolder = folder;
    for (ArchiveEditor* editor : editors())
        editor->setUserFolder(folder);
}

ArchiveEditor* ArchiveEditors::adopt(ArchiveEditor* editor)
{
    // The user folder is set before the window is shown. A failed save is not forwarded, so
    // saved() reports only archives that were actually written.
    editor->setUserFolder(m_userFolder);
    m_editors.emplace_back(editor);
    connect(editor, &ArchiveEditor::saveFinished, this, [this](bool ok, const QString& path) {
        if (ok)
            emit saved(path);
    });
    editor->show();
    editor->raise();
    editor->activateWindow();
    return editor;
}

void ArchiveEditors::editLoaded()
{
    // An empty function, or one that returns null because no archive is loaded, makes the command
    // do nothing.
    const LoadedArchive* archive = m_archive ? m_archive() : nullptr;
    if (!archive)
        return;
    const QString path = QFile::decodeName(QByteArray::fromStdString(archive->path));
    // Only one editor is allowed per archive: asking again raises the existing window.
    if (ArchiveEditor* open = editorFor(path)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    std::string error;
    // On failure, error holds the reason, which is shown to the user; no editor is created.
    std::unique_ptr<ArchiveDocument> document = ArchiveDocument::open(archive->path, m_catalogues, &error);
    if (!document) {
        m_prompter.message(m_owner,
                           QStringLiteral("Couldn't open ") + path + QStringLiteral(" for editing:\r") +
                               QFile::decodeName(QByteArray::fromStdString(error)),
                           QStringLiteral("Archive Editor"), Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return;
    }
    adopt(new ArchiveEditor(std::move(document), m_prompter, m_settings, m_owner));
}

void ArchiveEditors::createNew()
{
    adopt(new ArchiveEditor(ArchiveDocument::makeNew(ArchiveDocument::kNewListName, m_catalogues), m_prompter,
                            m_settings, m_owner));
}

bool ArchiveEditors::settleAll()
{
    // Every editor is asked before any is closed, so cancelling in one leaves them all open, with
    // their changes kept.
    for (ArchiveEditor* editor : editors())
        if (!editor->settle(QStringLiteral("before the program closes")))
            return false;
    for (ArchiveEditor* editor : editors())
        editor->close();
    return true;
}

bool ArchiveEditors::settleFor(const QString& leaving, const QString& opening)
{
    // Reopening the same file counts as settled, and its editor stays open.
    if (sameFile(leaving, opening))
        return true;
    ArchiveEditor* editor = editorFor(leaving);
    // No editor on the archive being left means there is nothing to settle.
    if (!editor)
        return true;
    if (!editor->settle(QStringLiteral("before another archive is opened")))
        return false;
    editor->close();
    return true;
}

} // namespace tallowmere
