// The operator's commands of the built program: add-app, list-apps,
// set-version and add-user against an SQLite database, their refusals of bad
// input, and a database that cannot be reached at start-up.

#include "catalogue.h"
#include "democatalogue.h"
#include "passwordhash.h"
#include "storedatabase.h"

#include <QImage>
#include <QProcess>
#include <QSqlDatabase>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace velserver;

namespace {

constexpr int WaitMs = 20000;

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run velstoreServer(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(QStringLiteral(VEL_BIN_DIR "/velstore-server"), arguments);
    process.write(input);
    process.closeWriteChannel();
    Run run;
    if (process.waitForFinished(WaitMs) && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

class TestStoreAdmin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void addAppListAndSetVersion();
    void addUserReadsThePasswordFromInput();
    void badInput_data();
    void badInput();
    void unreachableDatabaseAtStart();

private:
    QStringList location() const
    {
        return {"--db", m_dir.filePath("store.db"), "--files-dir", m_dir.filePath("files")};
    }

    QTemporaryDir m_dir;
    QString m_icon;
    QString m_shot;
    QString m_package;
};

void TestStoreAdmin::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_icon = m_dir.filePath("icon.png");
    m_shot = m_dir.filePath("shot.jpg");
    m_package = m_dir.filePath("Focus Lab.zip");
    QImage picture(48, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(m_icon, "PNG"));
    QVERIFY(picture.save(m_shot, "JPEG"));
    QVERIFY(writeFile(m_package, "PK\x03\x04 not really a zip, but a package all the same"));
    QVERIFY(writeFile(m_dir.filePath("text.png"), "not a picture"));
    QVERIFY(writeFile(m_dir.filePath("Other.zip"), "PK\x03\x04 another package"));
}

void TestStoreAdmin::addAppListAndSetVersion()
{
    const Run added =
        velstoreServer(QStringList{"add-app", "--package", m_package, "--icon", m_icon, "--name",
                                   "Focus Lab", "--screenshot", m_shot, "--screenshot", m_icon,
                                   "--category", "science", "--price", "2.50", "--version", "0.9"} +
                       location());
    QVERIFY2(added.exitCode == 0, qPrintable(added.err));
    QCOMPARE(added.out, QStringLiteral("Added app 13785 \"Focus Lab\"\n"));
    const Run listed = velstoreServer(QStringList{"list-apps"} + location());
    QCOMPARE(listed.exitCode, 0);
    QVERIFY2(listed.out.contains("13785\t0.9\t2.5\t9\t0\tFocus Lab\n"), qPrintable(listed.out));
    QVERIFY(listed.out.contains("13502\t2.0.1\t4.99\t7\t"));
    QCOMPARE(velstoreServer(QStringList{"set-version", "13785", "1.0"} + location()).exitCode, 0);

    StoreDatabase database;
    QString error;
    QVERIFY2(database.open(m_dir.filePath("store.db"), &error), qPrintable(error));
    const auto app = database.app("13785");
    QVERIFY(app);
    QCOMPARE(app->version, QStringLiteral("1.0"));
    QCOMPARE(app->priceCents, qint64(250));
    QCOMPARE(app->packageFile, QStringLiteral("Focus Lab.zip"));
    QCOMPARE(app->screenshots,
             (QStringList{"/images/shots/13785-1.jpg", "/images/shots/13785-2.png"}));
    QVERIFY(QFile::exists(m_dir.filePath("files/images/icons/13785.png")));
    QVERIFY(QFile::exists(m_dir.filePath("files/images/shots/13785-1.jpg")));
    QFile package(m_dir.filePath("files/packages/Focus Lab.zip"));
    QVERIFY(package.open(QIODevice::ReadOnly));
    QVERIFY(package.readAll().startsWith("PK"));
    // The demo catalogue came in through the same opening.
    QCOMPARE(database.apps()->size(), demoCatalogue().apps.size() + 1);
}

void TestStoreAdmin::addUserReadsThePasswordFromInput()
{
    const Run added = velstoreServer(QStringList{"add-user", "carol"} + location(), "s3cret\n");
    QVERIFY2(added.exitCode == 0, qPrintable(added.err));
    QVERIFY(!added.out.contains("s3cret"));
    StoreDatabase database;
    QString error;
    QVERIFY2(database.open(m_dir.filePath("store.db"), &error), qPrintable(error));
    const auto stored = database.credentials("carol");
    QVERIFY(stored);
    QVERIFY(stored->matches("s3cret"));
    QVERIFY(!stored->matches("s3cret\n"));
}

void TestStoreAdmin::badInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QString icon = m_dir.filePath("icon.png");
    const QString package = m_dir.filePath("Focus Lab.zip");
    QTest::newRow("no icon") << QStringList{"add-app", "--package", package, "--name", "X"}
                             << QByteArray() << 2 << "needs --package, --icon and --name";
    QTest::newRow("icon not a picture") << QStringList{"add-app",
                                                       "--package",
                                                       package,
                                                       "--name",
                                                       "X",
                                                       "--icon",
                                                       m_dir.filePath("text.png")}
                                        << QByteArray() << 2 << "is not a PNG file";
    QTest::newRow("bad price") << QStringList{"add-app", "--package", package,   "--name", "X",
                                              "--icon",  icon,        "--price", "4,99"}
                               << QByteArray() << 2 << "is not a price";
    QTest::newRow("missing package")
        << QStringList{"add-app", "--package", "/no/such.zip", "--name", "X", "--icon", icon}
        << QByteArray() << 2 << "is not a readable file";
    QTest::newRow("unknown category")
        << QStringList{"add-app", "--package",  m_dir.filePath("Other.zip"),
                       "--name",  "X",          "--icon",
                       icon,      "--category", "Cooking",
                       "--id",    "20001"}
        << QByteArray() << 1 << "there is no category Cooking";
    QTest::newRow("existing id") << QStringList{"add-app", "--package", package, "--name", "X",
                                                "--icon",  icon,        "--id",  "13501"}
                                 << QByteArray() << 1 << "there is an app 13501 already";
    QTest::newRow("unknown app") << QStringList{"set-version", "424242", "2.0"} << QByteArray() << 1
                                 << "there is no app 424242";
    QTest::newRow("version missing")
        << QStringList{"set-version", "13501"} << QByteArray() << 2 << "expected 2 argument(s)";
    QTest::newRow("existing user") << QStringList{"add-user", "demo"} << QByteArray("x\n") << 1
                                   << "the user demo exists already";
    QTest::newRow("no password") << QStringList{"add-user", "dave"} << QByteArray() << 2
                                 << "give the password as a line on standard input";
    QTest::newRow("bad user name")
        << QStringList{"add-user", "a b"} << QByteArray("x\n") << 2 << "a user name is";
    QTest::newRow("bad database") << QStringList{"list-apps", "--database", "mysql://x"}
                                  << QByteArray() << 2 << "Unknown database";
}

void TestStoreAdmin::badInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QStringList all = arguments;
    if (!arguments.contains("--database"))
        all += location();
    const Run run = velstoreServer(all, input);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // Nothing half-added: the app list is as it was.
    StoreDatabase database;
    QString error;
    QVERIFY2(database.open(m_dir.filePath("store.db"), &error), qPrintable(error));
    QVERIFY(!database.app("20001"));
    QVERIFY(!database.credentials("dave"));
}

void TestStoreAdmin::unreachableDatabaseAtStart()
{
    if (!QSqlDatabase::isDriverAvailable("QPSQL"))
        QSKIP("Qt SQL's PostgreSQL driver is missing (Debian package libqt6sql6-psql)");
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closed = probe.serverPort();
    probe.close();
    const QString url = QStringLiteral("postgresql://velstore@127.0.0.1:%1/store").arg(closed);
    const Run server =
        velstoreServer({"--port", "0", "--database", url, "--files-dir", m_dir.filePath("files")});
    QCOMPARE(server.exitCode, 1);
    QVERIFY2(server.err.contains("velstore-server: Cannot open the database " + url + ": "),
             qPrintable(server.err));
    QVERIFY(server.out.isEmpty());
}

QTEST_MAIN(TestStoreAdmin)
#include "tst_storeadmin.moc"
