/*
 * Replaces files in a target folder by renaming them, and can undo the renames when one fails.
 * run() lists the staged files and passes them one by one to swapFile(), which notes in m_steps
 * how far each file got, while makeParents() notes in m_madeFolders the target folders it had to
 * create. On a failure rollBack() reads both lists backwards. run() clears them first, so they
 * describe the current run alone.
 */
#include "releaseswap.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace {
bool existsOrIsLink(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}
} // namespace

ReleaseSwap::ReleaseSwap(const QString &stagedFolder, const QString &targetFolder,
                         const QString &keepFolder, Move move)
    : m_staged(stagedFolder), m_target(targetFolder), m_keep(keepFolder), m_move(std::move(move))
{}

ReleaseSwap::Move ReleaseSwap::plainMove()
{
    return [](const QString &from, const QString &to) { return QDir().rename(from, to); };
}

QStringList ReleaseSwap::filesBelow(const QString &folder)
{
    QStringList files;
    const QDir root(folder);
    // Only files are listed, so an empty staged folder gives no entry and is not made in the
    // target.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(root.relativeFilePath(it.next()));
    std::sort(files.begin(), files.end());
    return files;
}

bool ReleaseSwap::run()
{
    m_steps.clear();
    m_madeFolders.clear();
    m_error.clear();
    m_rolledBack = false;
    if (!QDir().mkpath(m_keep)) {
        m_error = QStringLiteral("cannot make the folder for the old files");
        // Nothing in the target has been touched yet, so it counts as being back as it was.
        m_rolledBack = true;
        return false;
    }
    for (const QString &relative : filesBelow(m_staged)) {
        if (!swapFile(relative)) {
            rollBack();
            return false;
        }
    }
    // Every file is in: the old ones are no longer needed.
    QDir(m_keep).removeRecursively();
    return true;
}

bool ReleaseSwap::makeParents(const QString &folder, const QString &relative)
{
    // For "lib/x/a.dll" the parts are "lib" and "x". For a top-level "a.dll" path() gives ".",
    // which the loop skips.
    const QStringList parts = QFileInfo(relative).path().split(QLatin1Char('/'));
    QString path = folder;
    for (const QString &part : parts) {
        if (part == QLatin1String("."))
            continue;
        path += QLatin1Char('/') + part;
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink())
            continue;
        // A file or link standing where a folder is needed is a failure; it is not replaced.
        if (existsOrIsLink(path) || !QDir().mkdir(path))
            return false;
        // Folders made below the keep folder need no record, since they go when that folder is
        // removed whole.
        if (folder == m_target)
            m_madeFolders.append(path);
    }
    return true;
}

bool ReleaseSwap::swapFile(const QString &relative)
{
    const QString target = m_target + QLatin1Char('/') + relative;
    Step step{relative};
    if (!makeParents(m_target, relative)) {
        m_error = QStringLiteral("cannot make the folder of %1").arg(relative);
        return false;
    }
    if (existsOrIsLink(target)) {
        // When this fails no step has been recorded, as the target file has not moved.
        if (!makeParents(m_keep, relative) ||
            !m_move(target, m_keep + QLatin1Char('/') + relative)) {
            m_error = QStringLiteral("cannot move %1 aside").arg(relative);
            return false;
        }
        step.keptOld = true;
    }
    // Recorded before the move in, so that a failure puts the old file back.
    m_steps.append(step);
    if (!m_move(m_staged + QLatin1Char('/') + relative, target)) {
        m_error = QStringLiteral("cannot put %1 in place").arg(relative);
        return false;
    }
    m_steps.last().movedIn = true;
    return true;
}

void ReleaseSwap::rollBack()
{
    bool whole = true;
    // Last step first, so the target passes back through the states it had.
    for (auto step = m_steps.crbegin(); step != m_steps.crend(); ++step) {
        const QString target = m_target + QLatin1Char('/') + step->relative;
        // A new file that cannot go back stays: better than no file at all.
        if (step->movedIn && !m_move(target, m_staged + QLatin1Char('/') + step->relative)) {
            whole = false;
            continue;
        }
        // The move stands before "&& whole" so that it is still tried after an earlier file has
        // failed.
        if (step->keptOld)
            whole = m_move(m_keep + QLatin1Char('/') + step->relative, target) && whole;
    }
    // Parents were recorded before their children, so going backwards empties them in turn. rmdir
    // leaves a folder that still holds something.
    for (auto folder = m_madeFolders.crbegin(); folder != m_madeFolders.crend(); ++folder)
        QDir().rmdir(*folder);
    m_rolledBack = whole;
    if (whole)
        QDir(m_keep).removeRecursively();
}
