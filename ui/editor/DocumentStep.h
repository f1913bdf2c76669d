#pragma once

#include "pack/ArchiveDocument.h"

#include <QUndoCommand>

#include <functional>

namespace tallowmere {

// One step of the editor's history: what a change already made did to the document, to be taken
// back and made again. The document is asked for each time, as a save puts a new one in place
// (after clearing the history).
class DocumentStep final : public QUndoCommand
{
public:
    DocumentStep(const QString& text, DocumentChange change, std::function<ArchiveDocument&()> document,
                 std::function<void()> refresh)
        : QUndoCommand(text), m_change(std::move(change)), m_document(std::move(document)),
          m_refresh(std::move(refresh))
    {}
    void undo() override
    {
        m_document().undo(m_change);
        m_refresh();
    }
    void redo() override
    {
        // The change is made before the step is pushed; only a redo puts it back.
        if (m_done) {
            m_document().redo(m_change);
            m_refresh();
        }
        m_done = true;
    }

private:
    DocumentChange m_change;
    std::function<ArchiveDocument&()> m_document;
    std::function<void()> m_refresh;
    bool m_done = false;
};

} // namespace tallowmere
