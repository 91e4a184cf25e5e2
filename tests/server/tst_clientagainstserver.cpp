// The client's own service layer (request builder, transport, reply parser)
// against the demo store, so the two sides are known to agree.

#include "catalogbuilder.h"
#include "democatalogue.h"
#include "serveroptions.h"
#include "storeserver.h"

#include "model/velcategory.h"
#include "model/velglobalapp.h"
#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace velserver;

// Each test gets a fresh server, database and working directory from init(), while the built
// catalogue files are shared. The process-wide current directory is changed during a test, so
// these tests must not run in parallel within one process.
class TestClientAgainstServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signInAndVersion();
    void frontPageRecords();
    void categoriesAndRankedLists();
    void downloadLinkAndExpiry();

private:
    QString signIn();

    QTemporaryDir m_files;
    std::unique_ptr<QTemporaryDir> m_work;
    // Declared after m_work and so destroyed before it: the server goes away before the directory
    // that holds its database.
    std::unique_ptr<StoreServer> m_server;
    QString m_previousDir;
};

void TestClientAgainstServer::initTestCase()
{
    QString error;
    // Runs once for all tests; init() only points each new server at the result.
    QVERIFY2(CatalogBuilder(m_files.path()).build(demoCatalogue(), &error), qPrintable(error));
    m_previousDir = QDir::currentPath();
}

void TestClientAgainstServer::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    // Port 0 lets the system pick a free port, so the address is known only after start() and is
    // read from baseUrl().
    ParsedOptions parsed = parseServerOptions(
        {"--port", "0", "--db", m_work->filePath("store.db"), "--files-dir", m_files.path()});
    QVERIFY(parsed.ok);
    m_server = std::make_unique<StoreServer>(parsed.options);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    // The settings file name below is relative, so this must come first. The file then lands in
    // the test's own directory and not where the run was started.
    QVERIFY(QDir::setCurrent(m_work->path()));
    QSettings settings("VelStore.ini", QSettings::IniFormat);
    settings.setValue("store/baseUrl", m_server->baseUrl());
}

void TestClientAgainstServer::cleanup()
{
    // Leave the directory before it is removed, and stop the server before its database file goes.
    // Resetting an empty pointer does nothing, so this also works after init() failed early.
    QDir::setCurrent(m_previousDir);
    m_server.reset();
    m_work.reset();
}

// Returns an empty string when signing in fails. The code starts at 99 so that a parser that
// leaves it untouched counts as failure; 0 and 1 both count as success.
QString TestClientAgainstServer::signIn()
{
    int code = 99;
    QString token;
    wsResponseParser::WS_Authenticate(wsRequestBuilder::WS_Authenticate("demo", "demo"), code,
                                      token);
    return code <= 1 ? token : QString();
}

void TestClientAgainstServer::signInAndVersion()
{
    int code = 99;
    QString token;
    wsResponseParser::WS_Authenticate(wsRequestBuilder::WS_Authenticate("demo", "nope"), code,
                                      token);
    // A wrong password gives 2, the code that a logged-out token also gets in
    // downloadLinkAndExpiry.
    QCOMPARE(code, 2);
    token = signIn();
    QVERIFY(!token.isEmpty());
    VelGlobalApp *app = nullptr;
    wsResponseParser::WS_GetAppInfor(wsRequestBuilder::WS_GetAppInfor("demo", "13784", token), code,
                                     app);
    // Takes the object before the checks, because a failed QCOMPARE returns from the function at
    // once.
    std::unique_ptr<VelGlobalApp> owned(app);
    QCOMPARE(code, 0);
    QVERIFY(app);
    QCOMPARE(app->id(), QStringLiteral("13784"));
    QCOMPARE(app->version(), QStringLiteral("1.0.0.10b"));
}

void TestClientAgainstServer::frontPageRecords()
{
    const QString token = signIn();
    int code = 99;
    // Starts at a value no count can have, so an untouched variable cannot pass.
    int count = -1;
    wsResponseParser::WS_SearchAppsCount(
        wsRequestBuilder::WS_SearchAppsCount("demo", "", "", token), code, count);
    QCOMPARE(code, 0);
    QCOMPARE(count, 25);
    QList<VelGlobalApp *> apps;
    // Both ends of the range are included: 11 to 20 gives 20 - 11 + 1 = 10 of the 25 records.
    wsResponseParser::WS_SearchApps(wsRequestBuilder::WS_SearchApps("demo", "", "", 11, 20, token),
                                    code, apps);
    // Frees the list on every way out, including the early return of a failed check.
    const auto freeApps = qScopeGuard([&] { qDeleteAll(apps); });
    QCOMPARE(code, 0);
    QCOMPARE(apps.size(), 10);
    VelGlobalApp *racer = apps.at(1);
    QCOMPARE(racer->id(), QStringLiteral("13502"));
    QCOMPARE(racer->name(), QStringLiteral("Mind Racer"));
    // The picture address carries the port picked at start, so it is built from baseUrl() and not
    // written out.
    QCOMPARE(racer->iconPath(), m_server->baseUrl() + "/images/icons/13502.png");
    QCOMPARE(racer->price(), 4.99f);
    QVERIFY(racer->isBought());
    QVERIFY(racer->isDownloaded());
    QCOMPARE(racer->userRate(), 4);
    QCOMPARE(racer->rate(), 5);
    QCOMPARE(racer->categoryId(), QStringLiteral("7"));
    QCOMPARE(racer->createdDate().date(), QDate(2013, 6, 2));
    QVERIFY(racer->description().contains("<b>12 tracks</b>"));
    VelGlobalApp *mood = apps.at(2);
    QCOMPARE(mood->price(), 0.0f);
    QVERIFY(mood->isBought());
}

void TestClientAgainstServer::categoriesAndRankedLists()
{
    const QString token = signIn();
    int code = 99;
    QList<VelCategory *> categories;
    wsResponseParser::WS_Getcategories(wsRequestBuilder::WS_Getcategories("demo", token), code,
                                       categories);
    const auto freeCategories = qScopeGuard([&] { qDeleteAll(categories); });
    QCOMPARE(code, 0);
    QCOMPARE(categories.size(), 12);
    QCOMPARE(categories.at(6)->name(), QStringLiteral("Games"));
    // List positions start at 0 and this category's picture number is 7, hence index 6 beside
    // 7.png.
    QCOMPARE(categories.at(6)->iconPath(), m_server->baseUrl() + "/images/categories/7.png");

    QList<VelGlobalApp *> apps;
    // Asks for places 1 to 10 in category 7, which holds fewer: the list is simply shorter.
    wsResponseParser::WS_GetNewestApp(wsRequestBuilder::WS_GetNewestApp("demo", "7", 1, 10, token),
                                      code, apps);
    const auto freeApps = qScopeGuard([&] { qDeleteAll(apps); });
    QCOMPARE(code, 0);
    QCOMPARE(apps.size(), 2);
    QCOMPARE(apps.at(0)->id(), QStringLiteral("13514"));
}

void TestClientAgainstServer::downloadLinkAndExpiry()
{
    const QString token = signIn();
    int code = 99;
    QString link;
    wsResponseParser::WS_GenDownloadLink(
        wsRequestBuilder::WS_GenDownloadLink("demo", "13511", token, "UnKnown", "32-bit"), code,
        link);
    // This application is refused with 5, while the next call with the same token succeeds, so the
    // refusal concerns the application and not the session.
    QCOMPARE(code, 5);
    wsResponseParser::WS_GenDownloadLink(
        wsRequestBuilder::WS_GenDownloadLink("demo", "13501", token, "UnKnown", "32-bit"), code,
        link);
    QCOMPARE(code, 0);
    QVERIFY(link.startsWith(m_server->baseUrl() + "/ws/download.php?ticket="));

    wsResponseParser::WS_Logout(wsRequestBuilder::WS_Logout("demo", token), code);
    QCOMPARE(code, 0);
    int count = -1;
    wsResponseParser::WS_BoughtAppsCount(wsRequestBuilder::WS_BoughtAppsCount("demo", "", token),
                                         code, count);
    // The token was good until the logout above; afterwards the same text is refused.
    QCOMPARE(code, 2);
}

QTEST_MAIN(TestClientAgainstServer)
#include "tst_clientagainstserver.moc"
