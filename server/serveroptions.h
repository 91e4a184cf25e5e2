#pragma once

#include "connectionlimits.h"
#include "databaselocation.h"

#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

namespace velserver {

// Everything the program can be told on its command line.
struct ServerOptions
{
    static constexpr int DefaultPort = 8080;
    static constexpr int DefaultSessionIdleSeconds = 1800;
    static constexpr const char *DefaultClientVersion = "1.0.0.10b";
    static constexpr const char *DefaultDatabaseFile = "velstore-server.db";
    static constexpr const char *FilesDirBesideDatabase = "velstore-files";
    static constexpr int MaxWorkers = 8;

    int port = DefaultPort;
    QString databaseFile = QString::fromLatin1(DefaultDatabaseFile);
    // Empty: "velstore-files" beside the database file.
    QString filesDir;
    int latencyMs = 0;
    // Method name -> error code answered for every call of that method.
    QHash<QString, int> forcedErrors;
    // -1: never drop.
    qint64 dropAfterBytes = -1;
    // 0: unthrottled.
    qint64 rateBytesPerSecond = 0;
    // Empty name: no extra file.
    QString extraFileName;
    qint64 extraFileSize = 0;
    int sessionIdleSeconds = DefaultSessionIdleSeconds;
    QString clientVersion = QString::fromLatin1(DefaultClientVersion);
    // Stop when the process that started the server ends (test fixtures that
    // crash would otherwise leave servers behind).
    bool exitWithParent = false;
    // Empty: app 13784's "Release.zip" is the catalogue's placeholder.
    // Otherwise the files under this folder are packed as the release.
    QString releaseDir;
    // --listen ADDRESS:PORT sets both; --port only the port.
    QHostAddress listenAddress = QHostAddress(QHostAddress::LocalHost);
    // The address clients see (behind a proxy), used in every link handed
    // out; empty: the address listened on.
    QString publicUrl;
    // Announce a digest that does not match the package.
    bool wrongDigest = false;
    ConnectionLimits connectionLimits;
    // Set by --database; otherwise the SQLite file databaseFile.
    std::optional<DatabaseLocation> databaseUrl;
    // Threads for database work and password hashing; 0: one per core, at
    // most MaxWorkers.
    int workers = 0;
    // Apps whose store version is raised above the catalogue's, so the
    // client sees updates.
    QStringList newerVersions;

    QString effectiveFilesDir() const;
    DatabaseLocation database() const;
    int effectiveWorkers() const;
};

struct ParsedOptions
{
    ServerOptions options;
    bool ok = false;
    bool helpRequested = false;
    QString error;
    QString helpText;
};

// Reads the arguments (without the program name) into options; a bad value
// gives ok false and a message naming the option.
ParsedOptions parseServerOptions(const QStringList &arguments);

// "100", "64K", "3M", "1G" -> bytes; -1 when unreadable.
qint64 parseByteSize(const QString &text);

} // namespace velserver
