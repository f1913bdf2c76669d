#pragma once

#include "archive/ListTextFilter.h"

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;

namespace tallowmere {

// The quick filter at the right end of the toolbar: a field (placeholder "Filter") whose text
// narrows the file list, live, to the lines whose file, type or directory holds it, without
// regard to case, on top of the View menu's filters. Esc in the field clears it; Ctrl+I (the
// View menu's "Filter") puts the cursor into it. While it holds a text, "N of M" beside it says
// how many of the lines the view filters let through it shows.
//
// It sits on the toolbar without being one of its items, so the toolbar's buttons keep their
// places and its list of buttons stays as it is. It takes the room right of the last button, up
// to its preferred width; in a window too narrow for its smallest width it hides. A filter that
// holds a text still shows that it is there: a small marker with the counts takes the field's
// place (a click brings the field out), or, where even that has no room, the toolbar's overflow
// button is marked.
class QuickFilter final : public QWidget
{
    Q_OBJECT

public:
    explicit QuickFilter(QToolBar* toolbar);

    // The test the list's fill applies to each line.
    ListTextFilter predicate() const;
    QString text() const;
    // The counts beside the field: `shown` of `listed` lines. Negative `listed`: no list to count.
    void showCounts(int shown, int listed);
    // The View menu's "Filter": moves the keyboard focus into the field.
    QAction* focusAction() const { return m_focus; }

signals:
    // The text changed: the list is to be filled again.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    // The marker of a filter whose field is hidden: shown in the `room` pixels right of the last
    // button, or on the overflow button; `active` false takes it away.
    void placeMarker(bool active, int room);

    QToolBar* m_toolbar;
    QLineEdit* m_field;
    QLabel* m_count;
    QToolButton* m_marker;
    QAction* m_focus;
    bool m_counting = false; // the field holds a text and there is a list to count
    bool m_summoned = false; // brought out by Ctrl+I, until the field loses the focus
};

} // namespace tallowmere
