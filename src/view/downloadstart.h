#pragma once

#include <QObject>

class AppProcesses;
class DownloadCoordinator;
class HomeTiles;
class QWidget;
class VelGlobalApp;
class VelLocalApp;
class ViewSwitch;

// Starts a download asked for on a store page: the running app's stop, the tile it fills.
class DownloadStart : public QObject
{
    Q_OBJECT
public:
    // Dialogs are the view's children.
    DownloadStart(QWidget *view, HomeTiles &home, ViewSwitch &views, AppProcesses &processes,
                  DownloadCoordinator &downloads);

    // The record the download fills, its tile shown and focused; null when
    // the user keeps the running app, or the store's record went meanwhile.
    VelLocalApp *prepare(VelGlobalApp *app);

private:
    bool mayStopRunning(VelGlobalApp *app);

    QWidget *m_view;
    HomeTiles &m_home;
    ViewSwitch &m_views;
    AppProcesses &m_processes;
    DownloadCoordinator &m_downloads;
};
