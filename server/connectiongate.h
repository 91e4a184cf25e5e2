#pragma once

#include "connectionlimits.h"

#include <QTcpServer>

namespace velserver {

class RequestLog;

// The listening socket in front of the HTTP server: puts a ConnectionGuard
// on every connection before the HTTP server sees it, and answers 503 to
// connections past the cap instead of handing them on.
class ConnectionGate : public QTcpServer
{
    Q_OBJECT

public:
    ConnectionGate(const ConnectionLimits &limits, const RequestLog *log,
                   QObject *parent = nullptr);

    int openConnections() const { return m_open; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void turnAway(QTcpSocket *socket);

    ConnectionLimits m_limits;
    const RequestLog *m_log;
    int m_open = 0;
    int m_turningAway = 0;
};

} // namespace velserver
