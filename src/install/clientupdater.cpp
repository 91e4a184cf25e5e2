#include "clientupdater.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <unistd.h>
#endif

ClientUpdater::Paths ClientUpdater::defaultPaths()
{
    Paths paths;
    paths.workingDirectory = QDir::currentPath();
    paths.release = QDir::current().absoluteFilePath(QLatin1String(ReleaseFileName));
    paths.clientFolder = QCoreApplication::applicationDirPath();
    paths.clientProgram =
        QDir(paths.clientFolder).absoluteFilePath(QLatin1String(ClientProgramName));
    return paths;
}

bool ClientUpdater::isRunning(const QString &program)
{
#ifdef Q_OS_LINUX
    struct stat target;
    if (::stat(QFile::encodeName(program).constData(), &target) != 0)
        return false;
    const QString self = QString::number(::getpid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : entries) {
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric || pid == self)
            continue;
        struct stat running;
        const QByteArray exe = QFile::encodeName(QStringLiteral("/proc/") + pid + "/exe");
        if (::stat(exe.constData(), &running) == 0 && running.st_dev == target.st_dev &&
            running.st_ino == target.st_ino)
            return true;
    }
    return false;
#else
    Q_UNUSED(program);
    return false;
#endif
}

bool ClientUpdater::waitUntilEnded(const QString &program, int limitMs,
                                   const std::function<void()> &onFirstWait)
{
    QElapsedTimer clock;
    clock.start();
    bool announced = false;
    while (isRunning(program)) {
        if (clock.elapsed() >= limitMs)
            return false;
        if (!announced && onFirstWait)
            onFirstWait();
        announced = true;
        QThread::msleep(PollIntervalMs);
    }
    return true;
}

ClientUpdater::Outcome ClientUpdater::update(const Paths &paths)
{
    Outcome outcome = Outcome::NoRelease;
    if (QFileInfo::exists(paths.release)) {
        // Read the whole archive first: a damaged release changes nothing.
        ZipUnpacker::Options options;
        options.verifyBeforeWriting = true;
        const ZipUnpacker::Result result =
            ZipUnpacker::unpack(paths.release, paths.clientFolder, {}, options);
        outcome = result == ZipUnpacker::Result::Done ? Outcome::Updated
                  : result == ZipUnpacker::Result::Incomplete ||
                          result == ZipUnpacker::Result::WriteFailed
                      ? Outcome::Incomplete
                      : Outcome::Rejected;
        QFile::remove(paths.release);
    }
    const bool started =
        QProcess::startDetached(paths.clientProgram, QStringList(), paths.workingDirectory);
    if (!started && outcome == Outcome::Updated)
        outcome = Outcome::ClientNotStarted;
    return outcome;
}

const char *ClientUpdater::describe(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Updated:
        return "updated";
    case Outcome::NoRelease:
        return "no Release.zip";
    case Outcome::Rejected:
        return "the release is damaged or unsafe; nothing was changed";
    case Outcome::Incomplete:
        return "part of the release could not be written";
    case Outcome::ClientNotStarted:
        return "the client could not be started";
    }
    return "unknown";
}
