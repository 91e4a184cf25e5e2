#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// A store that serves one package on 127.0.0.1, well or badly as a test
// needs: "/link" is the download page, "/ws/at.php?file=<name>" the package.
// By default it answers like a good server: ETag, Last-Modified,
// Accept-Ranges, Repr-Digest, Content-Disposition, and 206 for a range whose
// If-Range matches. A test changes the answer per attempt with setScript().
//
//   PackageServer server(bytes);
//   server.setScript([&](int attempt, const PackageServer::Request &r) {
//       PackageServer::Reply reply = server.standardReply(r);
//       if (attempt == 0)
//           reply.dropAfter = 300; // the first connection breaks off
//       return reply;
//   });
class PackageServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    struct Reply
    {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers; // Content-Length is added
        QByteArray body;
        qint64 dropAfter = -1;       // close after this many body bytes
        bool stallAfterDrop = false; // keep the connection open instead
        int chunkBytes = 0;          // 0: at once; else this many per chunkDelayMs
        int chunkDelayMs = 20;
    };
    using Script = std::function<Reply(int attempt, const Request &request)>;

    explicit PackageServer(const QByteArray &package, QObject *parent = nullptr);

    bool listen();
    QString baseUrl() const;
    QString link() const { return baseUrl() + QStringLiteral("/link"); }

    QByteArray package;
    QByteArray fileName = "app.zip";
    QByteArray etag = "\"v1\"";
    QByteArray lastModified = "Fri, 18 Dec 2026 20:00:00 GMT";
    bool sendDigest = true;

    // The good answer to a request of the package.
    Reply standardReply(const Request &request) const;
    // "sha-256=:BASE64:" of the bytes.
    static QByteArray reprDigestOf(const QByteArray &bytes);

    void setScript(const Script &script) { m_script = script; }
    // Requests of the package, in order.
    QList<Request> packageRequests() const { return m_packageRequests; }

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void send(QTcpSocket *socket, const Reply &reply);
    void sendBody(QTcpSocket *socket, QByteArray body, qint64 left, const Reply &reply);

    QTcpServer m_server;
    Script m_script;
    QList<Request> m_packageRequests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
