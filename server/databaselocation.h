#pragma once

#include <QString>

namespace velserver {

// Where the store's data lives: an SQLite file embedded in the process, or a
// PostgreSQL database shared by several server instances.
struct DatabaseLocation
{
    enum class Kind
    {
        Sqlite,
        Postgresql,
    };
    static constexpr int DefaultPostgresqlPort = 5432;

    Kind kind = Kind::Sqlite;
    // SQLite: the file.
    QString file;
    // PostgreSQL: the password comes from PGPASSWORD or ~/.pgpass, never the
    // command line, where every user of the machine could read it.
    QString user;
    QString host;
    int port = DefaultPostgresqlPort;
    QString name;

    static DatabaseLocation sqlite(const QString &file);
    bool isPostgresql() const { return kind == Kind::Postgresql; }
    // For messages: the address without secrets.
    QString describe() const;
};

struct LocationParse
{
    bool ok = false;
    DatabaseLocation location;
    QString error;
};

// "sqlite:PATH" or "postgresql://user@host:port/database".
LocationParse parseDatabaseUrl(const QString &url);

} // namespace velserver
