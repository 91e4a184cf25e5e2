#pragma once

#include <QWidget>

class QLabel;

// Stand-in for the main view until the home screen arrives: the background
// with the application style sheet, and the operations the main window calls,
// answering "nothing running". It is replaced as a whole, not extended.
class MainView : public QWidget
{
    Q_OBJECT

public:
    explicit MainView(QWidget *parent);

    bool getSelectionBoxState() const { return m_popupOpen; }
    bool hasDownloads() const { return m_downloads > 0; }
    void stopAllDownloads() { m_downloads = 0; }
    bool hasRunningApps() const { return m_runningApps > 0; }
    void killAllApps() { m_runningApps = 0; }
    // Nothing to write: this view holds no records, and writing an empty
    // registry would lose the user's apps.
    void saveStoreXml() {}
    void logoutIfSignedIn() {}

    // Placeholder only, for the main window's tests: pretend that downloads
    // or started apps are under way.
    void setPlaceholderActivity(int downloads, int runningApps)
    {
        m_downloads = downloads;
        m_runningApps = runningApps;
    }

signals:
    void closeProgram();

public slots:
    // The list selector's popup opened or closed.
    void selectionBoxStateChanged(bool open) { m_popupOpen = open; }

private:
    QLabel *m_background = nullptr;
    bool m_popupOpen = false;
    int m_downloads = 0;
    int m_runningApps = 0;
};
