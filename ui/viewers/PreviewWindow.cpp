/*
 * Shows one archive entry in whichever forms its data allows. showEntry first calls release(),
 * then reads the entry's bytes, whole up to kWholeLimit or else only a sample. It tries to decode
 * them as a picture, asks contentForms which forms apply, and then tries the game's own formats: a
 * map is read at once, a stats table on a worker thread that joins in later, and a PIE model from
 * text. fillFormBox and showForm set the form box themselves under the m_filling flag, so only the
 * user's own picks set m_chosenForm. The text form fills in pieces from a zero-interval timer,
 * which release() and showForm stop before anything else changes.
 */
#include "ui/viewers/PreviewWindow.h"

#include "archive/ArchiveError.h"
#include "archive/ArchiveLoader.h"
#include "archive/EntryLookup.h"
#include "archive/MapSources.h"
#include "formats/PieModel.h"
#include "imageformats/ImageFormats.h"
#include "render/EntryPicture.h"
#include "ui/viewers/HexView.h"
#include "ui/viewers/MapView.h"
#include "ui/viewers/ModelView.h"
#include "ui/viewers/StatsTableView.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tallowmere {
namespace {

// Small pictures, such as most textures, are enlarged up to this many pixels a side.
constexpr int kSmallPicture = 256;
// The largest whole-number enlargement: a 16-pixel picture would reach 256 / 16 = 16 times, but it
// is held to 8.
constexpr int kMostZoom = 8;

// Always gives the exact count with the locale's grouping; from 1024 bytes on, the IEC size with
// one decimal follows, so 2048 bytes reads as "2,048 bytes (2.0 KiB)" in an English locale.
QString sizeText(std::uint64_t bytes)
{
    const QLocale locale;
    if (bytes < 1024)
        return PreviewWindow::tr("%1 bytes").arg(locale.toString(static_cast<qulonglong>(bytes)));
    return PreviewWindow::tr("%1 bytes (%2)")
        .arg(locale.toString(static_cast<qulonglong>(bytes)),
             locale.formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeIecFormat));
}

QString formCaption(ContentKind kind)
{
    switch (kind) {
    case ContentKind::Text:
        return PreviewWindow::tr("Text");
    case ContentKind::Image:
        return PreviewWindow::tr("Image");
    case ContentKind::Hex:
        return PreviewWindow::tr("Hex");
    case ContentKind::Map:
        return PreviewWindow::tr("Map");
    case ContentKind::Table:
        return PreviewWindow::tr("Table");
    case ContentKind::Model:
        return PreviewWindow::tr("Model");
    }
    // Reached only for a value outside the enum's named cases.
    return {};
}

// The bytes as Latin-1 text for reading: line ends of any kind become line feeds, a trailing run
// of NULs (padding) is dropped, and the few control characters a text may still hold show as
// replacement characters.
QString readableText(const QByteArray& bytes)
{
    // Trailing NULs are cut before the loop, so only NULs inside the text become replacement
    // characters.
    qsizetype length = bytes.size();
    while (length > 0 && bytes.at(length - 1) == '\0')
        --length;
    QString text;
    text.reserve(length);
    for (qsizetype i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        // A lone CR and a CR LF each become one line feed, because the LF after a CR is skipped:
        // "a\r\nb\rc" gives "a\nb\nc".
        if (byte == '\r') {
            text += QLatin1Char('\n');
            if (i + 1 < length && bytes.at(i + 1) == '\n')
                ++i;
        } else if (byte == '\t' || byte == '\n' || byte >= 0xA0 || (byte >= 0x20 && byte < 0x7F)) {
            text += QChar(static_cast<char16_t>(byte));
        } else {
            text += QChar(QChar::ReplacementCharacter);
        }
    }
    return text;
}

// The key belongs to an action of the window, not to the button: a button's own shortcut plays a
// click animation and drops the presses that come while it runs, and each press is one step.
QToolButton* stepButton(QWidget* parent, QAction* action, const char* name, Qt::ArrowType arrow,
                        const QString& caption, const QKeySequence& key)
{
    action->setText(caption);
    action->setShortcut(key);
    action->setToolTip(QStringLiteral("%1 (%2)").arg(caption, key.toString(QKeySequence::NativeText)));
    // The action is added to the window so that its shortcut works wherever the focus is inside
    // the window.
    parent->addAction(action);
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    // The button takes its text, tooltip and enabled state from the action, so setStepsEnabled
    // only needs to change the actions.
    button->setDefaultAction(action);
    button->setArrowType(arrow);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

// Splits off the end of a piece of text that the next piece may change: a run of NULs (dropped
// when it ends the data) or a CR (the first half of a CR LF).
QByteArray holdBackEnd(QByteArray& bytes)
{
    // Trailing NULs come first. "ab\0\0" holds back "\0\0", and "ab\r" holds back "\r". "ab\r\0"
    // holds back only "\0", because a CR followed by NULs can no longer pair with an LF.
    qsizetype keep = bytes.size();
    while (keep > 0 && bytes.at(keep - 1) == '\0')
        --keep;
    // A CR is held only when no NULs were trimmed, that is, when it is the very last byte.
    if (keep == bytes.size() && keep > 0 && bytes.at(keep - 1) == '\r')
        --keep;
    QByteArray held = bytes.mid(keep);
    bytes.truncate(keep);
    return held;
}

} // namespace

PreviewWindow::PreviewWindow(QWidget* owner) : QWidget(owner, Qt::Window)
{
    registerImageFormats();
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(tr("Preview"));

    auto* showAs = new QLabel(tr("Show &as:"), this);
    formBox = new QComboBox(this);
    formBox->setObjectName(QStringLiteral("formBox"));
    // Wide enough for every caption, whichever the first entry offers.
    formBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    formBox->setMinimumContentsLength(6);
    showAs->setBuddy(formBox);
    connect(formBox, &QComboBox::currentIndexChanged, this, &PreviewWindow::formBox_Changed);
    previousAction = new QAction(this);
    previousAction->setObjectName(QStringLiteral("previousAction"));
    // Each click or key press asks the owner for exactly one row up (-1) or down (+1); the owner
    // decides whether it can move.
    connect(previousAction, &QAction::triggered, this, [this] { emit stepRequested(-1); });
    previousEntry = stepButton(this, previousAction, "previousEntry", Qt::UpArrow, tr("Previous"),
                               QKeySequence(Qt::ALT | Qt::Key_Up));
    nextAction = new QAction(this);
    nextAction->setObjectName(QStringLiteral("nextAction"));
    connect(nextAction, &QAction::triggered, this, [this] { emit stepRequested(1); });
    nextEntry = stepButton(this, nextAction, "nextEntry", Qt::DownArrow, tr("Next"),
                           QKeySequence(Qt::ALT | Qt::Key_Down));

    auto* bar = new QHBoxLayout;
    bar->addWidget(showAs);
    bar->addWidget(formBox);
    bar->addStretch(1);
    bar->addWidget(previousEntry);
    bar->addWidget(nextEntry);

    textView = new QPlainTextEdit(this);
    textView->setObjectName(QStringLiteral("textView"));
    textView->setReadOnly(true);
    textView->setLineWrapMode(QPlainTextEdit::NoWrap);
    textView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Nothing is ever undone in a read-only view; an undo stack would hold a second copy.
    textView->setUndoRedoEnabled(false);
    // A repeating zero-interval timer runs fillText once per pass of the event loop, so input and
    // painting are handled between pieces.
    m_fillTimer = new QTimer(this);
    m_fillTimer->setInterval(0);
    connect(m_fillTimer, &QTimer::timeout, this, &PreviewWindow::fillText);

    imageView = new QScrollArea(this);
    imageView->setObjectName(QStringLiteral("imageView"));
    imageView->setAlignment(Qt::AlignCenter);
    imageView->setBackgroundRole(QPalette::Dark);
    imageLabel = new QLabel;
    imageLabel->setObjectName(QStringLiteral("imageLabel"));
    imageView->setWidget(imageLabel);

    hexView = new HexView(this);
    hexView->setObjectName(QStringLiteral("hexView"));

    mapView = new MapView(this);
    connect(mapView, &MapView::tilesetPicked, this, &PreviewWindow::mapTileset_Picked);
    mapView->setObjectName(QStringLiteral("mapView"));
    tableView = new StatsTableView(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    connect(tableView, &StatsTableView::entryRequested, this, &PreviewWindow::entryRequested);
    modelView = new ModelView(this);
    modelView->setObjectName(QStringLiteral("modelView"));

    messageLabel = new QLabel(this);
    messageLabel->setObjectName(QStringLiteral("message"));
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setWordWrap(true);

    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    // The order of the pages does not matter: every form picks its page by pointer with
    // setCurrentWidget.
    for (QWidget* page : std::initializer_list<QWidget*>{textView, imageView, hexView, modelView, mapView,
                                                         tableView, messageLabel})
        pages->addWidget(page);

    note = new QLabel(this);
    note->setObjectName(QStringLiteral("note"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(pages, 1);
    layout->addWidget(note);

    resize(720, 520);
}

// One reading of stats: a copy of the data, so that the viewer may move on meanwhile.
struct PreviewWindow::TableJob
{
    QByteArray data;
    std::shared_ptr<const EntryIndex> index;
    StatsTableResult read;
};

PreviewWindow::~PreviewWindow()
{
    // This waits for a running stats reader before the window goes away; destroying a QThread that
    // is still running is an error in Qt.
    cancelTableRead();
}

void PreviewWindow::setStepsEnabled(bool previous, bool next)
{
    previousAction->setEnabled(previous);
    nextAction->setEnabled(next);
}

void PreviewWindow::showNoEntry(const QString& text)
{
    // release() clears the views but leaves the page on show, so the message page is selected
    // afterwards.
    release();
    setWindowTitle(tr("Preview"));
    showMessage(text);
    setStepsEnabled(false, false);
}

bool PreviewWindow::filling() const
{
    return m_fillTimer->isActive();
}

bool PreviewWindow::showsMessage() const
{
    return pages->currentWidget() == messageLabel;
}

QString PreviewWindow::message() const
{
    // Empty whenever a data page is on show.
    return showsMessage() ? messageLabel->text() : QString();
}

void PreviewWindow::release()
{
    // The timer is stopped first so that no fillText runs on data that is being cleared, and the
    // table read is cancelled so that its result cannot land on the next entry.
    stopFilling();
    cancelTableRead();
    m_row = -1;
    // With m_source null, showForm does nothing until showEntry sets a source again.
    m_source.reset();
    m_offset = 0;
    m_size = 0;
    m_data.clear();
    m_image = QImage();
    m_imageFormat.clear();
    m_forms = ContentForms();
    m_map = GameMap();
    m_tilePage = MapTilePage();
    m_table = StatsTable();
    m_index.reset();
    textView->clear();
    imageLabel->clear();
    hexView->clear();
    mapView->clear();
    tableView->clear();
    modelView->clear();
}

void PreviewWindow::setPrompter(Prompter& prompter)
{
    modelView->setPrompter(prompter);
}

void PreviewWindow::showEntry(const LoadedArchive& archive, int row)
{
    release();
    // On a bad row or a missing source, the window stays released with m_row at -1 and keeps its
    // title.
    if (row < 0 || row >= archive.entries.count() || !archive.source)
        return;
    const Entry& entry = archive.entries[row];
    m_row = row;
    setWindowTitle(QString::fromLatin1(entry.name.data(), static_cast<qsizetype>(entry.name.size())) +
                   QStringLiteral(" - Preview"));

    // entryData judges where the entry's data lies against the size of the archive file.
    switch (entryData(entry, archive.source->size())) {
    case EntryData::PassThrough:
        showMessage(tr("This is a pass-through entry: it has no data in this archive."));
        return;
    case EntryData::BeyondEnd:
        showMessage(tr("This entry's data lies beyond the end of the archive file, so there is nothing "
                       "to show."));
        return;
    case EntryData::InArchive:
        break;
    }
    m_source = archive.source;
    m_offset = static_cast<std::uint64_t>(entry.dataOffset);
    m_size = entry.size;

    QByteArray sample;
    try {
        // Entries up to kWholeLimit are read whole, and the sample is their first
        // kContentSampleSize bytes. For larger entries only the sample is read, and m_data stays
        // empty.
        if (m_size <= kWholeLimit) {
            m_data = readData(0, m_size);
            sample = m_data.left(static_cast<qsizetype>(kContentSampleSize));
        } else {
            sample = readData(0, kContentSampleSize);
        }
    } catch (const ArchiveError& error) {
        m_source.reset();
        showMessage(tr("This entry's data could not be read: %1").arg(QString::fromLocal8Bit(error.what())));
        return;
    }
    // readData shrinks its result to what was actually read, so a short whole read means the
    // archive file ended early. Larger entries catch short reads later, in fillText.
    if (m_size <= kWholeLimit && static_cast<std::uint64_t>(m_data.size()) < m_size) {
        m_source.reset();
        showMessage(tr("The archive file ends before this entry's data does."));
        return;
    }
    // Decoding is tried only on data read whole; reader.format() is taken before read(). m_image
    // stays null when the bytes do not decode, and contentForms then leaves out the image form.
    if (m_size <= kWholeLimit && !m_data.isEmpty()) {
        QBuffer buffer(&m_data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        m_imageFormat = reader.format();
        m_image = reader.read();
    }

    m_forms = contentForms(std::string_view(sample.constData(), static_cast<std::size_t>(sample.size())),
                           !m_image.isNull());
    // This runs after contentForms so that the map or table flags it sets are not overwritten; it
    // may already mark Map as preferred.
    readGameFormats(archive);
    // A text that reads as a model is shown as one first, its texture page from the same archive.
    if (m_forms.text && !m_data.isEmpty()) {
        const PieReadResult model =
            readPieModel(std::string_view(m_data.constData(), static_cast<std::size_t>(m_data.size())));
        // The model is tried after the game formats, so a model's preference wins over any set
        // there.
        if (model.ok) {
            const ModelTextures textures = findModelTextures(archive, model.model);
            modelView->setModel(model.model, textures.page.image, QString::fromStdString(textures.note),
                                textures.teamMask);
            modelView->setOrigin(archive.entries[m_row].name, m_row, archive.path);
            m_forms.model = true;
            m_forms.preferred = ContentKind::Model;
        }
    }
    fillFormBox();
    // The user's last chosen form wins whenever this entry allows it. For example, after picking
    // Hex, the next text entry also opens as Hex.
    showForm(m_formChosen && m_forms.allows(m_chosenForm) ? m_chosenForm : m_forms.preferred);
}

void PreviewWindow::fillFormBox()
{
    // Both clear() and addItem emit currentIndexChanged; the flag makes formBox_Changed ignore
    // them so they do not count as the user's choice. This flag is not the same as filling(),
    // which reports the timer.
    m_filling = true;
    formBox->clear();
    // Items are listed in this fixed order, with Model first, whatever the preferred form is.
    for (const ContentKind kind : {ContentKind::Model, ContentKind::Map, ContentKind::Table,
                                   ContentKind::Text, ContentKind::Image, ContentKind::Hex}) {
        if (m_forms.allows(kind))
            formBox->addItem(formCaption(kind), static_cast<int>(kind));
    }
    // With a single form there is nothing to choose, so the box is disabled.
    formBox->setEnabled(formBox->count() > 1);
    m_filling = false;
}

void PreviewWindow::formBox_Changed(int index)
{
    // An index of -1 comes from clearing the box.
    if (m_filling || index < 0)
        return;
    const auto kind = static_cast<ContentKind>(formBox->itemData(index).toInt());
    m_formChosen = true;
    m_chosenForm = kind;
    showForm(kind);
}

void PreviewWindow::showForm(ContentKind kind)
{
    // Nothing happens with no entry, or after a message, because showMessage leaves no form
    // allowed.
    if (m_row < 0 || !m_source || !m_forms.allows(kind))
        return;
    // Filling stops so that text is not appended while another page shows; coming back to Text
    // restarts from byte 0 in showText.
    stopFilling();
    m_form = kind;
    m_filling = true;
    formBox->setCurrentIndex(formBox->findData(static_cast<int>(kind)));
    m_filling = false;
    switch (kind) {
    case ContentKind::Text:
        showText();
        break;
    case ContentKind::Image:
        showImage();
        break;
    case ContentKind::Hex:
        showHex();
        break;
    case ContentKind::Map:
        showMap();
        break;
    case ContentKind::Table:
        showTable();
        break;
    case ContentKind::Model:
        showModel();
        break;
    }
}

void PreviewWindow::showMessage(const QString& text)
{
    m_forms = ContentForms();
    // A default ContentForms still allows Hex, so hex is switched off here to leave no form at
    // all.
    m_forms.hex = false;
    formBox->clear();
    formBox->setEnabled(false);
    messageLabel->setText(text);
    note->clear();
    pages->setCurrentWidget(messageLabel);
}

void PreviewWindow::showText()
{
    textView->clear();
    m_textNext = 0;
    // Text never goes past kWholeLimit: for a 10 MiB entry, m_textEnd is 4194304.
    m_textEnd = std::min(m_size, kWholeLimit);
    m_textCarry.clear();
    if (m_size <= kWholeLimit) {
        note->setText(sizeText(m_size));
    } else {
        const QLocale locale;
        note->setText(tr("Only the first %1 of %2 are shown.")
                          .arg(locale.formattedDataSize(static_cast<qint64>(kWholeLimit), 0,
                                                        QLocale::DataSizeIecFormat),
                               sizeText(m_size)));
    }
    pages->setCurrentWidget(textView);
    // The first screen now, the rest from the event loop.
    fillText();
}

void PreviewWindow::fillText()
{
    // The first call reads kFirstScreen and replaces the document; later calls append kFillPiece
    // each. A 1 MiB entry therefore takes 64 KiB, then 256 KiB three times, then 192 KiB: five
    // calls in all.
    const bool first = m_textNext == 0;
    const std::uint64_t piece = std::min(first ? kFirstScreen : kFillPiece, m_textEnd - m_textNext);
    QByteArray bytes;
    if (m_size <= kWholeLimit) {
        bytes = m_data.mid(static_cast<qsizetype>(m_textNext), static_cast<qsizetype>(piece));
    } else {
        try {
            bytes = readData(m_textNext, piece);
        } catch (const ArchiveError& error) {
            stopFilling();
            showMessage(
                tr("This entry's data could not be read: %1").arg(QString::fromLocal8Bit(error.what())));
            return;
        }
    }
    // A short read moves the end back, so this piece counts as the last one and filling stops.
    if (static_cast<std::uint64_t>(bytes.size()) < piece)
        m_textEnd = m_textNext + static_cast<std::uint64_t>(bytes.size()); // the archive ended early
    m_textNext += static_cast<std::uint64_t>(bytes.size());
    const bool last = m_textNext >= m_textEnd;
    // The bytes held back last time go in front first. On the last piece nothing is held back, so
    // trailing NULs fall to readableText's trimming and a final CR becomes a line feed.
    bytes.prepend(m_textCarry);
    m_textCarry = last ? QByteArray() : holdBackEnd(bytes);
    const QString text = readableText(bytes);
    if (first) {
        // The first piece always goes through setPlainText, even when it is empty, so nothing from
        // an earlier fill remains.
        textView->setPlainText(text);
    } else if (!text.isEmpty()) {
        QTextCursor end(textView->document());
        end.movePosition(QTextCursor::End);
        end.insertText(text);
    }
    // The timer is started only once; it repeats until a piece comes out as the last one.
    if (last)
        stopFilling();
    else if (!m_fillTimer->isActive())
        m_fillTimer->start();
}

void PreviewWindow::stopFilling()
{
    m_fillTimer->stop();
}

void PreviewWindow::showImage()
{
    // zoom is 256 divided by the longer side, kept between 1 and 8. A 32×16 picture gets 8, a
    // 100×50 picture gets 2 (200×100), and anything over 128 pixels a side gets 1. A zero side is
    // treated as 1.
    const int side = std::max(m_image.width(), m_image.height());
    const int zoom = std::clamp(kSmallPicture / std::max(1, side), 1, kMostZoom);
    QPixmap pixmap = QPixmap::fromImage(m_image);
    if (zoom > 1)
        pixmap = pixmap.scaled(m_image.size() * zoom, Qt::KeepAspectRatio, Qt::FastTransformation);
    imageLabel->setPixmap(pixmap);
    imageLabel->resize(pixmap.size());
    QString text = tr("%1 × %2 pixels, %3, %4")
                       .arg(m_image.width())
                       .arg(m_image.height())
                       .arg(QString::fromLatin1(m_imageFormat.toUpper()), sizeText(m_size));
    if (zoom > 1)
        text += tr(", shown at %1%").arg(zoom * 100);
    note->setText(text);
    pages->setCurrentWidget(imageView);
}

void PreviewWindow::showHex()
{
    if (m_size <= kWholeLimit) {
        // The reader owns its own QByteArray, so clearing m_data does not cut it off.
        const QByteArray bytes = m_data;
        hexView->setData(
            [bytes](std::uint64_t offset, char* buffer, std::size_t length) -> std::size_t {
                // Reads that start at or past the end return 0; other reads are cut to the bytes
                // that remain.
                if (offset >= static_cast<std::uint64_t>(bytes.size()))
                    return 0;
                const auto count =
                    std::min<std::uint64_t>(length, static_cast<std::uint64_t>(bytes.size()) - offset);
                std::copy_n(bytes.constData() + offset, count, buffer);
                return static_cast<std::size_t>(count);
            },
            m_size);
    } else {
        // For entries larger than kWholeLimit, the reader keeps its own reference to the source
        // plus the entry's base offset and size, so it does not depend on the window's members.
        std::shared_ptr<const ByteSource> source = m_source;
        const std::uint64_t base = m_offset;
        const std::uint64_t size = m_size;
        hexView->setData(
            [source, base, size](std::uint64_t offset, char* buffer, std::size_t length) -> std::size_t {
                if (offset >= size)
                    return 0;
                const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(length, size - offset));
                // The view's offsets count from the entry's start; base turns them into offsets in
                // the archive file.
                return source->readAt(base + offset, buffer, count);
            },
            m_size);
    }
    note->setText(sizeText(m_size));
    pages->setCurrentWidget(hexView);
}

void PreviewWindow::readGameFormats(const LoadedArchive& archive)
{
    // Only data read whole is read as a map or a table; both are far smaller in the game.
    if (m_size > kWholeLimit)
        return;
    const std::string_view bytes(m_data.constData(), static_cast<std::size_t>(m_data.size()));
    // Data that looks like a map is never tried as a table, even when reading it as a map fails.
    if (looksLikeGameMap(bytes)) {
        GameMapResult read = readGameMap(bytes);
        if (read.ok) {
            m_map = std::move(read.map);
            // The tileset comes from the entry's row, and the tile page is the one for that
            // tileset.
            m_tileset = mapRowTileset(archive, m_row);
            m_tilePage = findMapTilePage(archive, static_cast<int>(m_tileset.tileset));
            // Kept so that mapTileset_Picked can look up another tileset's page in the same
            // archive.
            m_mapArchive = &archive;
            m_forms.map = true;
            m_forms.preferred = ContentKind::Map;
        }
        return;
    }
    if (!m_forms.text)
        return;
    // Stats are looked for only in data that is text.
    startTableRead(archive);
}

void PreviewWindow::startTableRead(const LoadedArchive& archive)
{
    cancelTableRead();
    auto job = std::make_shared<TableJob>();
    // The job keeps its own data and its own name index, which is built here on the window's
    // thread.
    job->data = m_data;
    job->index = std::make_shared<EntryIndex>(archive.entries);
    m_tableJob = job;
    // The worker holds the job through its own shared pointer, so the data outlives a cancel that
    // drops m_tableJob.
    m_tableThread = QThread::create([job] { job->read = readStatsTable(job->data); });
    m_tableThread->setObjectName(QStringLiteral("PreviewTable"));
    // A cancelled reading's end comes after its job was dropped, and changes nothing.
    connect(m_tableThread, &QThread::finished, this, [this, job] {
        if (job == m_tableJob)
            tableRead();
    });
    m_tableThread->start();
}

void PreviewWindow::cancelTableRead()
{
    // The job is dropped before the wait, so a finished signal still pending fails the job check
    // in the lambda.
    m_tableJob.reset();
    if (m_tableThread) {
        // The reader's limits bound the wait.
        m_tableThread->wait();
        delete m_tableThread;
        m_tableThread = nullptr;
    }
}

void PreviewWindow::tableRead()
{
    // The job is taken before cancelTableRead resets m_tableJob. The thread has already finished,
    // so the wait there returns at once and the thread is deleted.
    const std::shared_ptr<TableJob> job = m_tableJob;
    cancelTableRead();
    // A failed or stale read changes nothing.
    if (!job || !job->read.ok || m_row < 0)
        return;
    m_table = std::move(job->read.table);
    m_index = job->index;
    m_forms.table = true;
    // A model keeps its preference; otherwise the table comes before text or image.
    if (!m_forms.model)
        m_forms.preferred = ContentKind::Table;
    const ContentKind wanted =
        m_formChosen && m_forms.allows(m_chosenForm) ? m_chosenForm : m_forms.preferred;
    fillFormBox();
    // showForm is called only when the form changes, so text that is still filling is not
    // restarted; otherwise only the selection is restored in the rebuilt box.
    if (wanted != m_form) {
        showForm(wanted);
    } else {
        m_filling = true;
        formBox->setCurrentIndex(formBox->findData(static_cast<int>(m_form)));
        m_filling = false;
    }
}

void PreviewWindow::mapTileset_Picked(int tileset)
{
    // Nothing happens without a map archive or when the tileset already shown is picked again.
    if (m_mapArchive == nullptr || tileset == static_cast<int>(m_tileset.tileset))
        return;
    // Marked as Chosen so the map view can tell the user's pick from the row's own tileset.
    m_tileset = {static_cast<Tileset>(tileset), TilesetReason::Chosen};
    m_tilePage = findMapTilePage(*m_mapArchive, tileset);
    showMap();
}

void PreviewWindow::showMap()
{
    mapView->showMap(m_map, m_tilePage);
    mapView->showTileset(m_tileset);
    note->setText(sizeText(m_size));
    pages->setCurrentWidget(mapView);
}

void PreviewWindow::showTable()
{
    const std::shared_ptr<const EntryIndex> index = m_index;
    // Links resolve to -1 when no entry index was read.
    tableView->showTable(
        m_table,
        [index](const QString& text) { return index ? index->rowNamed(text.toLatin1().toStdString()) : -1; },
        m_row);
    note->setText(sizeText(m_size));
    pages->setCurrentWidget(tableView);
}

QByteArray PreviewWindow::readData(std::uint64_t offset, std::uint64_t length) const
{
    // The length is cut to the bytes left in the entry: with a size of 100, offset 90 and length
    // 64 give 10. An offset past the end gives 0.
    length = std::min(length, m_size - std::min(offset, m_size));
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    const std::size_t got =
        length == 0 ? 0 : m_source->readAt(m_offset + offset, bytes.data(), static_cast<std::size_t>(length));
    bytes.resize(static_cast<qsizetype>(got));
    return bytes;
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    // Closing releases the data and waits for any table reader; the same window is used again by
    // the next showEntry.
    release();
    QWidget::closeEvent(event);
}

void PreviewWindow::keyPressEvent(QKeyEvent* event)
{
    // Only a plain Escape closes; any other key, or Escape with modifiers, goes to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PreviewWindow::showModel()
{
    // The model's summary and the entry's size share the note.
    note->setText(modelView->summary() + QStringLiteral(", ") + sizeText(m_size));
    pages->setCurrentWidget(modelView);
}

} // namespace tallowmere
