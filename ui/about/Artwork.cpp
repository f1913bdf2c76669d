/*
 * Paints the splash picture entirely in code. It draws a graded sky, then a glowing sun partly
 * hidden by a ridge of hills, then a box drawn by paintBox at the left. Beside the box come the
 * title and two lines of text, with the version at the bottom. Each layer is painted over the ones
 * before it, so the drawing order decides what covers what.
 */
#include "ui/about/Artwork.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace tallowmere {
namespace {

// An archive box seen slightly from above, its lid open a crack, in a square of side `size`.
void paintBox(QPainter& painter, const QRectF& square)
{
    const qreal s = square.width();
    const QPointF o = square.topLeft();
    // Maps fractions of the square's side to points: for the splash's 150-pixel square at (36,
    // 60), at(0.12, 0.40) is (54, 120).
    auto at = [&](qreal x, qreal y) { return o + QPointF(x * s, y * s); };

    QPainterPath front;
    front.moveTo(at(0.12, 0.40));
    front.lineTo(at(0.62, 0.48));
    front.lineTo(at(0.62, 0.92));
    front.lineTo(at(0.12, 0.82));
    front.closeSubpath();
    QPainterPath side;
    side.moveTo(at(0.62, 0.48));
    side.lineTo(at(0.90, 0.36));
    side.lineTo(at(0.90, 0.78));
    side.lineTo(at(0.62, 0.92));
    side.closeSubpath();
    QPainterPath lid;
    lid.moveTo(at(0.12, 0.40));
    lid.lineTo(at(0.40, 0.26));
    lid.lineTo(at(0.90, 0.36));
    lid.lineTo(at(0.62, 0.48));
    lid.closeSubpath();

    // Outline widths scale with the side, giving 3.75 pixels for a 150-pixel box.
    painter.setPen(QPen(QColor(40, 30, 20), s / 40.0));
    painter.setBrush(QColor(196, 150, 84));
    painter.drawPath(front);
    painter.setBrush(QColor(150, 108, 56));
    painter.drawPath(side);
    painter.setBrush(QColor(226, 190, 126));
    // The lid is drawn last, so its outline lies over the edges it shares with the front and the
    // side.
    painter.drawPath(lid);

    // The hash mark on the front: archives name their files by hashes.
    painter.setPen(QPen(QColor(70, 40, 20), s / 22.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(at(0.28, 0.52), at(0.25, 0.78));
    painter.drawLine(at(0.44, 0.55), at(0.41, 0.81));
    painter.drawLine(at(0.18, 0.60), at(0.54, 0.66));
    painter.drawLine(at(0.17, 0.71), at(0.53, 0.77));
}

} // namespace

QPixmap splashPicture()
{
    QPixmap picture(520, 316);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, 316);
    sky.setColorAt(0.0, QColor(18, 28, 44));
    sky.setColorAt(0.65, QColor(58, 72, 84));
    sky.setColorAt(1.0, QColor(120, 96, 64));
    painter.fillRect(picture.rect(), sky);

    // A low sun behind a ridge of hills.
    QRadialGradient sun(QPointF(400, 236), 90);
    sun.setColorAt(0.0, QColor(255, 214, 140, 230));
    sun.setColorAt(1.0, QColor(255, 214, 140, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sun);
    // The sun is drawn before the ridge, which then covers its lower part.
    painter.drawEllipse(QPointF(400, 236), 90, 90);
    QPainterPath ridge;
    ridge.moveTo(0, 316);
    ridge.lineTo(0, 250);
    ridge.cubicTo(90, 210, 160, 262, 250, 236);
    ridge.cubicTo(330, 214, 420, 258, 520, 228);
    ridge.lineTo(520, 316);
    ridge.closeSubpath();
    painter.setBrush(QColor(44, 36, 30));
    painter.drawPath(ridge);

    // The box spans x 36 to 186, to the left of the text, which starts at 200.
    paintBox(painter, QRectF(36, 60, 150, 150));

    painter.setPen(QColor(240, 232, 214));
    QFont title(QStringLiteral("Sans Serif"));
    title.setBold(true);
    // As large as the room beside the box allows, whatever font the system substitutes.
    for (int size = 50; size > 20; size -= 2) {
        title.setPixelSize(size);
        if (QFontMetrics(title).horizontalAdvance(QStringLiteral("Tallowmere")) <= 300)
            break;
    }
    painter.setFont(title);
    // The 310-pixel box leaves room for a title up to 300 pixels wide.
    painter.drawText(QRectF(200, 78, 310, 64), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Tallowmere"));
    QFont line(QStringLiteral("Sans Serif"));
    line.setPixelSize(17);
    painter.setFont(line);
    painter.setPen(QColor(214, 204, 184));
    painter.drawText(QRectF(204, 142, 306, 24), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("WDG archive browser"));
    painter.drawText(QRectF(204, 166, 306, 24), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("for Warzone 2100 data archives"));
    line.setPixelSize(13);
    painter.setFont(line);
    painter.setPen(QColor(190, 180, 160));
    // The version sits right-aligned in a strip along the bottom edge.
    painter.drawText(QRectF(16, 286, 488, 20), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Version %1.%2%3")
                         .arg(TALLOWMERE_VERSION_MAJOR)
                         .arg(TALLOWMERE_VERSION_MINOR)
                         .arg(TALLOWMERE_VERSION_PATCH));
    return picture;
}

} // namespace tallowmere
