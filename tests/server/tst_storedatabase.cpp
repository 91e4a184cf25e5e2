// The database layer on SQLite: addresses, migrations from the first builds'
// schema, two processes opening at once, the shared sessions and the bounded
// download tickets; the worker pool; and the sign-in timing rule.

#include "databaselocation.h"
#include "democatalogue.h"
#include "downloadtickets.h"
#include "passwordhash.h"
#include "schemamigrations.h"
#include "serverclient.h"
#include "serviceworkers.h"
#include "sessionstore.h"
#include "storedatabase.h"
#include "storeservice.h"

#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <future>

using namespace velserver;

namespace {

// The schema and rows as the first builds wrote them, before the schema had
// a version.
bool writeFirstBuildDatabase(const QString &file)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "first-build");
        db.setDatabaseName(file);
        ok = db.open();
        QSqlQuery query(db);
        for (const char *statement : {
                 "CREATE TABLE categories (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
                 "image TEXT NOT NULL, position INTEGER NOT NULL)",
                 "CREATE TABLE apps (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
                 "description TEXT NOT NULL, version TEXT NOT NULL, exe_name TEXT NOT NULL, "
                 "category_id TEXT NOT NULL, icon TEXT NOT NULL, screenshots TEXT NOT NULL, "
                 "package_file TEXT NOT NULL, price REAL NOT NULL, created TEXT NOT NULL, "
                 "downloads INTEGER NOT NULL, seed_rate_sum REAL NOT NULL, "
                 "seed_rate_count INTEGER NOT NULL, listed INTEGER NOT NULL)",
                 "CREATE TABLE users (id TEXT PRIMARY KEY, salt BLOB NOT NULL, "
                 "hash BLOB NOT NULL, iterations INTEGER NOT NULL)",
                 "CREATE TABLE purchases (user_id TEXT NOT NULL, app_id TEXT NOT NULL, "
                 "PRIMARY KEY (user_id, app_id))",
                 "CREATE TABLE downloads (user_id TEXT NOT NULL, app_id TEXT NOT NULL, "
                 "PRIMARY KEY (user_id, app_id))",
                 "CREATE TABLE ratings (user_id TEXT NOT NULL, app_id TEXT NOT NULL, "
                 "rate INTEGER NOT NULL, PRIMARY KEY (user_id, app_id))",
                 "INSERT INTO categories VALUES ('7', 'Games', '/images/categories/7.png', 0)",
                 "INSERT INTO apps VALUES ('13502', 'Mind Racer', 'Race.', '2.0.1', "
                 "'MindRacer.exe', '7', '/images/icons/13502.png', '', 'MindRacer.zip', 4.99, "
                 "'2013-06-02T18:40:00', 8830, 987.0, 210, 1)",
                 "INSERT INTO apps VALUES ('13510', 'Goal Keeper', 'Stop.', '1.0', "
                 "'GoalKeeper.exe', '7', '/images/icons/13510.png', '', 'GoalKeeper.zip', 0.29, "
                 "'2013-10-03T19:55:00', 990, 48.0, 15, 1)",
                 "INSERT INTO purchases VALUES ('demo', '13502')",
                 "INSERT INTO ratings VALUES ('demo', '13502', 4)",
             })
            ok = ok && query.exec(QString::fromLatin1(statement));
        db.close();
    }
    QSqlDatabase::removeDatabase("first-build");
    return ok;
}

qint64 countRows(StoreDatabase &database, const QString &table)
{
    auto query = database.run(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return query && query->next() ? query->value(0).toLongLong() : -1;
}

} // namespace

class TestStoreDatabase : public QObject
{
    Q_OBJECT

private slots:
    void databaseAddresses_data();
    void databaseAddresses();
    void prices_data();
    void prices();
    void raisedVersions_data();
    void raisedVersions();
    void migratesTheFirstBuildsSchema();
    void refusesANewerSchema();
    void missingFolderIsAClearError();
    void twoProcessesOpeningAtOnceSeedOnce();
    void demoAppsComeInAsTheOperatorsDo();
    void sessionsAreSharedBetweenInstances();
    void sessionsAreBoundedPerUser();
    void ticketsAreBoundedPerUserAndApp();
    void ticketsExpire();
    void ticketIsServedOnce();
    void unknownUserCostsTheSameHash();
    void slowWorkDoesNotHoldUpOthers();

private:
    QTemporaryDir m_dir;
};

void TestStoreDatabase::databaseAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("described");
    QTest::newRow("sqlite") << "sqlite:/tmp/store.db" << true << "sqlite:/tmp/store.db";
    QTest::newRow("sqlite relative") << "sqlite:store.db" << true << "sqlite:store.db";
    QTest::newRow("sqlite without file") << "sqlite:" << false << "";
    QTest::newRow("postgresql") << "postgresql://velstore@db.example:6543/store" << true
                                << "postgresql://velstore@db.example:6543/store";
    QTest::newRow("default port") << "postgresql://velstore@127.0.0.1/store" << true
                                  << "postgresql://velstore@127.0.0.1:5432/store";
    QTest::newRow("password refused")
        << "postgresql://velstore:secret@127.0.0.1/store" << false << "";
    QTest::newRow("no user") << "postgresql://127.0.0.1:5432/store" << false << "";
    QTest::newRow("no database") << "postgresql://velstore@127.0.0.1:5432/" << false << "";
    QTest::newRow("options refused")
        << "postgresql://velstore@h/store?sslmode=disable" << false << "";
    QTest::newRow("bad port") << "postgresql://velstore@h:99999/store" << false << "";
    QTest::newRow("other scheme") << "mysql://velstore@h/store" << false << "";
    QTest::newRow("plain file") << "store.db" << false << "";
}

void TestStoreDatabase::databaseAddresses()
{
    QFETCH(QString, url);
    QFETCH(bool, ok);
    QFETCH(QString, described);
    const LocationParse parse = parseDatabaseUrl(url);
    QCOMPARE(parse.ok, ok);
    if (ok)
        QCOMPARE(parse.location.describe(), described);
    else
        QVERIFY(!parse.error.isEmpty());
}

void TestStoreDatabase::prices_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("formatted");
    QTest::newRow("free") << "0" << qint64(0) << "0";
    QTest::newRow("cents") << "4.99" << qint64(499) << "4.99";
    QTest::newRow("tenths") << "4.5" << qint64(450) << "4.5";
    QTest::newRow("trailing zero") << "4.50" << qint64(450) << "4.5";
    QTest::newRow("whole") << "5" << qint64(500) << "5";
    QTest::newRow("small") << "0.05" << qint64(5) << "0.05";
    QTest::newRow("three decimals") << "4.999" << qint64(-1) << "";
    QTest::newRow("negative") << "-1" << qint64(-1) << "";
    QTest::newRow("word") << "free" << qint64(-1) << "";
}

void TestStoreDatabase::prices()
{
    QFETCH(QString, text);
    QFETCH(qint64, cents);
    QFETCH(QString, formatted);
    QCOMPARE(parsePrice(text), cents);
    if (cents >= 0)
        QCOMPARE(formatPrice(cents), formatted);
}

void TestStoreDatabase::raisedVersions_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("raised");
    QTest::newRow("three parts") << "1.4.2"
                                 << "1.4.3";
    QTest::newRow("two parts") << "1.1"
                               << "1.2";
    QTest::newRow("carry") << "1.9"
                           << "1.10";
    QTest::newRow("letter after") << "1.0.0.10b"
                                  << "1.0.0.11b";
    QTest::newRow("no digits") << "beta"
                               << "beta.1";
}

void TestStoreDatabase::raisedVersions()
{
    QFETCH(QString, version);
    QFETCH(QString, raised);
    QCOMPARE(raisedVersion(version), raised);
}

void TestStoreDatabase::migratesTheFirstBuildsSchema()
{
    const QString file = m_dir.filePath("first-build.db");
    QVERIFY(writeFirstBuildDatabase(file));
    for (int opening = 0; opening < 2; ++opening) {
        StoreDatabase database;
        QString error;
        QVERIFY2(database.open(file, &error), qPrintable(error));
        QCOMPARE(database.schemaVersion(), currentSchemaVersion());
        const auto racer = database.app("13502");
        QVERIFY(racer);
        QCOMPARE(racer->priceCents, qint64(499));
        QCOMPARE(racer->downloads, qint64(8830));
        QCOMPARE(racer->rateCount, 211);
        QCOMPARE(database.app("13510")->priceCents, qint64(29));
        const auto demo = database.userState("demo");
        QVERIFY(demo);
        QVERIFY(demo->bought.contains("13502"));
        QCOMPARE(demo->rates.value("13502"), 4);
        QCOMPARE(countRows(database, "sessions"), qint64(0));
    }
}

void TestStoreDatabase::refusesANewerSchema()
{
    const QString file = m_dir.filePath("newer.db");
    {
        StoreDatabase database;
        QString error;
        QVERIFY2(database.open(file, &error), qPrintable(error));
        QVERIFY(database.run("UPDATE schema_version SET version = 99"));
    }
    StoreDatabase database;
    QString error;
    QVERIFY(!database.open(file, &error));
    QVERIFY2(error.contains("99") && error.contains("newer"), qPrintable(error));
}

void TestStoreDatabase::missingFolderIsAClearError()
{
    StoreDatabase database;
    QString error;
    const QString file = m_dir.filePath("no/such/folder/store.db");
    QVERIFY(!database.open(file, &error));
    QVERIFY2(error.contains("Cannot open the database sqlite:" + file), qPrintable(error));
}

void TestStoreDatabase::twoProcessesOpeningAtOnceSeedOnce()
{
    const QString file = m_dir.filePath("together.db");
    auto openAndSeed = [file] {
        StoreDatabase database;
        QString error;
        if (!database.open(file, &error))
            return error;
        if (!database.seedWhenEmpty(demoCatalogue()))
            return database.lastError();
        return QString();
    };
    std::future<QString> first = std::async(std::launch::async, openAndSeed);
    std::future<QString> second = std::async(std::launch::async, openAndSeed);
    QCOMPARE(first.get(), QString());
    QCOMPARE(second.get(), QString());
    StoreDatabase database;
    QString error;
    QVERIFY2(database.open(file, &error), qPrintable(error));
    QCOMPARE(countRows(database, "apps"), qint64(demoCatalogue().apps.size()));
    QCOMPARE(countRows(database, "users"), qint64(demoCatalogue().accounts.size()));
    QCOMPARE(countRows(database, "schema_version"), qint64(1));
}

void TestStoreDatabase::demoAppsComeInAsTheOperatorsDo()
{
    // Seeded through the operator's import, every record is the catalogue's
    // own: the ids, prices, versions, files and ratings the client relies on.
    StoreDatabase database;
    QString error;
    QVERIFY2(database.open(m_dir.filePath("imported.db"), &error), qPrintable(error));
    QVERIFY2(database.seedWhenEmpty(demoCatalogue()), qPrintable(database.lastError()));
    const auto apps = database.apps();
    QVERIFY(apps);
    QCOMPARE(apps->size(), demoCatalogue().apps.size());
    for (const AppRecord &stored : *apps) {
        const DemoApp *demo = demoCatalogue().findApp(stored.id);
        QVERIFY2(demo, qPrintable(stored.id));
        const AppRecord &wanted = demo->record;
        int accountRates = 0;
        int accountRateSum = 0;
        for (const DemoAccount &account : demoCatalogue().accounts) {
            for (const auto &[appId, rate] : account.rates) {
                accountRates += appId == stored.id ? 1 : 0;
                accountRateSum += appId == stored.id ? rate : 0;
            }
        }
        QCOMPARE(stored.name, wanted.name);
        QCOMPARE(stored.description, wanted.description);
        QCOMPARE(stored.version, wanted.version);
        QCOMPARE(stored.exeName, wanted.exeName);
        QCOMPARE(stored.categoryId, wanted.categoryId);
        QCOMPARE(stored.icon, wanted.icon);
        QCOMPARE(stored.screenshots, wanted.screenshots);
        QCOMPARE(stored.packageFile, wanted.packageFile);
        QCOMPARE(stored.priceCents, wanted.priceCents);
        QCOMPARE(stored.created, wanted.created);
        QCOMPARE(stored.downloads, wanted.downloads);
        QCOMPARE(stored.rateCount, wanted.rateCount + accountRates);
        QCOMPARE(stored.rateSum, wanted.rateSum + accountRateSum);
        QVERIFY(stored.listed);
    }
}

void TestStoreDatabase::sessionsAreSharedBetweenInstances()
{
    const QString file = m_dir.filePath("sessions.db");
    qint64 now = 1000000;
    auto clock = [&now] { return now; };
    StoreDatabase one;
    StoreDatabase other;
    QString error;
    QVERIFY2(one.open(file, &error) && other.open(file, &error), qPrintable(error));
    SessionStore first(&one, 60000, clock);
    SessionStore second(&other, 60000, clock);
    const QString token = first.open("demo");
    QVERIFY(token.size() >= 2 * SessionStore::TokenBytes);
    QCOMPARE(second.touch(token, "demo"), SessionStore::Check::Valid);
    QCOMPARE(second.touch(token, "bob"), SessionStore::Check::Invalid);
    // The database holds a digest, not the token.
    {
        auto stored = one.run("SELECT token FROM sessions");
        QVERIFY(stored && stored->next());
        QVERIFY(stored->value(0).toString() != token);
    }
    now += 59000;
    QCOMPARE(first.touch(token, "demo"), SessionStore::Check::Valid);
    now += 61000;
    QCOMPARE(second.touch(token, "demo"), SessionStore::Check::Invalid);
    const QString next = second.open("demo");
    QVERIFY(second.close(next, "demo"));
    QCOMPARE(first.touch(next, "demo"), SessionStore::Check::Invalid);
    QCOMPARE(countRows(one, "sessions"), qint64(0));
}

void TestStoreDatabase::sessionsAreBoundedPerUser()
{
    StoreDatabase database;
    QString error;
    QVERIFY2(database.open(m_dir.filePath("many-sessions.db"), &error), qPrintable(error));
    qint64 now = 1000;
    SessionStore sessions(&database, 60000, [&now] { return now; });
    const QString bob = sessions.open("bob");
    QStringList tokens;
    for (int i = 0; i < SessionStore::MaxPerUser; ++i) {
        tokens << sessions.open("demo");
        now += 1;
    }
    // The first one stays in use, so the two least recently used after it go.
    QCOMPARE(sessions.touch(tokens.first(), "demo"), SessionStore::Check::Valid);
    for (int i = 0; i < 2; ++i) {
        now += 1;
        tokens << sessions.open("demo");
    }
    QCOMPARE(sessions.touch(tokens.first(), "demo"), SessionStore::Check::Valid);
    QCOMPARE(sessions.touch(tokens.at(1), "demo"), SessionStore::Check::Invalid);
    QCOMPARE(sessions.touch(tokens.at(2), "demo"), SessionStore::Check::Invalid);
    QCOMPARE(sessions.touch(tokens.at(3), "demo"), SessionStore::Check::Valid);
    QCOMPARE(sessions.touch(tokens.last(), "demo"), SessionStore::Check::Valid);
    QCOMPARE(sessions.touch(bob, "bob"), SessionStore::Check::Valid);
    QCOMPARE(sessions.count(), SessionStore::MaxPerUser + 1);
}

void TestStoreDatabase::ticketsAreBoundedPerUserAndApp()
{
    StoreDatabase database;
    QString error;
    QVERIFY2(database.open(m_dir.filePath("tickets.db"), &error), qPrintable(error));
    qint64 now = 5000000;
    DownloadTickets tickets(&database, [&now] { return now; });
    QStringList keys;
    // Same millisecond: the ticket just issued is never the one dropped.
    for (int i = 0; i < 10; ++i) {
        keys << tickets.issue({"demo", "13501", "PuzzleBox.zip", false});
        QVERIFY(tickets.find(keys.last()));
    }
    const QString otherApp = tickets.issue({"demo", "13503", "CalmWaves.zip", false});
    const QString otherUser = tickets.issue({"bob", "13501", "PuzzleBox.zip", false});
    QCOMPARE(tickets.count(), DownloadTickets::MaxPerUserAndApp + 2);
    QVERIFY(tickets.find(otherApp));
    QVERIFY(tickets.find(otherUser));
    for (int i = 0; i < 9; ++i) {
        now += 1;
        keys << tickets.issue({"demo", "13501", "PuzzleBox.zip", false});
    }
    for (int i = 0; i < keys.size() - DownloadTickets::MaxPerUserAndApp; ++i)
        QVERIFY2(!tickets.find(keys.at(i)), qPrintable(QString::number(i)));
    for (int i = keys.size() - DownloadTickets::MaxPerUserAndApp; i < keys.size(); ++i)
        QCOMPARE(tickets.find(keys.at(i))->packageFile, QStringLiteral("PuzzleBox.zip"));
    QCOMPARE(countRows(database, "tickets"), qint64(DownloadTickets::MaxPerUserAndApp + 2));
}

void TestStoreDatabase::ticketsExpire()
{
    StoreDatabase database;
    QString error;
    QVERIFY2(database.open(m_dir.filePath("expiry.db"), &error), qPrintable(error));
    qint64 now = 0;
    DownloadTickets tickets(&database, [&now] { return now; });
    QStringList keys;
    for (int user = 0; user < 50; ++user)
        keys << tickets.issue({QString::number(user), "13501", "PuzzleBox.zip", false});
    now += DownloadTickets::LifetimeMs;
    QVERIFY(tickets.find(keys.first()));
    now += 1;
    QVERIFY(!tickets.find(keys.first()));
    QCOMPARE(tickets.count(), 0);
    // The next issue clears the expired ones out of the table.
    QVERIFY(!tickets.issue({"demo", "13501", "PuzzleBox.zip", false}).isEmpty());
    QCOMPARE(countRows(database, "tickets"), qint64(1));
}

void TestStoreDatabase::ticketIsServedOnce()
{
    StoreDatabase one;
    StoreDatabase other;
    QString error;
    const QString file = m_dir.filePath("served.db");
    QVERIFY2(one.open(file, &error) && other.open(file, &error), qPrintable(error));
    auto clock = [] { return qint64(1000); };
    DownloadTickets first(&one, clock);
    DownloadTickets second(&other, clock);
    const QString key = first.issue({"demo", "13501", "PuzzleBox.zip", false});
    QVERIFY(!second.find(key)->served);
    QVERIFY(second.markServed(key));
    QVERIFY(!first.markServed(key));
    QVERIFY(first.find(key)->served);
}

void TestStoreDatabase::unknownUserCostsTheSameHash()
{
    StoreDatabase database;
    QString error;
    QVERIFY2(database.open(m_dir.filePath("timing.db"), &error), qPrintable(error));
    QVERIFY(database.addUser("demo", PasswordHash::create("demo")));
    SessionStore sessions(&database, 60000, [] { return qint64(0); });
    DownloadTickets tickets(&database, [] { return qint64(0); });
    StoreService service(&database, &sessions, &tickets, {});
    auto derivationsOfSignIn = [&](const QString &user) {
        const qint64 before = PasswordHash::derivations();
        const QByteArray reply = service.handle(servertest::requestDocument(
            "WS_Authenticate", {{"userid", user}, {"password", "wrong"}}));
        if (servertest::parseReply(reply).errorCode() != 2)
            return qint64(-1);
        return PasswordHash::derivations() - before;
    };
    derivationsOfSignIn("nobody-warm-up");
    QCOMPARE(derivationsOfSignIn("demo"), qint64(1));
    QCOMPARE(derivationsOfSignIn("nobody"), qint64(1));
}

void TestStoreDatabase::slowWorkDoesNotHoldUpOthers()
{
    ServiceWorkers workers(2);
    QSemaphore release;
    QObject context;
    QStringList finished;
    workers.run<QString>(
        [&release] {
            release.acquire();
            return QStringLiteral("slow");
        },
        &context, [&finished](const QString &name) { finished << name; });
    workers.run<QString>([] { return QStringLiteral("quick"); }, &context,
                         [&finished](const QString &name) { finished << name; });
    QTRY_COMPARE(finished, QStringList{"quick"});
    release.release();
    QTRY_COMPARE(finished, (QStringList{"quick", "slow"}));
    // Nothing arrives for a context that is gone.
    auto gone = std::make_unique<QObject>();
    bool called = false;
    workers.run<QString>(
        [&release] {
            release.acquire();
            return QString();
        },
        gone.get(), [&called](const QString &) { called = true; });
    gone.reset();
    release.release();
    workers.run<QString>([] { return QStringLiteral("after"); }, &context,
                         [&finished](const QString &name) { finished << name; });
    QTRY_COMPARE(finished.size(), 3);
    QVERIFY(!called);
}

QTEST_MAIN(TestStoreDatabase)
#include "tst_storedatabase.moc"
