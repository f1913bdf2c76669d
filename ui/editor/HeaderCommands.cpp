/*
 * Adds the header and resource-list commands to the editor's menu. Each click reads the current
 * state through m_document, asks the user through the Prompter, and checks that text fits Latin-1.
 * It then passes a lambda to m_change, which applies the edit as one undoable step; its result is
 * tested as success. Whole-vector edits, such as the required archives, copy the current list,
 * alter the copy and set it back in one change. setEnabled must be called by the owner to reflect
 * idleness and the archive version.
 */
#include "ui/editor/HeaderCommands.h"

#include "pack/ArchiveDocument.h"
#include "ui/editor/EditorText.h"
#include "ui/widgets/Prompter.h"

#include <QAction>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>

namespace tallowmere {
namespace {

// The one title for every prompt and warning these commands show.
const QString kTitle = QStringLiteral("Archive Editor");

} // namespace

HeaderCommands::HeaderCommands(QMainWindow& window, QMenu& menu, Prompter& prompter,
                               std::function<const ArchiveDocument&()> document, Change change,
                               QListWidget& lists, QListWidget& required)
    : QObject(&window), m_window(window), m_prompter(prompter), m_document(std::move(document)),
      m_change(std::move(change)), m_lists(lists), m_required(required)
{
    editInternalId = make(menu, "editInternalId", QStringLiteral("Internal &ID..."),
                          &HeaderCommands::editInternalId_Click);
    editInternalName = make(menu, "editInternalName", QStringLiteral("Internal &name..."),
                            &HeaderCommands::editInternalName_Click);
    editAddRequired = make(menu, "editAddRequired", QStringLiteral("&Add required archive..."),
                           &HeaderCommands::editAddRequired_Click);
    editRemoveRequired = make(menu, "editRemoveRequired", QStringLiteral("&Remove required archive"),
                              &HeaderCommands::editRemoveRequired_Click);
    menu.addSeparator();
    editAddList = make(menu, "editAddList", QStringLiteral("Add resource &list..."),
                       &HeaderCommands::editAddList_Click);
    editRenameList = make(menu, "editRenameList", QStringLiteral("Rena&me resource list..."),
                          &HeaderCommands::editRenameList_Click);
    editRemoveList = make(menu, "editRemoveList", QStringLiteral("Remo&ve resource list"),
                          &HeaderCommands::editRemoveList_Click);
}

QAction* HeaderCommands::make(QMenu& menu, const char* name, const QString& text,
                              void (HeaderCommands::*slot)())
{
    // The window owns the actions, where its other commands are found.
    auto* action = new QAction(text, &m_window);
    action->setObjectName(QLatin1String(name));
    menu.addAction(action);
    connect(action, &QAction::triggered, this, slot);
    return action;
}

// List commands need only an idle editor; the other four also need version to equal 5. Example:
// idle with version 4 enables only the three list commands.
void HeaderCommands::setEnabled(bool idle, int version)
{
    for (QAction* action : {editAddList, editRenameList, editRemoveList})
        action->setEnabled(idle);
    for (QAction* action : {editInternalId, editInternalName, editAddRequired, editRemoveRequired})
        action->setEnabled(idle && version == 5);
}

void HeaderCommands::showProblem(const QString& text)
{
    m_prompter.message(&m_window, text, kTitle, Prompter::Buttons::Ok, Prompter::Icon::Warning);
}

QString HeaderCommands::askText(const QString& prompt, const QString& initial)
{
    return m_prompter.input(&m_window, prompt, kTitle, initial);
}

bool HeaderCommands::askNumber(const QString& prompt, unsigned initial, unsigned& value)
{
    // An empty answer is taken as giving up, and returns false without a warning.
    const QString text = askText(prompt, QString::number(initial));
    if (text.isEmpty())
        return false;
    bool ok = false;
    // toUInt fails on signs, stray characters or values above the unsigned range, such as "12a" or
    // "-3". value is still written, but the caller ignores it when false is returned.
    value = text.trimmed().toUInt(&ok);
    if (!ok) {
        showProblem(QStringLiteral("'") + text + QStringLiteral("' is not a number."));
        return false;
    }
    return true;
}

void HeaderCommands::editInternalId_Click()
{
    unsigned value = 0;
    // The prompt starts from the current ID, so accepting it unchanged still makes a change.
    if (!askNumber(QStringLiteral("Internal ID:"), m_document().state().internalId, value))
        return;
    m_change(QStringLiteral("Set the internal ID"),
             [&](ArchiveDocument& document) { return document.setInternalId(value); });
}

void HeaderCommands::editInternalName_Click()
{
    const QString text = askText(QStringLiteral("Internal name (at most 15 bytes):"),
                                 fromArchive(nameFieldText(m_document().state().internalName)));
    std::string name;
    // The 15-byte limit in the prompt is not checked here. A character above U+00FF, such as
    // U+20AC, is refused before the document is touched.
    if (text.isEmpty())
        return;
    if (!toArchive(text, name)) {
        showProblem(
            QStringLiteral("The name has a character the archive cannot hold (its names are Latin-1)."));
        return;
    }
    m_change(QStringLiteral("Set the internal name"),
             [&](ArchiveDocument& document) { return document.setInternalName(name); });
}

void HeaderCommands::editAddRequired_Click()
{
    const QString text =
        askText(QStringLiteral("Required archive as ID:NAME (such as 0:warzone):"), QString());
    if (text.isEmpty())
        return;
    std::string latin1;
    RequiredRecord required;
    // Non-Latin-1 text and text that does not parse as ID:NAME get the same explanation.
    if (!toArchive(text, latin1) || !ArchiveDocument::requiredFromText(latin1, required)) {
        showProblem(
            QStringLiteral("A required archive is given as ID:NAME, a number and a name of at most 15 "
                           "Latin-1 bytes, such as 0:warzone; not '") +
            text + QStringLiteral("'."));
        return;
    }
    // The whole list is replaced, so undo restores it exactly, order included.
    std::vector<RequiredRecord> all = m_document().state().required;
    all.push_back(required);
    m_change(QStringLiteral("Add a required archive"),
             [&](ArchiveDocument& document) { return document.setRequired(all); });
}

void HeaderCommands::editRemoveRequired_Click()
{
    const int row = m_required.currentRow();
    if (row < 0)
        return;
    std::vector<RequiredRecord> all = m_document().state().required;
    // The widget's row is used as the index into state().required, so the widget must list the
    // records in that order.
    all.erase(all.begin() + row);
    m_change(QStringLiteral("Remove a required archive"),
             [&](ArchiveDocument& document) { return document.setRequired(all); });
}

void HeaderCommands::editAddList_Click()
{
    const QString text = askText(QStringLiteral("Name of the new resource list:"), QStringLiteral(".wrf"));
    std::string name;
    // Here, unlike the internal name, an unrepresentable name is dropped without a warning.
    if (text.isEmpty() || !toArchive(text, name))
        return;
    if (m_change(QStringLiteral("Add the list ") + text,
                 [&](ArchiveDocument& document) { return document.addList(name); }))
        m_lists.setCurrentRow(m_lists.count() - 1);
}

void HeaderCommands::editRenameList_Click()
{
    const int row = m_lists.currentRow();
    if (row < 0)
        return;
    const QString text = askText(QStringLiteral("New name of the resource list:"),
                                 fromArchive(m_document().state().lists[static_cast<std::size_t>(row)].name));
    std::string name;
    if (text.isEmpty() || !toArchive(text, name))
        return;
    m_change(QStringLiteral("Rename the list"), [&](ArchiveDocument& document) {
        return document.renameList(static_cast<std::size_t>(row), name);
    });
}

void HeaderCommands::editRemoveList_Click()
{
    const int row = m_lists.currentRow();
    if (row < 0)
        return;
    const DocumentList& list = m_document().state().lists[static_cast<std::size_t>(row)];
    // An empty list is removed without asking. For a list with entries, any answer but Yes (No
    // being the default) cancels the removal.
    if (!list.entries.empty() &&
        m_prompter.message(
            &m_window,
            QStringLiteral("The resource list ") + fromArchive(list.name) +
                QStringLiteral(" holds %1 entries, which go with it.\rRemove it?").arg(list.entries.size()),
            kTitle, Prompter::Buttons::YesNoDefaultNo, Prompter::Icon::Question) != Prompter::Answer::Yes)
        return;
    m_change(QStringLiteral("Remove the list"),
             [&](ArchiveDocument& document) { return document.removeList(static_cast<std::size_t>(row)); });
}

} // namespace tallowmere
