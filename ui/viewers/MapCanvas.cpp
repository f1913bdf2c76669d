/*
 * Holds one picture and shows it at m_scale screen pixels per picture pixel, with its top left
 * corner at m_offset. fit, zoom, a drag and a resize each change the scale or the offset and then
 * pass through clampOffset, which keeps the picture either centred or edge to edge. Each change
 * except a resize ends in update() and viewChanged. m_fitted records whether the view still
 * follows the widget's size, and a zoom or a real pan clears it.
 */
#include "ui/viewers/MapCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tallowmere {

MapCanvas::MapCanvas(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(160, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setBackgroundRole(QPalette::Dark);
    // The palette's Dark colour shows in the bands left beside a centred picture, and over the
    // whole widget when there is no picture.
    setAutoFillBackground(true);
    setCursor(Qt::OpenHandCursor);
}

QSize MapCanvas::sizeHint() const
{
    return {512, 512};
}

void MapCanvas::setPicture(const QImage& picture)
{
    m_picture = picture;
    fit();
}

void MapCanvas::clear()
{
    m_picture = QImage();
    fit();
}

double MapCanvas::fitScale() const
{
    // With no picture the scale stays at 1, which clampOffset pairs with a zero offset.
    if (m_picture.isNull())
        return 1.0;
    // The smaller of the two ratios keeps both sides in view: an 800×600 widget and a 1600×800
    // picture give min(0.5, 0.75) = 0.5.
    return std::min(static_cast<double>(width()) / m_picture.width(),
                    static_cast<double>(height()) / m_picture.height());
}

// Zooming out stops where the whole picture is in view, or at its own size for a small one.
double MapCanvas::leastScale() const
{
    return std::min(fitScale(), 1.0);
}

// Zooming in stops at kMostScale, or where a small picture already is when fitted.
double MapCanvas::mostScale() const
{
    return std::max(fitScale(), kMostScale);
}

void MapCanvas::fit()
{
    m_fitted = true;
    m_scale = fitScale();
    clampOffset();
    update();
    emit viewChanged();
}

QPointF MapCanvas::pictureAt(QPointF at) const
{
    return (at - m_offset) / m_scale;
}

void MapCanvas::zoom(double notches, QPointF at)
{
    if (m_picture.isNull() || notches == 0)
        return;
    // Worked case: with the pointer at (100, 0), offset 0 and scale 1, the held picture point is
    // 100. One notch raises the scale to 1.25 and the offset becomes 100 − 125 = −25, so the same
    // point stays under the pointer until clampOffset trims it.
    const QPointF held = pictureAt(at);
    // pow lets fractional notches from fine-grained wheels zoom by part of a step, and the clamp
    // keeps the result between leastScale and mostScale.
    m_scale = std::clamp(m_scale * std::pow(kZoomPerNotch, notches), leastScale(), mostScale());
    m_offset = at - held * m_scale;
    m_fitted = false;
    clampOffset();
    update();
    emit viewChanged();
}

void MapCanvas::clampOffset()
{
    if (m_picture.isNull()) {
        m_offset = QPointF();
        return;
    }
    const auto clampSide = [](double offset, double shown, double room) {
        if (shown <= room)
            return (room - shown) / 2;
        // Example: a 1000-pixel side in an 800-pixel widget may sit anywhere from −200 to 0.
        return std::clamp(offset, room - shown, 0.0);
    };
    m_offset.setX(clampSide(m_offset.x(), m_picture.width() * m_scale, width()));
    m_offset.setY(clampSide(m_offset.y(), m_picture.height() * m_scale, height()));
}

void MapCanvas::paintEvent(QPaintEvent* event)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    // Smooth when shrinking, so thin features still show; square pixels when enlarging, so
    // each tile stays sharp.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_scale < 1.0);
    // Only the picture's part under the area to paint is scaled.
    const QRectF area =
        QRectF(event->rect())
            .intersected(QRectF(m_offset, QSizeF(m_picture.width() * m_scale, m_picture.height() * m_scale)));
    // The area is empty when the region to paint lies wholly in the bands beside the picture.
    if (area.isEmpty())
        return;
    const QPointF from = pictureAt(area.topLeft());
    const QPointF to = pictureAt(area.bottomRight());
    // Whole picture pixels, so that the scaled pixels line up with those around them.
    const QRectF source(QPointF(std::floor(from.x()), std::floor(from.y())),
                        QPointF(std::min<double>(std::ceil(to.x()), m_picture.width()),
                                std::min<double>(std::ceil(to.y()), m_picture.height())));
    // The target is worked out again from the rounded source, so it matches those whole pixels
    // rather than the area to paint.
    const QRectF target(m_offset + source.topLeft() * m_scale, source.size() * m_scale);
    painter.drawImage(target, m_picture, source);
}

void MapCanvas::resizeEvent(QResizeEvent*)
{
    if (m_fitted) {
        // A fitted view refits to the new size. Otherwise the scale is only raised to the new
        // least scale, so a zoomed view keeps its zoom.
        m_scale = fitScale();
    } else if (m_scale < leastScale()) {
        m_scale = leastScale();
    }
    clampOffset();
    emit viewChanged();
}

void MapCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_dragFrom = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void MapCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const QPointF at = event->position();
    const QPointF before = m_offset;
    m_offset += at - m_dragFrom;
    m_dragFrom = at;
    clampOffset();
    // Only a real move unfits the view: dragging a picture that is already centred on both sides
    // leaves it fitted.
    if (m_offset != before) {
        m_fitted = false;
        update();
        emit viewChanged();
    }
}

void MapCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
}

void MapCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        fit();
}

void MapCanvas::wheelEvent(QWheelEvent* event)
{
    // angleDelta counts eighths of a degree, 120 to a usual wheel step. A purely horizontal scroll
    // gives 0 and is left unaccepted.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0)
        return;
    zoom(notches, event->position());
    event->accept();
}

} // namespace tallowmere
