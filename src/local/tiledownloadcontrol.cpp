/*
 * Builds a tile's hover text and popup menu from the transfer state of its VelLocalApp record.
 * Signals from the record lead to refreshTip: changeDownloading goes there directly,
 * changeTransfer through a single-shot timer and a stale flag. Menu choices go the other way, as
 * requests queued to the record. The record is held by a guarded pointer and tested in the menu
 * and tip code, so it may go before the tile, which is this object's parent.
 */
#include "tiledownloadcontrol.h"

#include "local/thumbnailitem.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace {
constexpr qint64 Kibi = 1024;
constexpr qint64 SecondsPerMinute = 60;
constexpr qint64 SecondsPerHour = 60 * SecondsPerMinute;

const char *const PauseText = "Pause";
const char *const ResumeText = "Resume";
const char *const CancelText = "Cancel";
} // namespace

TileDownloadControl::TileDownloadControl(VelLocalApp *app, QWidget *tile)
    : QObject(tile), m_app(app), m_tile(tile)
{
    m_tipTimer.setSingleShot(true);
    m_tipTimer.setInterval(TipIntervalMs);
    connect(&m_tipTimer, &QTimer::timeout, this, &TileDownloadControl::tipTimerEnded);
    connect(app, &VelLocalApp::changeTransfer, this, &TileDownloadControl::transferChanged);
    connect(app, &VelLocalApp::changeDownloading, this, &TileDownloadControl::refreshTip);
    // A download that was already running sent its start signal before the connections were made,
    // so its text is set here.
    if (app->isDownloading())
        refreshTip();
}

bool TileDownloadControl::showMenu(const QPoint &globalPosition)
{
    if (!m_app || !m_app->isDownloading())
        return false;
    if (!m_menu)
        makeMenu();
    const VelLocalApp::Transfer &transfer = m_app->transfer();
    m_pauseAction->setText(QLatin1String(transfer.paused ? ResumeText : PauseText));
    m_pauseAction->setEnabled(transfer.pausable);
    // Not exec(): a menu's own loop would run while the download may end
    // and take the tile away.
    m_menu->popup(globalPosition);
    return true;
}

// Made when first needed: most tiles never show it.
void TileDownloadControl::makeMenu()
{
    m_menu = new QMenu(m_tile);
    m_menu->setObjectName(QStringLiteral("downloadMenu"));
    m_pauseAction = m_menu->addAction(QLatin1String(PauseText));
    m_pauseAction->setObjectName(QStringLiteral("pauseResumeAction"));
    m_cancelAction = m_menu->addAction(QLatin1String(CancelText));
    m_cancelAction->setObjectName(QStringLiteral("cancelDownloadAction"));
    connect(m_pauseAction, &QAction::triggered, this, &TileDownloadControl::pauseOrResume);
    connect(m_cancelAction, &QAction::triggered, this, &TileDownloadControl::cancel);
}

// The record's requests reach the download from the event loop, after the
// menu is done with its own event.
void TileDownloadControl::pauseOrResume()
{
    if (!m_app)
        return;
    // The record is the receiver of the queued call, so the request is dropped if the record is
    // deleted before the event loop gets to it.
    if (m_app->transfer().paused)
        QTimer::singleShot(0, m_app.data(), &VelLocalApp::requestResume);
    else
        QTimer::singleShot(0, m_app.data(), &VelLocalApp::requestPause);
}

void TileDownloadControl::cancel()
{
    if (m_app)
        QTimer::singleShot(0, m_app.data(), &VelLocalApp::requestCancel);
}

// The first report shows at once and starts the timer; while it runs, further reports just leave a
// mark for tipTimerEnded. Reports at 0, 100 and 300 ms thus give refreshes at 0 and 500 ms.
void TileDownloadControl::transferChanged()
{
    if (m_tipTimer.isActive()) {
        m_tipStale = true;
        return;
    }
    refreshTip();
    m_tipTimer.start();
}

void TileDownloadControl::tipTimerEnded()
{
    // Nothing new came: the timer stays stopped, so the next report shows at once. After a late
    // refresh it is started again, which keeps the next one a full interval away.
    if (!m_tipStale)
        return;
    m_tipStale = false;
    refreshTip();
    m_tipTimer.start();
}

void TileDownloadControl::refreshTip()
{
    if (!m_app)
        return;
    QString tip = ThumbnailItem::hoverText(m_app->name(), m_app->version(), m_app->description());
    if (m_app->isDownloading())
        tip += QLatin1String("<br /><br /><font color=#333333>") +
               transferText(m_app->transfer()).toHtmlEscaped() + QLatin1String("</font>");
    m_tile->setToolTip(tip);
}

// Each limit belongs to the larger unit: 1023 gives "1023 B", 1024 gives "1.0 KiB". GiB is the
// largest unit, however big the number.
QString TileDownloadControl::sizeText(qint64 bytes)
{
    if (bytes < Kibi)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < Kibi * Kibi)
        return QStringLiteral("%1 KiB").arg(double(bytes) / Kibi, 0, 'f', 1);
    if (bytes < Kibi * Kibi * Kibi)
        return QStringLiteral("%1 MiB").arg(double(bytes) / (Kibi * Kibi), 0, 'f', 1);
    return QStringLiteral("%1 GiB").arg(double(bytes) / (Kibi * Kibi * Kibi), 0, 'f', 1);
}

QString TileDownloadControl::durationText(qint64 seconds)
{
    if (seconds < SecondsPerMinute)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < SecondsPerHour)
        return QStringLiteral("%1 min %2 s")
            .arg(seconds / SecondsPerMinute)
            .arg(seconds % SecondsPerMinute);
    return QStringLiteral("%1 h %2 min")
        .arg(seconds / SecondsPerHour)
        .arg((seconds % SecondsPerHour) / SecondsPerMinute);
}

QString TileDownloadControl::transferText(const VelLocalApp::Transfer &transfer)
{
    QString text = transfer.total >= 0 ? sizeText(transfer.received) + QLatin1String(" of ") +
                                             sizeText(transfer.total)
                                       : sizeText(transfer.received) + QLatin1String(" received");
    if (transfer.paused)
        return QLatin1String("Paused: ") + text;
    // Without a positive speed there is no time to tell, and the division below needs a divisor
    // above zero.
    if (transfer.bytesPerSecond <= 0)
        return text;
    text += QLatin1String(", ") + sizeText(transfer.bytesPerSecond) + QLatin1String("/s");
    // Fails for an unknown (negative) total and when more has arrived than the total says; the
    // time left is then omitted. With 2621440 bytes left at 204800 a second, 12.8 becomes "13 s
    // left".
    if (transfer.total >= transfer.received) {
        const qint64 left = transfer.total - transfer.received;
        // Rounded up: "0 s left" would come too early.
        text += QLatin1String(", ") +
                durationText((left + transfer.bytesPerSecond - 1) / transfer.bytesPerSecond) +
                QLatin1String(" left");
    }
    return text;
}
