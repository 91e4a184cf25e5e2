/*
 * Shows one app as a tile and turns mouse and keyboard gestures into signals; running, dragging
 * and deleting are left to the receivers. The constructor picks the extra parts by the kind of
 * record, and the record's signals then refresh picture and progress. Picture and name are either
 * labels or, while style sheets are held back, painted by m_firstFrame until makeLabels replaces
 * it. m_executePending and m_discarded gate the gestures: a run blocks further runs for a pause,
 * and a discarded tile is released only after that pause.
 */
#include "local/thumbnailitem.h"

#include "app/velstyle.h"
#include "local/runningmarker.h"
#include "local/tiledownloadcontrol.h"
#include "local/tilefirstframe.h"
#include "model/velapp.h"
#include "model/velglobalapp.h"
#include "model/vellocalapp.h"
#include "store/ratingbar.h"

#include <QContextMenuEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStyleOption>

namespace {

constexpr int TitleFontPoints = 10;
// The rating sits under the name; its height is what the tile leaves below.
constexpr int RatingX = 5;
constexpr int RatingY = 80;
constexpr int RatingHeightReserve = 86;
constexpr int UpdateX = 23;
constexpr int UpdateY = 47;
constexpr int UpdateWidth = 40;
constexpr int UpdateHeight = 10;

const char *const TransparentStyle = "background-color:transparent";
const char *const TitleStyle = "color:black";
const char *const FocusedTitleStyle =
    "background-image:url(:/res/khung-rating.png);background-repeat: no-repeat;"
    "background-position: center;color:#f1592a";
const char *const UnfocusedTitleStyle = "background-color:transparent;color:black";
const char *const UnfocusedTileStyle = "background:none; QToolTip {background-color:white} ";
const char *const UpdateStyle = "color:red; font-weight:600; font-size:8px;font-style:italic;"
                                "background-color:transparent;";

// Lets queued connections and signal spies carry the gesture's events.
void registerEventTypes()
{
    // The static's initialiser runs once, so making more tiles costs no further registration.
    static const bool registered = [] {
        qRegisterMetaType<QKeyEvent *>();
        qRegisterMetaType<QMouseEvent *>();
        qRegisterMetaType<ThumbnailItem *>();
        qRegisterMetaType<VelApp *>();
        return true;
    }();
    Q_UNUSED(registered);
}

bool isArrowKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

} // namespace

// The record is kept in a QPointer and not owned, so code that runs after construction has to
// expect m_app to be null.
ThumbnailItem::ThumbnailItem(VelApp *app, int index, QSize size, QWidget *parent)
    : QWidget(parent), m_index(index), m_app(app), m_tileSize(size)
{
    Q_ASSERT(app);
    registerEventTypes();
    const int w = size.width();
    const int h = size.height();
    resize(w, h);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // Labels are put off only if the first frame can paint this name. The later callback does no
    // harm when something has asked for the labels before, because makeLabels works once.
    if (VelStyle::sheetsHeld() && TileFirstFrame::canPaint(shortenedName(app->name()))) {
        keepFirstFrame();
        VelStyle::afterSheets(this, [this] { makeLabels(); });
    } else {
        makeLabels();
    }

    connect(app, &VelApp::iconLoadedEvent, this, &ThumbnailItem::iconLoaded);

    if (auto *store = qobject_cast<VelGlobalApp *>(app)) {
        // A tile 100 high leaves the rating 14, so it ends at 94 with 6 pixels below it.
        m_ratingBar = new RatingBar(store->rate(), w, h - RatingHeightReserve, this, false);
        m_ratingBar->move(RatingX, RatingY);
        if (store->updateAvailable())
            showUpdateMarker(UpdateY);
    } else if (auto *local = qobject_cast<VelLocalApp *>(app)) {
        m_progressLabel = new QLabel(this);
        m_progressLabel->setGeometry((w - ProgressWidth) / 2, ProgressY, ProgressWidth,
                                     ProgressHeight);
        connect(local, &VelLocalApp::changeDownloading, this, &ThumbnailItem::changeDownloading);
        connect(local, &VelLocalApp::changeDownloadedPercentage, this,
                &ThumbnailItem::changeDownloadedPercentage);
        // A child widget appears together with its parent unless hidden explicitly, so the strip
        // of an idle app has to be hidden here.
        if (local->isDownloading())
            updateProgress();
        else
            m_progressLabel->hide();
        addRunningMarker(local->id());
    }

    setFocusPolicy(Qt::WheelFocus);
    setToolTip(hoverText(app->name(), app->version(), app->description()));
    if (auto *local = qobject_cast<VelLocalApp *>(app))
        m_downloadControl = new TileDownloadControl(local, this);

    m_executeTimer.setInterval(ExecutePauseMs);
    m_executeTimer.setSingleShot(true);
    connect(&m_executeTimer, &QTimer::timeout, this, &ThumbnailItem::timerTimeOut);
}

// Defined here, where TileFirstFrame is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
ThumbnailItem::~ThumbnailItem() = default;

int ThumbnailItem::titleY() const
{
    // Category tiles are shorter (no rating): their name stays inside.
    const bool category = m_app && m_app->kind() == VelApp::CategoryKind;
    // A category tile 76 high puts the name at 52, flush with its lower edge and just under the
    // icon strip.
    return category ? m_tileSize.height() - TitleHeight : TitleY;
}

QPixmap ThumbnailItem::scaledIcon() const
{
    const QPixmap *pix = m_app ? m_app->icon() : nullptr;
    if (!pix || pix->isNull())
        return QPixmap();
    // The aspect ratio is ignored, so a picture that is not square is stretched to 48 by 48.
    return pix->scaled(IconSide, IconSide, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Uses the same rectangles, font and shortened name as makeLabels; change both together or the
// picture and name will jump when the labels take over. Called only from the constructor, where
// m_app is known to be set.
void ThumbnailItem::keepFirstFrame()
{
    const int w = m_tileSize.width();
    m_firstFrame = std::make_unique<TileFirstFrame>(
        scaledIcon(), QRect(0, 0, w, IconStripHeight), shortenedName(m_app->name()),
        QRect(0, titleY(), w, TitleHeight), titleFont());
}

// Made later, the labels go under the tile's other parts, as when made first.
void ThumbnailItem::makeLabels()
{
    // Makes repeated calls harmless: the accessors, showIcon and the delayed callback all come
    // through here.
    if (m_iconLabel)
        return;
    const int w = m_tileSize.width();
    m_backgroundLabel = new QLabel(this);
    m_backgroundLabel->setGeometry(0, 0, w, m_tileSize.height());
    VelStyle::setSheet(m_backgroundLabel, QString::fromLatin1(TransparentStyle));

    m_iconLabel = new QLabel(this);
    m_iconLabel->resize(w, IconStripHeight);
    m_titleLabel = new QLabel(this);
    m_titleLabel->resize(w, TitleHeight);

    // With the labels in place, paintEvent would otherwise go on drawing the picture and name a
    // second time beneath them.
    m_firstFrame.reset();
    // showIcon calls makeLabels again; that call returns at once only because m_iconLabel is
    // already set.
    showIcon(true);
    m_iconLabel->setAlignment(Qt::AlignCenter);
    m_iconLabel->move(0, 0);

    m_titleLabel->setText(shortenedName(m_app ? m_app->name() : QString()));
    m_titleLabel->setFont(titleFont());
    VelStyle::setSheet(m_titleLabel, QString::fromLatin1(TitleStyle));
    // The sheets' black, whatever the desktop's palette says.
    QPalette title = m_titleLabel->palette();
    title.setColor(QPalette::WindowText, Qt::black);
    VelStyle::setFirstFramePalette(m_titleLabel, title);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->move(0, titleY());

    // Each lower() goes beneath everything else, so the last one ends up deepest: background, then
    // icon, then title, all under the rating, strip and markers.
    m_titleLabel->lower();
    m_iconLabel->lower();
    m_backgroundLabel->lower();
    // Children added to a visible parent stay hidden until shown; in a hidden tile they appear
    // along with it.
    if (isVisible()) {
        m_backgroundLabel->show();
        m_iconLabel->show();
        m_titleLabel->show();
    }
}

QLabel *ThumbnailItem::iconLabel()
{
    makeLabels();
    return m_iconLabel;
}

QLabel *ThumbnailItem::titleLabel()
{
    makeLabels();
    return m_titleLabel;
}

// The label is made on first use and later calls only move it, so a tile has at most one. It lets
// mouse events through, which keeps clicks on it working as clicks on the tile.
void ThumbnailItem::showUpdateMarker(int y)
{
    if (!m_updateLabel) {
        m_updateLabel = new QLabel(QStringLiteral("UPDATE"), this);
        m_updateLabel->setStyleSheet(QString::fromLatin1(UpdateStyle));
        m_updateLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_updateLabel->setGeometry(UpdateX, y, UpdateWidth, UpdateHeight);
    m_updateLabel->show();
}

// 54 - 10 - 1 puts the label at 43, covering rows 43 to 52 and leaving row 53 free.
void ThumbnailItem::markUpdate()
{
    // Above the progress strip, which shows while the update runs.
    showUpdateMarker(ProgressY - UpdateHeight - 1);
}

QFont ThumbnailItem::titleFont()
{
    QFont font(QStringLiteral("Arial"), TitleFontPoints);
    // Weight 2 of the old 0-99 scale: the thinnest weight there is.
    font.setWeight(QFont::Thin);
    return font;
}

QString ThumbnailItem::shortenedName(const QString &name)
{
    // A name of 13 characters stays whole; one of 14 becomes 10 characters and three dots, again
    // 13 in all.
    if (name.size() > MaxNameLength)
        return name.left(ShortNameKeep) + QLatin1String("...");
    return name;
}

QString ThumbnailItem::hoverText(const QString &name, const QString &version,
                                 const QString &description)
{
    QString text = QLatin1String("<font color=#222222>") + name + QLatin1String("</font>");
    if (!version.isEmpty())
        text += QLatin1String("<br /><font color=#333333>") + version + QLatin1String("</font>");
    if (!description.isEmpty()) {
        // Store descriptions arrive with their markup escaped.
        QString shown = description;
        shown.replace(QLatin1String("&lt;"), QLatin1String("<"));
        shown.replace(QLatin1String("&gt;"), QLatin1String(">"));
        // Has to come last: replaced first, "&amp;lt;" would turn into "&lt;" and then into "<"
        // instead of staying "&lt;".
        shown.replace(QLatin1String("&amp;"), QLatin1String("&"));
        text +=
            QLatin1String("<br /><br /><font color=#333333>") + shown + QLatin1String("</font>");
    }
    return text;
}

QPixmap ThumbnailItem::progressPicture(QSize size, int percentage, bool downloading)
{
    QPixmap pix(size);
    pix.fill(Qt::gray);
    QPainter painter(&pix);
    // Integer division rounds down: 33 percent of a width of 48 fills 15 pixels.
    painter.fillRect(0, 0, (size.width() * percentage) / 100, size.height(),
                     downloading ? Qt::green : Qt::red);
    return pix;
}

// With scaled the picture is fitted to 48 by 48, otherwise it goes in at its own size. If the
// record is gone or has no picture object, the label keeps what it shows.
void ThumbnailItem::showIcon(bool scaled)
{
    makeLabels();
    VelApp *app = m_app.data();
    QPixmap *pix = app ? app->icon() : nullptr;
    if (!pix)
        return;
    m_iconLabel->setPixmap(scaled && !pix->isNull() ? scaledIcon() : *pix);
}

void ThumbnailItem::updateProgress()
{
    auto *local = qobject_cast<VelLocalApp *>(m_app.data());
    if (!local || !m_progressLabel)
        return;
    const int pc = local->downloadedPercentage();
    const bool downloading = local->isDownloading();
    // Only a complete download hides the strip; one that stopped earlier stays visible in red.
    if (!downloading && pc >= VelLocalApp::FullPercentage) {
        m_progressLabel->hide();
        return;
    }
    // Compared in pixels, not percent: on a strip 48 wide, 50 and 51 percent both fill 24, so the
    // second is skipped. The initial -1 matches no real fill, which makes the first call draw.
    const int fill = (m_progressLabel->width() * pc) / 100;
    if (fill == m_shownProgressFill && downloading == m_shownProgressDownloading)
        return;
    m_shownProgressFill = fill;
    m_shownProgressDownloading = downloading;
    m_progressLabel->setPixmap(progressPicture(m_progressLabel->size(), pc, downloading));
}

// The strip is shown before updateProgress, which can hide it but never shows it.
void ThumbnailItem::changeDownloading(bool downloading)
{
    showIcon(false);
    if (downloading && m_progressLabel)
        m_progressLabel->show();
    updateProgress();
}

// The argument is ignored, since updateProgress reads the percentage from the record. Changes
// reported while no download runs leave the strip alone.
void ThumbnailItem::changeDownloadedPercentage(int)
{
    auto *local = qobject_cast<VelLocalApp *>(m_app.data());
    if (local && local->isDownloading())
        updateProgress();
}

void ThumbnailItem::iconLoaded()
{
    showIcon(true);
}

void ThumbnailItem::requestRun()
{
    // Set before the signal, so that gestures arriving in a nested event loop cannot start a
    // second run. The timer starts only after the receivers return, so the pause counts from the
    // end of their work.
    m_executePending = true;
    const QPointer<ThumbnailItem> self(this);
    emit execute(m_app.data());
    // The run may have shown dialogs in nested loops; the tile may be gone.
    if (self)
        m_executeTimer.start();
}

// Ends the pause after a run. A discard asked for in the meantime was held back and is reported
// now.
void ThumbnailItem::timerTimeOut()
{
    m_executePending = false;
    if (m_discarded)
        emit finishDiscard(this);
}

// Emits finishDiscard at once, or from timerTimeOut if a run is pending, so that the tile is not
// released in the middle of its own execute signal. A second call does nothing. The receiver may
// delete the tile, so nothing touches members after the emit.
void ThumbnailItem::discard()
{
    if (m_discarded)
        return;
    m_discarded = true;
    if (m_app)
        disconnect(m_app.data(), &VelApp::iconLoadedEvent, this, &ThumbnailItem::iconLoaded);
    if (!m_executePending)
        emit finishDiscard(this);
}

void ThumbnailItem::mousePressEvent(QMouseEvent *ev)
{
    if (m_discarded)
        return;
    // While a single click can run the app, no press gets as far as the drag code, whatever the
    // button. During the pause after a run this test fails and a left press is recorded for a
    // drag.
    if (m_singleClickExecute && !m_executePending && m_executable) {
        if (ev->button() == Qt::LeftButton && m_app)
            requestRun();
        return;
    }
    if (m_dragEnabled && ev->button() == Qt::LeftButton) {
        m_pressPosition = ev->position().toPoint();
        ev->accept();
    }
}

void ThumbnailItem::mouseReleaseEvent(QMouseEvent *ev)
{
    // Being hidden doubles as the mark of a running drag, set by mouseMoveEvent; a release on a
    // visible tile is a plain click and reports nothing.
    if (m_dragEnabled && isHidden())
        emit finishDragEvent(this, m_pressPosition, ev);
}

void ThumbnailItem::mouseDoubleClickEvent(QMouseEvent *ev)
{
    // In single click mode the first press has already set m_executePending, which keeps the
    // double click from running the app again during the pause.
    if (ev->button() == Qt::LeftButton && !m_executePending && m_executable && !m_discarded &&
        m_app)
        requestRun();
}

void ThumbnailItem::mouseMoveEvent(QMouseEvent *ev)
{
    if (!m_dragEnabled || !(ev->buttons() & Qt::LeftButton))
        return;
    if (isHidden()) {
        emit moveDragEvent(this, m_pressPosition, ev);
        return;
    }
    // A receiver may delete the tile while handling the start of the drag, so hide() is reached
    // only if it still exists. Once hidden, later moves take the branch above.
    const QPointer<ThumbnailItem> self(this);
    emit startDragEvent(this, m_pressPosition, ev);
    if (self)
        hide();
}

// Return runs the app and Menu opens the download menu. A key that does neither, such as Return
// during the pause or Menu without a download, is treated like any other: reported through
// itemKeyPress and, unless it is an arrow, also passed on to the parent.
void ThumbnailItem::keyPressEvent(QKeyEvent *ev)
{
    if (m_discarded)
        return;
    if (ev->key() == Qt::Key_Return && !m_executePending && m_executable && m_app) {
        requestRun();
        return;
    }
    if (ev->key() == Qt::Key_Menu && m_downloadControl &&
        m_downloadControl->showMenu(mapToGlobal(rect().center())))
        return;
    // The panel moves the focus on arrows; other keys may matter to the window.
    if (!isArrowKey(ev->key()))
        ev->ignore();
    emit itemKeyPress(m_index, ev);
}

void ThumbnailItem::focusInEvent(QFocusEvent *ev)
{
    QWidget::focusInEvent(ev);
    // The style left by the last focus-out ("background:none") would hide
    // the application's grey for a focused tile.
    if (styleSheet() == QLatin1String(UnfocusedTileStyle))
        setStyleSheet(QString());
    // Going through titleLabel() makes the labels if they do not exist yet, so gaining focus ends
    // the first frame's painting.
    titleLabel()->setStyleSheet(QString::fromLatin1(FocusedTitleStyle));
    update();
}

// A widget subclass paints no style sheet background of its own.
void ThumbnailItem::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    // Painted after the style sheet's background, or that background would cover the picture and
    // name.
    if (m_firstFrame)
        m_firstFrame->paint(painter, *this);
}

void ThumbnailItem::focusOutEvent(QFocusEvent *ev)
{
    QWidget::focusOutEvent(ev);
    titleLabel()->setStyleSheet(QString::fromLatin1(UnfocusedTitleStyle));
    // focusInEvent recognises this sheet by comparing the whole text, so both have to use the same
    // constant.
    setStyleSheet(QString::fromLatin1(UnfocusedTileStyle));
    update();
}

void ThumbnailItem::contextMenuEvent(QContextMenuEvent *ev)
{
    // An ignored event goes on to the parent, which can then offer a menu of its own when the tile
    // has none to show.
    if (m_discarded || !m_downloadControl || !m_downloadControl->showMenu(ev->globalPos()))
        ev->ignore();
}

// ---- running marker ----------------------------------------------------------

void ThumbnailItem::addRunningMarker(const QString &appId)
{
    // (52 - 48) / 2 gives a top of 2, so the icon's lower edge, which the marker lines up with, is
    // at 50.
    const int iconTop = (IconStripHeight - IconSide) / 2;
    m_runningMarker =
        new RunningMarker(appId, this, m_tileSize.width(), IconSide, iconTop + IconSide);
}
