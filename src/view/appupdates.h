#pragma once

#include "view/updatecheck.h"
#include "view/updaterules.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class AppProcesses;
class DownloadCoordinator;
class DownloadThread;
class HomeTiles;
class QAction;
class QLabel;
class QNetworkAccessManager;
class QWidget;
class UpgradeAppsWidget;
class VelApp;
class VelComboBox;
class WsAsyncCall;

// The installed apps with a newer version in the store, their list, counts and "Update all".
class AppUpdates : public QObject
{
    Q_OBJECT
public:
    // Found after sign-in and when their list opens; "Update all" updates them
    // side by side and tells the outcome once at the end.
    static constexpr int SelectorEntry = 6;
    static constexpr const char *PathText = "Updates";

    // Dialogs and the badge are the view's children.
    AppUpdates(QWidget *view, HomeTiles &home, DownloadCoordinator &downloads,
               AppProcesses &processes, VelComboBox *selector);
    ~AppUpdates() override;

    // Asks the store for every installed app's version; not while "Update
    // all" runs, whose apps are then known.
    void check(const QString &userId, const QString &token);
    // Installed apps whose store version differs from theirs.
    int count() const { return m_count; }
    bool isUpdatingAll() const { return m_run != nullptr; }
    // The first page of the list, built from what is known now.
    UpgradeAppsWidget *createPage(VelApp *app, QWidget *parent);
    // The badge shows on the Store tile only.
    void setStoreTileShown(bool shown);

    UpdateCheck *checker() const { return m_check; }
    QAction *updateAllAction() const { return m_updateAll; }
    QLabel *badge() const { return m_badge; }

public slots:
    void updateAll();

signals:
    // The apps to update are others now: a list shown is out of date.
    void listChanged();
    void countChanged(int count);

private:
    struct Run;

    void checkFinished();
    QList<VelApp *> appsWithUpdates() const;
    void recount();
    bool keepRunningApps(QList<VelApp *> &apps);
    void requestLink(VelApp *app);
    void linkArrived(WsAsyncCall *call);
    void startUpdate(const QString &id, const QString &link);
    void downloadEnded(DownloadThread *download, bool installed);
    void fail(const QString &id, UpdateRules::Stage stage, const QString &cause = QString());
    void finishRunIfDone();
    void tellOutcome();
    void removeFromPages(const QString &id);

    QWidget *m_view;
    HomeTiles &m_home;
    DownloadCoordinator &m_downloads;
    AppProcesses &m_processes;
    VelComboBox *m_selector;
    UpdateCheck *m_check;
    QNetworkAccessManager *m_manager;
    QAction *m_updateAll;
    QLabel *m_badge;
    QString m_userId;
    QString m_token;
    UpdateCheck::Records m_store;
    // The list the pages show; it outlives them.
    QList<VelApp *> m_list;
    std::unique_ptr<Run> m_run;
    int m_count = 0;
    bool m_storeTileShown = true;
};
