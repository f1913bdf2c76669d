#pragma once

#include "formats/PieModel.h"
#include "render/ModelRenderer.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class QAction;
class QCheckBox;
class QThread;
class QComboBox;
class QLabel;
class QToolButton;

namespace tallowmere {

class Prompter;

// The first, coarse picture is drawn at this fraction of the canvas's width and height.
inline constexpr int kCoarseDivisor = 4;

// The drawing surface of the model view: the renderer's picture at the widget's size, turned by
// dragging and zoomed with the wheel. Pictures are drawn on a worker thread, a coarse one first,
// so the window keeps answering whatever the model costs: a new view cancels the drawing under
// way, and a drawing stops at kInteractiveRenderBudget.
class ModelCanvas final : public QWidget
{
    Q_OBJECT

public:
    explicit ModelCanvas(QWidget* parent = nullptr);
    ~ModelCanvas() override;

    void setModel(const PieModel* model, const QImage* texture);
    // Draws the same model again with another texture (the page in another player's colour).
    void setTexture(const QImage& texture);
    ModelRenderOptions& options() { return m_options; }
    const ModelRenderOptions& options() const { return m_options; }
    // Draws again with the options as they are now.
    void redraw();
    // The last picture drawn at the canvas's size for the options as they are now; null while it
    // is being drawn.
    const QImage& picture() const { return m_picture; }
    // Whether that picture holds every polygon (false when the budget ran out: the canvas then
    // says partialNote() over it).
    bool pictureComplete() const { return m_complete; }
    static QString partialNote();

signals:
    void viewChanged();
    // A picture for the current view arrived: coarse first, then at full size.
    void pictureReady();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Job;
    void startDrawing();
    void pictureDrawn(quint64 generation, const QImage& picture, bool full, bool complete);
    void jobFinished();
    void cancelDrawing();

    std::shared_ptr<const PieModel> m_model;
    std::shared_ptr<const QImage> m_texture;
    ModelRenderOptions m_options;
    QImage m_picture; // full size, for m_generation
    QImage m_shown;   // what paintEvent draws: the picture, or a coarse one, or an older one
    bool m_complete = true;
    bool m_dragging = false;
    QPoint m_dragFrom;
    quint64 m_generation = 0; // counts the views asked for
    std::shared_ptr<Job> m_job;
    QThread* m_thread = nullptr;
    bool m_again = false; // a view was asked for while a drawing ran
};

// The viewer's "Model" form: the model drawn by the software renderer, with a choice of level and
// team colour (the player's colour on a masked page, or the frame of animated polygons),
// wireframe and connectors as toggles, and a reset to the first view.
//
// The canvas's right-click menu copies the picture as shown, saves it as a PNG, or exports the
// model as OBJ with its texture page and material beside it, written as the command line's
// `render` and `convert` write them. The save dialogs and messages go through the prompter given
// by setPrompter; without one the two saves are disabled.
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
    // Where the model came from: the entry's name and row, for the file names offered and the
    // OBJ's comment, and the archive's path, which no save may replace.
    void setOrigin(const std::string& entryName, int row, const std::string& archivePath);
    void setPrompter(Prompter& prompter);

    ModelCanvas* canvas() const { return modelCanvas; }
    // "PIE 3, 228 points, 126 polygons, 1 level"
    QString summary() const;

private:
    void modelReset_Click();
    void modelLevel_Changed(int index);
    void modelTeam_Changed(int index);
    void modelWireframe_Toggled(bool on);
    void modelConnectors_Toggled(bool on);
    void modelCopyPicture_Click();
    void modelSavePicture_Click();
    void modelExportObj_Click();
    void updateActions();
    // The save dialog's answer: a path ending in `extension` (".png"), or empty when cancelled.
    QString askSavePath(const QString& title, const QString& extension, const QString& filter);
    // Shows why a save failed; returns whether it succeeded.
    bool reportSave(const std::string& error, const QString& title);

    // The texture coloured for the chosen player; the page and mask it is made from.
    void colourTexture();

    PieModel m_model;
    QImage m_page;
    QImage m_teamMask;
    QImage m_texture;
    std::string m_entryName;
    int m_row = -1;
    std::string m_archivePath;
    QString m_saveFolder;
    Prompter* m_prompter = nullptr;

    QComboBox* modelLevel = nullptr;
    QComboBox* modelTeam = nullptr;
    QCheckBox* modelWireframe = nullptr;
    QCheckBox* modelConnectors = nullptr;
    QToolButton* modelReset = nullptr;
    ModelCanvas* modelCanvas = nullptr;
    QLabel* modelNote = nullptr;
    QAction* modelCopyPicture = nullptr;
    QAction* modelSavePicture = nullptr;
    QAction* modelExportObj = nullptr;
};

} // namespace tallowmere
