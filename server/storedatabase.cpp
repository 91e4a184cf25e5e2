#include "storedatabase.h"

#include "democatalogue.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace velserver {

namespace {

const QString ScreenshotSeparator = QStringLiteral("[]");
const QString StoredDateFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

const char *const SchemaStatements[] = {
    "CREATE TABLE IF NOT EXISTS categories (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
    "image TEXT NOT NULL, position INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS apps (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
    "description TEXT NOT NULL, version TEXT NOT NULL, exe_name TEXT NOT NULL, "
    "category_id TEXT NOT NULL, icon TEXT NOT NULL, screenshots TEXT NOT NULL, "
    "package_file TEXT NOT NULL, price REAL NOT NULL, created TEXT NOT NULL, "
    "downloads INTEGER NOT NULL, seed_rate_sum REAL NOT NULL, seed_rate_count INTEGER NOT NULL, "
    "listed INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS users (id TEXT PRIMARY KEY, salt BLOB NOT NULL, "
    "hash BLOB NOT NULL, iterations INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS purchases (user_id TEXT NOT NULL, app_id TEXT NOT NULL, "
    "PRIMARY KEY (user_id, app_id))",
    "CREATE TABLE IF NOT EXISTS downloads (user_id TEXT NOT NULL, app_id TEXT NOT NULL, "
    "PRIMARY KEY (user_id, app_id))",
    "CREATE TABLE IF NOT EXISTS ratings (user_id TEXT NOT NULL, app_id TEXT NOT NULL, "
    "rate INTEGER NOT NULL, PRIMARY KEY (user_id, app_id))",
};

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("velstore-server-%1").arg(counter.fetchAndAddRelaxed(1));
}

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
    app.screenshots = query.value(7).toString().split(ScreenshotSeparator, Qt::SkipEmptyParts);
    app.packageFile = query.value(8).toString();
    app.price = query.value(9).toDouble();
    app.created = QDateTime::fromString(query.value(10).toString(), StoredDateFormat);
    app.created.setTimeSpec(Qt::UTC);
    app.downloads = query.value(11).toLongLong();
    app.rateSum = query.value(12).toDouble() + query.value(15).toDouble();
    app.rateCount = query.value(13).toInt() + query.value(16).toInt();
    app.listed = query.value(14).toBool();
    return app;
}

} // namespace

StoreDatabase::StoreDatabase() : m_connectionName(nextConnectionName()) {}

StoreDatabase::~StoreDatabase()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool StoreDatabase::open(const QString &file, QString *error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(file);
    if (!db.open()) {
        *error = QStringLiteral("Cannot open database %1: %2").arg(file, db.lastError().text());
        return false;
    }
    if (!createSchema()) {
        *error = QStringLiteral("Cannot prepare database %1: %2").arg(file, m_lastError);
        return false;
    }
    return true;
}

bool StoreDatabase::createSchema()
{
    for (const char *statement : SchemaStatements) {
        if (!exec(QString::fromLatin1(statement)))
            return false;
    }
    return true;
}

bool StoreDatabase::exec(const QString &statement, const QVariantList &values)
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName));
    if (!query.prepare(statement)) {
        m_lastError = query.lastError().text();
        return false;
    }
    for (const QVariant &value : values) {
        // A null text would be stored as NULL; the columns hold empty text.
        const bool nullText = value.typeId() == QMetaType::QString && value.toString().isNull();
        query.addBindValue(nullText ? QVariant(QStringLiteral("")) : value);
    }
    if (!query.exec()) {
        m_lastError = query.lastError().text();
        return false;
    }
    return true;
}

bool StoreDatabase::hasApps()
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName));
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM apps")) && query.next() &&
           query.value(0).toInt() > 0;
}

bool StoreDatabase::seed(const DemoCatalogue &catalogue)
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName);
    if (!db.transaction()) {
        m_lastError = db.lastError().text();
        return false;
    }
    bool ok = true;
    int position = 0;
    for (const Category &category : catalogue.categories) {
        ok = ok && exec(QStringLiteral("INSERT INTO categories VALUES (?, ?, ?, ?)"),
                        {category.id, category.name, category.image, position++});
    }
    for (const DemoApp &app : catalogue.apps)
        ok = ok && putApp(app.record);
    for (const DemoAccount &account : catalogue.accounts) {
        ok = ok && addUser(account.userId, PasswordHash::create(account.password));
        for (const QString &appId : account.bought)
            ok = ok && addPurchase(account.userId, appId);
        for (const QString &appId : account.downloaded)
            ok = ok && exec(QStringLiteral("INSERT INTO downloads VALUES (?, ?)"),
                            {account.userId, appId});
        for (const auto &[appId, rate] : account.rates)
            ok = ok && setRate(account.userId, appId, rate);
    }
    if (!ok) {
        db.rollback();
        return false;
    }
    return db.commit();
}

bool StoreDatabase::addUser(const QString &userId, const PasswordHash &password)
{
    return exec(QStringLiteral("INSERT INTO users VALUES (?, ?, ?, ?)"),
                {userId, password.salt, password.hash, password.iterations});
}

bool StoreDatabase::putApp(const AppRecord &app)
{
    return exec(QStringLiteral("INSERT OR REPLACE INTO apps VALUES "
                               "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {app.id, app.name, app.description, app.version, app.exeName, app.categoryId,
                 app.icon, app.screenshots.join(ScreenshotSeparator), app.packageFile, app.price,
                 app.created.toString(StoredDateFormat), app.downloads, app.rateSum, app.rateCount,
                 app.listed ? 1 : 0});
}

bool StoreDatabase::removeApp(const QString &id)
{
    return exec(QStringLiteral("DELETE FROM apps WHERE id = ?"), {id});
}

bool StoreDatabase::setAppVersion(const QString &id, const QString &version)
{
    return exec(QStringLiteral("UPDATE apps SET version = ? WHERE id = ?"), {version, id});
}

std::optional<QList<AppRecord>> StoreDatabase::selectApps(const QString &where,
                                                          const QVariantList &values)
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName));
    query.setForwardOnly(true);
    const QString statement =
        QStringLiteral("SELECT a.id, a.name, a.description, a.version, a.exe_name, "
                       "a.category_id, a.icon, a.screenshots, a.package_file, a.price, a.created, "
                       "a.downloads, a.seed_rate_sum, a.seed_rate_count, a.listed, "
                       "COALESCE(r.total, 0), COALESCE(r.votes, 0) FROM apps a LEFT JOIN "
                       "(SELECT app_id, SUM(rate) AS total, COUNT(*) AS votes FROM ratings "
                       "GROUP BY app_id) r ON r.app_id = a.id ") +
        where;
    if (!query.prepare(statement)) {
        m_lastError = query.lastError().text();
        return std::nullopt;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        m_lastError = query.lastError().text();
        return std::nullopt;
    }
    QList<AppRecord> apps;
    while (query.next())
        apps.append(appFromQuery(query));
    return apps;
}

std::optional<QList<AppRecord>> StoreDatabase::apps()
{
    return selectApps(QStringLiteral("ORDER BY a.id"), {});
}

std::optional<AppRecord> StoreDatabase::app(const QString &id)
{
    const std::optional<QList<AppRecord>> found =
        selectApps(QStringLiteral("WHERE a.id = ?"), {id});
    if (!found || found->isEmpty())
        return std::nullopt;
    return found->first();
}

std::optional<QList<Category>> StoreDatabase::categories()
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName));
    if (!query.exec(QStringLiteral("SELECT id, name, image FROM categories ORDER BY position"))) {
        m_lastError = query.lastError().text();
        return std::nullopt;
    }
    QList<Category> categories;
    while (query.next())
        categories.append(
            {query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    return categories;
}

std::optional<PasswordHash> StoreDatabase::credentials(const QString &userId)
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName));
    query.prepare(QStringLiteral("SELECT salt, hash, iterations FROM users WHERE id = ?"));
    query.addBindValue(userId);
    if (!query.exec() || !query.next())
        return std::nullopt;
    PasswordHash stored;
    stored.salt = query.value(0).toByteArray();
    stored.hash = query.value(1).toByteArray();
    stored.iterations = query.value(2).toInt();
    return stored;
}

std::optional<UserState> StoreDatabase::userState(const QString &userId)
{
    UserState state;
    QSqlQuery query(QSqlDatabase::database(m_connectionName));
    auto readIds = [&](const QString &statement, QSet<QString> *ids) {
        query.prepare(statement);
        query.addBindValue(userId);
        if (!query.exec())
            return false;
        while (query.next())
            ids->insert(query.value(0).toString());
        return true;
    };
    if (!readIds(QStringLiteral("SELECT app_id FROM purchases WHERE user_id = ?"), &state.bought) ||
        !readIds(QStringLiteral("SELECT app_id FROM downloads WHERE user_id = ?"),
                 &state.downloaded)) {
        m_lastError = query.lastError().text();
        return std::nullopt;
    }
    query.prepare(QStringLiteral("SELECT app_id, rate FROM ratings WHERE user_id = ?"));
    query.addBindValue(userId);
    if (!query.exec()) {
        m_lastError = query.lastError().text();
        return std::nullopt;
    }
    while (query.next())
        state.rates.insert(query.value(0).toString(), query.value(1).toInt());
    return state;
}

bool StoreDatabase::addPurchase(const QString &userId, const QString &appId)
{
    return exec(QStringLiteral("INSERT OR IGNORE INTO purchases VALUES (?, ?)"), {userId, appId});
}

bool StoreDatabase::recordDownload(const QString &userId, const QString &appId)
{
    return exec(QStringLiteral("UPDATE apps SET downloads = downloads + 1 WHERE id = ?"),
                {appId}) &&
           exec(QStringLiteral("INSERT OR IGNORE INTO downloads VALUES (?, ?)"), {userId, appId});
}

bool StoreDatabase::setRate(const QString &userId, const QString &appId, int rate)
{
    return exec(QStringLiteral("INSERT OR REPLACE INTO ratings VALUES (?, ?, ?)"),
                {userId, appId, rate});
}

} // namespace velserver
