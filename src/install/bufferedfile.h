#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A file written in large pieces: incoming data is collected in memory and
// written once a megabyte has gathered, so a fast download costs few system
// calls and little memory.
class BufferedFile
{
public:
    static constexpr qsizetype BufferBytes = 1024 * 1024;

    explicit BufferedFile(const QString &path);
    ~BufferedFile();
    BufferedFile(const BufferedFile &) = delete;
    BufferedFile &operator=(const BufferedFile &) = delete;

    // Creates the file; fails when it exists already.
    bool createNew();
    // Creates the file or empties an existing one.
    bool createOrTruncate();
    // False once a write has failed (the disk is full, for instance).
    bool append(const QByteArray &data);
    bool flush();
    // Writes what is left and closes; false when anything was not written.
    bool close();
    // Closes without writing what is left and deletes the file.
    bool remove();

    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }
    qint64 size() const { return m_written + m_buffer.size(); }

private:
    bool open(QIODevice::OpenMode mode);

    QFile m_file;
    QByteArray m_buffer;
    qint64 m_written = 0;
    bool m_failed = false;
};
