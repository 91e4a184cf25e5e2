/*
 * Keeps one running uninstaller per app id and reports when it ends.
 */
#include "view/appuninstalls.h"

#include "install/appuninstaller.h"

AppUninstalls::AppUninstalls(QObject *parent) : QObject(parent) {}

void AppUninstalls::start(const QString &id, const QString &dirPath)
{
    // The same folder goes when the running one ends.
    if (isRunning(id))
        return;
    auto *uninstaller = new AppUninstaller(this);
    m_running.insert(id, uninstaller);
    connect(uninstaller, &AppUninstaller::finished, this, [this, id] { uninstallerFinished(id); });
    uninstaller->uninstall(id, dirPath);
}

void AppUninstalls::uninstallerFinished(const QString &id)
{
    if (AppUninstaller *uninstaller = m_running.take(id))
        uninstaller->deleteLater();
    // Sent after the entry is taken out, so a listener that asks isRunning(id) gets false and can
    // use the folder.
    emit ended(id);
}
