/*
 * Clears away at program start what interrupted downloads and installs left on disk. start()
 * deletes part files on the calling thread and hands the folders to the global thread pool, while
 * sweep() does both steps in the caller's thread. sweepApps() first settles the folders set aside
 * by updates, then goes through staging and app folders, where the StagedInstall marker and the
 * recorded ids decide what goes. A count of running sweeps, with its lock and wait condition, lets
 * waitUntilDone() block until the pool has finished.
 */
#include "leftoversweep.h"

#include "install/appfolder.h"
#include "install/safename.h"
#include "install/stagedinstall.h"
#include "model/vellocalapp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <cstdio>

namespace {
// Guards running(), and is the mutex that ended() waits with; the count is read and changed only
// while it is held.
QMutex &runningLock()
{
    static QMutex lock;
    return lock;
}

QWaitCondition &ended()
{
    static QWaitCondition condition;
    return condition;
}

int &running()
{
    // A count, not a flag: when two sweeps overlap, the end of the first must not release those
    // who wait for both.
    static int sweeps = 0;
    return sweeps;
}

bool isRealFolder(const QString &path)
{
    const QFileInfo info(path);
    // isDir() follows links, so a link to a folder needs the second test; without it a sweep could
    // delete through the link.
    return info.isDir() && !info.isSymLink();
}

bool occupied(const QString &path)
{
    const QFileInfo info(path);
    // exists() is false for a link whose target is gone, yet the name is taken all the same.
    return info.exists() || info.isSymLink();
}

bool renamePath(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QStringList namesIn(const QString &folder, QDir::Filters filters)
{
    // Without these filters entryList() leaves out dot names and, on Unix, broken links.
    return QDir(folder).entryList(filters | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}
} // namespace

void LeftoverSweep::start(const QList<VelLocalApp *> &records)
{
    // The ids are copied here so that the worker never touches the VelLocalApp objects, which
    // belong to the caller's side.
    QStringList ids;
    for (const VelLocalApp *app : records) {
        if (app)
            ids.append(app->id());
    }
    const QString root = AppFolder::rootPath();
    const QString workingDir = QDir::currentPath();
    // Before any download can begin: it would write a ".part" of its own.
    removeParts(workingDir);
    {
        // Counted before the job is queued: a waitUntilDone() right after start() would otherwise
        // find 0 and return too early.
        const QMutexLocker locker(&runningLock());
        ++running();
    }
    QThreadPool::globalInstance()->start([root, workingDir, ids] {
        sweepApps(root, workingDir, ids);
        const QMutexLocker locker(&runningLock());
        --running();
        ended().wakeAll();
    });
}

void LeftoverSweep::waitUntilDone()
{
    QMutexLocker locker(&runningLock());
    // wait() gives up the lock while it sleeps and can wake while another sweep still runs, so the
    // count is tested again. With no sweep started this returns at once.
    while (running() > 0)
        ended().wait(&runningLock());
}

void LeftoverSweep::sweep(const QString &root, const QString &workingDir,
                          const QStringList &recordedIds)
{
    removeParts(workingDir);
    sweepApps(root, workingDir, recordedIds);
}

void LeftoverSweep::sweepApps(const QString &root, const QString &workingDir,
                              const QStringList &recordedIds)
{
    if (!isRealFolder(root))
        return;
    const QString aside = QLatin1String(StagedInstall::AsidePrefix);
    const QString staging = QLatin1String(StagedInstall::StagingPrefix);
    // Old folders first: they decide what their app folder is.
    for (const QString &name : namesIn(root, QDir::AllEntries)) {
        // What follows the prefix is joined to root as a path, so it must first pass as a single
        // name.
        if (name.startsWith(aside) && SafeName::isComponent(name.mid(aside.size())))
            settleAside(root, name.mid(aside.size()), workingDir);
    }
    // Listed anew, because settling the old folders may have renamed or removed some of the first
    // list.
    for (const QString &name : namesIn(root, QDir::Dirs | QDir::NoSymLinks)) {
        if (name.startsWith(staging))
            removeStaging(root + QLatin1Char('/') + name, workingDir);
        else if (!name.startsWith(QLatin1Char('.')))
            removeUnrecorded(root, name, recordedIds, workingDir);
    }
}

void LeftoverSweep::removeParts(const QString &workingDir)
{
    for (const QString &name : namesIn(workingDir, QDir::Files | QDir::NoSymLinks)) {
        // The length test spares a file called just ".part": "a.part" has 6 characters against the
        // suffix's 5 and goes.
        if (name.endsWith(QLatin1String(PartSuffix)) && name.size() > int(qstrlen(PartSuffix)))
            QFile::remove(workingDir + QLatin1Char('/') + name);
    }
}

// An update that did not commit put the old folder aside: it goes back in
// place of the unfinished new one, which is renamed out of the way first so
// that the old folder gets its place even when deleting the new one fails.
// One that did commit only left it to be deleted.
void LeftoverSweep::settleAside(const QString &root, const QString &id, const QString &workingDir)
{
    const QString aside = root + QLatin1Char('/') + QLatin1String(StagedInstall::AsidePrefix) + id;
    const QString folder = root + QLatin1Char('/') + id;
    // A real folder without the marker in the app's place means the update committed, so the old
    // one is surplus. When the old one is a link, only the link is removed.
    if (isRealFolder(folder) && !StagedInstall::isMarked(folder)) {
        if (isRealFolder(aside))
            AppFolder::removeFolderWithin(root, aside);
        else
            QFile::remove(aside);
        return;
    }
    const QString staging =
        root + QLatin1Char('/') + QLatin1String(StagedInstall::StagingPrefix) + id;
    if (occupied(folder)) {
        if (!isRealFolder(folder) || !StagedInstall::isMarked(folder))
            return; // not ours: nothing is guessed
        // On POSIX a folder can be renamed only onto a free name or an empty folder, so an earlier
        // staging folder has to make way.
        if (occupied(staging))
            removeStaging(staging, workingDir);
        // If this fails, both folders stay as they are and the next start can try again.
        if (!renamePath(folder, staging))
            return;
    }
    // The old folder is back in place before any deletion of the new one begins. Should this
    // rename fail, the staging folder is left to the second loop of sweepApps().
    if (renamePath(aside, folder) && isRealFolder(staging))
        removeStaging(staging, workingDir);
}

void LeftoverSweep::removeStaging(const QString &folder, const QString &workingDir)
{
    // An empty one was killed before it got its marker.
    if (StagedInstall::isMarked(folder) ||
        QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        removeMarkedFolder(folder, workingDir);
}

void LeftoverSweep::removeUnrecorded(const QString &root, const QString &id,
                                     const QStringList &recordedIds, const QString &workingDir)
{
    const QString folder = root + QLatin1Char('/') + id;
    // Both tests are needed: a recorded app stays even if marked, and an unmarked folder stays
    // even if no record names it.
    if (!recordedIds.contains(id) && StagedInstall::isMarked(folder))
        removeMarkedFolder(folder, workingDir);
}

void LeftoverSweep::removeMarkedFolder(const QString &folder, const QString &workingDir)
{
    // Read first, since the name is looked up through the folder that is about to go.
    const QString package = StagedInstall::markedPackage(folder);
    if (!package.isEmpty()) {
        const QFileInfo file(workingDir + QLatin1Char('/') + package);
        // A folder or a link under the package's name is left alone.
        if (file.isFile() && !file.isSymLink())
            QFile::remove(file.filePath());
    }
    AppFolder::removeFolderWithin(QFileInfo(folder).path(), folder);
}
