/*
 * Builds the list of numbered SQL steps that create and change the schema. Each builder function
 * returns one step, schemaMigrations holds them in ascending order, and currentSchemaVersion reads
 * the number of the last. The statements are shared by both databases, so they must be valid in
 * each once inDialect has filled in the binary column type.
 */
#include "schemamigrations.h"

namespace velserver {

namespace {

// Version 1 is the schema of the first builds, which kept no version: an
// SQLite file from them has these tables and takes the later steps.
Migration firstSchema()
{
    // IF NOT EXISTS lets this step run over tables that are already there and leaves their rows
    // alone.
    return {1,
            {
                "CREATE TABLE IF NOT EXISTS categories (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
                "image TEXT NOT NULL, position INTEGER NOT NULL)",
                "CREATE TABLE IF NOT EXISTS apps (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
                "description TEXT NOT NULL, version TEXT NOT NULL, exe_name TEXT NOT NULL, "
                "category_id TEXT NOT NULL, icon TEXT NOT NULL, screenshots TEXT NOT NULL, "
                "package_file TEXT NOT NULL, price DOUBLE PRECISION NOT NULL, "
                "created TEXT NOT NULL, downloads BIGINT NOT NULL, "
                "seed_rate_sum DOUBLE PRECISION NOT NULL, seed_rate_count INTEGER NOT NULL, "
                "listed INTEGER NOT NULL)",
                "CREATE TABLE IF NOT EXISTS users (id TEXT PRIMARY KEY, salt {bytes} NOT NULL, "
                "hash {bytes} NOT NULL, iterations INTEGER NOT NULL)",
                "CREATE TABLE IF NOT EXISTS purchases (user_id TEXT NOT NULL, "
                "app_id TEXT NOT NULL, PRIMARY KEY (user_id, app_id))",
                "CREATE TABLE IF NOT EXISTS downloads (user_id TEXT NOT NULL, "
                "app_id TEXT NOT NULL, PRIMARY KEY (user_id, app_id))",
                "CREATE TABLE IF NOT EXISTS ratings (user_id TEXT NOT NULL, app_id TEXT NOT NULL, "
                "rate INTEGER NOT NULL, PRIMARY KEY (user_id, app_id))",
            }};
}

// Exact prices, and the sessions and download tickets every instance shares.
Migration sharedState()
{
    // The order matters: the new column is added, filled from the old price and only then is the
    // old one dropped. A price of 1.99 becomes 199. The default of 0 is what allows a NOT NULL
    // column to be added to a table that has rows.
    return {2,
            {
                "ALTER TABLE apps ADD COLUMN price_cents BIGINT NOT NULL DEFAULT 0",
                "UPDATE apps SET price_cents = CAST(ROUND(price * 100) AS BIGINT)",
                "ALTER TABLE apps DROP COLUMN price",
                "CREATE TABLE sessions (token TEXT PRIMARY KEY, user_id TEXT NOT NULL, "
                "last_use BIGINT NOT NULL)",
                "CREATE INDEX sessions_by_last_use ON sessions (last_use)",
                "CREATE TABLE tickets (ticket TEXT PRIMARY KEY, user_id TEXT NOT NULL, "
                "app_id TEXT NOT NULL, package_file TEXT NOT NULL, issued_at BIGINT NOT NULL, "
                "served INTEGER NOT NULL)",
                "CREATE INDEX tickets_by_user_app ON tickets (user_id, app_id, issued_at)",
                "CREATE INDEX tickets_by_issue ON tickets (issued_at)",
            }};
}

// A user's sessions are found, and the oldest dropped, by user.
Migration sessionsByUser()
{
    // With user_id first, one user's entries lie together in the index, sorted by last use.
    return {3, {"CREATE INDEX sessions_by_user ON sessions (user_id, last_use)"}};
}

} // namespace

// Built on the first call and kept for the life of the program, so the reference stays valid. A
// new step belongs at the end, with the next number.
const QList<Migration> &schemaMigrations()
{
    static const QList<Migration> migrations{firstSchema(), sharedState(), sessionsByUser()};
    return migrations;
}

// Relies on the list being in ascending order and not empty.
int currentSchemaVersion()
{
    return schemaMigrations().last().version;
}

// Works on a copy and replaces every marker: "salt {bytes} NOT NULL" becomes "salt BYTEA NOT NULL"
// for PostgreSQL and "salt BLOB NOT NULL" otherwise.
QString inDialect(const QString &statement, DatabaseLocation::Kind kind)
{
    QString text = statement;
    text.replace(QLatin1String("{bytes}"), kind == DatabaseLocation::Kind::Postgresql
                                               ? QLatin1String("BYTEA")
                                               : QLatin1String("BLOB"));
    return text;
}

} // namespace velserver
