/*
 * Stores and reads the shop's data over one Qt SQL connection per thread and StoreDatabase object,
 * kept in a thread-local table under the object's m_id. open() has to come first: it records the
 * location that decides the driver and then migrates the schema under a lock that other processes
 * respect. After that the queries and updates go through run(), which fetches or reopens the
 * connection, binds the values and reports failure as an empty optional. fail() keeps the reason
 * for the calling thread and closes the connection, so transaction code checks isConnected()
 * before it rolls back or unlocks.
 */
#include "storedatabase.h"

#include "demoimport.h"
#include "schemamigrations.h"

#include <QAtomicInteger>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QVariant>

namespace velserver {

namespace {

// Joins the screenshot names into one column and splits them again, so a name must not contain
// this text itself.
const QString ScreenshotSeparator = QStringLiteral("[]");
// The text carries no zone. Reading labels it UTC, so a time has to be in UTC before it is stored.
const QString StoredDateFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
// Any number the instances agree on; it names the lock, nothing else.
constexpr qint64 SchemaLockKey = 0x56454c53;

// This order is a contract: putApp() binds its values in it, selectApps() repeats it with the "a."
// prefix, and appFromQuery() reads it by position. A new column has to be added in all three, and
// it moves the two rating totals that follow at 15 and 16.
const QString AppColumns =
    QStringLiteral("id, name, description, version, exe_name, category_id, icon, screenshots, "
                   "package_file, price_cents, created, downloads, seed_rate_sum, "
                   "seed_rate_count, listed");

// One thread's link to one StoreDatabase. The name stays empty until connection() first needs it,
// and it survives a failure: only the connection behind it is closed and opened again.
struct ThreadConnection
{
    QString name;
    QString lastError;
};

void dropConnection(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        return;
    // The handle is a temporary that is gone at the end of this statement. Qt requires that no
    // handle to a connection is left when removeDatabase() runs, so it must not be kept in a local
    // variable.
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

// A connection belongs to the thread that opened it; each thread closes its
// own when it ends.
struct ThreadConnections
{
    // Keyed by StoreDatabase::m_id, since one thread may use several databases.
    QHash<quint64, ThreadConnection> byDatabase;

    ~ThreadConnections()
    {
        for (const ThreadConnection &connection : std::as_const(byDatabase))
            dropConnection(connection.name);
    }
};

ThreadConnections &threadConnections()
{
    // Created on a thread's first call and destroyed when that thread ends. No thread sees
    // another's table, which is why it needs no lock.
    thread_local ThreadConnections connections;
    return connections;
}

// Ids count up and are not handed out again when an object dies. An entry left behind in some
// other thread's table can therefore not be taken for that of a newer StoreDatabase, as could
// happen with the object's address as the key.
quint64 nextDatabaseId()
{
    static QAtomicInteger<quint64> counter;
    return counter.fetchAndAddRelaxed(1);
}

// Qt keeps connection names in one registry for the whole process, so the counter is shared by all
// threads and databases: velstore-server-0, velstore-server-1 and so on.
QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("velstore-server-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Expects a row of selectApps(): the fifteen AppColumns, then the sum and the count of the users'
// rates.
AppRecord appFromQuery(const QSqlQuery &query)
{
    AppRecord app;
    app.id = query.value(0).toString();
    app.name = query.value(1).toString();
    app.description = query.value(2).toString();
    app.version = query.value(3).toString();
    app.exeName = query.value(4).toString();
    app.categoryId = query.value(5).toString();
    app.icon = query.value(6).toString();
    // "a.png[]b.png" gives two names. Skipping empty parts makes an empty column an empty list
    // instead of a list with one empty name.
    app.screenshots = query.value(7).toString().split(ScreenshotSeparator, Qt::SkipEmptyParts);
    app.packageFile = query.value(8).toString();
    app.priceCents = query.value(9).toLongLong();
    app.created = QDateTime::fromString(query.value(10).toString(), StoredDateFormat);
    // Relabels the parsed time without shifting it: 10:00:00 in the column becomes 10:00:00 UTC
    // whatever the server's own zone is.
    app.created.setTimeSpec(Qt::UTC);
    app.downloads = query.value(11).toLongLong();
    // Seeded and real rates are added up here and nowhere in the tables. With a seeded sum of 40
    // from 10 votes and two users rating 5 and 3, the record says 48 from 12.
    app.rateSum = query.value(12).toDouble() + query.value(15).toDouble();
    app.rateCount = query.value(13).toInt() + query.value(16).toInt();
    app.listed = query.value(14).toInt() != 0;
    return app;
}

// run() passes each bound value through here. Only QString is examined; other types, a null byte
// array among them, go on unchanged.
QVariant bindable(const QVariant &value)
{
    // A null text would be stored as NULL; the columns hold empty text.
    const bool nullText = value.typeId() == QMetaType::QString && value.toString().isNull();
    return nullText ? QVariant(QStringLiteral("")) : value;
}

} // namespace

StoreDatabase::StoreDatabase() : m_id(nextDatabaseId()) {}

// Reaches just the calling thread's connection. Those that other threads opened for this object
// stay in their tables until the threads end.
StoreDatabase::~StoreDatabase()
{
    ThreadConnections &connections = threadConnections();
    const auto found = connections.byDatabase.constFind(m_id);
    if (found == connections.byDatabase.cend())
        return;
    dropConnection(found->name);
    connections.byDatabase.erase(found);
}

bool StoreDatabase::open(const QString &sqliteFile, QString *error)
{
    return open(DatabaseLocation::sqlite(sqliteFile), error);
}

bool StoreDatabase::open(const DatabaseLocation &location, QString *error)
{
    // Must be set before connection() is called, which picks the driver and the connection
    // settings from it.
    m_location = location;
    if (!connection().isOpen()) {
        *error = lastError();
        return false;
    }
    if (!underSchemaLock([this] { return migrate(); })) {
        *error = QStringLiteral("Cannot prepare the database %1: %2")
                     .arg(location.describe(), lastError());
        return false;
    }
    return true;
}

// Looks the entry up without creating one, so a thread that has not used the database gets an
// empty text. Success does not clear the text; it means something only right after a call that
// failed.
QString StoreDatabase::lastError() const
{
    return threadConnections().byDatabase.value(m_id).lastError;
}

// Closing has consequences for the callers: an open transaction is undone, and a PostgreSQL
// advisory lock of the session is released. The name stays registered, so connection() can reopen
// it with the same settings.
void StoreDatabase::fail(const QString &message)
{
    ThreadConnection &mine = threadConnections().byDatabase[m_id];
    // Driver texts may end in a line break; a message ends with its reason.
    mine.lastError = message.trimmed();
    // Whatever went wrong, the next use starts on a fresh connection: that
    // is how a database that went away is found again.
    if (QSqlDatabase::contains(mine.name))
        QSqlDatabase::database(mine.name, false).close();
}

bool StoreDatabase::connect(QSqlDatabase *db)
{
    if (m_location.isPostgresql()) {
        db->setHostName(m_location.host);
        db->setPort(m_location.port);
        db->setUserName(m_location.user);
        db->setDatabaseName(m_location.name);
        db->setConnectOptions(
            QStringLiteral("connect_timeout=%1").arg(PostgresqlConnectTimeoutSeconds));
    } else {
        db->setDatabaseName(m_location.file);
        db->setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(SqliteBusyTimeoutMs));
    }
    // PostgreSQL is ready once open, while SQLite must also pass tuneSqlite(). If that fails,
    // fail() has closed the connection again, so isOpen() tells callers the outcome.
    if (db->open())
        return m_location.isPostgresql() || tuneSqlite(db);
    fail(QStringLiteral("Cannot open the database %1: %2")
             .arg(m_location.describe(), db->lastError().text().trimmed()));
    return false;
}

bool StoreDatabase::tuneSqlite(QSqlDatabase *db)
{
    // Write-ahead logging: readers never block the writer, and a commit
    // costs no flush to disk, only a checkpoint now and then. Every request
    // writes (its session's last use), and the workers write side by side.
    // The mode stays with the file; while another process switches it, this
    // attempt may find the file locked, which leaves the switch to that one.
    QSqlQuery query(*db);
    query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // Unlike the journal mode, this setting is not kept in the file but belongs to the connection,
    // so it has to be repeated after each reopening.
    if (!query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"))) {
        fail(QStringLiteral("Cannot prepare the database %1: %2")
                 .arg(m_location.describe(), query.lastError().text()));
        return false;
    }
    return true;
}

QSqlDatabase StoreDatabase::connection()
{
    // The reference stays valid across the fail() calls below, because the entry exists by then
    // and looking it up again inserts nothing.
    ThreadConnection &mine = threadConnections().byDatabase[m_id];
    if (mine.name.isEmpty()) {
        mine.name = nextConnectionName();
        const QString driver =
            m_location.isPostgresql() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
        QSqlDatabase added = QSqlDatabase::addDatabase(driver, mine.name);
        if (!added.isValid()) {
            fail(QStringLiteral("The %1 driver of Qt SQL is not installed").arg(driver));
            return added;
        }
    }
    // The false keeps Qt from opening the connection by itself, which would bypass connect() and
    // its options, tuning and error text.
    QSqlDatabase db = QSqlDatabase::database(mine.name, false);
    // The result of connect() is not needed: db shares the connection it worked on, and callers
    // test isOpen() on what is returned.
    if (db.isValid() && !db.isOpen())
        connect(&db);
    return db;
}

// An empty optional means the statement failed, and lastError() says why. A query without rows is
// a success, and so is an UPDATE or DELETE that matched nothing.
std::optional<QSqlQuery> StoreDatabase::run(const QString &statement, const QVariantList &values)
{
    QSqlDatabase db = connection();
    if (!db.isOpen())
        return std::nullopt;
    QSqlQuery query(db);
    // Has to be set before execution. Rows can then be walked once from first to last, which
    // spares Qt from caching the result.
    query.setForwardOnly(true);
    // Statements without values run directly: PostgreSQL prepares no DDL.
    if (values.isEmpty()) {
        if (!query.exec(statement)) {
            fail(query.lastError().text());
            return std::nullopt;
        }
        return query;
    }
    if (!query.prepare(statement)) {
        fail(query.lastError().text());
        return std::nullopt;
    }
    // Values fill the "?" marks from left to right, so their number and order must match the
    // statement.
    for (const QVariant &value : values)
        query.addBindValue(bindable(value));
    if (!query.exec()) {
        fail(query.lastError().text());
        return std::nullopt;
    }
    return query;
}

// Rollback and unlock depend on asking without reopening: through connection() they would reach a
// fresh session that has neither the transaction nor the lock.
bool StoreDatabase::isConnected() const
{
    const QString name = threadConnections().byDatabase.value(m_id).name;
    return QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).isOpen();
}

void StoreDatabase::rollBack()
{
    // A failed statement closed the connection, which rolled back already.
    if (!isConnected())
        return;
    // Saved and put back so that the caller reads why the work failed rather than something that
    // happened during the rollback.
    const QString error = lastError();
    connection().rollback();
    threadConnections().byDatabase[m_id].lastError = error;
}

// Do not nest this or call it from work under the schema lock on SQLite, where a second BEGIN
// inside a transaction is an error.
bool StoreDatabase::inTransaction(const std::function<bool()> &work)
{
    QSqlDatabase db = connection();
    if (!db.isOpen())
        return false;
    if (!db.transaction()) {
        fail(db.lastError().text());
        return false;
    }
    // The work must return false at its first failed statement. That failure closed the
    // connection, so a further run() would open a new one and write outside this transaction.
    if (!work()) {
        rollBack();
        return false;
    }
    if (!db.commit()) {
        fail(db.lastError().text());
        return false;
    }
    return true;
}

bool StoreDatabase::underSchemaLock(const std::function<bool()> &work)
{
    if (m_location.isPostgresql()) {
        // Held by the session: it ends with the connection, even a lost one.
        if (!run(QStringLiteral("SELECT pg_advisory_lock(?)"), {SchemaLockKey}))
            return false;
        // The commit happens in here, before the unlock, so a process waiting for the lock finds
        // the finished tables.
        const bool done = inTransaction(work);
        if (isConnected())
            run(QStringLiteral("SELECT pg_advisory_unlock(?)"), {SchemaLockKey});
        return done;
    }
    // An immediate transaction holds the file's write lock from its start;
    // the other process waits for it (the busy timeout).
    if (!run(QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    if (!work()) {
        if (isConnected()) {
            // ROLLBACK goes through run(), which would replace the text if it failed too.
            const QString error = lastError();
            run(QStringLiteral("ROLLBACK"));
            threadConnections().byDatabase[m_id].lastError = error;
        }
        return false;
    }
    return run(QStringLiteral("COMMIT")).has_value();
}

int StoreDatabase::schemaVersion()
{
    auto query = run(QStringLiteral("SELECT MAX(version) FROM schema_version"));
    // MAX over an empty table still yields one row holding NULL, which reads as 0. A new database
    // is thus version 0, and -1 is left to mean failure.
    return query && query->next() ? query->value(0).toInt() : -1;
}

bool StoreDatabase::migrate()
{
    if (!run(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version "
                            "(version INTEGER NOT NULL)")))
        return false;
    const int found = schemaVersion();
    if (found < 0)
        return false;
    if (found > currentSchemaVersion()) {
        fail(QStringLiteral("its schema version %1 is newer than this program's %2")
                 .arg(found)
                 .arg(currentSchemaVersion()));
        return false;
    }
    // With version 3 found, entries up to 3 are skipped and 4 and 5 run in list order. The
    // caller's transaction covers them all, so a failure at 5 undoes 4 as well.
    for (const Migration &migration : schemaMigrations()) {
        if (migration.version <= found)
            continue;
        for (const QString &statement : migration.statements) {
            if (!run(inDialect(statement, m_location.kind)))
                return false;
        }
    }
    // Leaves exactly one row, written in the same transaction as the changes it describes.
    return run(QStringLiteral("DELETE FROM schema_version")) &&
           run(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"),
               {currentSchemaVersion()});
}

// A failed query also gives false, so this cannot tell an empty database from a broken one.
bool StoreDatabase::hasApps()
{
    auto query = run(QStringLiteral("SELECT COUNT(*) FROM apps"));
    return query && query->next() && query->value(0).toInt() > 0;
}

bool StoreDatabase::seedWhenEmpty(const DemoCatalogue &catalogue, const QString &sourcesDir)
{
    // Counting under the lock is what makes seeding happen once: the second instance waits, then
    // finds the apps and returns true without writing.
    return underSchemaLock([&] {
        auto query = run(QStringLiteral("SELECT COUNT(*) FROM apps"));
        if (!query || !query->next())
            return false;
        return query->value(0).toInt() > 0 || seedRows(catalogue, sourcesDir);
    });
}

bool StoreDatabase::seed(const DemoCatalogue &catalogue, const QString &sourcesDir)
{
    return inTransaction([&] { return seedRows(catalogue, sourcesDir); });
}

// Opens no transaction itself. seed() and seedWhenEmpty() each supply one, so a half-finished
// import is undone.
bool StoreDatabase::seedRows(const DemoCatalogue &catalogue, const QString &sourcesDir)
{
    QString error;
    if (DemoImport::seedRows(this, catalogue, sourcesDir, &error))
        return true;
    // The import's own message, or the database's that it passed on.
    threadConnections().byDatabase[m_id].lastError = error;
    return false;
}

bool StoreDatabase::putCategory(const Category &category, int position)
{
    return run(QStringLiteral("INSERT INTO categories (id, name, image, position) "
                              "VALUES (?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET "
                              "name = excluded.name, image = excluded.image, "
                              "position = excluded.position"),
               {category.id, category.name, category.image, position})
        .has_value();
}

// Has no conflict clause, unlike the put methods, so an existing account is not overwritten.
bool StoreDatabase::addUser(const QString &userId, const PasswordHash &password)
{
    return run(QStringLiteral("INSERT INTO users (id, salt, hash, iterations) "
                              "VALUES (?, ?, ?, ?)"),
               {userId, password.salt, password.hash, password.iterations})
        .has_value();
}

// Inserts or replaces by id. The rates go to the seed columns, so rateSum and rateCount must hold
// the seeded share alone; a record from app() already has the users' rates added in.
bool StoreDatabase::putApp(const AppRecord &app)
{
    return run(QStringLiteral("INSERT INTO apps (") + AppColumns +
                   QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                  "ON CONFLICT (id) DO UPDATE SET name = excluded.name, "
                                  "description = excluded.description, "
                                  "version = excluded.version, exe_name = excluded.exe_name, "
                                  "category_id = excluded.category_id, icon = excluded.icon, "
                                  "screenshots = excluded.screenshots, "
                                  "package_file = excluded.package_file, "
                                  "price_cents = excluded.price_cents, "
                                  "created = excluded.created, downloads = excluded.downloads, "
                                  "seed_rate_sum = excluded.seed_rate_sum, "
                                  "seed_rate_count = excluded.seed_rate_count, "
                                  "listed = excluded.listed"),
               {app.id, app.name, app.description, app.version, app.exeName, app.categoryId,
                app.icon, app.screenshots.join(ScreenshotSeparator), app.packageFile,
                app.priceCents, app.created.toString(StoredDateFormat), app.downloads, app.rateSum,
                app.rateCount, app.listed ? 1 : 0})
        .has_value();
}

// True means the statement ran, even if no app has this id. The same holds for setAppVersion().
bool StoreDatabase::removeApp(const QString &id)
{
    return run(QStringLiteral("DELETE FROM apps WHERE id = ?"), {id}).has_value();
}

bool StoreDatabase::setAppVersion(const QString &id, const QString &version)
{
    return run(QStringLiteral("UPDATE apps SET version = ? WHERE id = ?"), {version, id})
        .has_value();
}

std::optional<QList<AppRecord>> StoreDatabase::selectApps(const QString &where,
                                                          const QVariantList &values)
{
    // The ratings are summed per app before the join, so each app stays one row, and COALESCE
    // turns the NULLs of an unrated app into 0. The where text becomes part of the SQL: pass fixed
    // text there and put outside input in values.
    const QString statement =
        QStringLiteral("SELECT a.id, a.name, a.description, a.version, a.exe_name, "
                       "a.category_id, a.icon, a.screenshots, a.package_file, a.price_cents, "
                       "a.created, a.downloads, a.seed_rate_sum, a.seed_rate_count, a.listed, "
                       "COALESCE(r.total, 0), COALESCE(r.votes, 0) FROM apps a LEFT JOIN "
                       "(SELECT app_id, SUM(rate) AS total, COUNT(*) AS votes FROM ratings "
                       "GROUP BY app_id) r ON r.app_id = a.id ") +
        where;
    auto query = run(statement, values);
    if (!query)
        return std::nullopt;
    QList<AppRecord> apps;
    while (query->next())
        apps.append(appFromQuery(*query));
    return apps;
}

std::optional<QList<AppRecord>> StoreDatabase::apps()
{
    return selectApps(QStringLiteral("ORDER BY a.id"), {});
}

bool StoreDatabase::findApp(const QString &id, std::optional<AppRecord> *found)
{
    found->reset();
    const std::optional<QList<AppRecord>> apps = selectApps(QStringLiteral("WHERE a.id = ?"), {id});
    if (!apps)
        return false;
    if (!apps->isEmpty())
        *found = apps->first();
    return true;
}

// Gives an empty optional for an unknown app and for a failure alike; use findApp() where the two
// need different answers.
std::optional<AppRecord> StoreDatabase::app(const QString &id)
{
    std::optional<AppRecord> found;
    findApp(id, &found);
    return found;
}

std::optional<QList<Category>> StoreDatabase::categories()
{
    auto query = run(QStringLiteral("SELECT id, name, image FROM categories ORDER BY position"));
    if (!query)
        return std::nullopt;
    QList<Category> categories;
    while (query->next())
        categories.append(
            {query->value(0).toString(), query->value(1).toString(), query->value(2).toString()});
    return categories;
}

bool StoreDatabase::findCredentials(const QString &userId, std::optional<PasswordHash> *found)
{
    found->reset();
    auto query =
        run(QStringLiteral("SELECT salt, hash, iterations FROM users WHERE id = ?"), {userId});
    if (!query)
        return false;
    if (query->next()) {
        PasswordHash stored;
        stored.salt = query->value(0).toByteArray();
        stored.hash = query->value(1).toByteArray();
        stored.iterations = query->value(2).toInt();
        *found = stored;
    }
    return true;
}

std::optional<PasswordHash> StoreDatabase::credentials(const QString &userId)
{
    std::optional<PasswordHash> found;
    findCredentials(userId, &found);
    return found;
}

// All three reads must succeed, or nothing is returned, so a failure is not mistaken for a user
// without purchases. An unknown user gets an empty state.
std::optional<UserState> StoreDatabase::userState(const QString &userId)
{
    UserState state;
    auto readIds = [&](const QString &statement, QSet<QString> *ids) {
        auto query = run(statement, {userId});
        if (!query)
            return false;
        while (query->next())
            ids->insert(query->value(0).toString());
        return true;
    };
    if (!readIds(QStringLiteral("SELECT app_id FROM purchases WHERE user_id = ?"), &state.bought) ||
        !readIds(QStringLiteral("SELECT app_id FROM downloads WHERE user_id = ?"),
                 &state.downloaded))
        return std::nullopt;
    auto query =
        run(QStringLiteral("SELECT app_id, rate FROM ratings WHERE user_id = ?"), {userId});
    if (!query)
        return std::nullopt;
    while (query->next())
        state.rates.insert(query->value(0).toString(), query->value(1).toInt());
    return state;
}

bool StoreDatabase::addPurchase(const QString &userId, const QString &appId)
{
    return run(QStringLiteral("INSERT INTO purchases (user_id, app_id) VALUES (?, ?) "
                              "ON CONFLICT DO NOTHING"),
               {userId, appId})
        .has_value();
}

bool StoreDatabase::recordDownload(const QString &userId, const QString &appId)
{
    // The counter and the mark change together or not at all. The same user downloading twice adds
    // 2 to the counter but leaves one row in downloads.
    return inTransaction([&] {
        return run(QStringLiteral("UPDATE apps SET downloads = downloads + 1 WHERE id = ?"),
                   {appId}) &&
               run(QStringLiteral("INSERT INTO downloads (user_id, app_id) VALUES (?, ?) "
                                  "ON CONFLICT DO NOTHING"),
                   {userId, appId});
    });
}

// A user has one rate per app: rating 2 and later 5 leaves 5 and still counts as one vote.
bool StoreDatabase::setRate(const QString &userId, const QString &appId, int rate)
{
    return run(QStringLiteral("INSERT INTO ratings (user_id, app_id, rate) VALUES (?, ?, ?) "
                              "ON CONFLICT (user_id, app_id) DO UPDATE SET rate = excluded.rate"),
               {userId, appId, rate})
        .has_value();
}

} // namespace velserver
