#pragma once

#include <QElapsedTimer>
#include <QHttpServerResponder>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class QFile;
class QTcpSocket;

namespace velserver {

// Sends the body of one file response (the whole file or one range), piece
// by piece as the socket drains, so a file is never held whole in memory.
// Optionally throttled, and optionally cut off (connection closed) after a
// number of body bytes. Lives as a child of the socket and ends with it.
//
// The responder's own file writer sends as fast as the socket takes and
// cannot throttle or cut off, so the pieces go through writeBody() here.
class FileTransfer : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 ChunkBytes = 64 * 1024;
    static constexpr qint64 SocketHighWater = 256 * 1024;
    static constexpr int ThrottleTickMs = 20;

    struct Limits
    {
        // -1: send the whole body.
        qint64 dropAfterBytes = -1;
        // 0: as fast as the socket takes it.
        qint64 bytesPerSecond = 0;
    };

    // The responder has written the status line and headers; the file is
    // positioned at the first byte to send.
    FileTransfer(QHttpServerResponder &&responder, std::unique_ptr<QFile> file, qint64 length,
                 Limits limits);
    ~FileTransfer() override;

    void start();

signals:
    void finished(qint64 sentBytes);

private:
    void pump();
    qint64 allowance() const;
    void finish();

    QHttpServerResponder m_responder;
    QPointer<QTcpSocket> m_socket;
    std::unique_ptr<QFile> m_file;
    qint64 m_length = 0;
    Limits m_limits;
    qint64 m_bodyLimit = 0;
    qint64 m_sent = 0;
    QElapsedTimer m_clock;
    QTimer m_throttle;
    bool m_done = false;
};

} // namespace velserver
