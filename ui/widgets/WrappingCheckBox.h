#pragma once

#include <QCheckBox>

namespace tallowmere {

// A check box whose caption breaks onto further lines when it is wider than the box, as captions
// did in the window system the dialogs were laid out for. Its text stays the caption as given.
class WrappingCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    using QCheckBox::QCheckBox;

    bool hasHeightForWidth() const override { return true; }
    // The height the wrapped caption (or the indicator, if taller) needs at `width`.
    int heightForWidth(int width) const override;
    // Makes the box tall enough for its wrapped caption; it never gets lower than it is.
    void fitHeight();

protected:
    void paintEvent(QPaintEvent* event) override;
    // The whole box, caption lines included, takes clicks.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QRect captionRect(const QRect& box) const;
    int captionFlags() const;
};

} // namespace tallowmere
