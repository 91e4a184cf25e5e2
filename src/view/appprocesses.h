#pragma once

#include <QList>
#include <QObject>
#include <QString>

class VelLocalApp;
class velProcess;

// The apps started from their tiles: one process each, the once-at-a-time app, stopping them.
class AppProcesses : public QObject
{
    Q_OBJECT
public:
    // The tiles learn which apps run through RunningApps.
    static constexpr const char *SingleInstanceAppId = "13551";
    static constexpr int KillWaitMs = 200;

    enum class Launch
    {
        Started,
        AlreadyRunning,
        FilesMissing
    };

    explicit AppProcesses(QObject *parent = nullptr);
    ~AppProcesses() override;

    Launch launch(const VelLocalApp *app);
    // A process's end report; the process is freed from the event loop.
    void finished(velProcess *process);

    bool isRunning(const QString &id) const;
    bool hasRunningApps() const { return !m_processes.isEmpty(); }
    void kill(const QString &id);
    void killAll();
    const QList<velProcess *> &processes() const { return m_processes; }

signals:
    // Relayed by the view (its processFinish slot).
    void processFinished(velProcess *process, int exitCode, QString errorText);

private:
    static void waitAfterKill();
    // Tells the tiles whether the app still has a process.
    void showRunning(const QString &id);

    QList<velProcess *> m_processes;
};
