/*
 * Paints the program icon on a 32-unit grid scaled to each requested size: a crate with a band, a
 * clasp and a "T" on the lid. Several sizes are gathered into one QIcon.
 */
#include "ui/about/ProgramIcon.h"

#include <QPainter>

namespace tallowmere {

QPixmap programPixmap(int size)
{
    QPixmap pixmap(size, size);
    // The transparent fill lets the background show around the rounded corners.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // At size 16 the factor is 0.5, so the 26-unit body becomes 13 pixels wide.
    painter.scale(size / 32.0, size / 32.0);

    // The crate's body and lid.
    painter.setPen(QPen(QColor(0x3b, 0x2a, 0x14), 1.2));
    painter.setBrush(QColor(0xb8, 0x86, 0x3b));
    painter.drawRoundedRect(QRectF(3, 9, 26, 20), 2.5, 2.5);
    painter.setBrush(QColor(0xd9, 0xa4, 0x52));
    painter.drawRoundedRect(QRectF(2, 4, 28, 7), 2, 2);

    // The metal band and its clasp.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x6e, 0x76, 0x7d));
    painter.drawRect(QRectF(3, 16, 26, 3));
    painter.setBrush(QColor(0xc9, 0xd1, 0xd8));
    painter.drawRect(QRectF(14, 14.5, 4, 6));

    // The "T" on the lid.
    painter.setBrush(QColor(0x3b, 0x2a, 0x14));
    painter.drawRect(QRectF(11, 5.5, 10, 2));
    painter.drawRect(QRectF(15, 5.5, 2, 4.5));
    painter.end();
    return pixmap;
}

QIcon programIcon()
{
    QIcon icon;
    // Having several sizes lets the icon use a drawn pixmap close to the size asked for, instead
    // of scaling a single one.
    for (const int size : {16, 24, 32, 48, 64})
        icon.addPixmap(programPixmap(size));
    return icon;
}

} // namespace tallowmere
