/*
 * Shows a PIE model through the software renderer. ModelCanvas holds the render options and
 * pointers to a model and a texture. It renders a fresh picture whenever the options or its size
 * change, and turns dragging and the wheel into yaw, pitch and zoom. ModelView owns the model, its
 * texture page, the team mask and the coloured texture, and keeps the canvas pointed at them. Its
 * level, team, wireframe, connector and reset controls set the canvas options and redraw after
 * each change.
 */
#include "ui/ModelView.h"

#include "render/TeamColour.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tallowmere {
namespace {

// Half a degree of turn or tilt for each pixel dragged.
constexpr float kDegreesPerPixel = 0.5f;
// Each wheel notch multiplies or divides the zoom by this factor.
constexpr float kZoomPerNotch = 1.15f;

} // namespace

ModelCanvas::ModelCanvas(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(160, 120);
    setCursor(Qt::OpenHandCursor);
    setFocusPolicy(Qt::ClickFocus);
}

void ModelCanvas::setModel(const PieModel* model, const QImage* texture)
{
    // Only pointers are kept, so the model and texture must stay alive while set, or be replaced
    // by setModel(nullptr, nullptr) first.
    m_model = model;
    m_texture = texture;
    redraw();
}

void ModelCanvas::redraw()
{
    // Without a model the picture stays stale, so each paint tries again and shows only the
    // background colour.
    m_stale = true;
    if (m_model) {
        // Rendering at the widget's size lets paintEvent see from a size mismatch that the picture
        // is out of date.
        m_options.size = size();
        m_picture = renderModel(*m_model, m_texture ? *m_texture : QImage(), m_options);
        m_stale = false;
    } else {
        m_picture = QImage();
    }
    update();
    emit viewChanged();
}

void ModelCanvas::paintEvent(QPaintEvent*)
{
    // Renders on demand when a resize, or the lack of a model, left the picture out of date.
    if (m_stale || m_picture.size() != size())
        redraw();
    QPainter painter(this);
    if (m_picture.isNull())
        painter.fillRect(rect(), QColor::fromRgb(kModelBackground));
    else
        painter.drawImage(0, 0, m_picture);
}

void ModelCanvas::resizeEvent(QResizeEvent*)
{
    // Only marks the picture out of date, so paintEvent renders once however many resizes came
    // before it.
    m_stale = true;
}

void ModelCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_dragFrom = event->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
}

void ModelCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const QPoint at = event->position().toPoint();
    const QPoint moved = at - m_dragFrom;
    // The start point moves with each event, so every move turns the model by its own distance
    // only.
    m_dragFrom = at;
    // Across turns the model about its vertical axis, down tilts the view, short of upside down.
    m_options.yaw = std::fmod(m_options.yaw - static_cast<float>(moved.x()) * kDegreesPerPixel, 360.0f);
    m_options.pitch =
        std::clamp(m_options.pitch + static_cast<float>(moved.y()) * kDegreesPerPixel, -89.0f, 89.0f);
    redraw();
}

void ModelCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
}

void ModelCanvas::wheelEvent(QWheelEvent* event)
{
    // A standard mouse notch reports 120 in angleDelta, so finer devices give fractional notches.
    const float notches = static_cast<float>(event->angleDelta().y()) / 120.0f;
    // A purely horizontal wheel movement gives zero notches and changes nothing.
    if (notches == 0)
        return;
    // Two notches up multiply the zoom by 1.15² ≈ 1.32, and the result stays between 0.1 and 20.
    m_options.zoom = std::clamp(m_options.zoom * std::pow(kZoomPerNotch, notches), 0.1f, 20.0f);
    redraw();
    event->accept();
}

ModelView::ModelView(QWidget* parent) : QWidget(parent)
{
    auto* levelLabel = new QLabel(tr("&Level:"), this);
    modelLevel = new QComboBox(this);
    modelLevel->setObjectName(QStringLiteral("modelLevel"));
    levelLabel->setBuddy(modelLevel);
    connect(modelLevel, &QComboBox::currentIndexChanged, this, &ModelView::modelLevel_Changed);

    auto* teamLabel = new QLabel(tr("&Team colour:"), this);
    modelTeam = new QComboBox(this);
    modelTeam->setObjectName(QStringLiteral("modelTeam"));
    // Each team item carries its frame number as data and shows a 12-pixel swatch of that player's
    // colour.
    for (int frame = 0; frame < ModelRenderOptions::kTeamFrames; ++frame) {
        QPixmap swatch(12, 12);
        swatch.fill(QColor::fromRgb(playerColour(frame)));
        modelTeam->addItem(QIcon(swatch), QString::number(frame), frame);
    }
    teamLabel->setBuddy(modelTeam);
    connect(modelTeam, &QComboBox::currentIndexChanged, this, &ModelView::modelTeam_Changed);

    modelWireframe = new QCheckBox(tr("&Wireframe"), this);
    modelWireframe->setObjectName(QStringLiteral("modelWireframe"));
    connect(modelWireframe, &QCheckBox::toggled, this, &ModelView::modelWireframe_Toggled);
    modelConnectors = new QCheckBox(tr("&Connectors"), this);
    modelConnectors->setObjectName(QStringLiteral("modelConnectors"));
    connect(modelConnectors, &QCheckBox::toggled, this, &ModelView::modelConnectors_Toggled);
    modelReset = new QToolButton(this);
    modelReset->setObjectName(QStringLiteral("modelReset"));
    modelReset->setText(tr("&Reset"));
    modelReset->setToolTip(tr("Back to the first view: turn, zoom, level and toggles"));
    connect(modelReset, &QToolButton::clicked, this, &ModelView::modelReset_Click);

    modelCanvas = new ModelCanvas(this);
    modelCanvas->setObjectName(QStringLiteral("modelCanvas"));
    modelCanvas->setToolTip(tr("Drag to turn the model, use the wheel to zoom"));
    modelNote = new QLabel(this);
    modelNote->setObjectName(QStringLiteral("modelNote"));
    modelNote->setWordWrap(true);
    modelNote->hide();

    auto* bar = new QHBoxLayout;
    bar->addWidget(levelLabel);
    bar->addWidget(modelLevel);
    bar->addWidget(teamLabel);
    bar->addWidget(modelTeam);
    bar->addWidget(modelWireframe);
    bar->addWidget(modelConnectors);
    bar->addStretch(1);
    bar->addWidget(modelReset);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(modelCanvas, 1);
    layout->addWidget(modelNote);
}

ModelView::~ModelView() = default;

void ModelView::setModel(const PieModel& model, const QImage& texture, const QString& note,
                         const QImage& teamMask)
{
    m_model = model;
    m_page = texture;
    // A team mask only counts when there is a texture to colour; with a null texture it is
    // dropped.
    m_teamMask = texture.isNull() ? QImage() : teamMask;
    // A masked page enables the team choice, and so does a texture with animated polygons; a null
    // texture never does.
    const bool teamChanges = !m_page.isNull() && (!m_teamMask.isNull() || hasAnimatedPolygons(m_model));
    modelTeam->setEnabled(teamChanges);
    modelTeam->setToolTip(teamChanges ? QString() : tr("This model has no team colours"));
    {
        // Blocking the box's signals keeps the clearing and refilling from calling
        // modelLevel_Changed with passing indices.
        const QSignalBlocker blocker(modelLevel);
        modelLevel->clear();
        // "All" carries kAllLevels, while the level items show numbers from 1 and carry zero-based
        // indices: the second level shows "2" and carries 1.
        modelLevel->addItem(tr("All"), ModelRenderOptions::kAllLevels);
        for (std::size_t i = 0; i < m_model.levels.size(); ++i)
            modelLevel->addItem(QString::number(i + 1), static_cast<int>(i));
        // With one level or none, picking a level changes nothing, so the box is disabled.
        modelLevel->setEnabled(m_model.levels.size() > 1);
    }
    modelNote->setText(note);
    modelNote->setVisible(!note.isEmpty());
    // The reset also colours m_texture from the new page and mask before the canvas is pointed at
    // it.
    modelReset_Click();
    // The canvas gets pointers to these members, which is why clear detaches it before emptying
    // them.
    modelCanvas->setModel(&m_model, &m_texture);
}

QString ModelView::summary() const
{
    std::size_t points = 0;
    std::size_t polygons = 0;
    for (const PieLevel& level : m_model.levels) {
        points += level.points.size();
        polygons += level.polygons.size();
    }
    const auto levels = static_cast<int>(m_model.levels.size());
    // Points and polygons are summed over all levels: two levels of 100 points each report 200
    // points.
    const QString text = tr("PIE %1, %2 points, %3 polygons").arg(m_model.version).arg(points).arg(polygons);
    return text + (levels == 1 ? tr(", 1 level") : tr(", %1 levels").arg(levels));
}

void ModelView::clear()
{
    // The canvas is detached first, so no render can run on the members while they are emptied.
    modelCanvas->setModel(nullptr, nullptr);
    m_model = PieModel();
    m_page = QImage();
    m_teamMask = QImage();
    m_texture = QImage();
}

void ModelView::colourTexture()
{
    // The texture is rebuilt from the uncoloured page each time, so changing team never colours an
    // already coloured texture.
    m_texture = withTeamColour(m_page, m_teamMask, playerColour(modelCanvas->options().teamFrame));
}

void ModelView::modelReset_Click()
{
    // The first view is the renderer's own; only the size stays.
    ModelRenderOptions& options = modelCanvas->options();
    const QSize size = options.size;
    options = ModelRenderOptions();
    options.size = size;
    // Signals are blocked while the controls return to their first entries, so the four slots
    // don't each redraw; a single redraw comes at the end.
    for (QWidget* control :
         std::initializer_list<QWidget*>{modelLevel, modelTeam, modelWireframe, modelConnectors})
        control->blockSignals(true);
    modelLevel->setCurrentIndex(0);
    modelTeam->setCurrentIndex(0);
    modelWireframe->setChecked(false);
    modelConnectors->setChecked(false);
    for (QWidget* control :
         std::initializer_list<QWidget*>{modelLevel, modelTeam, modelWireframe, modelConnectors})
        control->blockSignals(false);
    // The texture is recoloured for the reset options' team frame before that redraw.
    colourTexture();
    modelCanvas->redraw();
}

void ModelView::modelLevel_Changed(int index)
{
    // An emptied combo box reports index -1, which has no item data.
    if (index < 0)
        return;
    modelCanvas->options().level = modelLevel->itemData(index).toInt();
    modelCanvas->redraw();
}

void ModelView::modelTeam_Changed(int index)
{
    if (index < 0)
        return;
    modelCanvas->options().teamFrame = modelTeam->itemData(index).toInt();
    // A new team frame needs a recoloured texture before the redraw, whereas the other controls
    // change only options.
    colourTexture();
    modelCanvas->redraw();
}

void ModelView::modelWireframe_Toggled(bool on)
{
    modelCanvas->options().wireframe = on;
    modelCanvas->redraw();
}

void ModelView::modelConnectors_Toggled(bool on)
{
    modelCanvas->options().connectors = on;
    modelCanvas->redraw();
}

} // namespace tallowmere
