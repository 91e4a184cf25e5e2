/*
 * Builds an app's new folder beside the installed one and exchanges the two by renames. prepare()
 * comes first, then unpack() or copyIn(), carryOver(), swapIn() and commit(). The flags
 * m_prepared, m_swapped, m_hadOld and m_committed record how far this got; swapIn() and commit()
 * refuse to run out of turn by them, and rollBack() reads from them what to undo. Failing steps go
 * through fail(), which keeps the cause for failureCause().
 */
#include "stagedinstall.h"

#include "app/velsettings.h"
#include "install/appfolder.h"
#include "install/installcause.h"
#include "install/leftoversweep.h"
#include "install/replacingfile.h"
#include "install/safename.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStorageInfo>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 CopyBlockBytes = 1024 * 1024;

// Guards freeSpaceSource(), which all installs share: the setter and the constructor both hold it.
QMutex &sourceLock()
{
    static QMutex lock;
    return lock;
}

StagedInstall::FreeSpace &freeSpaceSource()
{
    static StagedInstall::FreeSpace source;
    return source;
}

// The -1 for an unknown figure makes copyIn() skip its free-space test instead of refusing the
// program.
qint64 fileSystemFreeBytes(const QString &folder)
{
    const QStorageInfo storage(folder);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

// True when something, a dangling link included, is at path.
bool occupied(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// One system call, so a folder moves whole or not at all.
bool renamePath(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Removes a folder of ours, or what lies at path when that is no folder.
bool removeAny(const QString &path)
{
    const QFileInfo info(path);
    // A link to a folder is removed as a link, and what it points to stays. Nothing at path counts
    // as success, so prepare() can call this without looking first.
    if (info.isDir() && !info.isSymLink())
        return AppFolder::removeFolderWithin(info.path(), path);
    return !occupied(path) || QFile::remove(path);
}

// Returning early leaves no partial target, because the destructor of ReplacingFile discards an
// uncommitted file. The permissions come last, as the temporary file is made for its owner only.
bool copyFile(const QString &source, const QString &target,
              const ZipUnpacker::CancelCheck &cancelled, QFileDevice::Permissions permissions)
{
    QFile in(source);
    ReplacingFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open())
        return false;
    while (!in.atEnd()) {
        // An empty block before the end means a read error; without that test the loop might never
        // finish.
        const QByteArray block = in.read(CopyBlockBytes);
        if ((cancelled && cancelled()) || block.isEmpty() ||
            !out.write(block.constData(), block.size()))
            return false;
    }
    return out.commit() && QFile::setPermissions(target, permissions);
}
} // namespace

void StagedInstall::setFreeSpaceSource(FreeSpace source)
{
    const QMutexLocker locker(&sourceLock());
    freeSpaceSource() = std::move(source);
}

StagedInstall::StagedInstall(const QString &root, const QString &appId, const QString &packageName)
    : m_appId(appId), m_package(packageName), m_final(root + QLatin1Char('/') + appId),
      m_staging(root + QLatin1Char('/') + QLatin1String(StagingPrefix) + appId),
      m_aside(root + QLatin1Char('/') + QLatin1String(AsidePrefix) + appId),
      m_maxBytes(VelSettings::maxUnpackedMiB() * MiB)
{
    // The source is copied under the lock, so a later setFreeSpaceSource() does not change an
    // install already constructed.
    const QMutexLocker locker(&sourceLock());
    m_freeSpace = freeSpaceSource() ? freeSpaceSource() : FreeSpace(fileSystemFreeBytes);
}

bool StagedInstall::fail(const QString &cause)
{
    m_cause = cause;
    return false;
}

bool StagedInstall::prepare()
{
    // Leftovers of an earlier run are swept before anything is staged.
    LeftoverSweep::waitUntilDone();
    m_cause.clear();
    // A file where the app's folder goes is not ours to replace.
    const bool blocked = occupied(m_final) && !QFileInfo(m_final).isDir();
    // The order matters: the id is checked before removeAny() deletes a path built from it.
    // mkdir() fails on a name that exists, so success means an empty folder.
    if (!SafeName::isComponent(m_appId) || blocked || !removeAny(m_staging) ||
        !QDir().mkdir(m_staging))
        return fail(InstallCause::folderNotPrepared());
    QFile marker(m_staging + QLatin1Char('/') + QLatin1String(MarkerName));
    if (!marker.open(QIODevice::WriteOnly) || marker.write(QFile::encodeName(m_package)) < 0 ||
        !marker.flush()) {
        // Cleaned up here because rollBack() does nothing while m_prepared is false.
        marker.close();
        removeAny(m_staging);
        return fail(InstallCause::folderNotPrepared());
    }
    m_prepared = true;
    return true;
}

bool StagedInstall::unpack(const QString &archive, const ZipUnpacker::CancelCheck &cancelled)
{
    ZipUnpacker::Options options;
    options.stopAtFirstFault = true;
    options.limits.maxBytes = m_maxBytes;
    options.limits.maxEntries = MaxEntries;
    options.limits.keepFreeBytes = KeepFreeBytes;
    // The callback captures copies rather than this, so it does not depend on the object's
    // lifetime.
    const FreeSpace freeSpace = m_freeSpace;
    const QString folder = m_staging;
    options.limits.freeBytes = [freeSpace, folder] { return freeSpace(folder); };
    ZipUnpacker::Report report;
    const ZipUnpacker::Result result =
        ZipUnpacker::unpack(archive, m_staging, cancelled, options, &report);
    return result == ZipUnpacker::Result::Done || fail(InstallCause::ofUnpack(result, report));
}

bool StagedInstall::copyIn(const QString &source, const QString &name,
                           const ZipUnpacker::CancelCheck &cancelled)
{
    // The copy is a program, so it may be run: rwxr-xr-x.
    const QFileDevice::Permissions runnable = QFile::ReadOwner | QFile::WriteOwner |
                                              QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser |
                                              QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::ExeOther;
    ZipUnpacker::Report report;
    report.declaredBytes = QFileInfo(source).size();
    report.freeBytes = m_freeSpace(m_staging);
    // With 100 MiB free and 64 MiB to keep, a program of 36 MiB passes and one of 37 MiB does not.
    const bool noSpace =
        report.freeBytes >= 0 && report.declaredBytes > report.freeBytes - KeepFreeBytes;
    if (noSpace || report.declaredBytes > m_maxBytes) {
        // With 50 MiB free the difference is -14 MiB, reported as 0. When both limits are
        // exceeded, the lack of space is the one reported.
        report.allowedBytes =
            noSpace ? qMax<qint64>(0, report.freeBytes - KeepFreeBytes) : m_maxBytes;
        return fail(InstallCause::ofUnpack(
            noSpace ? ZipUnpacker::Result::NoSpace : ZipUnpacker::Result::TooLarge, report));
    }
    // The marker's name is refused because the copy would replace the marker that prepare() wrote.
    if (!SafeName::isComponent(name) || name == QLatin1String(MarkerName) ||
        !copyFile(source, m_staging + QLatin1Char('/') + name, cancelled, runnable))
        return fail(InstallCause::copyFailed());
    return true;
}

bool StagedInstall::carryOver(const ZipUnpacker::CancelCheck &cancelled)
{
    const QFileInfo old(m_final);
    if (!old.isDir() || old.isSymLink())
        return true; // nothing installed, or nothing of ours to read
    const QDir top(m_final);
    // A folder is listed before its contents, so carryEntry() has made the parent by the time a
    // child needs it. Links to folders are not followed but carried over as links.
    QDirIterator it(m_final, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = top.relativeFilePath(it.next());
        if (cancelled && cancelled())
            return fail(InstallCause::ofUnpack(ZipUnpacker::Result::Cancelled, {}));
        if (!carryEntry(relative))
            return fail(QStringLiteral("the app's own file %1 could not be kept")
                            .arg(InstallCause::shownName(relative)));
    }
    return true;
}

bool StagedInstall::carryEntry(const QString &relative)
{
    // The staging folder has its own marker. Only the top-level name matches, since relative
    // starts at m_final.
    if (relative == QLatin1String(MarkerName))
        return true;
    const QString target = m_staging + QLatin1Char('/') + relative;
    const QString source = m_final + QLatin1Char('/') + relative;
    // A package that put a file or link where the app keeps a folder of its
    // own would drop what the user keeps there: refused, the old app stays.
    const QString parent = QFileInfo(target).path();
    // isWithin() compares canonical paths and so catches a link higher up: for "data/a/b.cfg" with
    // "data" a link, the parent "data/a" is no link itself.
    if (!QFileInfo(parent).isDir() || QFileInfo(parent).isSymLink() ||
        !SafeName::isWithin(m_staging, parent))
        return false;
    // This holds for folders too: one the package brings is left as it is, while the old folder's
    // entries below it are still looked at one by one.
    if (occupied(target))
        return true; // what the package brings wins
    const QFileInfo info(source);
    if (info.isSymLink()) {
#ifdef Q_OS_UNIX
        char link[4096];
        // readlink() adds no closing NUL, so the text is cut by the returned length. It is copied
        // unchanged, so a relative link still resolves from the same place once the folder is
        // swapped in.
        const ssize_t length =
            ::readlink(QFile::encodeName(source).constData(), link, sizeof link - 1);
        return length >= 0 && ::symlink(QByteArray(link, int(length)).constData(),
                                        QFile::encodeName(target).constData()) == 0;
#else
        return true;
#endif
    }
    // The "user" flags tell what this process may do, not the file's mode.
    const QFileDevice::Permissions mode =
        info.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    if (info.isDir())
        return QDir().mkdir(target) && QFile::setPermissions(target, mode);
    if (!info.isFile())
        return true; // no special files
    // No cancel check is passed: a cancel in mid-file would come back as a plain false and be
    // reported as a file that could not be kept. carryOver() asks between entries instead.
    return copyFile(source, target, {}, mode);
}

bool StagedInstall::swapIn()
{
    if (!m_prepared || m_swapped)
        return fail(InstallCause::folderNotReplaced());
    // An old folder left aside is the only copy of an app: never overwritten.
    m_hadOld = occupied(m_final);
    // The rename stands last, so nothing has moved when one of the other tests refuses.
    if (occupied(m_aside) || (m_hadOld && !QFileInfo(m_final).isDir()) ||
        (m_hadOld && !renamePath(m_final, m_aside)))
        return fail(InstallCause::folderNotReplaced());
    if (!renamePath(m_staging, m_final)) {
        // m_swapped is still false here, so a following rollBack() only removes the staging
        // folder.
        if (m_hadOld)
            renamePath(m_aside, m_final);
        return fail(InstallCause::folderNotReplaced());
    }
    m_swapped = true;
    return true;
}

bool StagedInstall::commit()
{
    if (!m_swapped || m_committed)
        return fail(InstallCause::folderNotReplaced());
    const QString marker = m_final + QLatin1Char('/') + QLatin1String(MarkerName);
    // A marker that is already gone counts as removed; only one still there stops the commit.
    if (!QFile::remove(marker) && occupied(marker))
        return fail(InstallCause::folderNotReplaced());
    // From here rollBack() does nothing, so the old folder may be deleted only after this point.
    m_committed = true;
    // A folder that resists is finished by the next start's sweep.
    if (m_hadOld)
        removeAny(m_aside);
    return true;
}

void StagedInstall::rollBack()
{
    if (m_committed || !m_prepared)
        return;
    if (m_swapped) {
        // The new folder goes out under its staging name first, so that the
        // old one has its place back even when deleting fails.
        if (!renamePath(m_final, m_staging))
            return; // the next start's sweep puts the old folder back
        m_swapped = false;
        if (m_hadOld)
            renamePath(m_aside, m_final);
    }
    // Serves both cases: a folder that was never swapped in, and one just renamed back to its
    // staging name.
    removeAny(m_staging);
    m_prepared = false;
}

bool StagedInstall::isMarked(const QString &folder)
{
    // A link or folder under the marker's name does not count as a marker.
    const QFileInfo marker(folder + QLatin1Char('/') + QLatin1String(MarkerName));
    return marker.isFile() && !marker.isSymLink();
}

QString StagedInstall::markedPackage(const QString &folder)
{
    QFile marker(folder + QLatin1Char('/') + QLatin1String(MarkerName));
    if (!marker.open(QIODevice::ReadOnly))
        return QString();
    // decodeName() undoes the encodeName() in prepare(). The text must be a plain file name, as it
    // is meant to become part of a path; anything else gives the same null text as a marker that
    // cannot be opened.
    const QString name = QFile::decodeName(marker.read(1024));
    return SafeName::isComponent(name) ? name : QString();
}
