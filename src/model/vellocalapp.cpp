/*
 * Tracks an installed or downloading app and tells its tile about changes by signals. The download
 * setters compare first, so repeating a value sends nothing. The download state also decides
 * whether the icon is grey, so changing it refreshes the icon before the signal goes out.
 */
#include "vellocalapp.h"

#include "model/imageservice.h"

#include <QPixmap>

VelLocalApp::VelLocalApp(const QString &id, const QString &name, const QString &iconPath,
                         const QString &dirPath, const QString &exeName, const QString &description,
                         const QString &version, int panelIndex, bool downloading)
    : VelApp(id, name, iconPath, exeName, description, version), m_dirPath(dirPath),
      m_panelIndex(panelIndex), m_downloading(downloading),
      m_downloadedPercentage(downloading ? 0 : FullPercentage)
{
    m_kind = LocalKind;
}

QPixmap *VelLocalApp::createIcon()
{
    QPixmap *loaded = rawIcon();
    if (!m_downloading && m_downloadedPercentage >= FullPercentage)
        return loaded ? loaded : newDefaultIcon();
    if (loaded)
        return ImageService::toGray(*loaded);
    // toGray returns a new picture, so the coloured default is freed here.
    QPixmap *fallback = newDefaultIcon();
    QPixmap *grey = ImageService::toGray(*fallback);
    delete fallback;
    return grey;
}

void VelLocalApp::setDownloading(bool downloading)
{
    if (downloading == m_downloading)
        return;
    m_downloading = downloading;
    refreshIcon();
    emit changeDownloading(downloading);
}

void VelLocalApp::setDownloadedPercentage(int pc)
{
    // Percentages count while downloading; a late one after the end is ignored.
    if (!m_downloading || pc == m_downloadedPercentage)
        return;
    // The picture stays the same grey one until the download ends, so it is
    // not composed again for every step.
    m_downloadedPercentage = pc;
    emit changeDownloadedPercentage(pc);
}

void VelLocalApp::finishDownload(const QString &dirPath)
{
    if (!m_downloading || dirPath.isEmpty())
        return;
    m_dirPath = dirPath;
    // Set before setDownloading refreshes the icon: createIcon needs both the ended download and
    // 100, so at 60, say, it would stay grey.
    m_downloadedPercentage = FullPercentage;
    setDownloading(false);
}

void VelLocalApp::setTransfer(const Transfer &transfer)
{
    if (transfer == m_transfer)
        return;
    m_transfer = transfer;
    emit changeTransfer();
}

void VelLocalApp::setInstalledIcon(const QString &path)
{
    setIcon(path);
    emit installedIconChanged();
}
