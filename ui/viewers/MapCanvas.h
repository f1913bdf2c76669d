#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

namespace tallowmere {

// The map's picture, drawn once and shown scaled: fitted to the widget at first, and kept fitted
// while the window grows or shrinks, until the wheel zooms (about the point under the pointer) or
// a drag pans. A double click fits it again. Only the part in view is scaled for each paint.
class MapCanvas final : public QWidget
{
    Q_OBJECT

public:
    // The closest zoom: screen pixels per picture pixel.
    static constexpr double kMostScale = 16.0;
    static constexpr double kZoomPerNotch = 1.25;

    explicit MapCanvas(QWidget* parent = nullptr);

    // Shows `picture`, fitted.
    void setPicture(const QImage& picture);
    void clear();
    // Back to the fitted view.
    void fit();

    // Screen pixels per picture pixel, and where the picture's top left corner is drawn.
    double scale() const { return m_scale; }
    QPointF offset() const { return m_offset; }
    bool fitted() const { return m_fitted; }
    // The picture's point under widget point `at`.
    QPointF pictureAt(QPointF at) const;
    // Zooms by `notches` wheel steps (negative: out), keeping the picture's point under `at` there.
    void zoom(double notches, QPointF at);

    QSize sizeHint() const override;

signals:
    void viewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    double fitScale() const;
    double leastScale() const;
    double mostScale() const;
    // Keeps the picture in view: centred along a side where it is smaller than the widget, and
    // otherwise with no gap at either edge.
    void clampOffset();

    // Shared with the caller's picture, not copied.
    QImage m_picture;
    double m_scale = 1.0;
    QPointF m_offset;
    bool m_fitted = true;
    bool m_dragging = false;
    QPointF m_dragFrom;
};

} // namespace tallowmere
