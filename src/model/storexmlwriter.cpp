/*
 * Runs file writes through a queue served by one thread per writer. Two records of the work are
 * kept under separate locks: the writer's own queue, which waitUntilWritten() watches, and a
 * process-wide count per absolute path, which waitForWritesTo() watches. write() raises the count
 * before queueing, and run() lowers it once the write function has returned, whether or not it
 * succeeded.
 */
#include "model/storexmlwriter.h"

#include "app/logcategories.h"
#include "install/replacingfile.h"

#include <QFileInfo>
#include <QHash>

namespace {

// Writes under way or waiting, by absolute path, over all writers.
struct Pending
{
    std::mutex mutex;
    std::condition_variable changed;
    QHash<QString, int> count;
};

Pending &pending()
{
    static Pending instance;
    return instance;
}

void countPending(const QString &path, int change)
{
    Pending &p = pending();
    {
        const std::lock_guard<std::mutex> lock(p.mutex);
        int &count = p.count[path];
        count += change;
        if (count <= 0)
            p.count.remove(path);
    }
    if (change < 0)
        p.changed.notify_all();
}

} // namespace

StoreXmlWriter::StoreXmlWriter() : StoreXmlWriter(&StoreXmlWriter::writeDurably) {}

// The thread starts here and uses the mutex, queue and flags at once, so m_thread must stay the
// last member declared.
StoreXmlWriter::StoreXmlWriter(WriteFunction write)
    : m_write(std::move(write)), m_thread([this] { run(); })
{}

StoreXmlWriter::~StoreXmlWriter()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void StoreXmlWriter::write(const QString &path, const QByteArray &bytes)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Counted before it is queued: a reader never sees it missing.
    countPending(absolute, 1);
    bool replaced = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Only the newest waiting job can be replaced. With A, B waiting, another write to A is
        // appended, giving A, B, A, which keeps the order asked.
        if (!m_queue.isEmpty() && m_queue.constLast().path == absolute) {
            m_queue.last().bytes = bytes;
            replaced = true;
        } else {
            m_queue.append({absolute, bytes});
        }
    }
    // The replaced job was already counted: 1 waiting, 2 after the call above, back to 1 here for
    // the single job left.
    if (replaced)
        countPending(absolute, -1);
    else
        m_changed.notify_all();
}

bool StoreXmlWriter::waitUntilWritten()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.isEmpty() && !m_writing; });
    // Reflects the latest write alone: a failure followed by a success gives true, as does a
    // writer that has written nothing yet.
    return m_lastOk;
}

void StoreXmlWriter::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Stopping ends the loop only once the queue is empty, so the destructor's join() waits
        // for the remaining jobs.
        m_changed.wait(lock, [this] { return !m_queue.isEmpty() || m_stopping; });
        if (m_queue.isEmpty())
            return;
        const Job job = m_queue.takeFirst();
        m_writing = true;
        // Released during the disk work so that write() can queue meanwhile; m_writing keeps
        // waitUntilWritten() blocked although the queue may be empty.
        lock.unlock();
        const bool ok = m_write(job.path, job.bytes);
        if (!ok)
            qCWarning(lcModel).noquote() << "Could not write" << job.path;
        countPending(job.path, -1);
        lock.lock();
        m_writing = false;
        m_lastOk = ok;
        m_changed.notify_all();
    }
}

bool StoreXmlWriter::writeDurably(const QString &path, const QByteArray &bytes)
{
    return ReplacingFile::replace(path, bytes, ReplacingFile::Flush::ToDisk);
}

void StoreXmlWriter::waitForWritesTo(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    Pending &p = pending();
    std::unique_lock<std::mutex> lock(p.mutex);
    p.changed.wait(lock, [&p, &absolute] { return !p.count.contains(absolute); });
}
