#include "replacingfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace {
QString tempTemplate(const QString &target)
{
    const QFileInfo info(target);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QLatin1String(".XXXXXX"));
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
    m_failed = m_failed || m_temp.write(data, size) != size;
    return !m_failed;
}

bool ReplacingFile::commit()
{
    if (m_failed || !m_temp.isOpen() || !m_temp.flush())
        return false;
    // A new file gets its name in one step; it appears complete all the
    // same. A failed attempt leaves nothing behind.
    const QFileInfo existing(m_target);
    if (!existing.exists() && !existing.isSymLink()) {
        if (!m_temp.rename(m_target))
            return false;
        m_temp.setAutoRemove(false);
        return true;
    }
    if (m_keepPermissions && existing.exists())
        m_temp.setPermissions(existing.permissions());
    const QString written = m_temp.fileName();
    m_temp.close();
    if (!renameOver(written, m_target))
        return false;
    m_temp.setAutoRemove(false);
    return true;
}

void ReplacingFile::discard()
{
    m_failed = true;
    if (m_temp.isOpen())
        m_temp.close();
}

bool ReplacingFile::replace(const QString &target, const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    if (!QFileInfo(target).isSymLink()) {
        ReplacingFile file(target);
        file.m_keepPermissions = true;
        return file.open() && file.write(bytes.constData(), bytes.size()) && file.commit();
    }
#endif
    QSaveFile file(target);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}
