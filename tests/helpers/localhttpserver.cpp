/*
 * Accepts connections, collects bytes per socket until a whole request is there, records it, then
 * picks and sends a scripted answer. All of it runs on the event loop through signals and
 * single-shot timers, so a delayed answer blocks nothing, but the loop has to run for anything to
 * be served. m_buffers holds one entry per open socket and so doubles as the connection count.
 * Timers outlive sockets, which is why delayed steps hold a guarded pointer.
 */
#include "localhttpserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
const QByteArray HeaderEnd = QByteArrayLiteral("\r\n\r\n");

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}
} // namespace

LocalHttpServer::LocalHttpServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    // Stays in force for unmatched targets until setDefaultResponse() replaces it.
    m_default = status(404, "not found");
    connect(m_server, &QTcpServer::newConnection, this, &LocalHttpServer::onNewConnection);
}

LocalHttpServer::~LocalHttpServer() = default;

bool LocalHttpServer::listen()
{
    // Port 0 lets the system pick a free port, so port() and baseUrl() are meaningful only after
    // this succeeds.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 LocalHttpServer::port() const
{
    return m_server->serverPort();
}

QString LocalHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void LocalHttpServer::setResponse(const QString &target, const Response &response)
{
    m_responses.insert(target, response);
}

void LocalHttpServer::setHandler(const Handler &handler)
{
    m_handler = handler;
}

void LocalHttpServer::setDefaultResponse(const Response &response)
{
    m_default = response;
}

QList<LocalHttpServer::Request> LocalHttpServer::requestsFor(const QString &path) const
{
    QList<Request> found;
    for (const Request &request : m_requests) {
        if (request.path == path.toLatin1())
            found.append(request);
    }
    return found;
}

LocalHttpServer::Response LocalHttpServer::ok(const QByteArray &body, const QByteArray &contentType)
{
    Response response;
    response.body = body;
    response.headers.append({"Content-Type", contentType});
    return response;
}

LocalHttpServer::Response LocalHttpServer::xml(const QByteArray &body)
{
    return ok(body, "text/xml");
}

LocalHttpServer::Response LocalHttpServer::xml(const QString &body)
{
    return xml(body.toLatin1());
}

LocalHttpServer::Response LocalHttpServer::status(int code, const QByteArray &body)
{
    Response response = ok(body, "text/html");
    response.status = code;
    return response;
}

void LocalHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // The socket would otherwise belong to m_server; as a child of this object it still goes
        // with the fixture if it never disconnects.
        socket->setParent(this);
        m_buffers.insert(socket, QByteArray());
        // Taken right after the insert, since the count can only reach a new peak here. Two
        // sockets open together give 2, and it stays 2 after both close.
        m_maxOpen = qMax(m_maxOpen, int(m_buffers.size()));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            // Deletion is deferred because the socket is still emitting the signal that runs this
            // lambda.
            socket->deleteLater();
        });
        emit connectionOpened();
    }
}

// Returns false while the head or the body is incomplete and leaves the buffer untouched, so the
// next call parses again from the start with more bytes. Only a complete request is cut from the
// buffer.
bool LocalHttpServer::parseRequest(QByteArray &buffer, Request &request) const
{
    const qsizetype headerEnd = buffer.indexOf(HeaderEnd);
    if (headerEnd < 0)
        return false;
    // Splitting at the line feed leaves a carriage return on each line, which the trimmed() calls
    // below remove.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    // For the target "/a.php?x=1" the path is "/a.php"; without a question mark it is the whole
    // target.
    request.path = request.target.left(
        request.target.indexOf('?') < 0 ? request.target.size() : request.target.indexOf('?'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                   lines.at(i).mid(colon + 1).trimmed());
    }
    // A missing header reads as 0, so a request without a body is complete as soon as its head is.
    const qsizetype length = request.headers.value("content-length").toLongLong();
    const qsizetype bodyStart = headerEnd + HeaderEnd.size();
    if (buffer.size() - bodyStart < length)
        return false;
    request.body = buffer.mid(bodyStart, length);
    buffer.remove(0, bodyStart + length);
    return true;
}

void LocalHttpServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer.append(socket->readAll());
    Request request;
    if (!parseRequest(buffer, request))
        return;
    m_requests.append(request);
    emit requestReceived(request);
    const Response response = responseFor(request);
    // The socket keeps its entry in m_buffers, so it counts as open until the client gives up.
    if (response.neverAnswer)
        return;
    if (response.closeWithoutAnswer) {
        socket->disconnectFromHost();
        return;
    }
    // The client may disconnect during the delay and the socket be deleted; the pointer then turns
    // null and the answer is dropped.
    QPointer<QTcpSocket> guarded(socket);
    if (response.delayMs > 0) {
        QTimer::singleShot(response.delayMs, this, [this, guarded, response] {
            if (guarded)
                answer(guarded, response);
        });
    } else {
        answer(socket, response);
    }
}

LocalHttpServer::Response LocalHttpServer::responseFor(const Request &request) const
{
    // The exact target comes first so that one query can get its own answer while the bare path
    // serves the others.
    const auto exact = m_responses.constFind(QString::fromLatin1(request.target));
    if (exact != m_responses.constEnd())
        return exact.value();
    const auto byPath = m_responses.constFind(QString::fromLatin1(request.path));
    if (byPath != m_responses.constEnd())
        return byPath.value();
    if (m_handler)
        return m_handler(request);
    return m_default;
}

void LocalHttpServer::answer(QTcpSocket *socket, const Response &response)
{
    // A plain body becomes a single chunk, so both forms share one sending path. Chunks win when
    // both are set.
    const QList<QByteArray> chunks =
        response.chunks.isEmpty() ? QList<QByteArray>{response.body} : response.chunks;
    qsizetype length = 0;
    for (const QByteArray &chunk : chunks)
        length += chunk.size();

    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      reasonPhrase(response.status) + "\r\n";
    for (const auto &header : response.headers)
        head += header.first + ": " + header.second + "\r\n";
    // The length covers all chunks together: pieces of 3 and 5 bytes announce 8, so the client
    // keeps waiting between them.
    head += "Content-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
    socket->write(head);
    sendChunks(socket, chunks, response.chunkDelayMs);
}

void LocalHttpServer::sendChunks(QTcpSocket *socket, QList<QByteArray> chunks, int delayMs)
{
    if (chunks.isEmpty()) {
        socket->disconnectFromHost();
        return;
    }
    socket->write(chunks.takeFirst());
    socket->flush();
    // Closes straight after the last piece, without another delay. Three chunks 50 ms apart leave
    // at about 0, 50 and 100 ms. disconnectFromHost() still sends what is waiting to be written.
    if (chunks.isEmpty()) {
        socket->disconnectFromHost();
        return;
    }
    QPointer<QTcpSocket> guarded(socket);
    // The lambda owns a copy of the remaining chunks, as the local list is gone when the timer
    // fires.
    QTimer::singleShot(delayMs, this, [this, guarded, chunks, delayMs] {
        if (guarded)
            sendChunks(guarded, chunks, delayMs);
    });
}
