#pragma once

#include "install/sha256stream.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A file written in large pieces, away from the caller's thread: incoming
// data is collected in memory and each full megabyte is handed to a writer
// thread of the file's own. A slow or busy disk then holds up neither the
// event loop nor the network; the caller waits only when more than
// MaxQueuedBytes are still unwritten, which bounds the memory used; a caller
// that must never wait appends at most room() and goes on when told that a
// block was written. The writer also hashes what it writes (SHA-256), so the
// bytes are read once and the hash costs the caller's thread nothing.
class BufferedFile
{
public:
    static constexpr qsizetype BufferBytes = 1024 * 1024;
    static constexpr qsizetype MaxQueuedBytes = 8 * 1024 * 1024;

    explicit BufferedFile(const QString &path);
    ~BufferedFile();
    BufferedFile(const BufferedFile &) = delete;
    BufferedFile &operator=(const BufferedFile &) = delete;

    // Creates the file; fails when it exists already.
    bool createNew();
    // Creates the file or empties an existing one.
    bool createOrTruncate();
    // Opens an existing file to write on after its end (size() counts it);
    // the hash goes on from where it was.
    bool openForAppend();
    // Reads up to maxBytes from the device straight into the buffer: no
    // copy of its own, and every block handed to the writer is exactly
    // BufferBytes, so MaxQueuedBytes bounds the memory it holds. The bytes
    // read, or -1 once a write has failed (the disk is full, for instance);
    // a failure may show one call late, and close() reports it at the latest.
    qint64 appendFrom(QIODevice &device, qint64 maxBytes);
    // Waits until everything appended so far is written.
    bool flush();
    // Hands what is collected to the writer without waiting for it.
    void handOverRest();
    // How many more bytes may be appended before appendFrom() would wait.
    qint64 room();
    // As much is unwritten as may be: appendFrom() would wait.
    bool isFull() { return room() <= 0; }
    // Everything appended so far is written (or a write failed); close()
    // then returns at once.
    bool isWritten();
    // Called on the writer thread after each block it has written (or
    // failed to write). Set before the file is opened.
    void setOnWritten(std::function<void()> onWritten) { m_onWritten = std::move(onWritten); }
    // Writes what is left and closes; false when anything was not written.
    bool close();
    // Closes without writing what is left and deletes the file.
    bool remove();

    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }
    // Bytes appended so far, written or not.
    qint64 size() const { return m_appended; }
    // SHA-256 of everything written since the file was created; valid once
    // it is closed.
    QByteArray sha256() const { return m_hash.result(); }

private:
    bool open(QIODevice::OpenMode mode);
    void handOver(bool mayWait = true);
    bool hasFailed();
    void stopWriter();
    void writeQueued();

    QFile m_file;        // written by the writer thread only while it runs
    Sha256Stream m_hash; // the same
    QByteArray m_buffer;
    qint64 m_appended = 0;

    std::thread m_writer;
    std::mutex m_mutex;
    std::condition_variable m_wake;    // work for the writer, or its end
    std::condition_variable m_written; // a block has been written
    std::deque<QByteArray> m_queue;
    qsizetype m_queuedBytes = 0; // queued or being written
    bool m_stopping = false;
    bool m_failed = false;
    std::function<void()> m_onWritten;
};
