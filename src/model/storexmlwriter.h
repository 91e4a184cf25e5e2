#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Writes the registry's files on a worker thread, so that waiting for the
// disk never stalls the window. Every file is replaced whole and flushed to
// disk (file and folder) before and after its rename. Writes happen in the
// order asked; a newer state for the same file replaces one still waiting,
// so the last state asked is always the one that ends on disk.
class StoreXmlWriter
{
public:
    using WriteFunction = std::function<bool(const QString &path, const QByteArray &bytes)>;

    StoreXmlWriter();
    // Writes with `write` instead (tests watch the order through it).
    explicit StoreXmlWriter(WriteFunction write);
    // Writes what is still waiting, then ends the worker.
    ~StoreXmlWriter();
    StoreXmlWriter(const StoreXmlWriter &) = delete;
    StoreXmlWriter &operator=(const StoreXmlWriter &) = delete;

    // Returns at once; a relative path is taken in the working directory of
    // now.
    void write(const QString &path, const QByteArray &bytes);
    // Blocks until every write asked has been done; false when the last one
    // failed.
    bool waitUntilWritten();

    // The default write: replaced whole and flushed to disk.
    static bool writeDurably(const QString &path, const QByteArray &bytes);
    // Blocks until no writer of this process has a write to the file under
    // way or waiting, so that a reader sees the newest state.
    static void waitForWritesTo(const QString &path);

private:
    struct Job
    {
        QString path;
        QByteArray bytes;
    };

    void run();

    WriteFunction m_write;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<Job> m_queue;
    bool m_writing = false;
    bool m_stopping = false;
    bool m_lastOk = true;
    std::thread m_thread;
};
