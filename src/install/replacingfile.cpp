/*
 * Writes a file under a temporary name in the target's own folder and renames it into place on
 * commit. The order is open(), write() as often as needed, then commit() or discard(); replace()
 * does the whole sequence for bytes already in memory. A failed write is remembered in m_failed
 * and blocks the commit. Until the rename succeeds the temporary file removes itself when the
 * object is destroyed.
 */
#include "replacingfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
QString tempTemplate(const QString &target)
{
    // For "/a/b.txt" this gives "/a/.b.txt.XXXXXX", where Qt fills in the X's. Sharing the folder
    // keeps the rename inside one file system.
    const QFileInfo info(target);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QLatin1String(".XXXXXX"));
}

bool syncToDisk(QFileDevice &file)
{
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    Q_UNUSED(file);
    return true;
#endif
}

// A rename is on disk once the folder that holds the name is.
bool syncFolderOf(const QString &path)
{
#ifdef Q_OS_UNIX
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool synced = ::fsync(folder) == 0;
    ::close(folder);
    return synced;
#else
    Q_UNUSED(path);
    return true;
#endif
}

bool renameOver(const QString &from, const QString &to)
{
#ifdef Q_OS_UNIX
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#else
    QFile::remove(to);
    return QFile::rename(from, to);
#endif
}
} // namespace

ReplacingFile::ReplacingFile(const QString &target) : m_target(target), m_temp(tempTemplate(target))
{
    m_temp.setAutoRemove(true);
}

bool ReplacingFile::open()
{
    return m_temp.open();
}

bool ReplacingFile::write(const char *data, qint64 size)
{
    // A short write counts as a failure, and once failed, later blocks are not written at all.
    m_failed = m_failed || m_temp.write(data, size) != size;
    return !m_failed;
}

bool ReplacingFile::commit()
{
    // flush() hands Qt's buffer to the system, so that a late write error shows here and fsync
    // covers all the bytes.
    if (m_failed || !m_temp.isOpen() || !m_temp.flush())
        return false;
    if (m_flush == Flush::ToDisk && !syncToDisk(m_temp))
        return false;
    // A new file gets its name in one step; it appears complete all the
    // same. A failed attempt leaves nothing behind.
    const QFileInfo existing(m_target);
    if (!existing.exists() && !existing.isSymLink()) {
        if (!m_temp.rename(m_target))
            return false;
        // The object now goes by the target's name, so automatic removal would delete the finished
        // file.
        m_temp.setAutoRemove(false);
        return m_flush == Flush::No || syncFolderOf(m_target);
    }
    if (m_keepPermissions && existing.exists())
        m_temp.setPermissions(existing.permissions());
    // Asked for while the file is open: on Linux Qt may create the temporary file without a name
    // and give it one only on this call.
    const QString written = m_temp.fileName();
    m_temp.close();
    if (!renameOver(written, m_target))
        return false;
    m_temp.setAutoRemove(false);
    return m_flush == Flush::No || syncFolderOf(m_target);
}

void ReplacingFile::discard()
{
    // Closes the way to commit(); the temporary file itself goes with the object.
    m_failed = true;
    if (m_temp.isOpen())
        m_temp.close();
}

bool ReplacingFile::replace(const QString &target, const QByteArray &bytes, Flush flush)
{
#ifdef Q_OS_UNIX
    if (!QFileInfo(target).isSymLink()) {
        ReplacingFile file(target);
        // Temporary files are created for the owner alone, so without this the target would lose
        // its wider permissions.
        file.m_keepPermissions = true;
        file.m_flush = flush;
        return file.open() && file.write(bytes.constData(), bytes.size()) && file.commit();
    }
#endif
    // QSaveFile waits for the file's bytes itself.
    QSaveFile file(target);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit() &&
           (flush == Flush::No || syncFolderOf(target));
}
