#include "velprocess.h"

velProcess::velProcess(const QString &appId, QObject *parent) : QProcess(parent), m_appId(appId)
{
    connect(this, &QProcess::finished, this, &velProcess::prepareFinish);
    connect(this, &QProcess::errorOccurred, this, &velProcess::reportError);
}

// QProcess's own destructor would wait for the program and report its end
// to this object, whose part is gone by then.
velProcess::~velProcess()
{
    disconnect(this, nullptr, this, nullptr);
    if (state() != QProcess::NotRunning) {
        kill();
        waitForFinished(KillWaitMs);
    }
}

void velProcess::setProgram(const QString &command)
{
    m_command = command;
}

void velProcess::start()
{
    QProcess::start(programOf(m_command), QStringList(), QIODevice::ReadWrite);
}

QString velProcess::commandFor(const QString &executablePath)
{
    return QLatin1Char('"') + executablePath + QLatin1Char('"');
}

QString velProcess::programOf(const QString &command)
{
    const QLatin1Char quote('"');
    if (command.size() >= 2 && command.startsWith(quote) && command.endsWith(quote))
        return command.mid(1, command.size() - 2);
    return command;
}

void velProcess::prepareFinish(int exitCode)
{
    emit finishResult(this, exitCode, errorString());
}

// A program that never ran has no end of its own to report.
void velProcess::reportError(QProcess::ProcessError error)
{
    if (error == QProcess::FailedToStart)
        emit finishResult(this, FailedToStartCode, errorString());
}
