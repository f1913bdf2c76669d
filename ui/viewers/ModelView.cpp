/*
 * Shows a PIE model that the mouse turns and zooms, drawing it on a worker thread, and offers
 * copy, PNG and OBJ commands for it. ModelView owns the model, the texture page and its
 * team-coloured copy, and sets the canvas's options from its controls. Every change ends in
 * ModelCanvas::redraw, which raises a generation number and starts a Job, or, while a Job runs,
 * cancels it and marks another to follow. The thread draws a coarse picture and then a full one,
 * each queued back to pictureDrawn, which drops any picture whose generation is stale.
 */
#include "ui/viewers/ModelView.h"

#include "render/PictureFiles.h"
#include "render/TeamColour.h"
#include "ui/widgets/Prompter.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace tallowmere {
namespace {

constexpr float kDegreesPerPixel = 0.5f;
constexpr float kZoomPerNotch = 1.15f;

// These convert to and from the file system's encoding of names, for the std::string paths the
// writers and the archive path use.
std::string localPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString fromLocal(const std::string& text)
{
    return QFile::decodeName(QByteArray::fromStdString(text));
}

} // namespace

// One drawing: a copy of what it needs, so that the canvas may move on meanwhile.
struct ModelCanvas::Job
{
    std::shared_ptr<const PieModel> model;
    std::shared_ptr<const QImage> texture;
    ModelRenderOptions options;
    quint64 generation = 0;
    // The flag is atomic because the canvas sets it on its own thread while the worker polls it
    // through the render budget.
    std::atomic<bool> cancelled{false};
};

ModelCanvas::ModelCanvas(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(160, 120);
    setCursor(Qt::OpenHandCursor);
    setFocusPolicy(Qt::ClickFocus);
}

ModelCanvas::~ModelCanvas()
{
    cancelDrawing();
}

void ModelCanvas::cancelDrawing()
{
    // m_again is cleared first, so that no queued restart follows a drawing that was stopped on
    // purpose.
    m_again = false;
    if (m_job)
        m_job->cancelled = true;
    if (m_thread) {
        // The renderer asks every few polygons: the wait is that long at most.
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    // Once the job is dropped, the finished handler of the deleted thread finds that its job no
    // longer matches and does nothing.
    m_job.reset();
}

void ModelCanvas::setModel(const PieModel* model, const QImage* texture)
{
    cancelDrawing();
    // Copies are taken, so the worker never shares the caller's objects. A null model leaves the
    // canvas empty.
    m_model = model ? std::make_shared<const PieModel>(*model) : nullptr;
    m_texture = texture ? std::make_shared<const QImage>(*texture) : nullptr;
    // The old model's picture is dropped at once rather than shown until the new one arrives.
    m_shown = QImage();
    redraw();
}

void ModelCanvas::setTexture(const QImage& texture)
{
    // Unlike setModel, this does not wait for a running drawing: redraw cancels it and queues the
    // new view.
    m_texture = std::make_shared<const QImage>(texture);
    redraw();
}

void ModelCanvas::redraw()
{
    // Each delivery carries the generation it was started for, so this increment makes
    // pictureDrawn ignore pictures from any earlier view.
    ++m_generation;
    m_picture = QImage();
    // m_complete starts true, so the partial note stays hidden until a full picture says
    // otherwise.
    m_complete = true;
    // The drawing is sized to the widget at the moment it starts, and jobFinished reads the size
    // again for a queued restart.
    m_options.size = size();
    if (!m_model) {
        m_shown = QImage();
    } else if (m_thread) {
        // One drawing at a time: the one under way stops soon, and the latest view follows it.
        m_job->cancelled = true;
        m_again = true;
    } else {
        startDrawing();
    }
    update();
    emit viewChanged();
}

void ModelCanvas::startDrawing()
{
    // The job holds shared pointers to the model and texture, so replacing them on the canvas
    // while the thread runs leaves the job's copies alive.
    auto job = std::make_shared<Job>();
    job->model = m_model;
    job->texture = m_texture;
    job->options = m_options;
    job->generation = m_generation;
    m_job = job;
    ModelCanvas* canvas = this; // lives until the thread has ended: the destructor waits for it
    m_thread = QThread::create([job, canvas] {
        // One budget serves both passes, and its cancel test reads the job's flag, so redraw or
        // cancelDrawing stops whichever pass is under way.
        RenderBudget budget;
        budget.cancelled = [&job] { return job->cancelled.load(); };
        budget.pixels = kInteractiveRenderBudget;
        // The worker takes its own copy of the texture, or a null image when there is none.
        const QImage texture = job->texture ? *job->texture : QImage();
        const auto deliver = [&](QImage picture, bool full, bool complete) {
            // Queued to the canvas's thread, where it is dropped if the canvas is gone by then.
            QMetaObject::invokeMethod(
                canvas,
                [canvas, picture = std::move(picture), full, complete, generation = job->generation] {
                    canvas->pictureDrawn(generation, picture, full, complete);
                },
                Qt::QueuedConnection);
        };
        ModelRenderOptions coarse = job->options;
        // Each side is divided by kCoarseDivisor but kept at one pixel or more, so a tiny canvas
        // still gets a size that can be drawn.
        coarse.size = QSize(std::max(1, coarse.size.width() / kCoarseDivisor),
                            std::max(1, coarse.size.height() / kCoarseDivisor));
        RenderOutcome outcome = RenderOutcome::Complete;
        QImage picture = renderModel(*job->model, texture, coarse, budget, &outcome);
        // When the coarse pass is cancelled, the full pass is skipped and nothing is delivered.
        if (outcome == RenderOutcome::Cancelled)
            return;
        // The coarse picture is scaled up to the full size and sent as neither full nor complete,
        // so it fills the view at once without counting as the finished picture.
        deliver(picture.scaled(job->options.size), false, false);
        picture = renderModel(*job->model, texture, job->options, budget, &outcome);
        if (outcome != RenderOutcome::Cancelled)
            deliver(std::move(picture), true, outcome == RenderOutcome::Complete);
    });
    m_thread->setObjectName(QStringLiteral("ModelCanvas"));
    // The job tells this thread's end from a later one's: a cancelled thread is gone by then.
    connect(m_thread, &QThread::finished, this, [this, job] {
        if (job == m_job)
            jobFinished();
    });
    // Low priority keeps the worker behind the GUI thread.
    m_thread->start(QThread::LowPriority);
}

void ModelCanvas::pictureDrawn(quint64 generation, const QImage& picture, bool full, bool complete)
{
    if (generation != m_generation)
        return; // a view asked for since
    m_shown = picture;
    // Only a full picture becomes m_picture and sets completeness; a coarse one is only shown.
    if (full) {
        m_picture = picture;
        m_complete = complete;
    }
    update();
    // pictureReady fires for coarse and full pictures alike, and ModelView checks its commands
    // again on each.
    emit pictureReady();
}

QString ModelCanvas::partialNote()
{
    return tr("Drawn in part: the model's polygons cover more of the picture than the viewer draws at once.");
}

void ModelCanvas::jobFinished()
{
    // The thread has already finished, so this wait returns at once before the thread is deleted.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    m_job.reset();
    if (m_again) {
        m_again = false;
        // The size is read again because the widget may have been resized while the cancelled
        // drawing wound down.
        m_options.size = size();
        startDrawing();
    }
}

void ModelCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(kModelBackground));
    if (!m_shown.isNull())
        painter.drawImage(rect(), m_shown);
    // Said over the picture, not beside it: a note that came and went would resize the canvas and
    // start the drawing again.
    if (!m_picture.isNull() && !m_complete) {
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(6, 6, -6, -6), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap,
                         partialNote());
    }
}

void ModelCanvas::resizeEvent(QResizeEvent*)
{
    // With no model nothing is drawn, so resizing an empty canvas starts no work.
    if (m_model)
        redraw();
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
    const float notches = static_cast<float>(event->angleDelta().y()) / 120.0f;
    if (notches == 0)
        return;
    // One 120-unit notch multiplies the zoom by 1.15, so 1.0 becomes 1.15. The zoom stays between
    // 0.1 and 20.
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
    // Each team frame gets an item with a 12-pixel swatch of its player colour and the frame
    // number as its data.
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

    // The canvas's right-click menu.
    auto action = [this](const char* name, const QString& caption, void (ModelView::*handler)()) {
        auto* made = new QAction(caption, this);
        made->setObjectName(QLatin1String(name));
        connect(made, &QAction::triggered, this, handler);
        modelCanvas->addAction(made);
        return made;
    };
    modelCopyPicture = action("modelCopyPicture", tr("Copy picture"), &ModelView::modelCopyPicture_Click);
    modelSavePicture =
        action("modelSavePicture", tr("Save picture as PNG..."), &ModelView::modelSavePicture_Click);
    modelExportObj = action("modelExportObj", tr("Export as OBJ..."), &ModelView::modelExportObj_Click);
    modelCanvas->setContextMenuPolicy(Qt::ActionsContextMenu);
    updateActions();
    // A redraw and each delivered picture change what can be copied or saved, so both check the
    // actions again.
    connect(modelCanvas, &ModelCanvas::viewChanged, this, &ModelView::updateActions);
    connect(modelCanvas, &ModelCanvas::pictureReady, this, &ModelView::updateActions);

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
    // A team mask is kept only when there is a texture page to apply it to.
    m_teamMask = texture.isNull() ? QImage() : teamMask;
    // The team combo is enabled only when there is a texture and either a mask or animated
    // polygons would let the team frame change the picture.
    const bool teamChanges = !m_page.isNull() && (!m_teamMask.isNull() || hasAnimatedPolygons(m_model));
    modelTeam->setEnabled(teamChanges);
    modelTeam->setToolTip(teamChanges ? QString() : tr("This model has no team colours"));
    {
        // Signals are held back while the list is rebuilt, so clearing and refilling it do not
        // fire modelLevel_Changed for a half-built list.
        const QSignalBlocker blocker(modelLevel);
        modelLevel->clear();
        // The first item stands for all levels. The rest carry the zero-based level index and show
        // it one-based.
        modelLevel->addItem(tr("All"), ModelRenderOptions::kAllLevels);
        for (std::size_t i = 0; i < m_model.levels.size(); ++i)
            modelLevel->addItem(QString::number(i + 1), static_cast<int>(i));
        modelLevel->setEnabled(m_model.levels.size() > 1);
    }
    modelNote->setText(note);
    modelNote->setVisible(!note.isEmpty());
    // The reset runs before the canvas gets the model: it sets default options and colours
    // m_texture for frame 0, and the canvas's setModel then copies that texture.
    modelReset_Click();
    modelCanvas->setModel(&m_model, &m_texture);
    updateActions();
}

void ModelView::setOrigin(const std::string& entryName, int row, const std::string& archivePath)
{
    m_entryName = entryName;
    m_row = row;
    m_archivePath = archivePath;
}

void ModelView::setPrompter(Prompter& prompter)
{
    m_prompter = &prompter;
    updateActions();
}

void ModelView::updateActions()
{
    const bool shown = !m_model.levels.empty();
    // The picture's commands wait for the picture: none while it is still being drawn.
    const bool drawn = shown && !modelCanvas->picture().isNull();
    modelCopyPicture->setEnabled(drawn);
    modelSavePicture->setEnabled(drawn && m_prompter);
    // Export writes the model itself, so it needs no drawn picture, only a prompter to ask for the
    // path.
    modelExportObj->setEnabled(shown && m_prompter);
}

void ModelView::modelCopyPicture_Click()
{
    if (!modelCanvas->picture().isNull())
        QGuiApplication::clipboard()->setImage(modelCanvas->picture());
}

QString ModelView::askSavePath(const QString& title, const QString& extension, const QString& filter)
{
    if (!m_prompter)
        return QString();
    // The folder offered is the last one saved to, or else the archive's folder, or else the home
    // folder.
    QString folder = m_saveFolder;
    if (folder.isEmpty() && !m_archivePath.empty())
        folder = QFileInfo(fromLocal(m_archivePath)).absolutePath();
    if (folder.isEmpty())
        folder = QDir::homePath();
    // The suggested name is the entry's name without its last extension, so "body.pie" suggests
    // "body" plus the extension. An empty result falls back to "model".
    QString stem = QFileInfo(QString::fromLatin1(m_entryName.c_str())).completeBaseName();
    if (stem.isEmpty())
        stem = QStringLiteral("model");
    QString path = m_prompter->saveFile(this, title, QDir(folder).filePath(stem + extension), filter);
    if (path.isEmpty())
        return QString();
    // A name typed without the extension gets it, so the file is what its name says.
    if (!path.endsWith(extension, Qt::CaseInsensitive))
        path += extension;
    // The chosen folder is remembered for the next save from this view.
    m_saveFolder = QFileInfo(path).absolutePath();
    return path;
}

bool ModelView::reportSave(const std::string& error, const QString& title)
{
    if (error.empty())
        return true;
    // This is reached only after askSavePath has returned a path, which it does only when a
    // prompter is set.
    m_prompter->message(this, fromLocal(error), title, Prompter::Buttons::Ok, Prompter::Icon::Critical);
    return false;
}

void ModelView::modelSavePicture_Click()
{
    const QString title = tr("Save picture as PNG");
    const QString path = askSavePath(title, QStringLiteral(".png"), tr("PNG pictures|*.png|All files|*.*"));
    // The picture is checked again once a path is chosen, and nothing is written without one.
    if (path.isEmpty() || modelCanvas->picture().isNull())
        return;
    const FilesWritten written =
        savePicturePng(modelCanvas->picture(), localPath(path), NonRegularTarget::Refuse, {m_archivePath});
    reportSave(written.error, title);
}

void ModelView::modelExportObj_Click()
{
    const QString title = tr("Export as OBJ");
    const QString path =
        askSavePath(title, QStringLiteral(".obj"), tr("Wavefront OBJ models|*.obj|All files|*.*"));
    if (path.isEmpty())
        return;
    // The dialog asked about the OBJ only: the picture and material beside it are not replaced
    // without a question of their own.
    if (!m_page.isNull()) {
        // askSavePath makes the path end in ".obj" in some letter case, so dropping four
        // characters leaves the stem: "tank.obj" checks "tank.png" and "tank.mtl".
        const QString stem = path.left(path.size() - 4);
        QStringList existing;
        for (const QString& sibling : {stem + QStringLiteral(".png"), stem + QStringLiteral(".mtl")}) {
            if (QFileInfo::exists(sibling))
                existing << QFileInfo(sibling).fileName();
        }
        // The question names both files when both exist, and otherwise the one found.
        const QString question =
            existing.size() > 1
                ? tr("%1 and %2 already exist beside it. Replace them?").arg(existing[0], existing[1])
                : tr("%1 already exists beside it. Replace it?").arg(existing.value(0));
        // Any answer other than Yes cancels the whole export.
        if (!existing.isEmpty() && m_prompter->message(this, question, title, Prompter::Buttons::YesNo,
                                                       Prompter::Icon::Question) != Prompter::Answer::Yes)
            return;
    }
    // The page as the archive holds it, as `convert` writes it, not the player's colours on it.
    const FilesWritten written = saveModelObj(m_model, m_page, modelComment(m_entryName, m_row),
                                              localPath(path), NonRegularTarget::Refuse, {m_archivePath});
    if (!reportSave(written.error, title))
        return;
    // A note from the writer is shown after the model's own note, as information rather than as an
    // error.
    if (!written.note.empty())
        m_prompter->message(this, modelNote->text() + QLatin1Char(' ') + fromLocal(written.note), title,
                            Prompter::Buttons::Ok, Prompter::Icon::Information);
}

QString ModelView::summary() const
{
    std::size_t points = 0;
    std::size_t polygons = 0;
    // Points and polygons are summed over every level: levels of 10 and 6 points report 16 points
    // and ", 2 levels".
    for (const PieLevel& level : m_model.levels) {
        points += level.points.size();
        polygons += level.polygons.size();
    }
    const auto levels = static_cast<int>(m_model.levels.size());
    const QString text = tr("PIE %1, %2 points, %3 polygons").arg(m_model.version).arg(points).arg(polygons);
    return text + (levels == 1 ? tr(", 1 level") : tr(", %1 levels").arg(levels));
}

void ModelView::clear()
{
    // The canvas is emptied first, which cancels any drawing and waits for it before the view's
    // own copies are cleared.
    modelCanvas->setModel(nullptr, nullptr);
    m_model = PieModel();
    m_page = QImage();
    m_teamMask = QImage();
    m_texture = QImage();
    m_entryName.clear();
    m_row = -1;
    m_archivePath.clear();
    updateActions();
}

void ModelView::colourTexture()
{
    // The team frame is read from the canvas's options, so callers set it there before
    // recolouring.
    m_texture = withTeamColour(m_page, m_teamMask, playerColour(modelCanvas->options().teamFrame));
}

void ModelView::modelReset_Click()
{
    // The first view is the renderer's own; only the size stays.
    ModelRenderOptions& options = modelCanvas->options();
    const QSize size = options.size;
    // Default options give the renderer's first view, and the size is put back so the next drawing
    // still fits the widget.
    options = ModelRenderOptions();
    options.size = size;
    // The controls are set without signals, so their handlers do not each start a redraw; the
    // single setTexture below redraws once.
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
    colourTexture();
    modelCanvas->setTexture(m_texture);
}

void ModelView::modelLevel_Changed(int index)
{
    // −1 arrives when the combo has no current item, and is ignored.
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
    // Recolouring replaces the texture, and setTexture redraws with the new one.
    colourTexture();
    modelCanvas->setTexture(m_texture);
}

void ModelView::modelWireframe_Toggled(bool on)
{
    // Toggling changes one canvas option and redraws at the current turn and zoom.
    modelCanvas->options().wireframe = on;
    modelCanvas->redraw();
}

void ModelView::modelConnectors_Toggled(bool on)
{
    modelCanvas->options().connectors = on;
    modelCanvas->redraw();
}

} // namespace tallowmere
