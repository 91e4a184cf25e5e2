#include "view/appprocesses.h"

#include "install/safename.h"
#include "model/vellocalapp.h"
#include "view/velprocess.h"

#include <QDir>
#include <QThread>

AppProcesses::AppProcesses(QObject *parent) : QObject(parent) {}

AppProcesses::Launch AppProcesses::launch(const VelLocalApp *app)
{
    const QString id = app->id();
    if (id == QLatin1String(SingleInstanceAppId) && isRunning(id))
        return Launch::AlreadyRunning;
    const QString folder = app->dirPath();
    // The executable's name came from the store: it must name a file inside
    // the app's own folder.
    const bool found = !folder.isEmpty() && QDir(folder).exists() &&
                       !SafeName::resolveInside(folder, app->exeName()).isEmpty();
    if (!found)
        return Launch::FilesMissing;
    auto *process = new velProcess(id, this);
    process->setWorkingDirectory(folder);
    process->setProgram(velProcess::commandFor(folder + QLatin1Char('/') + app->exeName()));
    connect(process, &velProcess::finishResult, this, &AppProcesses::processFinished);
    m_processes.append(process);
    process->start();
    return Launch::Started;
}

void AppProcesses::finished(velProcess *process)
{
    m_processes.removeOne(process);
    // One instance only: when one ends, every other one goes too.
    if (process->appId() == QLatin1String(SingleInstanceAppId))
        kill(process->appId());
    process->deleteLater();
}

bool AppProcesses::isRunning(const QString &id) const
{
    for (const velProcess *process : m_processes) {
        if (process->appId() == id)
            return true;
    }
    return false;
}

void AppProcesses::waitAfterKill()
{
    QThread::msleep(KillWaitMs);
}

// Killed processes are forgotten at once; their end reports arrive later and
// only free them.
void AppProcesses::kill(const QString &id)
{
    const QList<velProcess *> processes = m_processes;
    for (velProcess *process : processes) {
        if (process->appId() != id)
            continue;
        m_processes.removeOne(process);
        process->kill();
    }
    waitAfterKill();
}

void AppProcesses::killAll()
{
    const QList<velProcess *> processes = m_processes;
    m_processes.clear();
    for (velProcess *process : processes)
        process->kill();
    waitAfterKill();
}
