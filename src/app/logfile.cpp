/*
 * Opens the file on the first append and keeps it open between lines. append() holds the mutex
 * throughout, and ensureOpen() and rotate() rely on that instead of locking themselves.
 */
#include "logfile.h"

LogFile::LogFile(const QString &path, qint64 limitBytes, int keptFiles)
    : m_path(path), m_limitBytes(limitBytes), m_keptFiles(keptFiles)
{}

QString LogFile::rotatedPath(const QString &path, int generation)
{
    return generation == 0 ? path : path + QLatin1Char('.') + QString::number(generation);
}

bool LogFile::append(const QByteArray &line)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!ensureOpen())
        return false;
    // A line longer than the limit still gets a file of its own.
    if (m_file.size() > 0 && m_file.size() + line.size() > m_limitBytes) {
        rotate();
        if (!ensureOpen())
            return false;
    }
    const bool written = m_file.write(line) == line.size();
    m_file.flush();
    return written;
}

bool LogFile::ensureOpen()
{
    if (m_file.isOpen())
        return true;
    m_file.setFileName(m_path);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append);
}

void LogFile::rotate()
{
    m_file.close();
    // Oldest first, because QFile::rename() does not overwrite: with three kept, ".3" is deleted,
    // ".2" becomes ".3", ".1" becomes ".2" and the plain file becomes ".1".
    QFile::remove(rotatedPath(m_path, m_keptFiles));
    for (int generation = m_keptFiles - 1; generation >= 0; --generation)
        QFile::rename(rotatedPath(m_path, generation), rotatedPath(m_path, generation + 1));
}
