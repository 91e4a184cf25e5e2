#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

// A transparent TCP relay on 127.0.0.1 in front of a local server (the demo
// store) that records every HTTP request passing through, so tests can see
// which service calls the client made and with what parameters.
//
//   RecordingProxy proxy(server.baseUrl());
//   QVERIFY(proxy.listen());
//   DemoServer::writeSettings(proxy.baseUrl());
//   ...
//   QCOMPARE(proxy.count("WS_SearchAppsCount"), 1);
//   QCOMPARE(proxy.calls("WS_SearchApps").last().parameter("from"), "21");
class RecordingProxy : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method; // GET, POST
        QByteArray target; // path with query
        QByteArray body;
        // The service method of a request document, empty for other requests.
        QString serviceMethod() const;
        // The value of a parameter of a request document (entities decoded).
        QString parameter(const QString &name) const;
    };

    explicit RecordingProxy(const QString &upstreamBaseUrl, QObject *parent = nullptr);
    ~RecordingProxy() override;

    bool listen();
    QString baseUrl() const;

    QList<Request> requests() const { return m_requests; }
    // Service calls of one method, in order.
    QList<Request> calls(const QString &serviceMethod) const;
    int count(const QString &serviceMethod) const { return int(calls(serviceMethod).size()); }
    // Every service method called, in order.
    QStringList serviceMethods() const;
    void clear() { m_requests.clear(); }

signals:
    void requestSeen(const RecordingProxy::Request &request);

private:
    void onNewConnection();
    void record(QByteArray &buffer);

    QTcpServer *m_server;
    QString m_upstreamHost;
    quint16 m_upstreamPort = 0;
    QList<Request> m_requests;
};
