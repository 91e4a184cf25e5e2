#include "bufferedfile.h"

BufferedFile::BufferedFile(const QString &path) : m_file(path) {}

BufferedFile::~BufferedFile()
{
    close();
}

bool BufferedFile::open(QIODevice::OpenMode mode)
{
    m_buffer.clear();
    m_buffer.reserve(BufferBytes);
    m_written = 0;
    m_failed = false;
    return m_file.open(mode | QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool BufferedFile::createNew()
{
    return open(QIODevice::NewOnly);
}

bool BufferedFile::createOrTruncate()
{
    return open(QIODevice::Truncate);
}

bool BufferedFile::append(const QByteArray &data)
{
    if (m_failed || !m_file.isOpen())
        return false;
    if (m_buffer.isEmpty() && data.size() >= BufferBytes) {
        m_buffer = data; // shared, not copied
        return flush();
    }
    m_buffer.append(data);
    return m_buffer.size() < BufferBytes || flush();
}

bool BufferedFile::flush()
{
    if (m_failed || !m_file.isOpen())
        return false;
    if (!m_buffer.isEmpty()) {
        const qint64 written = m_file.write(m_buffer);
        m_failed = written != m_buffer.size();
        m_written += qMax<qint64>(0, written);
        m_buffer.clear();
        m_buffer.reserve(BufferBytes);
    }
    return !m_failed;
}

bool BufferedFile::close()
{
    if (!m_file.isOpen())
        return !m_failed;
    const bool flushed = flush();
    m_file.close();
    m_buffer = QByteArray();
    return flushed && m_file.error() == QFileDevice::NoError;
}

bool BufferedFile::remove()
{
    m_buffer = QByteArray();
    if (m_file.isOpen())
        m_file.close();
    return m_file.remove();
}
