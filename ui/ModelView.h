#pragma once

#include "formats/PieModel.h"
#include "render/ModelRenderer.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;

namespace tallowmere {

// The drawing surface of the model view: the renderer's picture at the widget's size, turned by
// dragging and zoomed with the wheel.
class ModelCanvas final : public QWidget
{
    Q_OBJECT

public:
    explicit ModelCanvas(QWidget* parent = nullptr);

    void setModel(const PieModel* model, const QImage* texture);
    ModelRenderOptions& options() { return m_options; }
    const ModelRenderOptions& options() const { return m_options; }
    // Draws again with the options as they are now.
    void redraw();
    // The picture last drawn (the renderer's, as shown).
    const QImage& picture() const { return m_picture; }

signals:
    void viewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    const PieModel* m_model = nullptr;
    const QImage* m_texture = nullptr;
    ModelRenderOptions m_options;
    QImage m_picture;
    bool m_stale = true;
    bool m_dragging = false;
    QPoint m_dragFrom;
};

// The viewer's "Model" form: the model drawn by the software renderer, with a choice of level and
// team colour (the player's colour on a masked page, or the frame of animated polygons),
// wireframe and connectors as toggles, and a reset to the first view.
class ModelView final : public QWidget
{
    Q_OBJECT

public:
    explicit ModelView(QWidget* parent = nullptr);
    ~ModelView() override;

    // Shows `model` textured with `texture`; a null texture draws it grey and says `note`. With a
    // team colour mask, the chosen player's colour is laid on the texture where the mask says. The
    // team colour choice is offered only where it changes something: a mask, or animated polygons.
    void setModel(const PieModel& model, const QImage& texture, const QString& note,
                  const QImage& teamMask = QImage());
    void clear();

    ModelCanvas* canvas() const { return modelCanvas; }
    // "PIE 3, 228 points, 126 polygons, 1 level"
    QString summary() const;

private:
    void modelReset_Click();
    void modelLevel_Changed(int index);
    void modelTeam_Changed(int index);
    void modelWireframe_Toggled(bool on);
    void modelConnectors_Toggled(bool on);

    // The texture coloured for the chosen player; the page and mask it is made from.
    void colourTexture();

    PieModel m_model;
    QImage m_page;
    QImage m_teamMask;
    QImage m_texture;

    QComboBox* modelLevel = nullptr;
    QComboBox* modelTeam = nullptr;
    QCheckBox* modelWireframe = nullptr;
    QCheckBox* modelConnectors = nullptr;
    QToolButton* modelReset = nullptr;
    ModelCanvas* modelCanvas = nullptr;
    QLabel* modelNote = nullptr;
};

} // namespace tallowmere
