/*
 * Replaces the client's files with those of a release archive once the client has ended. The steps
 * are separate calls: waitForClient() returns the lock, install() unpacks into a staging folder
 * and swaps it in, startClient() launches the program. The caller has to keep the returned lock
 * until install() is done, as destroying the object releases it. stage() settles every failure
 * before the swap; ReleaseSwap runs only after its Updated and can still turn that into RolledBack
 * or Stuck.
 */
#include "clientupdater.h"

#include "app/logcategories.h"
#include "app/singleinstance.h"
#include "install/releaseswap.h"
#include "install/zipunpacker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>

namespace {
ClientUpdater::Outcome outcomeOfUnpack(ZipUnpacker::Result result)
{
    switch (result) {
    case ZipUnpacker::Result::Done:
        return ClientUpdater::Outcome::Updated;
    case ZipUnpacker::Result::Incomplete:
    case ZipUnpacker::Result::WriteFailed:
    case ZipUnpacker::Result::Cancelled:
        return ClientUpdater::Outcome::Incomplete;
    // Any result not listed above counts as a bad archive, so a new ZipUnpacker result lands here
    // unless it gets a case of its own.
    default:
        return ClientUpdater::Outcome::Rejected;
    }
}

ClientUpdater::Outcome stage(const ClientUpdater::Paths &paths, const QString &staging)
{
    // Files left from an earlier run would otherwise lie among those of the new release.
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging))
        return ClientUpdater::Outcome::Incomplete;
    // Every entry is read before anything is written.
    ZipUnpacker::Options options;
    options.verifyBeforeWriting = true;
    const ZipUnpacker::Result result = ZipUnpacker::unpack(paths.release, staging, {}, options);
    qCInfo(lcUpdate) << "Unpacking the release:" << ZipUnpacker::describe(result);
    if (result != ZipUnpacker::Result::Done)
        return outcomeOfUnpack(result);
    // A release is a whole client: without its program it is not one.
    const QFileInfo program(QDir(staging).filePath(QFileInfo(paths.clientProgram).fileName()));
    if (!program.isFile()) {
        qCWarning(lcUpdate) << "The release holds no client program";
        return ClientUpdater::Outcome::Rejected;
    }
    return ClientUpdater::Outcome::Updated;
}
} // namespace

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

std::unique_ptr<QLockFile> ClientUpdater::waitForClient(const QString &workingDirectory,
                                                        int limitMs,
                                                        const std::function<void()> &onFirstWait)
{
    auto lock = std::make_unique<QLockFile>(
        QDir(workingDirectory).filePath(QLatin1String(SingleInstance::LockFileName)));
    // As the client: only a dead holder makes the lock stale.
    lock->setStaleLockTime(0);
    // The first try does not wait, so onFirstWait runs only when someone else holds the lock.
    // Other errors, such as a folder that cannot be written, return null at once rather than after
    // limitMs.
    if (lock->tryLock(0))
        return lock;
    if (lock->error() != QLockFile::LockFailedError)
        return nullptr;
    if (onFirstWait)
        onFirstWait();
    if (lock->tryLock(limitMs))
        return lock;
    return nullptr;
}

void ClientUpdater::keepEarlierOldFiles(const QString &keepFolder)
{
    if (!QFileInfo::exists(keepFolder))
        return;
    // An update killed while swapping left the old files it had moved
    // aside: they stay, under a name that no later swap uses.
    const QString kept =
        keepFolder + QLatin1Char('-') +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    // When the rename fails the folder stays under its old name, and the warning names whichever
    // of the two holds the files.
    const bool moved = QDir().rename(keepFolder, kept);
    qCWarning(lcUpdate).noquote() << "An earlier update was interrupted; its old files are in"
                                  << (moved ? kept : keepFolder);
}

ClientUpdater::Outcome ClientUpdater::install(const Paths &paths)
{
    if (!QFileInfo::exists(paths.release))
        return Outcome::NoRelease;
    const QDir folder(paths.clientFolder);
    // This comes before the swap, which is given the same folder name for the old files it moves
    // aside.
    keepEarlierOldFiles(folder.filePath(QLatin1String(KeepFolderName)));
    const QString staging = folder.filePath(QLatin1String(StagingFolderName));
    Outcome outcome = stage(paths, staging);
    if (outcome == Outcome::Updated) {
        ReleaseSwap swap(staging, paths.clientFolder,
                         folder.filePath(QLatin1String(KeepFolderName)));
        if (!swap.run()) {
            outcome = swap.rolledBack() ? Outcome::RolledBack : Outcome::Stuck;
            qCWarning(lcUpdate).noquote() << "Swapping the release in:" << swap.error();
        }
    }
    // Staging folder and archive go whatever the outcome, so a rejected archive, once deleted, is
    // not tried again: the next run returns NoRelease.
    QDir(staging).removeRecursively();
    QFile::remove(paths.release);
    qCInfo(lcUpdate) << "Update:" << describe(outcome);
    return outcome;
}

bool ClientUpdater::startClient(const Paths &paths)
{
    return QProcess::startDetached(paths.clientProgram, QStringList(), paths.workingDirectory);
}

const char *ClientUpdater::describe(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Updated:
        return "updated";
    case Outcome::NoRelease:
        return "no Release.zip";
    case Outcome::Rejected:
        return "the release is damaged, unsafe or incomplete; nothing was changed";
    case Outcome::Incomplete:
        return "the release could not be unpacked (disk full?); nothing was changed";
    case Outcome::RolledBack:
        return "a file could not be replaced; the old version is back in place";
    case Outcome::Stuck:
        return "a file could not be replaced nor the old one put back; the old files are in "
               ".update-kept";
    case Outcome::ClientNotStarted:
        return "the client could not be started";
    }
    // Reached only by a value outside the enumerators, as each of them has a case.
    return "unknown";
}
