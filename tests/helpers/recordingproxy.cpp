/*
 * Relays bytes between a client and an upstream server while parsing a copy of the client's side
 * into requests. Each accepted client gets its own upstream socket and two buffers, one for bytes
 * that wait for the upstream connection and one for bytes not yet parsed. Parsed requests go into
 * one list shared by all connections, and the query methods search it by reading the stored bodies
 * again. Replies are passed back without being recorded.
 */
#include "recordingproxy.h"

#include <QDomDocument>
#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace {
const QByteArray HeaderEnd = QByteArrayLiteral("\r\n\r\n");

// The header name is compared in lower case. A head without the header gives 0, so a plain GET
// counts as complete at its blank line.
qsizetype contentLength(const QByteArray &head)
{
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            return line.mid(colon + 1).trimmed().toLongLong();
    }
    return 0;
}
} // namespace

QString RecordingProxy::Request::serviceMethod() const
{
    // A text search is enough here and needs no well-formed document; the name ends at the next
    // "<".
    static const QRegularExpression name(QStringLiteral("<methodName>([^<]*)</methodName>"));
    const QRegularExpressionMatch match = name.match(QString::fromLatin1(body));
    return match.hasMatch() ? match.captured(1) : QString();
}

QString RecordingProxy::Request::parameter(const QString &name) const
{
    QDomDocument document;
    if (!document.setContent(QString::fromLatin1(body)))
        return QString();
    const QDomNodeList items = document.elementsByTagName(QStringLiteral("item"));
    for (int i = 0; i < items.size(); ++i) {
        const QDomElement item = items.at(i).toElement();
        // The first item with the name wins. A missing parameter and a body that is not XML both
        // give a null string.
        if (item.firstChildElement(QStringLiteral("name")).text() == name)
            return item.firstChildElement(QStringLiteral("value")).text();
    }
    return QString();
}

RecordingProxy::RecordingProxy(const QString &upstreamBaseUrl, QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this))
{
    const QUrl url(upstreamBaseUrl);
    m_upstreamHost = url.host();
    // Port 80 is used when the URL names none.
    m_upstreamPort = quint16(url.port(80));
    connect(m_server, &QTcpServer::newConnection, this, &RecordingProxy::onNewConnection);
}

RecordingProxy::~RecordingProxy() = default;

bool RecordingProxy::listen()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QString RecordingProxy::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort());
}

QList<RecordingProxy::Request> RecordingProxy::calls(const QString &serviceMethod) const
{
    QList<Request> found;
    for (const Request &request : m_requests) {
        if (request.serviceMethod() == serviceMethod)
            found.append(request);
    }
    return found;
}

QStringList RecordingProxy::serviceMethods() const
{
    QStringList names;
    for (const Request &request : m_requests) {
        const QString name = request.serviceMethod();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

void RecordingProxy::onNewConnection()
{
    while (QTcpSocket *client = m_server->nextPendingConnection()) {
        // The upstream socket is the client's child; its signals use the
        // client as context, so nothing reaches a client being destroyed.
        auto *upstream = new QTcpSocket(client);
        auto *pending = new QByteArray;  // client bytes before upstream is connected
        auto *recorded = new QByteArray; // client bytes not yet parsed
        // The lambdas share these two buffers by pointer, so they are freed only when the client
        // itself goes.
        connect(client, &QObject::destroyed, client, [pending, recorded] {
            delete pending;
            delete recorded;
        });
        connect(client, &QTcpSocket::readyRead, this, [this, client, upstream, pending, recorded] {
            const QByteArray data = client->readAll();
            recorded->append(data);
            // Recorded before it is forwarded, so a request is already in the list when its answer
            // comes back.
            record(*recorded);
            if (upstream->state() == QAbstractSocket::ConnectedState)
                upstream->write(data);
            else
                pending->append(data);
        });
        connect(upstream, &QTcpSocket::connected, client, [upstream, pending] {
            // These bytes go first; later ones are written directly, which keeps the client's
            // order.
            upstream->write(*pending);
            pending->clear();
        });
        connect(upstream, &QTcpSocket::readyRead, client,
                [client, upstream] { client->write(upstream->readAll()); });
        connect(upstream, &QTcpSocket::disconnected, client, [client] {
            client->disconnectFromHost();
            client->deleteLater();
        });
        connect(upstream, &QTcpSocket::errorOccurred, client, [client, upstream] {
            // A failed connect brings no disconnected signal, so the client is closed here. Errors
            // on a live connection are left to the handler above.
            if (upstream->state() != QAbstractSocket::ConnectedState) {
                client->disconnectFromHost();
                client->deleteLater();
            }
        });
        connect(client, &QTcpSocket::disconnected, this,
                [upstream] { upstream->disconnectFromHost(); });
        upstream->connectToHost(m_upstreamHost, m_upstreamPort);
    }
}

// Takes complete requests off the front of the buffer. One read may hold part of a request or
// several, so it loops until the rest is incomplete and leaves that for the next read.
void RecordingProxy::record(QByteArray &buffer)
{
    for (;;) {
        const qsizetype headEnd = buffer.indexOf(HeaderEnd);
        if (headEnd < 0)
            return;
        const QByteArray head = buffer.left(headEnd);
        const qsizetype bodyStart = headEnd + HeaderEnd.size();
        const qsizetype length = contentLength(head);
        // With a head of 60 bytes the body starts at 64; for a length of 10, a buffer of 70 bytes
        // holds only 6 and must wait until it has 74.
        if (buffer.size() - bodyStart < length)
            return;
        Request request;
        const QList<QByteArray> requestLine = head.left(head.indexOf('\r')).split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        request.body = buffer.mid(bodyStart, length);
        // Removed before the signal, so the buffer already starts at the next request when slots
        // run.
        buffer.remove(0, bodyStart + length);
        m_requests.append(request);
        emit requestSeen(request);
    }
}
