#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// Which installed apps have a started process, for their tiles to show.
// One for the program: tiles come and go with every page and drop, the
// processes stay. The view's process tracking keeps it up to date.
class RunningApps : public QObject
{
    Q_OBJECT
public:
    static RunningApps *instance();

    bool isRunning(const QString &id) const { return m_running.contains(id); }
    void setRunning(const QString &id, bool running);
    // A start was turned down because the app already runs.
    void remind(const QString &id) { emit reminded(id); }

signals:
    void runningChanged(const QString &id, bool running);
    void reminded(const QString &id);

private:
    RunningApps() = default;

    QSet<QString> m_running;
};
