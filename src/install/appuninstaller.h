#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

// Removes an installed app without blocking the event loop: runs the app's
// own "uninstall.exe" as an asynchronous process, then deletes its folder.
// Nothing outside the apps root is ever run or deleted.
class AppUninstaller : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *UninstallProgram = "uninstall.exe";
    // How long the end of the object waits for a running uninstaller.
    static constexpr int FinishWaitMs = 10000;

    explicit AppUninstaller(QObject *parent = nullptr);
    ~AppUninstaller() override;

    // Starts removing the app whose id and folder are given; finished()
    // follows through the event loop, also when there is nothing to do
    // (no apps root, no folder for the id). The uninstaller's result does not
    // matter: the folder is deleted all the same.
    void uninstall(const QString &appId, const QString &dirPath);
    bool isRunning() const { return m_running; }

signals:
    // removed: the app's folder is gone.
    void finished(bool removed);

private:
    void uninstallerEnded();
    void finish();

    QString m_dirPath;
    QPointer<QProcess> m_process;
    bool m_running = false;
};
