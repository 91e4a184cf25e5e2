/*
 * Keeps a store app's purchase state, badge-marked icon and screenshots. The screenshots load on
 * demand: the first request starts one fetch per shown path, and each reply fills the entry with
 * its index and signals it. Two lists run in parallel, the pictures and their fetches, so they
 * must grow and be cleared together.
 */
#include "velglobalapp.h"

#include "model/imageservice.h"
#include "ws/storeurls.h"

#include <QPainter>
#include <QPixmap>

VelGlobalApp::VelGlobalApp(const QString &id, const QString &name, const QString &iconPath,
                           const QString &exeName, const QString &description,
                           const QString &version)
    : VelApp(id, name, iconPath, exeName, description, version)
{
    m_kind = GlobalKind;
}

VelGlobalApp::~VelGlobalApp()
{
    clearScreenshots();
}

QPixmap *VelGlobalApp::createIcon()
{
    QPixmap *loaded = rawIcon();
    QPixmap *start = loaded ? loaded : newDefaultIcon();
    if (!m_bought)
        return start;

    // The badge goes onto a copy, since painting on the raw picture would leave the badge in it
    // for later calls.
    auto *result = new QPixmap(*start);
    const QPixmap badge =
        QPixmap(QLatin1String(m_downloaded ? DownloadedBadgePath : BoughtBadgePath))
            .scaled(BadgeWidth, BadgeHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // A painter cannot open on a null pixmap, so an empty picture is returned without a badge.
    if (!result->isNull()) {
        QPainter painter(result);
        painter.drawPixmap(BadgeX, BadgeY, badge);
    }
    if (start != loaded)
        delete start;
    return result;
}

void VelGlobalApp::setBought(bool bought)
{
    // A price of 0 wins: setBought(false) then still leaves the app bought.
    m_bought = m_price == 0.0f ? true : bought;
}

void VelGlobalApp::setPrice(float price)
{
    m_price = price;
    if (m_price == 0.0f)
        m_bought = true;
}

void VelGlobalApp::setCreatedDate(const QString &text)
{
    m_createdDate = QDateTime::fromString(text, QLatin1String(CreatedDateFormat));
}

void VelGlobalApp::clearScreenshots()
{
    // Results already on their way are refused later, as their service is no longer in the list.
    for (const QPointer<ImageService> &service : std::as_const(m_screenshotServices)) {
        if (service)
            service->deleteLater();
    }
    m_screenshotServices.clear();
    qDeleteAll(m_screenshots);
    m_screenshots.clear();
}

void VelGlobalApp::setScreenshotPaths(const QString &paths)
{
    m_screenshotPaths = paths;
    clearScreenshots();
}

QStringList VelGlobalApp::splitScreenshotPaths(const QString &paths)
{
    // For example, "a[][]b" gives the two paths a and b.
    return paths.split(QLatin1String(ScreenshotSeparator), Qt::SkipEmptyParts, Qt::CaseSensitive);
}

QList<QPixmap *> VelGlobalApp::screenshots()
{
    if (m_screenshots.isEmpty() && !m_screenshotPaths.isEmpty()) {
        const QStringList parts = splitScreenshotPaths(m_screenshotPaths);
        const int shown = int(qMin<qsizetype>(parts.size(), MaxScreenshots));
        for (int i = 0; i < shown; ++i) {
            auto *service = new ImageService(this, i);
            service->setDecodeSize(QSize(ScreenshotSide, ScreenshotSide));
            // Both entries exist before the fetch starts, so a reply finds its index.
            m_screenshots.append(nullptr);
            m_screenshotServices.append(service);
            connect(service, &ImageService::finishPixFromURL, this,
                    &VelGlobalApp::screenshotLoaded);
            service->fetch(StoreUrls::imageUrl(parts.at(i)));
        }
    }
    return m_screenshots;
}

void VelGlobalApp::screenshotLoaded(ImageService *service, QPixmap *pixmap)
{
    const int index = service ? service->index() : -1;
    // Only the fetch that belongs to the entry may fill it: a picture for
    // paths that have since been replaced is dropped.
    if (index < 0 || index >= m_screenshots.size() || m_screenshotServices.at(index) != service) {
        delete pixmap;
        return;
    }
    // Emptying the slot first makes a second reply from the same service fail the check above.
    m_screenshotServices[index] = nullptr;
    service->deleteLater();
    delete m_screenshots.at(index);
    m_screenshots[index] = pixmap;
    emit screenshotLoadedEvent(index);
}
