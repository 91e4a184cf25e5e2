#pragma once

#include "catalogue.h"
#include "databaselocation.h"
#include "passwordhash.h"

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace velserver {

struct DemoCatalogue;

// The catalogue, the accounts, what each user bought, downloaded and rated,
// and the sessions and download tickets, in an SQLite file or a PostgreSQL
// database. Safe to use from any thread: each thread talks through its own
// connection, opened on its first use and opened again after a failure, so a
// database that went away is reconnected on the next request.
class StoreDatabase
{
public:
    // Opening waits this long for a file another process writes.
    static constexpr int SqliteBusyTimeoutMs = 10000;
    static constexpr int PostgresqlConnectTimeoutSeconds = 5;

    StoreDatabase();
    ~StoreDatabase();
    StoreDatabase(const StoreDatabase &) = delete;
    StoreDatabase &operator=(const StoreDatabase &) = delete;

    // Connects and brings the schema up to date; of two processes doing this
    // at once, one waits for the other.
    bool open(const DatabaseLocation &location, QString *error);
    bool open(const QString &sqliteFile, QString *error);
    // The calling thread's last failure.
    QString lastError() const;
    const DatabaseLocation &location() const { return m_location; }

    int schemaVersion();
    bool hasApps();
    // Seeds the demo catalogue unless there are apps already; two instances
    // starting on an empty database seed it once. Its apps come in as an
    // operator's add-app brings them, their files read from sourcesDir (a
    // built files folder) or, without one, from a drawing of them.
    bool seedWhenEmpty(const DemoCatalogue &catalogue, const QString &sourcesDir = QString());
    bool seed(const DemoCatalogue &catalogue, const QString &sourcesDir = QString());
    bool putCategory(const Category &category, int position);
    bool addUser(const QString &userId, const PasswordHash &password);
    bool putApp(const AppRecord &app);
    bool removeApp(const QString &id);
    bool setAppVersion(const QString &id, const QString &version);

    // Every app, listed or not, with the users' rates counted in.
    std::optional<QList<AppRecord>> apps();
    std::optional<AppRecord> app(const QString &id);
    // False on a database failure; *found stays empty for an unknown app.
    bool findApp(const QString &id, std::optional<AppRecord> *found);
    std::optional<QList<Category>> categories();
    std::optional<PasswordHash> credentials(const QString &userId);
    // False on a database failure; *found stays empty for an unknown user.
    bool findCredentials(const QString &userId, std::optional<PasswordHash> *found);
    std::optional<UserState> userState(const QString &userId);

    bool addPurchase(const QString &userId, const QString &appId);
    // Counts one more download of the app and marks it downloaded by the user.
    bool recordDownload(const QString &userId, const QString &appId);
    bool setRate(const QString &userId, const QString &appId, int rate);

    // One statement with "?" placeholders on the calling thread's connection.
    std::optional<QSqlQuery> run(const QString &statement, const QVariantList &values = {});
    // Runs the work in one transaction, committed when it returns true.
    bool inTransaction(const std::function<bool()> &work);

private:
    QSqlDatabase connection();
    bool connect(QSqlDatabase *db);
    bool tuneSqlite(QSqlDatabase *db);
    // Without opening it again.
    bool isConnected() const;
    bool underSchemaLock(const std::function<bool()> &work);
    bool migrate();
    bool seedRows(const DemoCatalogue &catalogue, const QString &sourcesDir);
    void fail(const QString &message);
    void rollBack();
    std::optional<QList<AppRecord>> selectApps(const QString &where, const QVariantList &values);

    quint64 m_id;
    DatabaseLocation m_location;
};

} // namespace velserver
