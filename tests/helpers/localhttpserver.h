#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

// A tiny scripted HTTP/1.1 server for tests, on 127.0.0.1 at a free port.
//
//   LocalHttpServer server;
//   QVERIFY(server.listen());
//   server.setResponse("/ws/server.php", LocalHttpServer::xml(replyText));
//   server.setResponse("/a.png", LocalHttpServer::ok(pngBytes, "image/png"));
//   ... point store/baseUrl at server.baseUrl() ...
//   QCOMPARE(server.requests().last().body, expectedDocument);
//
// Answers are chosen by the request target: the exact target (path and
// query), then the path without its query, then the handler, then the
// default answer (404). Every answer closes its connection.
class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;                     // path with query, as sent
        QByteArray path;                       // without the query
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    struct Response
    {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        // Sent in one piece, unless chunks are given.
        QByteArray body;
        // Sent one after another, chunkDelayMs apart, under one Content-Length.
        QList<QByteArray> chunks;
        int chunkDelayMs = 50;
        // Wait before the answer starts.
        int delayMs = 0;
        // Keep the connection open and never send a byte.
        bool neverAnswer = false;
        // Close the connection without sending anything.
        bool closeWithoutAnswer = false;
    };
    using Handler = std::function<Response(const Request &)>;

    explicit LocalHttpServer(QObject *parent = nullptr);
    ~LocalHttpServer() override;

    bool listen();
    quint16 port() const;
    // "http://127.0.0.1:<port>", the form of the store base URL.
    QString baseUrl() const;

    void setResponse(const QString &target, const Response &response);
    void setHandler(const Handler &handler);
    void setDefaultResponse(const Response &response);

    QList<Request> requests() const { return m_requests; }
    // Requests received for this path (query ignored).
    QList<Request> requestsFor(const QString &path) const;
    void clearRequests() { m_requests.clear(); }
    // The most connections that were open at the same time.
    int maxOpenConnections() const { return m_maxOpen; }
    int openConnections() const { return int(m_buffers.size()); }

    static Response ok(const QByteArray &body, const QByteArray &contentType);
    static Response xml(const QByteArray &body);
    static Response xml(const QString &body); // sent as Latin-1
    static Response status(int code, const QByteArray &body = QByteArray());

signals:
    void requestReceived(const LocalHttpServer::Request &request);
    void connectionOpened();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    bool parseRequest(QByteArray &buffer, Request &request) const;
    Response responseFor(const Request &request) const;
    void answer(QTcpSocket *socket, const Response &response);
    void sendChunks(QTcpSocket *socket, QList<QByteArray> chunks, int delayMs);

    QTcpServer *m_server;
    QHash<QString, Response> m_responses;
    Handler m_handler;
    Response m_default;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    int m_maxOpen = 0;
};
