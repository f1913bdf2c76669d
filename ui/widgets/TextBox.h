#pragma once

#include <QLineEdit>
#include <QString>

namespace tallowmere {

// Fills a text box and shows its text from the first character, as a text box filled by the
// program always did. QLineEdit::setText leaves the cursor, and so the view, at the end: a text
// longer than the box showed its tail, "4967295" for 4294967295.
inline void setTextFromStart(QLineEdit* box, const QString& text)
{
    box->setText(text);
    box->setCursorPosition(0);
}

} // namespace tallowmere
