#include "bufferedfile.h"

BufferedFile::BufferedFile(const QString &path) : m_file(path) {}

BufferedFile::~BufferedFile()
{
    close();
}

bool BufferedFile::open(QIODevice::OpenMode mode)
{
    stopWriter();
    m_buffer.clear();
    m_buffer.reserve(BufferBytes);
    m_appended = 0;
    m_failed = false;
    m_stopping = false;
    if (!m_file.open(mode | QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    m_writer = std::thread([this] { writeQueued(); });
    return true;
}

bool BufferedFile::createNew()
{
    m_hash.reset();
    return open(QIODevice::NewOnly);
}

bool BufferedFile::createOrTruncate()
{
    m_hash.reset();
    return open(QIODevice::Truncate);
}

bool BufferedFile::openForAppend()
{
    if (!open(QIODevice::Append | QIODevice::ExistingOnly))
        return false;
    m_appended = m_file.size();
    return true;
}

qint64 BufferedFile::appendFrom(QIODevice &device, qint64 maxBytes)
{
    if (!m_file.isOpen() || hasFailed())
        return -1;
    qint64 total = 0;
    while (total < maxBytes) {
        const qsizetype used = m_buffer.size();
        const qsizetype room = qsizetype(qMin<qint64>(BufferBytes - used, maxBytes - total));
        m_buffer.resize(used + room); // within the reserved block
        const qint64 got = device.read(m_buffer.data() + used, room);
        m_buffer.resize(used + qsizetype(qMax<qint64>(0, got)));
        if (got <= 0)
            break;
        total += got;
        m_appended += got;
        if (m_buffer.size() >= BufferBytes)
            handOver();
    }
    return hasFailed() ? -1 : total;
}

void BufferedFile::handOver(bool mayWait)
{
    if (m_buffer.isEmpty())
        return;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (mayWait)
            m_written.wait(lock, [this] { return m_queuedBytes < MaxQueuedBytes || m_failed; });
        m_queuedBytes += m_buffer.size();
        m_queue.push_back(std::move(m_buffer));
    }
    m_wake.notify_one();
    m_buffer = QByteArray();
    m_buffer.reserve(BufferBytes);
}

// The last piece may pass the bound by less than a block.
void BufferedFile::handOverRest()
{
    if (m_file.isOpen())
        handOver(false);
}

qint64 BufferedFile::room()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return qint64(MaxQueuedBytes) - m_queuedBytes - m_buffer.size();
}

bool BufferedFile::isWritten()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed || (m_queuedBytes == 0 && m_buffer.isEmpty());
}

bool BufferedFile::hasFailed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed;
}

bool BufferedFile::flush()
{
    if (!m_file.isOpen())
        return false;
    handOver();
    std::unique_lock<std::mutex> lock(m_mutex);
    // The count drops only after a block has been dealt with, so zero also means that the writer
    // holds none.
    m_written.wait(lock, [this] { return m_queuedBytes == 0 || m_failed; });
    return !m_failed;
}

bool BufferedFile::close()
{
    if (!m_file.isOpen())
        return !m_failed;
    const bool flushed = flush();
    // flush() has to come first, since stopWriter() drops what is queued; the file is closed after
    // the join because the thread writes to it.
    stopWriter();
    m_file.close();
    m_buffer = QByteArray();
    return flushed && !m_failed && m_file.error() == QFileDevice::NoError;
}

bool BufferedFile::remove()
{
    stopWriter();
    m_buffer = QByteArray();
    if (m_file.isOpen())
        m_file.close();
    return m_file.remove();
}

// Ends the writer after the block it is writing; what is still queued is
// dropped.
void BufferedFile::stopWriter()
{
    if (!m_writer.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.clear();
        m_queuedBytes = 0;
        m_stopping = true;
    }
    m_wake.notify_one();
    m_writer.join();
}

// The writer thread: writes the queued blocks in order until stopped.
void BufferedFile::writeQueued()
{
    for (;;) {
        QByteArray block;
        bool failed = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            block = std::move(m_queue.front());
            m_queue.pop_front();
            failed = m_failed;
        }
        // After a failure the rest is dropped: the file is lost anyway.
        const bool ok = !failed && m_file.write(block) == block.size();
        if (ok)
            m_hash.addData(block);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_failed = m_failed || !ok;
            m_queuedBytes = qMax<qsizetype>(0, m_queuedBytes - block.size());
        }
        m_written.notify_all();
        if (m_onWritten)
            m_onWritten();
    }
}
