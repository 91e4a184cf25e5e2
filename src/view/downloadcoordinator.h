#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "model/storexml.h"

class DownloadThread;
class HomeTiles;
class ThumbnailItem;
class VelApp;
class VelGlobalApp;
class VelLocalApp;

// The downloads in flight: the record and tile each fills, and what its end does to them.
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
    // Starts at once, or once the app's uninstall under way has deleted its
    // folder: until then the tile says it waits.
    void start(VelLocalApp *record, const QString &url);

    void finished(DownloadThread *download);
    void failed(DownloadThread *download);

    DownloadThread *downloadOf(const QString &id) const;
    bool isWaiting(const QString &id) const;
    void stopFor(const VelApp *app);
    bool hasDownloads() const { return !m_downloads.isEmpty() || !m_waiting.isEmpty(); }
    // Each cancellation reports its failure, which takes the tile away.
    void stopAll();
    // The downloads under way; those still waiting are not among them.
    const QList<DownloadThread *> &downloads() const { return m_downloads; }

    static constexpr const char *WaitingText = "Waiting for the app's removal to end";

signals:
    // Relayed by the view (its appDownloadFinished and appDownloadCanceled).
    void downloadFinished(DownloadThread *download);
    void downloadFailed(DownloadThread *download);

private:
    Target prepareUpdate(VelLocalApp *record, VelGlobalApp &store, int shownGridPage);
    Target prepareNew(VelGlobalApp &store);
    // A download that waits for an uninstall of its app to end.
    struct Waiting
    {
        QPointer<VelLocalApp> record;
        QString url;
    };

    void begin(VelLocalApp *record, const QString &url);
    void uninstallEnded(const QString &id);
    QList<Waiting> takeWaiting(const QString &id);
    void discardWaiting(const QString &id);
    void showWaiting(VelLocalApp *record, bool waiting) const;
    void drop(DownloadThread *download);
    bool restoreInstalled(VelLocalApp *app);
    void saveRegistry();
    bool asInstalled(const VelLocalApp &app, StoreXml::Record &record) const;

    HomeTiles &m_home;
    QList<DownloadThread *> m_downloads;
    QList<Waiting> m_waiting;
    // What an installed app was before its update began, by app id: an
    // update that breaks off before its files arrive gives it back.
    struct Installed
    {
        QString version;
        QString iconPath;
    };
    QHash<QString, Installed> m_updating;
};
