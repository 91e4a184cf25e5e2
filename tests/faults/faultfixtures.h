#pragma once

// Fixtures of the fault-injection tests: a demo store that can be killed
// outright, a relay in front of it that spoils the replies of one service
// method, and small checks of what a failed download leaves behind.

#include "localhttpserver.h"
#include "model/storexml.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <unistd.h>

namespace faults {

constexpr int ServerStartMs = 15000;
constexpr int RelayWaitMs = 10000;

inline bool runsAsRoot()
{
    return geteuid() == 0;
}

// Writes settings into "VelStore.ini" of the working directory.
inline bool writeSetting(const QString &key, const QVariant &value)
{
    QSettings settings(QDir::current().filePath(QStringLiteral("VelStore.ini")),
                       QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// The files of a folder, without the settings file, store.xml and what
// StoreXml keeps aside.
inline QStringList strayFiles(const QString &folder)
{
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    files.removeAll(QStringLiteral("VelStore.ini"));
    files.removeAll(QLatin1String(StoreXml::FileName));
    return files;
}

// The ids in "store.xml" of the working directory, in file order.
inline QStringList registeredIds()
{
    StoreXml xml;
    QStringList ids;
    if (!xml.load(QLatin1String(StoreXml::FileName)))
        return ids;
    const QList<VelLocalApp *> apps = xml.apps();
    for (VelLocalApp *app : apps)
        ids << app->id();
    qDeleteAll(apps); // the loaded apps are the caller's
    return ids;
}

// The demo store server as its own process, which the test may kill with
// SIGKILL at any moment.
class KillableServer
{
public:
    KillableServer() = default;
    ~KillableServer() { kill(); }
    KillableServer(const KillableServer &) = delete;
    KillableServer &operator=(const KillableServer &) = delete;

    bool start(const QStringList &options = {})
    {
        m_process.setProgram(QStringLiteral(VEL_BIN_DIR) + QStringLiteral("/velstore-server"));
        m_process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                           QStringLiteral("--db"),
                                           m_dir.filePath(QStringLiteral("store.db"))} +
                               options);
        m_process.setWorkingDirectory(m_dir.path());
        m_process.start();
        if (!m_process.waitForStarted(ServerStartMs))
            return fail(QStringLiteral("cannot start: ") + m_process.errorString());
        QDeadlineTimer deadline(ServerStartMs);
        while (!m_process.canReadLine()) {
            if (m_process.state() != QProcess::Running || deadline.hasExpired() ||
                !m_process.waitForReadyRead(int(deadline.remainingTime())))
                return fail(QString::fromLocal8Bit(m_process.readAllStandardError()));
        }
        m_baseUrl = QString::fromLatin1(m_process.readLine()).trimmed();
        return m_baseUrl.startsWith(QLatin1String("http://127.0.0.1:")) ||
               fail(QStringLiteral("unexpected first line: ") + m_baseUrl);
    }

    // SIGKILL: no clean shut-down, open connections are cut by the system.
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(ServerStartMs);
    }

    QString baseUrl() const { return m_baseUrl; }
    QString error() const { return m_error; }

private:
    bool fail(const QString &why)
    {
        m_error = why;
        kill();
        return false;
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_baseUrl;
    QString m_error;
};

// An HTTP relay in front of the demo store. Every request is passed on
// unchanged, except the service calls of one chosen method, which get the
// chosen fault instead of (or made from) the store's answer.
class FaultRelay
{
public:
    enum Fault
    {
        None,
        ServerError, // status 500 with an error page
        Garbage,     // status 200, bytes that are no reply document
        Truncated,   // status 200, the store's reply cut in the middle
        Silent,      // the connection stays open and nothing comes back
        Dropped      // the connection is closed before any answer
    };

    explicit FaultRelay(const QString &upstreamBaseUrl)
        : m_upstreamPort(quint16(upstreamBaseUrl.section(QLatin1Char(':'), -1).toUInt()))
    {
        m_server.setHandler(
            [this](const LocalHttpServer::Request &request) { return answer(request); });
    }

    bool listen() { return m_server.listen(); }
    QString baseUrl() const { return m_server.baseUrl(); }

    void setFault(const QString &method, Fault fault)
    {
        m_method = method;
        m_fault = fault;
    }
    // Every picture (GET below "/images/") gets this fault.
    void setPictureFault(Fault fault) { m_pictureFault = fault; }
    void clearFault() { m_fault = m_pictureFault = None; }
    // How many requests got their fault.
    int faultsServed() const { return m_served; }

    static QString serviceMethod(const QByteArray &body)
    {
        static const QRegularExpression name(QStringLiteral("<methodName>([^<]*)</methodName>"));
        return name.match(QString::fromLatin1(body)).captured(1);
    }

private:
    LocalHttpServer::Response answer(const LocalHttpServer::Request &request)
    {
        Fault fault = None;
        if (m_fault != None && request.path == "/ws/server.php" &&
            serviceMethod(request.body) == m_method)
            fault = m_fault;
        else if (request.path.startsWith("/images/"))
            fault = m_pictureFault;
        if (fault == None)
            return forward(request);
        ++m_served;
        LocalHttpServer::Response response;
        switch (fault) {
        case ServerError:
            return LocalHttpServer::status(
                500, "<html><body><h1>Internal Server Error</h1></body></html>");
        case Garbage:
            return LocalHttpServer::ok(garbage(), "text/xml");
        case Truncated:
            response = forward(request);
            response.body.truncate(response.body.size() / 2);
            return response;
        case Silent:
            response.neverAnswer = true;
            return response;
        case Dropped:
            response.closeWithoutAnswer = true;
            return response;
        case None:
            break;
        }
        return forward(request);
    }

    // A picture header, zero bytes and the start of a reply that never ends.
    static QByteArray garbage()
    {
        QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
        bytes += QByteArray(4, '\0');
        bytes += "<methodResponse><params><param><value><struct><member><name>error_code";
        bytes += "\xff\xfe";
        return bytes;
    }

    // Passes the request on and waits for the whole answer (the store is
    // another process, so waiting here blocks nothing it needs).
    LocalHttpServer::Response forward(const LocalHttpServer::Request &request) const
    {
        LocalHttpServer::Response failed;
        failed.closeWithoutAnswer = true;
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_upstreamPort);
        if (!socket.waitForConnected(RelayWaitMs))
            return failed;
        QByteArray head = request.method + ' ' + request.target +
                          " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_upstreamPort) +
                          "\r\nConnection: close\r\n";
        if (request.method == "POST") {
            head += "Content-Type: " + request.headers.value("content-type", "text/xml") +
                    "\r\nContent-Length: " + QByteArray::number(request.body.size()) + "\r\n";
        }
        socket.write(head + "\r\n" + request.body);
        QByteArray received;
        LocalHttpServer::Response response;
        while (!parse(received, response)) {
            if (socket.state() != QAbstractSocket::ConnectedState && !socket.bytesAvailable())
                return failed;
            if (!socket.bytesAvailable() && !socket.waitForReadyRead(RelayWaitMs))
                return failed;
            received += socket.readAll();
        }
        return response;
    }

    // True once the answer is complete (Content-Length bodies only, which
    // is what the demo store sends).
    static bool parse(const QByteArray &received, LocalHttpServer::Response &response)
    {
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return false;
        const QList<QByteArray> lines = received.left(headEnd).split('\n');
        qsizetype length = 0;
        response = LocalHttpServer::Response();
        response.status = lines.value(0).split(' ').value(1).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = lines.at(i).left(colon).trimmed();
            const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
            else if (name.compare("Connection", Qt::CaseInsensitive) != 0)
                response.headers.append({name, value});
        }
        const qsizetype bodyStart = headEnd + 4;
        if (received.size() - bodyStart < length)
            return false;
        response.body = received.mid(bodyStart, length);
        return true;
    }

    LocalHttpServer m_server;
    quint16 m_upstreamPort;
    QString m_method;
    Fault m_fault = None;
    Fault m_pictureFault = None;
    int m_served = 0;
};

} // namespace faults
