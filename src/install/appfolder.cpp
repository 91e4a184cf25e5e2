/*
 * Turns an app id into a real folder below the apps root and deletes such folders with their
 * content. Reaching a folder goes through walk(), which gives an empty string at the first step
 * that fails. Deleting compares canonical paths in removeFolderWithin() first and only then starts
 * the recursive removeTree(), which makes no such test itself.
 */
#include "appfolder.h"

#include "app/velsettings.h"
#include "install/safename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

QString AppFolder::rootPath()
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(VelSettings::appsRoot()));
}

QString AppFolder::reach(const QString &appId, Mode mode)
{
    if (!SafeName::isComponent(appId))
        return QString();
    return walk(rootPath() + QLatin1Char('/') + appId, mode);
}

QString AppFolder::reachRoot(Mode mode)
{
    return walk(rootPath(), mode);
}

QString AppFolder::walk(const QString &path, Mode mode)
{
    QDir dir(QDir::rootPath());
    QStringList steps = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
#ifdef Q_OS_WIN
    // The drive ("C:") is where the walk starts.
    if (!steps.isEmpty() && steps.first().endsWith(QLatin1Char(':')))
        dir.setPath(steps.takeFirst() + QLatin1Char('/'));
#endif
    for (const QString &step : qAsConst(steps)) {
        // A plain file of that name passes exists() but fails the cd() below, so it ends in an
        // empty result too. With ExistingOnly, mkdir() is never tried.
        if (!dir.exists(step) && (mode == ExistingOnly || !dir.mkdir(step)))
            return QString();
        if (!dir.cd(step))
            return QString();
    }
    return dir.canonicalPath();
}

bool AppFolder::isInsideRoot(const QString &path)
{
    // canonicalFilePath() is empty for a path that does not exist, so a missing root or path
    // counts as outside.
    const QString root = QFileInfo(rootPath()).canonicalFilePath();
    const QString inner = QFileInfo(path).canonicalFilePath();
    return !root.isEmpty() && !inner.isEmpty() && inner != root && SafeName::isWithin(root, inner);
}

bool AppFolder::removeFolder(const QString &path)
{
    return removeFolderWithin(rootPath(), path);
}

bool AppFolder::removeFolderWithin(const QString &rootFolder, const QString &path)
{
    const QFileInfo info(path);
    // exists() looks at a link's target, so a dangling link needs the second test: without it the
    // link would be reported as gone while it still lies there.
    if (!info.exists() && !info.isSymLink())
        return true;
    // A link in the apps root that points at an app folder elsewhere is
    // never followed: only real folders inside the root are emptied.
    const QString root = QFileInfo(rootFolder).canonicalFilePath();
    const QString inner = info.canonicalFilePath();
    const bool inside =
        !root.isEmpty() && !inner.isEmpty() && inner != root && SafeName::isWithin(root, inner);
    if (info.isSymLink() || !info.isDir() || !inside)
        return false;
    return removeTree(info.canonicalFilePath());
}

bool AppFolder::removeTree(const QString &path)
{
    QDir dir(path);
    // Our own read-only folders must not keep their content.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadOwner);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::DirsFirst);
    for (const QFileInfo &entry : entries) {
        // isDir() is also true for a link to a folder, hence the extra test before recursing;
        // QFile::remove() deletes the link and leaves its target alone.
        const bool removed = entry.isDir() && !entry.isSymLink()
                                 ? removeTree(entry.absoluteFilePath())
                                 : QFile::remove(entry.absoluteFilePath());
        if (!removed)
            return false;
    }
    return dir.rmdir(path);
}
