#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class AppUninstaller;

// The removals of installed apps under way, by app id.
class AppUninstalls : public QObject
{
    Q_OBJECT
public:
    // An uninstaller runs in the background and deletes the app's folder when
    // it ends, so nothing may be installed into that folder before then.
    explicit AppUninstalls(QObject *parent);

    // Runs the app's uninstaller and deletes its folder; ended() follows.
    void start(const QString &id, const QString &dirPath);
    bool isRunning(const QString &id) const { return m_running.contains(id); }

signals:
    // The app's folder is gone, or there was none.
    void ended(const QString &id);

private:
    void uninstallerFinished(const QString &id);

    QHash<QString, AppUninstaller *> m_running;
};
