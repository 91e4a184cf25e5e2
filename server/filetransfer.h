#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class QFile;
class QTcpSocket;

namespace velserver {

// Sends one response whose body is a file, piece by piece as the socket
// drains, so a file is never held whole in memory. Optionally throttled, and
// optionally cut off (connection closed) after a number of body bytes. Lives
// as a child of the socket and ends with it.
class FileTransfer : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 ChunkBytes = 64 * 1024;
    static constexpr qint64 SocketHighWater = 256 * 1024;
    static constexpr int ThrottleTickMs = 20;

    struct Limits
    {
        // -1: send the whole file.
        qint64 dropAfterBytes = -1;
        // 0: as fast as the socket takes it.
        qint64 bytesPerSecond = 0;
    };

    FileTransfer(QTcpSocket *socket, std::unique_ptr<QFile> file, const QByteArray &head,
                 Limits limits);
    ~FileTransfer() override;

    void start();

signals:
    void finished();

private:
    void pump();
    qint64 allowance() const;
    void finish();

    QPointer<QTcpSocket> m_socket;
    std::unique_ptr<QFile> m_file;
    QByteArray m_head;
    Limits m_limits;
    qint64 m_bodyLimit = 0;
    qint64 m_sent = 0;
    QElapsedTimer m_clock;
    QTimer m_throttle;
    bool m_done = false;
};

} // namespace velserver
