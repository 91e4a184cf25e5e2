#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class DownloadThread;
class HomeTiles;
class ThumbnailItem;
class VelApp;
class VelGlobalApp;
class VelLocalApp;

// The downloads in flight: the record and tile each one fills, and what its
// end does to them and to the registry.
class DownloadCoordinator : public QObject
{
    Q_OBJECT
public:
    // Where a download about to start shows: its record, its tile and the
    // grid page to show.
    struct Target
    {
        VelLocalApp *record = nullptr;
        ThumbnailItem *tile = nullptr;
        int gridPage = 0;
    };

    DownloadCoordinator(HomeTiles &home, QObject *parent);
    ~DownloadCoordinator() override;
    // Ends every download without reports: they go before the records they
    // work on.
    void abandonAll();

    // The record the store's app is downloaded into: the installed one, which
    // becomes an update (a download of it already running is dropped), or a
    // new one on the first grid page with room.
    Target prepare(VelGlobalApp &store, int shownGridPage);
    void start(VelLocalApp *record, const QString &url);

    void finished(DownloadThread *download);
    void failed(DownloadThread *download);

    DownloadThread *downloadOf(const QString &id) const;
    void stopFor(const VelApp *app) const;
    bool hasDownloads() const { return !m_downloads.isEmpty(); }
    // Each cancellation reports its failure, which takes the tile away.
    void stopAll();
    const QList<DownloadThread *> &downloads() const { return m_downloads; }

signals:
    // Relayed by the view (its appDownloadFinished and appDownloadCanceled).
    void downloadFinished(DownloadThread *download);
    void downloadFailed(DownloadThread *download);

private:
    Target prepareUpdate(VelLocalApp *record, VelGlobalApp &store, int shownGridPage);
    Target prepareNew(VelGlobalApp &store);
    void drop(DownloadThread *download);
    bool restoreInstalled(VelLocalApp *app);

    HomeTiles &m_home;
    QList<DownloadThread *> m_downloads;
    // What an installed app was before its update began, by app id: an
    // update that breaks off before its files arrive gives it back.
    struct Installed
    {
        QString version;
        QString iconPath;
    };
    QHash<QString, Installed> m_updating;
};
