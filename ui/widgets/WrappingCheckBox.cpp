/*
 * Draws a check box with a word-wrapped caption. captionRect asks the style for the contents area
 * and captionFlags builds the text flags, honouring the style's underline-shortcut hint.
 * heightForWidth and paintEvent both use that rect and those flags, so the measured height matches
 * the painted text. fitHeight only ever grows the box.
 */
#include "ui/widgets/WrappingCheckBox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace tallowmere {

QRect WrappingCheckBox::captionRect(const QRect& box) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = box;
    return style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
}

int WrappingCheckBox::captionFlags() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    // When the style does not underline shortcuts, "&Open" is drawn as "Open" with no underline.
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
        flags |= Qt::TextHideMnemonic;
    return flags;
}

int WrappingCheckBox::heightForWidth(int width) const
{
    // Only the width matters here: the style's contents rect gives the width left to the caption
    // beside the indicator.
    const QRect caption = captionRect(QRect(0, 0, width, 1));
    const int textHeight =
        fontMetrics().boundingRect(QRect(0, 0, caption.width(), 100000), captionFlags(), text()).height();
    // One short caption line can be lower than the indicator, which then sets the height.
    return std::max(textHeight, style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this));
}

void WrappingCheckBox::fitHeight()
{
    // Taking the larger of the two heights means a box laid out taller than its caption needs
    // keeps that height.
    resize(width(), std::max(height(), heightForWidth(width())));
}

void WrappingCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);

    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);

    const QRect caption = captionRect(rect());
    const int flags = captionFlags();
    style()->drawItemText(&painter, caption, flags, option.palette, isEnabled(), text(),
                          QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame hugs the drawn text, 1 pixel wider on each side, and is clipped to the
        // widget so it never reaches outside it.
        focus.rect = fontMetrics().boundingRect(caption, flags, text()).adjusted(-1, 0, 1, 0) & rect();
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

} // namespace tallowmere
