/*
 * Runs a removal that ends in finish(), which deletes the folder and emits finished(). uninstall()
 * gets there by a zero timer when there is no program to run, otherwise through uninstallerEnded()
 * once the process ends or fails to start. m_running bars a second removal meanwhile.
 */
#include "appuninstaller.h"

#include "install/appfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

AppUninstaller::AppUninstaller(QObject *parent) : QObject(parent) {}

AppUninstaller::~AppUninstaller()
{
    if (!m_process)
        return;
    // The program is closing: the uninstaller gets a while to end, and its
    // app folder goes as promised; one that hangs is stopped.
    m_process->disconnect(this);
    if (m_process->waitForFinished(FinishWaitMs))
        AppFolder::removeFolder(m_dirPath);
    else
        m_process->kill();
    m_process->waitForFinished(FinishWaitMs);
}

void AppUninstaller::uninstall(const QString &appId, const QString &dirPath)
{
    if (m_running)
        return;
    m_running = true;
    // An empty m_dirPath makes finish() delete nothing and report false; it stays empty when the
    // id leads to no folder.
    m_dirPath = QString();
    const QString folder = AppFolder::reach(appId, AppFolder::ExistingOnly);
    if (folder.isEmpty()) {
        QTimer::singleShot(0, this, &AppUninstaller::finish);
        return;
    }
    m_dirPath = dirPath;
    const QFileInfo program(folder + QLatin1Char('/') + QLatin1String(UninstallProgram));
    if (!program.isFile() || program.isSymLink()) {
        QTimer::singleShot(0, this, &AppUninstaller::finish);
        return;
    }
    m_process = new QProcess(this);
    m_process->setProgram(program.absoluteFilePath());
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(m_process, &QProcess::finished, this, &AppUninstaller::uninstallerEnded);
    // A process that never starts emits no finished(), so this error has to end the removal
    // itself; after a crash finished() still comes.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            uninstallerEnded();
    });
    m_process->start(QIODevice::ReadOnly);
}

void AppUninstaller::uninstallerEnded()
{
    if (m_process) {
        m_process->disconnect(this);
        m_process->deleteLater();
        m_process = nullptr;
    }
    finish();
}

void AppUninstaller::finish()
{
    const bool removed =
        !m_dirPath.isEmpty() && AppFolder::removeFolder(m_dirPath) && !QFileInfo::exists(m_dirPath);
    // Cleared before the signal, so a slot that calls uninstall() again is not turned away.
    m_running = false;
    emit finished(removed);
}
