/*
 * Waits for an installed app's late icon from two sources, the record's own fetch and a second one
 * made here, with a timer as the limit. Whichever ends the wait goes through settle(), which acts
 * once, hands the record a path or an empty string, and schedules this object's deletion. Before a
 * result is used, stillCurrent() checks that the record still wants it.
 */
#include "iconfollower.h"

#include "app/velsettings.h"
#include "install/downloadrules.h"
#include "install/safename.h"
#include "model/imageservice.h"
#include "model/vellocalapp.h"
#include "ws/networkfetch.h"

#include <QDir>
#include <QPixmap>

#include <memory>

IconFollower::IconFollower(VelLocalApp *app, const QString &folder)
    : QObject(app), m_app(app), m_folder(folder), m_address(app->iconPath())
{
    connect(app, &VelApp::iconLoadedEvent, this, &IconFollower::recordIconLoaded);
    // The record announces only a picture that arrived; asking once more
    // ourselves also learns of one that cannot be fetched.
    m_probe = new ImageService(this, -1);
    connect(m_probe, &ImageService::finishPixFromURL, this, &IconFollower::probed);
    m_probe->fetch(m_address);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { settle(QString()); });
    m_deadline.start(VelSettings::wsTimeoutSeconds() * NetworkFetch::MillisecondsPerSecond);
}

QString IconFollower::saveInto(const QString &folder, const QString &address, const QPixmap &pixmap)
{
    // "icons/a.png" gives "a.png"; what is not usable as a single file name is replaced by the
    // default below.
    QString name = address.contains(QLatin1Char('/'))
                       ? address.mid(address.lastIndexOf(QLatin1Char('/')) + 1)
                       : QLatin1String(DefaultIconName);
    if (!SafeName::isComponent(name))
        name = QLatin1String(DefaultIconName);
    const QDir dir(folder);
    name = DownloadRules::numberedName(name, [&dir](const QString &n) { return dir.exists(n); });
    const QString target = dir.filePath(name);
    return ImageService::savePixmap(pixmap, target) ? target : QString();
}

// A new download of the app, or a changed icon, makes this one stale.
bool IconFollower::stillCurrent() const
{
    return m_app && !m_app->isDownloading() && m_app->iconPath() == m_address;
}

void IconFollower::recordIconLoaded()
{
    if (m_settled)
        return;
    if (!stillCurrent()) {
        deleteLater();
        return;
    }
    // Without a picture nothing is settled yet: the probe or the deadline still ends the wait.
    if (const QPixmap *picture = m_app->rawIcon())
        settle(saveInto(m_folder, m_address, *picture));
}

void IconFollower::probed(ImageService *service, QPixmap *pixmap)
{
    // Takes ownership, so the picture is freed on each of the returns below.
    std::unique_ptr<QPixmap> picture(pixmap);
    service->deleteLater();
    // Already scheduled for deletion, so settle() must not find it again.
    m_probe = nullptr;
    if (m_settled)
        return;
    if (!stillCurrent()) {
        deleteLater();
        return;
    }
    // The record's own picture comes first, even if the probe failed.
    if (const QPixmap *own = m_app->rawIcon()) {
        settle(saveInto(m_folder, m_address, *own));
        return;
    }
    // A failed fetch settles at once and does not wait for the deadline.
    if (!picture || picture->isNull()) {
        settle(QString());
        return;
    }
    // The record's own fetch is late; this copy looks the same.
    const QPixmap scaled = picture->scaled(VelApp::IconSide, VelApp::IconSide,
                                           Qt::IgnoreAspectRatio, Qt::FastTransformation);
    settle(saveInto(m_folder, m_address, scaled));
}

// Once: the saved file, or the default icon (a path never given).
void IconFollower::settle(const QString &path)
{
    if (m_settled)
        return;
    m_settled = true;
    m_deadline.stop();
    if (m_app)
        disconnect(m_app, nullptr, this, nullptr);
    if (m_probe) {
        m_probe->deleteLater();
        m_probe = nullptr;
    }
    // A stale result is dropped here too, since the deadline calls settle() without checking
    // first.
    if (stillCurrent())
        m_app->setInstalledIcon(path);
    deleteLater();
}
