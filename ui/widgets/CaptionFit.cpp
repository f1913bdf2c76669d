/*
 * Widens a push button to fit its caption as drawn, with mnemonic ampersands removed, plus the
 * style's button margin and twice its frame width. It moves the left edge and keeps the right one,
 * and leaves a button that is already wide enough untouched.
 */
#include "ui/widgets/CaptionFit.h"

#include <QPushButton>
#include <QStyle>

namespace tallowmere {

void widenToCaption(QPushButton* button)
{
    QString caption = button->text();
    // A doubled ampersand shows as one literal '&', so it is parked as \x01 while single mnemonic
    // markers are removed: "Save && E&xit" is measured as "Save & Exit".
    caption.replace(QLatin1String("&&"), QLatin1String("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    // The caption, the style's margin around it and the button's frame.
    const QStyle* style = button->style();
    const int needed = button->fontMetrics().horizontalAdvance(caption) +
                       style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                       2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    if (needed <= button->width())
        return;
    const QRect geometry = button->geometry();
    button->setGeometry(geometry.right() + 1 - needed, geometry.top(), needed, geometry.height());
}

} // namespace tallowmere
