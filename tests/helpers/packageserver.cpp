/*
 * Answers HTTP requests on a loopback socket with replies whose body can be cut short, slowed down
 * or left hanging. Bytes gather in a buffer per socket until a request head is complete, which is
 * then parsed and routed by its target. Package requests are recorded and answered by the script,
 * or by the standard reply when none is set. Reading and delayed chunks both depend on a running
 * event loop.
 */
#include "packageserver.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

PackageServer::PackageServer(const QByteArray &bytes, QObject *parent)
    : QObject(parent), package(bytes)
{
    connect(&m_server, &QTcpServer::newConnection, this, &PackageServer::onNewConnection);
}

bool PackageServer::listen()
{
    // Port 0 lets the system choose a free port, so baseUrl() is useful only after this has
    // succeeded.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString PackageServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

QByteArray PackageServer::reprDigestOf(const QByteArray &bytes)
{
    return "sha-256=:" + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toBase64() +
           ':';
}

PackageServer::Reply PackageServer::standardReply(const Request &request) const
{
    Reply reply;
    reply.headers = {{"Content-Disposition", "attachment; filename=\"" + fileName + "\""},
                     {"Accept-Ranges", "bytes"},
                     {"ETag", etag},
                     {"Last-Modified", lastModified}};
    // The digest covers the whole package even when a range is sent, so it fits the joined parts.
    if (sendDigest)
        reply.headers.append({"Repr-Digest", reprDigestOf(package)});
    const QByteArray range = request.headers.value("range");
    const QByteArray ifRange = request.headers.value("if-range");
    // A missing If-Range counts as a match; a stale one leads to the whole package with status
    // 200.
    const bool matches = ifRange.isEmpty() || ifRange == etag || ifRange == lastModified;
    if (range.startsWith("bytes=") && range.endsWith('-') && matches) {
        // "bytes=100-" has 10 characters, so 3 are taken from position 6: 100. With a package of
        // 1000 bytes this gives "bytes 100-999/1000" and a body of 900. A start at or past the end
        // gets the full reply.
        const qint64 first = range.mid(6, range.size() - 7).toLongLong();
        if (first < package.size()) {
            reply.status = 206;
            reply.headers.append({"Content-Range", "bytes " + QByteArray::number(first) + '-' +
                                                       QByteArray::number(package.size() - 1) +
                                                       '/' + QByteArray::number(package.size())});
            reply.body = package.mid(first);
            return reply;
        }
    }
    reply.body = package;
    return reply;
}

void PackageServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Without this, a later socket at the same address would inherit old bytes.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void PackageServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer.append(socket->readAll());
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.clear();
    Request request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                   lines.at(i).mid(colon + 1).trimmed());
    }
    Reply reply;
    if (request.target == "/link") {
        reply.body = "<html><a href='/ws/at.php?file=" + fileName + "'>get</a></html>";
        reply.headers = {{"Content-Type", "text/html"}};
    } else if (request.target.startsWith("/ws/at.php")) {
        // Counted before the request is appended, so the first attempt is 0.
        const int attempt = int(m_packageRequests.size());
        m_packageRequests.append(request);
        reply = m_script ? m_script(attempt, request) : standardReply(request);
    } else {
        reply.status = 404;
    }
    send(socket, reply);
}

void PackageServer::send(QTcpSocket *socket, const Reply &reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
    for (const auto &header : reply.headers)
        head += header.first + ": " + header.second + "\r\n";
    // The full length is promised even when dropAfter cuts the body: of 1000 bytes with dropAfter
    // 300, the client gets 300 and can tell that 700 are missing.
    head += "Content-Length: " + QByteArray::number(reply.body.size()) +
            "\r\nConnection: close\r\n\r\n";
    socket->write(head);
    const qint64 left =
        reply.dropAfter >= 0 ? qMin<qint64>(reply.dropAfter, reply.body.size()) : reply.body.size();
    sendBody(socket, reply.body, left, reply);
}

void PackageServer::sendBody(QTcpSocket *socket, QByteArray body, qint64 left, const Reply &reply)
{
    // With chunkBytes 100 and 250 bytes left, three calls send 100, 100 and 50.
    const qint64 step = reply.chunkBytes > 0 ? qMin<qint64>(reply.chunkBytes, left) : left;
    socket->write(body.left(step));
    socket->flush();
    body.remove(0, step);
    left -= step;
    if (left > 0) {
        // The socket may be deleted during the delay; the guard is then null and the rest is
        // dropped.
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(reply.chunkDelayMs, this, [this, guarded, body, left, reply] {
            if (guarded)
                sendBody(guarded, body, left, reply);
        });
        return;
    }
    if (reply.dropAfter >= 0 && reply.stallAfterDrop)
        return;                   // silent from here on
    socket->disconnectFromHost(); // after what was written, maybe short of the length
}
