/*
 * Keeps one dot in step with the process of one app. The signals come from the single RunningApps
 * object and reach every marker, so each slot compares the id first. A reminder starts a timer
 * that counts m_blinkSteps down to zero; a change of running state cuts that count short.
 */
#include "local/runningmarker.h"

#include "app/velstyle.h"
#include "local/runningapps.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

namespace {
const QColor RingColour(Qt::white);
const QColor DotColour(0x2e, 0xb8, 0x4b);
constexpr qreal RingWidth = 1.5;
const char *const PictureKey = "vel-running-marker";
} // namespace

RunningMarker::RunningMarker(const QString &appId, QWidget *tile, int tileWidth, int iconSide,
                             int iconBottom)
    : QLabel(tile), m_appId(appId)
{
    setObjectName(QStringLiteral("runningMarker"));
    // The tile takes every click and double click, also on the dot.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    VelStyle::setSheet(this, QStringLiteral("background-color:transparent"));
    setPixmap(picture());
    // (tileWidth + iconSide) / 2 is the right edge of a centred icon: width 100 and icon 48 give
    // 74, so the dot starts at 64.
    setGeometry((tileWidth + iconSide) / 2 - Side, iconBottom - Side, Side, Side);
    m_blinkTimer.setInterval(BlinkIntervalMs);
    connect(&m_blinkTimer, &QTimer::timeout, this, &RunningMarker::blinkStep);

    RunningApps *apps = RunningApps::instance();
    connect(apps, &RunningApps::runningChanged, this, &RunningMarker::runningChanged);
    connect(apps, &RunningApps::reminded, this, &RunningMarker::reminded);
    // The app may already run when its tile is made, so the state is read here instead of waiting
    // for a signal.
    setVisible(apps->isRunning(m_appId));
}

// Every tile has a marker, shown or not: the dot is drawn once.
QPixmap RunningMarker::picture()
{
    QPixmap pix;
    if (QPixmapCache::find(QLatin1String(PictureKey), &pix))
        return pix;
    pix = QPixmap(Side, Side);
    pix.fill(Qt::transparent);
    QPainter painter(&pix);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(RingColour, RingWidth));
    painter.setBrush(DotColour);
    // The pen straddles the outline; without this inset the ring's outer half would be clipped.
    const qreal inset = RingWidth / 2;
    painter.drawEllipse(QRectF(inset, inset, Side - RingWidth, Side - RingWidth));
    painter.end();
    QPixmapCache::insert(QLatin1String(PictureKey), pix);
    return pix;
}

void RunningMarker::runningChanged(const QString &id, bool running)
{
    if (id != m_appId)
        return;
    // A blink left running would show the dot again after the app ended.
    m_blinkTimer.stop();
    m_blinkSteps = 0;
    setVisible(running);
}

void RunningMarker::reminded(const QString &id)
{
    if (id != m_appId || !RunningApps::instance()->isRunning(m_appId))
        return;
    // Six steps after the hide() below: 5 shows, 4 hides, 3 shows, 2 hides, 1 shows, 0 ends the
    // blink. Another reminder starts the count over.
    m_blinkSteps = 2 * Blinks;
    hide();
    m_blinkTimer.start();
}

void RunningMarker::blinkStep()
{
    // Odd steps show the dot, even ones hide it; the last shows it for good.
    --m_blinkSteps;
    setVisible(m_blinkSteps % 2 == 1);
    if (m_blinkSteps <= 0) {
        m_blinkTimer.stop();
        m_blinkSteps = 0;
        show();
    }
}
