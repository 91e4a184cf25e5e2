#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <mutex>

// An append-only log file that is rotated by size: when a line would take
// the file past the limit, "NAME" becomes "NAME.1", "NAME.1" becomes
// "NAME.2" and so on, the oldest beyond the kept count is deleted, and a new
// "NAME" begins. Safe on any thread.
class LogFile
{
public:
    static constexpr qint64 DefaultLimitBytes = 1024 * 1024;
    static constexpr int DefaultKeptFiles = 3;

    explicit LogFile(const QString &path, qint64 limitBytes = DefaultLimitBytes,
                     int keptFiles = DefaultKeptFiles);
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    // False when the file cannot be opened; the line is then lost.
    bool append(const QByteArray &line);

    QString path() const { return m_path; }
    static QString rotatedPath(const QString &path, int generation);

private:
    bool ensureOpen();
    void rotate();

    const QString m_path;
    const qint64 m_limitBytes;
    const int m_keptFiles;
    std::mutex m_mutex;
    QFile m_file;
};
