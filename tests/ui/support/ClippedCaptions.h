#pragma once

#include "ui/widgets/WrappingCheckBox.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <string>
#include <vector>

namespace tallowmere::testing {

// The names of the captioned controls under `window` whose caption does not fit the room the
// style gives it, so that part of it would be cut off: labels, push buttons, check boxes, option
// buttons and frames. A caption fits when its width (without the access-key marker) and its
// height fit the control's caption area; a word-wrapping label or check box needs its wrapped
// lines to fit.
inline std::vector<std::string> clippedCaptions(const QWidget& window)
{
    auto plain = [](QString text) {
        text.replace(QLatin1String("&&"), QLatin1String("\x01"));
        text.remove(QLatin1Char('&'));
        text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
        return text;
    };
    auto fits = [](const QFontMetrics& metrics, const QRect& area, const QString& text, bool wrap) {
        if (!wrap)
            return metrics.horizontalAdvance(text) <= area.width() && metrics.height() <= area.height();
        const QRect needed = metrics.boundingRect(QRect(0, 0, area.width(), 100000), Qt::TextWordWrap, text);
        return needed.width() <= area.width() && needed.height() <= area.height();
    };

    std::vector<std::string> clipped;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        const QFontMetrics metrics = widget->fontMetrics();
        bool ok = true;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (label->text().isEmpty())
                continue;
            ok = fits(metrics, label->contentsRect(), plain(label->text()), label->wordWrap());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            QStyle::SubElement area = QStyle::SE_PushButtonContents;
            if (qobject_cast<const QCheckBox*>(button))
                area = QStyle::SE_CheckBoxContents;
            else if (qobject_cast<const QRadioButton*>(button))
                area = QStyle::SE_RadioButtonContents;
            else if (!qobject_cast<const QPushButton*>(button))
                continue; // tool buttons show pictures only
            const QRect room = button->style()->subElementRect(area, &option, button);
            ok = fits(metrics, room, plain(button->text()), qobject_cast<const WrappingCheckBox*>(button));
        } else if (const auto* frame = qobject_cast<const QGroupBox*>(widget)) {
            ok = metrics.horizontalAdvance(plain(frame->title())) <= frame->width();
        } else {
            continue;
        }
        if (!ok)
            clipped.push_back(widget->objectName().toStdString());
    }
    return clipped;
}

} // namespace tallowmere::testing
