#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The project's demo store server (VEL_BIN_DIR/velstore-server) as a test
// fixture: started on a free port of 127.0.0.1 with a fresh database in a
// temporary folder, stopped when the fixture goes.
//
//   DemoServer server;
//   QVERIFY2(server.start({"--latency-ms", "300"}), qPrintable(server.error()));
//   DemoServer::writeSettings(server.baseUrl());   // VelStore.ini in the cwd
class DemoServer
{
public:
    DemoServer();
    ~DemoServer();
    DemoServer(const DemoServer &) = delete;
    DemoServer &operator=(const DemoServer &) = delete;

    // Starts the server with the given extra options and waits for its base
    // URL (the first line it prints). False, with error() set, on failure.
    bool start(const QStringList &extraArguments = {}, int timeoutMs = 15000);
    void stop();
    bool isRunning() const;

    // "http://127.0.0.1:<port>", the form of the store base URL.
    QString baseUrl() const { return m_baseUrl; }
    QString error() const { return m_error; }
    QString program() const;

    // Writes "VelStore.ini" with the store base URL into the working
    // directory (tests run inside a QTemporaryDir).
    static bool writeSettings(const QString &baseUrl);
    // Signs in at the store of the current settings; the token, or empty.
    static QString signIn(const QString &userId, const QString &password);

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_baseUrl;
    QString m_error;
};
