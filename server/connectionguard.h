#pragma once

#include "connectionlimits.h"
#include "requestframer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QTcpSocket;

namespace velserver {

class RequestLog;

// Watches one connection ahead of the HTTP parser: refuses a body over the
// limit (413) or a stream it cannot frame (400, 431) before the parser reads
// it, and closes the connection when a head takes too long (408) or nothing
// moves for too long. A child of its socket.
class ConnectionGuard : public QObject
{
    Q_OBJECT

public:
    // Must be made before anyone else connects to the socket's readyRead,
    // so it sees every byte before the parser takes it.
    ConnectionGuard(QTcpSocket *socket, const ConnectionLimits &limits, const RequestLog *log);

    static ConnectionGuard *of(QTcpSocket *socket);

    // The server prepares an answer: the connection is not idle meanwhile.
    void answerStarted();
    void answerWritten();

private:
    void inspect();
    void refuse(int status, const QByteArray &text);
    void updateTimers();
    void closeIdle();

    QPointer<QTcpSocket> m_socket;
    ConnectionLimits m_limits;
    const RequestLog *m_log;
    RequestFramer m_framer;
    QTimer m_headTimer;
    QTimer m_idleTimer;
    QElapsedTimer m_headClock;
    int m_pendingAnswers = 0;
    bool m_refused = false;
};

} // namespace velserver
