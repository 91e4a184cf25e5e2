/*
 * Gathers a file's bytes in one QFileDevice, either a temporary file in the target's folder or the
 * target itself, and puts them in place in commit(). The order is open(), then write() as often as
 * needed, then commit(). A failed write or permission change sets m_failed, which makes later
 * writes and the commit fail as well. An object destroyed without a commit discards what it wrote.
 * replace() runs the whole sequence for bytes already in memory.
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
// For "/a/b.txt" this gives "/a/.b.txt.XXXXXX", where QTemporaryFile fills in the X's. Staying in
// the target's folder keeps the final rename inside one file system.
QString tempTemplate(const QString &target)
{
    const QFileInfo info(target);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QLatin1String(".XXXXXX"));
}

// fsync() covers only what the system already holds, so Qt's own buffer must be flushed first, as
// commit() does.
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
    // POSIX rename() replaces an existing target in one step. QFile::rename() refuses a name that
    // is taken, hence the removal in the other branch.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#else
    QFile::remove(to);
    return QFile::rename(from, to);
#endif
}
} // namespace

ReplacingFile::ReplacingFile(const QString &target, Target kind) : m_target(target)
{
    if (kind == Target::MayExist) {
        m_temp.emplace(tempTemplate(target));
        m_temp->setAutoRemove(true);
    } else {
        m_inPlace.setFileName(target);
    }
}

ReplacingFile::~ReplacingFile()
{
    if (!m_committed)
        discard();
}

QFileDevice &ReplacingFile::file()
{
    if (m_temp)
        return *m_temp;
    return m_inPlace;
}

bool ReplacingFile::open()
{
    if (m_temp)
        return m_temp->open();
    // Made new: a name taken, even by a link, fails here. Only its owner
    // may read it until setPermissions(), as a temporary file.
    m_made = m_inPlace.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return m_made;
}

bool ReplacingFile::write(const char *data, qint64 size)
{
    // A short write counts as a failure, and after one nothing more is written.
    m_failed = m_failed || file().write(data, size) != size;
    return !m_failed;
}

bool ReplacingFile::setPermissions(QFileDevice::Permissions permissions)
{
    m_failed = m_failed || !file().setPermissions(permissions);
    return !m_failed;
}

bool ReplacingFile::commit()
{
    if (m_failed || !file().isOpen() || !file().flush())
        return false;
    if (m_flush == Flush::ToDisk && !syncToDisk(file()))
        return false;
    if (!m_temp)
        return commitInPlace();
    // A new file gets its name in one step; it appears complete all the
    // same. A failed attempt leaves nothing behind.
    const QFileInfo existing(m_target);
    // exists() follows links and is false for a dangling one, so isSymLink() is asked too; such a
    // link goes to the replacing rename below.
    if (!existing.exists() && !existing.isSymLink()) {
        if (!m_temp->rename(m_target))
            return false;
        // QTemporaryFile follows its file to the new name and would delete the committed file on
        // destruction.
        m_temp->setAutoRemove(false);
        m_committed = true;
        return m_flush == Flush::No || syncFolderOf(m_target);
    }
    // Set before the rename, so that the target's name never shows the temporary file's narrower
    // permissions.
    if (m_keepPermissions && existing.exists())
        m_temp->setPermissions(existing.permissions());
    const QString written = m_temp->fileName();
    m_temp->close();
    if (!renameOver(written, m_target))
        return false;
    m_temp->setAutoRemove(false);
    m_committed = true;
    return m_flush == Flush::No || syncFolderOf(m_target);
}

bool ReplacingFile::commitInPlace()
{
    // close() returns nothing, so a late write error can only be read from error().
    m_inPlace.close();
    if (m_inPlace.error() != QFileDevice::NoError)
        return false;
    m_committed = true;
    return m_flush == Flush::No || syncFolderOf(m_target);
}

void ReplacingFile::discard()
{
    m_failed = true;
    if (m_temp) {
        if (m_temp->isOpen())
            m_temp->close();
        // The temporary file itself is deleted by auto-remove when m_temp is destroyed.
        return;
    }
    // Only a file this made is removed: one that open() found is not ours.
    if (m_made && !m_committed) {
        m_inPlace.remove();
        m_made = false;
    }
}

bool ReplacingFile::replace(const QString &target, const QByteArray &bytes, Flush flush)
{
#ifdef Q_OS_UNIX
    // A rename over a link would replace the link and leave the file it points to unchanged.
    if (!QFileInfo(target).isSymLink()) {
        ReplacingFile file(target);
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
