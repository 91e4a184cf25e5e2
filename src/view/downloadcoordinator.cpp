/*
 * Runs the downloads of store apps and keeps the installed records right while they do. prepare()
 * must come before start(): it readies a record and its tile, and start() either begins the
 * download or parks it in m_waiting until the app's uninstall has ended. m_updating holds the
 * version and icon an app had before its update; finished() discards that entry,
 * restoreInstalled() puts it back after a failure, and asInstalled() lends it to the registry in
 * between. An app without such an entry counts as a new install, and its record goes if the
 * download fails.
 */
#include "view/downloadcoordinator.h"

#include "app/velsettings.h"
#include "install/appfolder.h"
#include "install/downloadthread.h"
#include "local/thumbnailitem.h"
#include "local/velfavpanel.h"
#include "local/velpanel.h"
#include "model/velglobalapp.h"
#include "model/vellocalapp.h"
#include "view/appuninstalls.h"
#include "view/hometiles.h"

#include <QFile>
#include <QFileInfo>
#include <QPixmap>

namespace {

// Only an icon the client saved in an app's folder is removed.
void removeSavedIcon(const QString &path)
{
    if (!path.isEmpty() && AppFolder::isInsideRoot(path))
        QFile::remove(path);
}

} // namespace

DownloadCoordinator::DownloadCoordinator(HomeTiles &home, QObject *parent)
    : QObject(parent), m_home(home)
{
    connect(&home.uninstalls(), &AppUninstalls::ended, this, &DownloadCoordinator::uninstallEnded);
    // The callback captures this object, so it is valid only while the coordinator lives.
    home.setInstalledStandIn([this](const VelLocalApp &app, StoreXml::Record &record) {
        return asInstalled(app, record);
    });
}

DownloadCoordinator::~DownloadCoordinator()
{
    abandonAll();
}

void DownloadCoordinator::abandonAll()
{
    // Searches the children, not m_downloads, so downloads already taken off the list but not yet
    // freed are deleted too.
    const QList<DownloadThread *> downloads = findChildren<DownloadThread *>();
    m_downloads.clear();
    m_waiting.clear();
    for (DownloadThread *download : downloads) {
        // Disconnected first, so that nothing the download emits while being deleted comes back
        // here.
        download->disconnect(this);
        delete download;
    }
}

DownloadCoordinator::Target DownloadCoordinator::prepare(VelGlobalApp &store, int shownGridPage)
{
    if (VelLocalApp *record = m_home.findLocalApp(store.id()))
        return prepareUpdate(record, store, shownGridPage);
    return prepareNew(store);
}

DownloadCoordinator::Target
DownloadCoordinator::prepareUpdate(VelLocalApp *record, VelGlobalApp &store, int shownGridPage)
{
    if (DownloadThread *old = downloadOf(record->id())) {
        // An earlier download of the same app is replaced. It goes without a report, as a failure
        // report would undo the record that is being prepared.
        m_downloads.removeOne(old);
        drop(old);
    }
    // The result is ignored on purpose: a parked link is out of date now, but its record is used
    // again.
    takeWaiting(record->id());
    // Remembered at the start of an update, not of a restart of one.
    if (!record->isDownloading())
        m_updating.insert(record->id(), {record->version(), record->iconPath()});
    // Must follow the snapshot above. If 1.0 is updating to 1.1 and is restarted for 1.2, the
    // record is already downloading, so the remembered version stays 1.0.
    record->setVersion(store.version());
    // The shown page stays in the target when the app has no tile.
    Target target{record, nullptr, shownGridPage};
    int slot = -1;
    int row = -1;
    int column = -1;
    const int page = record->panelIndex();
    if (m_home.favourites()->findApp(record->id(), slot)) {
        // Favourites are searched first and reported as page 0; only then is the record's own page
        // tried, if its index is in range.
        target.gridPage = 0;
        target.tile = m_home.favourites()->tileAt(slot);
    } else if (page >= 0 && page < HomeTiles::PageCount &&
               m_home.page(page)->findApp(record->id(), row, column)) {
        target.gridPage = page;
        target.tile = m_home.page(page)->tileAt(row, column);
    }
    // The old icon file goes once the update has succeeded.
    record->setIcon(store.iconPath());
    if (QPixmap *picture = store.rawIcon())
        record->setRawIcon(new QPixmap(*picture));
    // Set last, because the snapshot condition above reads it.
    record->setDownloading(true);
    record->setDownloadedPercentage(0);
    return target;
}

DownloadCoordinator::Target DownloadCoordinator::prepareNew(VelGlobalApp &store)
{
    const int page = m_home.firstPageWithRoom();
    // A leftover entry would make this new install look like an update, to be restored on failure.
    m_updating.remove(store.id());
    auto *record = new VelLocalApp(store.id(), store.name(), store.iconPath(),
                                   VelSettings::appsRoot() + store.id(), store.exeName(),
                                   store.description(), store.version(), page, true);
    m_home.adopt(record);
    if (QPixmap *picture = store.rawIcon())
        record->setRawIcon(new QPixmap(*picture));
    return {record, m_home.page(page)->addApp(record), page};
}

void DownloadCoordinator::start(VelLocalApp *record, const QString &url)
{
    // The uninstall deletes the app's folder when it ends: a download
    // installed before then would go with it.
    if (m_home.uninstalls().isRunning(record->id())) {
        // The entry stays until uninstallEnded() begins it, or until it is discarded or replaced
        // by a new prepare().
        m_waiting.append({record, url});
        showWaiting(record, true);
        // Cancel from the tile's menu reaches a download only once it runs.
        connect(record, &VelLocalApp::cancelRequested, this,
                [this, id = record->id()] { discardWaiting(id); });
        return;
    }
    begin(record, url);
}

void DownloadCoordinator::begin(VelLocalApp *record, const QString &url)
{
    // Being a child of this object is what lets abandonAll() find the download later.
    auto *download = new DownloadThread(record, url, this);
    connect(download, &DownloadThread::downloadFailed, this, &DownloadCoordinator::downloadFailed);
    connect(download, &DownloadThread::downloadFinished, this,
            &DownloadCoordinator::downloadFinished);
    // A late icon is saved into the folder after the report: the registry
    // is written again to name it.
    connect(record, &VelLocalApp::installedIconChanged, this, &DownloadCoordinator::saveRegistry,
            Qt::UniqueConnection);
    m_downloads.append(download);
}

void DownloadCoordinator::saveRegistry()
{
    m_home.save();
}

void DownloadCoordinator::uninstallEnded(const QString &id)
{
    // The entries leave the waiting list before any download begins. The uninstall is already off
    // its own list, so begin() is called directly.
    for (const Waiting &waiting : takeWaiting(id)) {
        if (!waiting.record)
            continue;
        showWaiting(waiting.record, false);
        begin(waiting.record, waiting.url);
    }
}

// Removes the entries of this id and also those whose record is gone, but returns only the former.
// From A, a gone record and B, asking for A returns A and leaves B.
QList<DownloadCoordinator::Waiting> DownloadCoordinator::takeWaiting(const QString &id)
{
    QList<Waiting> taken;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->record && it->record->id() != id) {
            ++it;
            continue;
        }
        if (it->record)
            taken.append(*it);
        it = m_waiting.erase(it);
    }
    return taken;
}

bool DownloadCoordinator::isWaiting(const QString &id) const
{
    for (const Waiting &waiting : m_waiting) {
        if (waiting.record && waiting.record->id() == id)
            return true;
    }
    return false;
}

// A waiting download has nothing to undo: it goes as a failed one does.
void DownloadCoordinator::discardWaiting(const QString &id)
{
    // Does nothing when the id is not waiting, so a cancel request that arrives after the download
    // began has no effect here.
    for (const Waiting &waiting : takeWaiting(id)) {
        // The tile is looked up through the record, so it must go before the record is forgotten.
        m_home.removeTileOf(waiting.record);
        m_home.forgetRecord(waiting.record);
    }
}

void DownloadCoordinator::showWaiting(VelLocalApp *record, bool waiting) const
{
    ThumbnailItem *tile = m_home.tileOf(record);
    if (!tile)
        return;
    // Built anew each time, so a call with waiting set to false drops the extra line.
    QString tip =
        ThumbnailItem::hoverText(record->name(), record->version(), record->description());
    if (waiting)
        tip += QLatin1String("<br /><br />") + QLatin1String(WaitingText);
    tile->setToolTip(tip);
}

void DownloadCoordinator::drop(DownloadThread *download)
{
    // Cuts the signals to this object, then deletes at once instead of through the event loop.
    download->disconnect(this);
    delete download;
}

void DownloadCoordinator::finished(DownloadThread *download)
{
    m_downloads.removeOne(download);
    download->deleteLater();
    if (VelLocalApp *app = download->app()) {
        // A new install has no entry, so take() gives an empty one, whose icon path
        // removeSavedIcon() ignores.
        const Installed before = m_updating.take(app->id());
        if (before.iconPath != app->iconPath())
            removeSavedIcon(before.iconPath);
    }
    // Saved after the entry is taken, so asInstalled() no longer replaces the new version with the
    // old one.
    m_home.save();
}

// An update that failed before it touched the app's folder leaves the app
// installed as it was: its version, its icon and its tile.
bool DownloadCoordinator::restoreInstalled(VelLocalApp *app)
{
    const auto found = m_updating.constFind(app->id());
    if (found == m_updating.constEnd())
        return false;
    // Copied before the erase, which ends the life of the stored value.
    const Installed before = found.value();
    m_updating.erase(found);
    // Without the folder there is nothing to go back to, and failed() then removes the app.
    if (!QFileInfo(app->dirPath()).isDir())
        return false;
    // The icon fetched for the update is deleted, unless it is the same file as the installed one.
    if (app->iconPath() != before.iconPath)
        removeSavedIcon(app->iconPath());
    app->setVersion(before.version);
    app->setIcon(before.iconPath);
    app->finishDownload(app->dirPath());
    return true;
}

// While an installed app updates, the registry keeps it as it was: a client
// that ends before the update completes still has the app.
bool DownloadCoordinator::asInstalled(const VelLocalApp &app, StoreXml::Record &record) const
{
    const auto found = m_updating.constFind(app.id());
    // Both conditions are needed: an update was prepared, and it is still going on.
    if (found == m_updating.constEnd() || !app.isDownloading())
        return false;
    // Only version and icon come from the snapshot. An app going from 1.0 to 1.1 is written as
    // 1.0, with its other fields as they are now.
    record = StoreXml::recordOf(app);
    record.version = found->version;
    record.iconPath = found->iconPath;
    return true;
}

void DownloadCoordinator::failed(DownloadThread *download)
{
    VelLocalApp *app = download->app();
    // A restored update keeps its record and tile; a new install, or an update whose folder is
    // gone, loses both.
    if (app && !restoreInstalled(app)) {
        m_home.removeTileOf(app);
        m_home.forgetRecord(app);
    }
    m_downloads.removeOne(download);
    download->deleteLater();
}

DownloadThread *DownloadCoordinator::downloadOf(const QString &id) const
{
    for (DownloadThread *download : m_downloads) {
        // A download can outlive its record, so app() is checked for null first.
        if (download->app() && download->app()->id() == id)
            return download;
    }
    return nullptr;
}

void DownloadCoordinator::stopFor(const VelApp *app)
{
    if (!app)
        return;
    // A waiting app has no thread to cancel; its entry, tile and record are simply removed.
    if (isWaiting(app->id()))
        discardWaiting(app->id());
    else if (DownloadThread *download = downloadOf(app->id()))
        download->cancel();
}

void DownloadCoordinator::stopAll()
{
    // Each pass takes out at least one entry, so the loop ends even when records are already gone.
    while (!m_waiting.isEmpty()) {
        const QPointer<VelLocalApp> record = m_waiting.constFirst().record;
        if (record)
            discardWaiting(record->id());
        else
            m_waiting.removeFirst();
    }
    // Works on a copy with the member cleared, so a report that arrives during cancel() cannot
    // disturb the loop.
    const QList<DownloadThread *> downloads = m_downloads;
    m_downloads.clear();
    for (DownloadThread *download : downloads)
        download->cancel();
}
