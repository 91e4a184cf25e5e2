#pragma once

#include <QProcess>
#include <QString>

// A started app: a child process that knows the id of the app it runs and
// reports its end together with itself.
class velProcess : public QProcess
{
    Q_OBJECT
public:
    // The exit code reported for a program that could not be started.
    static constexpr int FailedToStartCode = -1;
    // How long the end of the object waits for a killed program.
    static constexpr int KillWaitMs = 200;

    explicit velProcess(const QString &appId, QObject *parent = nullptr);
    // A program still running is killed, without an end report.
    ~velProcess() override;

    QString appId() const { return m_appId; }
    // The command to start: the executable's full path in double quotes
    // (commandFor). The command is never split into arguments, so no part
    // of a path can become one.
    void setProgram(const QString &command);
    QString command() const { return m_command; }
    // Starts the stored command, read-write, with no arguments.
    void start();

    // The command for an executable path: the path in double quotes.
    static QString commandFor(const QString &executablePath);
    // The executable a command names: the text between the enclosing double
    // quotes, or the whole command when it is not enclosed.
    static QString programOf(const QString &command);

signals:
    // Once per start: when the program ends, or when it could not be started
    // (exit code FailedToStartCode).
    void finishResult(velProcess *process, int exitCode, QString errorText);

public slots:
    void prepareFinish(int exitCode);

private:
    void reportError(QProcess::ProcessError error);

    QString m_appId;
    QString m_command;
};
