/*
 * Turns a database address into a DatabaseLocation, or into an error text meant for the user. The
 * public parser picks the branch by prefix; an SQLite path is taken as it stands, while a
 * PostgreSQL address goes through QUrl and a series of checks. A caller must look at ok before
 * using the location.
 */
#include "databaselocation.h"

#include <QRegularExpression>
#include <QUrl>

namespace velserver {

namespace {

const QString SqlitePrefix = QStringLiteral("sqlite:");
const QString PostgresqlScheme = QStringLiteral("postgresql");
constexpr int MaxPort = 65535;

// Builds a fresh result with ok still false, so a half-filled location never leaves the parser.
LocationParse refused(const QString &message)
{
    LocationParse parse;
    parse.error = message;
    return parse;
}

bool isPlainName(const QString &text)
{
    // Refuses an empty name, a leading dot or dash, and characters such as slashes or spaces:
    // "store-2.db" passes, "-store" does not.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]*$"));
    return plain.match(text).hasMatch();
}

LocationParse parsePostgresql(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != PostgresqlScheme)
        return refused(QStringLiteral("\"%1\" is not a postgresql:// address").arg(text));
    if (!url.password().isEmpty())
        return refused(QStringLiteral("Put the database password into PGPASSWORD or "
                                      "~/.pgpass, not into the address"));
    if (url.hasQuery() || url.hasFragment())
        return refused(QStringLiteral("The database address takes no query or fragment"));
    LocationParse parse;
    DatabaseLocation &location = parse.location;
    location.kind = DatabaseLocation::Kind::Postgresql;
    location.user = url.userName();
    location.host = url.host();
    // A missing port becomes 5432, while an explicit 0 is kept and fails the range check below.
    location.port = url.port(DatabaseLocation::DefaultPostgresqlPort);
    // Drops the leading slash: "/store" becomes "store". A deeper path such as "/a/b" keeps its
    // inner slash and fails the name check.
    location.name = url.path().mid(1);
    if (location.host.isEmpty() || location.port < 1 || location.port > MaxPort)
        return refused(QStringLiteral("The database address needs a host and a valid port"));
    if (!isPlainName(location.user) || !isPlainName(location.name))
        return refused(QStringLiteral("The database address needs a user and a database name: "
                                      "postgresql://user@host:port/database"));
    parse.ok = true;
    return parse;
}

} // namespace

DatabaseLocation DatabaseLocation::sqlite(const QString &file)
{
    DatabaseLocation location;
    location.file = file;
    return location;
}

QString DatabaseLocation::describe() const
{
    if (kind == Kind::Sqlite)
        return SqlitePrefix + file;
    // Writes the port even when the address left it out.
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(name);
}

LocationParse parseDatabaseUrl(const QString &url)
{
    // The prefix match is case-sensitive, so "SQLITE:store.db" ends in the unknown database error.
    if (url.startsWith(SqlitePrefix)) {
        const QString file = url.mid(SqlitePrefix.size());
        if (file.isEmpty())
            return refused(QStringLiteral("sqlite: needs a file, as in sqlite:store.db"));
        LocationParse parse;
        parse.ok = true;
        parse.location = DatabaseLocation::sqlite(file);
        return parse;
    }
    if (url.startsWith(PostgresqlScheme + QLatin1String("://")))
        return parsePostgresql(url);
    return refused(QStringLiteral("Unknown database \"%1\": use sqlite:PATH or "
                                  "postgresql://user@host:port/database")
                       .arg(url));
}

} // namespace velserver
