/*
 * Streams a response body in pieces, driven by socket and timer signals. pump() sends until the
 * socket buffer is full or the rate is used up, and bytesWritten or the throttle timer calls it
 * again. Each ending goes through finish(), which reports m_sent once and schedules deletion, so
 * the object must be on the heap.
 */
#include "filetransfer.h"

#include <QFile>
#include <QTcpSocket>

#include <algorithm>

namespace velserver {

namespace {

constexpr qint64 MsPerSecond = 1000;

} // namespace

FileTransfer::FileTransfer(QHttpServerResponder &&responder, std::unique_ptr<QFile> file,
                           qint64 length, Limits limits)
    : QObject(responder.socket()), m_responder(std::move(responder)),
      m_socket(m_responder.socket()), m_file(std::move(file)), m_length(length), m_limits(limits)
{
    m_bodyLimit = m_length;
    if (m_limits.dropAfterBytes >= 0)
        m_bodyLimit = std::min(m_bodyLimit, m_limits.dropAfterBytes);
    m_throttle.setInterval(ThrottleTickMs);
    connect(&m_throttle, &QTimer::timeout, this, &FileTransfer::pump);
}

FileTransfer::~FileTransfer() = default;

void FileTransfer::start()
{
    if (!m_socket) {
        finish();
        return;
    }
    connect(m_socket, &QTcpSocket::bytesWritten, this, &FileTransfer::pump);
    // A peer that goes away still ends the transfer, for the request log.
    connect(m_socket, &QTcpSocket::disconnected, this, &FileTransfer::finish);
    // Ends the head, also for an empty body.
    m_responder.writeBody(QByteArray());
    m_clock.start();
    if (m_limits.bytesPerSecond > 0)
        m_throttle.start();
    pump();
}

qint64 FileTransfer::allowance() const
{
    if (m_limits.bytesPerSecond <= 0)
        return ChunkBytes;
    // At 100000 bytes per second, 50 ms earn 5000 bytes; with 3000 sent, 2000 may go now.
    const qint64 earned = m_limits.bytesPerSecond * m_clock.elapsed() / MsPerSecond;
    return std::clamp<qint64>(earned - m_sent, 0, ChunkBytes);
}

void FileTransfer::pump()
{
    if (m_done || !m_socket)
        return;
    while (m_sent < m_bodyLimit && m_socket->bytesToWrite() < SocketHighWater) {
        const qint64 piece = std::min(allowance(), m_bodyLimit - m_sent);
        if (piece <= 0)
            return;
        const QByteArray data = m_file->read(piece);
        if (data.isEmpty()) {
            // The file shrank or cannot be read: the body cannot be completed.
            m_socket->abort();
            // abort() may already have led here through the disconnected signal; m_done makes the
            // second call harmless.
            finish();
            return;
        }
        m_responder.writeBody(data);
        m_sent += data.size();
    }
    if (m_sent < m_bodyLimit)
        return;
    // Unlike abort(), this lets the bytes already buffered go out first.
    if (m_bodyLimit < m_length)
        m_socket->disconnectFromHost();
    finish();
}

void FileTransfer::finish()
{
    if (m_done)
        return;
    m_done = true;
    m_throttle.stop();
    if (m_socket)
        disconnect(m_socket, nullptr, this, nullptr);
    m_file.reset();
    emit finished(m_sent);
    // finish() can run inside a signal of the socket or timer, so deletion waits for the event
    // loop.
    deleteLater();
}

} // namespace velserver
