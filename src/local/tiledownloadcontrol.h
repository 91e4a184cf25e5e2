#pragma once

#include "model/vellocalapp.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QAction;
class QMenu;
class QPoint;
class QWidget;

// The download side of an installed app's tile: while the app downloads,
// the tile's menu offers Pause or Resume and Cancel (passed on through the
// record to its download), and its hover text tells bytes received of the
// total, speed and time left, refreshed at most every TipIntervalMs.
class TileDownloadControl : public QObject
{
    Q_OBJECT
public:
    static constexpr int TipIntervalMs = 500;

    TileDownloadControl(VelLocalApp *app, QWidget *tile);

    // Opens the menu at a global position; false when the app does not
    // download (there is no menu then).
    bool showMenu(const QPoint &globalPosition);
    // Null until it was first shown.
    QMenu *menu() const { return m_menu; }

    // "1.5 MiB of 4.0 MiB, 200 KiB/s, 13 s left", "Paused: ...", and so on.
    static QString transferText(const VelLocalApp::Transfer &transfer);
    static QString sizeText(qint64 bytes);
    static QString durationText(qint64 seconds);

private:
    void makeMenu();
    void transferChanged();
    void tipTimerEnded();
    void refreshTip();
    void pauseOrResume();
    void cancel();

    QPointer<VelLocalApp> m_app;
    QWidget *m_tile;
    QMenu *m_menu = nullptr;
    QAction *m_pauseAction = nullptr;
    QAction *m_cancelAction = nullptr;
    QTimer m_tipTimer;
    bool m_tipStale = false;
};
