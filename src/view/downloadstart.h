#pragma once

#include <QObject>

class AppProcesses;
class DownloadCoordinator;
class HomeTiles;
class QWidget;
class VelGlobalApp;
class VelLocalApp;
class ViewSwitch;

// The start of a download asked for on a store page: the question when the
// app runs and its stop, the record and tile the download fills, and the
// grid page that shows the tile.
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
