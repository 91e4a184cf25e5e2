#include "connectiongate.h"

#include "connectionguard.h"
#include "httpreply.h"

#include <QTcpSocket>
#include <QTimer>

namespace velserver {

namespace {

// A turned-away peer gets this long to finish sending its request, so that
// closing does not reset the connection before it has read the answer.
constexpr int TurnAwayLingerMs = 2000;
// Lingering ones at most; with the open ones this stays within the usual
// limit of 1024 descriptors per process.
constexpr int MaxTurningAway = 64;

} // namespace

ConnectionGate::ConnectionGate(const ConnectionLimits &limits, const RequestLog *log,
                               QObject *parent)
    : QTcpServer(parent), m_limits(limits), m_log(log)
{}

void ConnectionGate::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (m_open >= m_limits.maxConnections) {
        turnAway(socket);
        return;
    }
    ++m_open;
    auto *guard = new ConnectionGuard(socket, m_limits, m_log);
    connect(guard, &QObject::destroyed, this, [this] { --m_open; });
    addPendingConnection(socket);
}

void ConnectionGate::turnAway(QTcpSocket *socket)
{
    // Past a few that wait for their answer, they are cut at once.
    if (m_turningAway >= MaxTurningAway) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_turningAway;
    connect(socket, &QObject::destroyed, this, [this] { --m_turningAway; });
    connect(socket, &QIODevice::readyRead, socket, [socket] { socket->readAll(); });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(TurnAwayLingerMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    const QByteArray text = "The store is busy; try again in a moment.\n";
    const HttpHeaders headers{
        {"Content-Type", "text/plain"}, {"Connection", "close"}, {"Retry-After", "1"}};
    // No request has been parsed on this connection, so no responder exists.
    socket->write(httpResponseHead(HttpStatus::ServiceUnavailable, headers, text.size()) + text);
}

} // namespace velserver
