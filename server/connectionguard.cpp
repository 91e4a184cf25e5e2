#include "connectionguard.h"

#include "httpreply.h"
#include "requestlog.h"

#include <QTcpSocket>
#include <QUrl>

namespace velserver {

namespace {

int refusalStatus(RequestFramer::Verdict verdict)
{
    switch (verdict) {
    case RequestFramer::Verdict::BodyTooLarge:
        return HttpStatus::PayloadTooLarge;
    case RequestFramer::Verdict::HeadTooLarge:
        return HttpStatus::HeaderFieldsTooLarge;
    default:
        return HttpStatus::BadRequest;
    }
}

QByteArray refusalText(RequestFramer::Verdict verdict, qint64 maxBody)
{
    switch (verdict) {
    case RequestFramer::Verdict::BodyTooLarge:
        return "A request body may hold at most " + QByteArray::number(maxBody) + " bytes.\n";
    case RequestFramer::Verdict::HeadTooLarge:
        return "The request head is too large.\n";
    default:
        return "The request cannot be read.\n";
    }
}

} // namespace

ConnectionGuard::ConnectionGuard(QTcpSocket *socket, const ConnectionLimits &limits,
                                 const RequestLog *log)
    : QObject(socket), m_socket(socket), m_limits(limits), m_log(log), m_framer(limits.maxBodyBytes)
{
    m_headTimer.setSingleShot(true);
    m_headTimer.setInterval(m_limits.headTimeoutMs);
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(m_limits.idleTimeoutMs);
    connect(&m_headTimer, &QTimer::timeout, this, [this] {
        refuse(HttpStatus::RequestTimeout, "The request head did not arrive in time.\n");
    });
    connect(&m_idleTimer, &QTimer::timeout, this, &ConnectionGuard::closeIdle);
    connect(socket, &QIODevice::readyRead, this, &ConnectionGuard::inspect);
    connect(socket, &QIODevice::bytesWritten, this, &ConnectionGuard::updateTimers);
    // A new connection owes its first head at once.
    m_headClock.start();
    m_headTimer.start();
}

ConnectionGuard *ConnectionGuard::of(QTcpSocket *socket)
{
    return socket ? socket->findChild<ConnectionGuard *>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void ConnectionGuard::answerStarted()
{
    ++m_pendingAnswers;
    updateTimers();
}

void ConnectionGuard::answerWritten()
{
    if (m_pendingAnswers > 0)
        --m_pendingAnswers;
    updateTimers();
}

void ConnectionGuard::inspect()
{
    if (!m_socket || m_refused) {
        if (m_socket)
            m_socket->readAll();
        return;
    }
    const bool wasBetween = m_framer.betweenRequests();
    // The parser reads everything after this slot, so what is buffered now
    // is exactly what it has not seen.
    const RequestFramer::Verdict verdict =
        m_framer.feed(m_socket->peek(m_socket->bytesAvailable()));
    if (verdict != RequestFramer::Verdict::Fine) {
        refuse(refusalStatus(verdict), refusalText(verdict, m_limits.maxBodyBytes));
        return;
    }
    if (wasBetween && !m_framer.betweenRequests())
        m_headClock.start();
    updateTimers();
}

void ConnectionGuard::updateTimers()
{
    if (m_refused)
        return;
    if (m_framer.inHead()) {
        // Counted from the head's first byte, however it trickles in.
        if (!m_headTimer.isActive())
            m_headTimer.start(
                int(std::max<qint64>(0, m_limits.headTimeoutMs - m_headClock.elapsed())));
    } else if (m_framer.completedRequests() > 0 || !m_framer.betweenRequests()) {
        m_headTimer.stop();
    }
    if (m_pendingAnswers > 0 || m_framer.inHead())
        m_idleTimer.stop();
    else
        m_idleTimer.start();
}

void ConnectionGuard::refuse(int status, const QByteArray &text)
{
    if (!m_socket || m_refused)
        return;
    m_refused = true;
    m_headTimer.stop();
    m_idleTimer.stop();
    // Nothing more reaches the parser: its reader goes, this one discards.
    disconnect(m_socket, &QIODevice::readyRead, nullptr, nullptr);
    connect(m_socket, &QIODevice::readyRead, this, &ConnectionGuard::inspect);
    m_socket->readAll();
    // Refused before the parser made a request of it, so there is no
    // responder to answer through: the one raw answer of the server.
    const HttpHeaders headers{{"Content-Type", "text/plain"}, {"Connection", "close"}};
    m_socket->write(httpResponseHead(status, headers, text.size()) + text);
    m_socket->disconnectFromHost();
    if (m_log && !m_framer.method().isEmpty()) {
        const QUrl target(QString::fromLatin1(m_framer.target()));
        m_log->write({m_framer.method(), target.path(), QUrlQuery(target), status, text.size(),
                      m_headClock.elapsed()});
    }
}

void ConnectionGuard::closeIdle()
{
    // Not disconnectFromHost(): a peer that stopped reading would keep the
    // unsent rest, and the connection, forever.
    if (m_socket)
        m_socket->abort();
}

} // namespace velserver
