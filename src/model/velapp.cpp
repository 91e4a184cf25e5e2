/*
 * Manages a tile's two pictures, the one loaded from the icon path and the one composed for
 * display, which may be the same object. rawIcon() starts a load at most once per path, reading
 * files directly and fetching web addresses through an ImageService that reports to
 * rawPixLoaded(). That slot stores the scaled picture, composes the display picture again and then
 * signals.
 */
#include "velapp.h"

#include "model/imageservice.h"
#include "ws/storeurls.h"

#include <QPixmap>

VelApp::VelApp(const QString &id, const QString &name, const QString &iconPath,
               const QString &exeName, const QString &description, const QString &version)
    : QObject(nullptr), m_id(id), m_name(name), m_iconPath(iconPath), m_exeName(exeName),
      m_description(description), m_version(version)
{}

VelApp::~VelApp()
{
    cancelIconFetch();
    dropDisplayPicture();
    delete m_rawIcon;
}

QPixmap *VelApp::newDefaultIcon()
{
    return new QPixmap(QLatin1String(DefaultIconPath));
}

void VelApp::dropLoadedPicture()
{
    // A shared picture is left to the other pointer, which then deletes it when dropped, so it is
    // freed exactly once.
    if (m_rawIcon != m_icon)
        delete m_rawIcon;
    m_rawIcon = nullptr;
}

void VelApp::dropDisplayPicture()
{
    if (m_icon != m_rawIcon)
        delete m_icon;
    m_icon = nullptr;
}

void VelApp::cancelIconFetch()
{
    if (m_iconService)
        m_iconService->deleteLater();
    m_iconService = nullptr;
}

void VelApp::setIcon(const QString &path)
{
    cancelIconFetch();
    m_iconPath = path;
    // The display picture stays as it was; tiles keep the old one until refreshIcon().
    dropLoadedPicture();
    m_loadStarted = false;
}

QPixmap *VelApp::icon()
{
    if (!m_icon)
        m_icon = createIcon();
    return m_icon;
}

QPixmap *VelApp::rawIcon()
{
    if (m_loadStarted)
        return m_rawIcon;
    m_loadStarted = true;
    if (m_iconPath.isNull())
        return nullptr;
    if (StoreUrls::isWebAddress(m_iconPath)) {
        m_iconService = new ImageService(this, -1);
        m_iconService->setDecodeSize(QSize(IconSide, IconSide));
        connect(m_iconService, &ImageService::finishPixFromURL, this, &VelApp::rawPixLoaded);
        m_iconService->fetch(m_iconPath);
        return nullptr;
    }
    // A file that cannot be loaded gives a null pixmap behind a non-null pointer, so callers need
    // isNull() as well.
    m_rawIcon = new QPixmap(m_iconPath);
    return m_rawIcon;
}

void VelApp::setRawIcon(QPixmap *pixmap)
{
    if (pixmap == m_rawIcon)
        return;
    dropLoadedPicture();
    m_rawIcon = pixmap;
    m_loadStarted = true;
}

void VelApp::refreshIcon()
{
    dropDisplayPicture();
    m_icon = createIcon();
}

void VelApp::rawPixLoaded(ImageService *service, QPixmap *pixmap)
{
    // A fetch of ours that is no longer current (the path changed) is stale.
    const bool stale = service && service->parent() == this && service != m_iconService;
    if (service && service == m_iconService) {
        m_iconService = nullptr;
        service->deleteLater();
    }
    if (stale || !pixmap || pixmap->isNull()) {
        delete pixmap;
        return;
    }
    // Proportions are not kept: a 96 x 48 picture becomes 48 x 48, halved in width only.
    auto *scaled = new QPixmap(
        pixmap->scaled(IconSide, IconSide, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    delete pixmap;
    // If the old picture was also the display picture, it survives this call and is deleted in
    // refreshIcon(), where the two pointers now differ.
    dropLoadedPicture();
    m_rawIcon = scaled;
    refreshIcon();
    emit iconLoadedEvent();
}
