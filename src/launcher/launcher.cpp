/*
 * Turns a launch from any directory into a client process working in the user's data folder. The
 * caller has prepare() make and test that folder, may then link the guide into it, and finally
 * calls run(), which finds the client program and starts it there. On Unix the client replaces the
 * launcher; elsewhere it is a child process whose exit code is passed on. prepare() and run()
 * leave their failure message in m_error.
 */
#include "launcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>
#endif

Launcher::Launcher(const QString &launcherDir, const QString &programDir, const QString &shareDir)
    : m_launcherDir(launcherDir), m_programDir(programDir), m_shareDir(shareDir)
{}

QString Launcher::clientProgram() const
{
    const QDir here(m_launcherDir);
    const QString beside = here.filePath(QLatin1String(ClientProgramName));
    if (QFileInfo(beside).isFile())
        return beside;
    // With launcher folder /a/bin and program folder ../lib this gives /a/lib/VelStore on Unix.
    // Existence is not tested here, so a missing client surfaces as a start error in run().
    return QDir::cleanPath(here.filePath(m_programDir + QLatin1Char('/') + ClientProgramName));
}

bool Launcher::prepare(const QString &dataFolder)
{
    const QString shown = QDir::toNativeSeparators(dataFolder);
    if (dataFolder.isEmpty()) {
        m_error = QStringLiteral("VelStore finds no folder for its data (is HOME set?).");
        return false;
    }
    // mkpath also succeeds when the folder already exists, so later starts pass here too.
    if (!QDir().mkpath(dataFolder)) {
        m_error = QStringLiteral("VelStore cannot make its data folder %1. Check that the path "
                                 "is a folder you may write in, then start VelStore again.")
                      .arg(shown);
        return false;
    }
    // Opening a real file tests write access by use; the probe's destructor deletes the file on
    // return.
    QTemporaryFile probe(QDir(dataFolder).filePath(QStringLiteral(".write-test-XXXXXX")));
    if (!probe.open()) {
        m_error = QStringLiteral("VelStore cannot write in its data folder %1, where it keeps "
                                 "its settings, its registry and its downloads. Make the folder "
                                 "writable and start VelStore again.")
                      .arg(shown);
        return false;
    }
    return true;
}

void Launcher::linkUserGuide(const QString &dataFolder) const
{
    const QString installed = QDir::cleanPath(
        QDir(m_launcherDir).filePath(m_shareDir + QLatin1Char('/') + UserGuideName));
    const QString link = QDir(dataFolder).filePath(QLatin1String(UserGuideName));
    const QFileInfo existing(link);
    // A file the user put there is theirs; a link of ours may be outdated.
    if (existing.exists() && !existing.isSymLink())
        return;
    // Removed first because QFile::link does not replace an existing name. Without an installed
    // guide the old link just goes.
    if (existing.isSymLink())
        QFile::remove(link);
    if (QFileInfo(installed).isFile())
        QFile::link(installed, link);
}

int Launcher::run(const QString &dataFolder, const QStringList &arguments)
{
    const QString program = clientProgram();
    if (!QDir::setCurrent(dataFolder)) {
        m_error = QStringLiteral("VelStore cannot enter its data folder %1.")
                      .arg(QDir::toNativeSeparators(dataFolder));
        return 1;
    }
#ifdef Q_OS_UNIX
    // The client takes this process over: same process id, same terminal.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    // The pointers refer to the byte arrays in storage, which must be complete before this loop
    // and live until execv.
    for (QByteArray &item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);
    ::execv(argv.front(), argv.data());
    // Reached only when execv failed, as success does not return.
    m_error = QStringLiteral("VelStore cannot start %1: %2")
                  .arg(QDir::toNativeSeparators(program), QString::fromLocal8Bit(strerror(errno)));
    return 1;
#else
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.setInputChannelMode(QProcess::ForwardedInputChannel);
    client.start(program, arguments);
    if (!client.waitForStarted(-1)) {
        m_error = QStringLiteral("VelStore cannot start %1: %2")
                      .arg(QDir::toNativeSeparators(program), client.errorString());
        return 1;
    }
    client.waitForFinished(-1);
    // A crashed client has no usable exit code, so it counts as 1.
    return client.exitStatus() == QProcess::NormalExit ? client.exitCode() : 1;
#endif
}
