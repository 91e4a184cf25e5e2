/*
 * Drives request building, HTTP transport and reply parsing as one chain. A test stores a canned
 * reply under a method name, builds a document and passes it to the matching parser operation,
 * which sends it to the local server; the server's handler picks the reply by the method name
 * found in the body. The tests then check the results and, in several cases, the exact bytes
 * received. Server and settings file are set up once, while replies and recorded requests are
 * cleared before each run, so no test depends on another.
 */
#include "localhttpserver.h"
#include "model/velcategory.h"
#include "model/velglobalapp.h"
#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"

#include <QSettings>
#include <QtTest>

#include <memory>

// Every service operation against a real HTTP server on 127.0.0.1: the
// document that reaches the server and the results read from its reply.
namespace {
QString member(const QString &name, const QString &value)
{
    // The value goes in as given, so a caller must pass text already escaped for XML. The
    // two-argument arg fills both places in one pass, so a value containing %1 would not be
    // replaced again.
    return QStringLiteral("<member><name>%1</name><value><string>%2</string></value></member>")
        .arg(name, value);
}

QString nested(const QString &name, const QString &members)
{
    return QStringLiteral("<member><name>%1</name><value><struct>%2</struct></value></member>")
        .arg(name, members);
}

QByteArray reply(const QString &members)
{
    // The bytes must be Latin-1 because the XML declaration announces ISO-8859-1.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<methodResponse>\n"
                          " <params>\n  <param>\n   <value>\n    <struct>\n%1\n    </struct>\n"
                          "   </value>\n  </param>\n </params>\n</methodResponse>\n")
        .arg(members)
        .toLatin1();
}

QString methodOf(const QByteArray &body)
{
    // The 12 is the length of the opening tag, so start is the first character of the name; the
    // distance from there to the closing tag is the name's length.
    const qsizetype start = body.indexOf("<methodName>") + 12;
    return QString::fromLatin1(body.mid(start, body.indexOf("</methodName>") - start));
}

QByteArray appList()
{
    return reply(member("error_code", "0") + member("error_msg", "") + member("token", "TOK") +
                 nested("12", member("NAME", "Chess") + member("ICON", "/icons/12.png") +
                                  member("PRICE", "0") + member("RATE", "3.5")) +
                 nested("15", member("NAME", "Go") + member("PRICE", "4.99") +
                                  member("HAS_BOUGHT", "Y") + member("HAS_DOWNLOAD", "Y")));
}
} // namespace

class TestWsOperations : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls this before each test function and again before each data row, so an appLists
    // row starts with an empty reply table.
    void init();
    void cleanupTestCase();
    void authenticate();
    void logoutAndUpdateRate();
    void counts();
    void downloadLink();
    void appLists_data();
    void appLists();
    void categories();
    void appInfor();
    void expiredSession();

private:
    // Needs at least one request since the last clear, because last() may not be called on an
    // empty list.
    QByteArray lastBody() const { return m_server.requests().last().body; }

    QTemporaryDir m_dir;
    LocalHttpServer m_server;
    // Body to send for each method name. The handler reads it when a request arrives, so a test
    // can change a reply between two calls.
    QHash<QString, QByteArray> m_replies;
};

void TestWsOperations::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The settings file has a relative name, so the current directory must be the temporary one
    // before it is opened.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QVERIFY(m_server.listen());
    QSettings settings("VelStore.ini", QSettings::IniFormat);
    settings.setValue("store/baseUrl", m_server.baseUrl());
    settings.setValue("ws/timeoutSeconds", 10);
    settings.sync();

    m_server.setHandler([this](const LocalHttpServer::Request &request) {
        const QString method = methodOf(request.body);
        // A wrong path or a method without a reply gets a 404, so an operation receives a usable
        // answer only when its document names the method the test prepared.
        if (request.path != "/ws/server.php" || !m_replies.contains(method))
            return LocalHttpServer::status(404);
        return LocalHttpServer::xml(m_replies.value(method));
    });
}

void TestWsOperations::init()
{
    m_server.clearRequests();
    m_replies.clear();
}

void TestWsOperations::cleanupTestCase()
{
    // Leaves the temporary directory before m_dir removes it, since Windows refuses to delete a
    // process's current directory.
    QDir::setCurrent(QDir::tempPath());
}

void TestWsOperations::authenticate()
{
    m_replies["WS_Authenticate"] = reply(member("error_code", "0") + member("token", "TOK-1"));
    const QString document = wsRequestBuilder::WS_Authenticate("alice", "pa&ss");
    // Starts at a value the replies do not use, so a 0 afterwards must come from error_code.
    int code = 7;
    QString token;
    QVERIFY(wsResponseParser::WS_Authenticate(document, code, token));
    QCOMPARE(code, 0);
    QCOMPARE(token, QStringLiteral("TOK-1"));
    QCOMPARE(lastBody(), document.toLatin1());

    m_replies["WS_Authenticate"] = reply(member("error_code", "2"));
    // Drops TOK-1 from the first call; the second reply has no token, so an empty string shows
    // that nothing was filled in.
    token.clear();
    QVERIFY(!wsResponseParser::WS_Authenticate(document, code, token));
    QCOMPARE(code, 2);
    QVERIFY(token.isEmpty());
}

void TestWsOperations::logoutAndUpdateRate()
{
    // For these status-only operations the code decides the result: 5 gives false, while 1 still
    // gives true.
    m_replies["WS_Logout"] = reply(member("error_code", "5"));
    m_replies["WS_UpdateRate"] = reply(member("error_code", "1"));
    int code = 0;
    QVERIFY(!wsResponseParser::WS_Logout(wsRequestBuilder::WS_Logout("u", "t"), code));
    QCOMPARE(code, 5);
    const QString rate = wsRequestBuilder::WS_UpdateRate("u", "42", 4, "t");
    QVERIFY(wsResponseParser::WS_UpdateRate(rate, code));
    QCOMPARE(code, 1);
    QCOMPARE(lastBody(), rate.toLatin1());
}

void TestWsOperations::counts()
{
    m_replies["WS_BoughtAppsCount"] = reply(member("error_code", "0") + member("COUNT", "23"));
    // COUNT stands before error_code here and after it above, so both orders must be read.
    m_replies["WS_SearchAppsCount"] = reply(member("COUNT", "7") + member("error_code", "0"));
    int code = 9;
    int count = 0;
    QVERIFY(wsResponseParser::WS_BoughtAppsCount(wsRequestBuilder::WS_BoughtAppsCount("u", "", "t"),
                                                 code, count));
    QCOMPARE(count, 23);
    QCOMPARE(code, 0);
    const QString search = wsRequestBuilder::WS_SearchAppsCount("u", "a<b", "3", "t");
    QVERIFY(wsResponseParser::WS_SearchAppsCount(search, code, count));
    QCOMPARE(count, 7);
    QCOMPARE(lastBody(), search.toLatin1());
}

void TestWsOperations::downloadLink()
{
    // The ampersand in the URL is written as an entity, as XML demands, and the link must come
    // back with a plain one.
    m_replies["WS_GenDownloadLink"] =
        reply(member("error_code", "0") + member("url", "http://127.0.0.1/dl?k=1&amp;x=2"));
    int code = 9;
    QString link;
    QVERIFY(wsResponseParser::WS_GenDownloadLink(
        wsRequestBuilder::WS_GenDownloadLink("u", "12", "t", "UnKnown", "32-bit Operating SysTem"),
        code, link));
    QCOMPARE(code, 0);
    QCOMPARE(link, QStringLiteral("http://127.0.0.1/dl?k=1&x=2"));
}

void TestWsOperations::appLists_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("document");
    using B = wsRequestBuilder;
    QTest::newRow("WS_BoughtApps") << "WS_BoughtApps" << B::WS_BoughtApps("u", "", 21, 30, "t");
    QTest::newRow("WS_SearchApps") << "WS_SearchApps" << B::WS_SearchApps("u", "", "", 1, 10, "t");
    QTest::newRow("WS_GetTopRatedApp")
        << "WS_GetTopRatedApp" << B::WS_GetTopRatedApp("u", "3", 1, 10, "t");
    QTest::newRow("WS_GetTopDownloadedApp")
        << "WS_GetTopDownloadedApp" << B::WS_GetTopDownloadedApp("u", "3", 11, 20, "t");
    QTest::newRow("WS_GetNewestApp")
        << "WS_GetNewestApp" << B::WS_GetNewestApp("u", "", 1, 10, "t");
}

void TestWsOperations::appLists()
{
    QFETCH(QString, method);
    QFETCH(QString, document);
    m_replies[method] = appList();

    using Operation = bool (*)(const QString &, int &, QList<VelGlobalApp *> &);
    // Each row's method name must also be a key here; value() gives a null function pointer for an
    // unknown one, and the call below would use it.
    const QHash<QString, Operation> operations{
        {"WS_BoughtApps", &wsResponseParser::WS_BoughtApps},
        {"WS_SearchApps", &wsResponseParser::WS_SearchApps},
        {"WS_GetTopRatedApp", &wsResponseParser::WS_GetTopRatedApp},
        {"WS_GetTopDownloadedApp", &wsResponseParser::WS_GetTopDownloadedApp},
        {"WS_GetNewestApp", &wsResponseParser::WS_GetNewestApp}};

    int code = 9;
    QList<VelGlobalApp *> apps;
    QVERIFY(operations.value(method)(document, code, apps));
    QCOMPARE(lastBody(), document.toLatin1());
    QCOMPARE(code, 0);
    QCOMPARE(apps.size(), 2);
    QCOMPARE(apps.at(0)->id(), QStringLiteral("12"));
    // The server sent only a path; the base URL from the settings is put in front.
    QCOMPARE(apps.at(0)->iconPath(), m_server.baseUrl() + "/icons/12.png");
    // App 12 has no HAS_BOUGHT field, so its price of 0 alone makes it bought.
    QVERIFY(apps.at(0)->isBought());
    QCOMPARE(apps.at(0)->rate(), 4);
    QCOMPARE(apps.at(1)->id(), QStringLiteral("15"));
    QCOMPARE(apps.at(1)->price(), 4.99f);
    QVERIFY(apps.at(1)->isBought());
    QVERIFY(apps.at(1)->isDownloaded());
    QCOMPARE(apps.at(1)->userRate(), -1);
    qDeleteAll(apps);
}

void TestWsOperations::categories()
{
    m_replies["WS_Getcategories"] =
        reply(member("error_code", "0") +
              nested("1", member("CAT_NAME", "Games") + member("CAT_IMAGE", "/cat/1.png")) +
              nested("2", member("CAT_NAME", "Health")));
    int code = 9;
    QList<VelCategory *> categories;
    QVERIFY(wsResponseParser::WS_Getcategories(wsRequestBuilder::WS_Getcategories("u", "t"), code,
                                               categories));
    QCOMPARE(categories.size(), 2);
    QCOMPARE(categories.at(0)->name(), QStringLiteral("Games"));
    QCOMPARE(categories.at(0)->iconPath(), m_server.baseUrl() + "/cat/1.png");
    // The id is the name of the outer member, not a field inside it.
    QCOMPARE(categories.at(1)->id(), QStringLiteral("2"));
    qDeleteAll(categories);
}

void TestWsOperations::appInfor()
{
    m_replies["WS_GetAppInfor"] =
        reply(member("error_code", "0") + member("token", "t") + member("APPID", "13784") +
              member("NAME", "VelStore") + member("VERSION", "1.1.0") + member("RATE", "2.6"));
    int code = 9;
    VelGlobalApp *raw = nullptr;
    QVERIFY(wsResponseParser::WS_GetAppInfor(wsRequestBuilder::WS_GetAppInfor("u", "13784", "t"),
                                             code, raw));
    std::unique_ptr<VelGlobalApp> app(raw);
    QVERIFY(app);
    QCOMPARE(app->id(), QStringLiteral("13784"));
    QCOMPARE(app->version(), QStringLiteral("1.1.0"));
    // Without USER_RATE a single app takes its rounded rate, so 2.6 gives 3; in the lists above
    // the same gap gives -1.
    QCOMPARE(app->userRate(), 3);
}

void TestWsOperations::expiredSession()
{
    // Code 2 ends the reading at once, so the nested member that follows must not become an app.
    m_replies["WS_SearchApps"] = reply(member("error_code", "2") + nested("1", ""));
    int code = 0;
    QList<VelGlobalApp *> apps;
    QVERIFY(!wsResponseParser::WS_SearchApps(
        wsRequestBuilder::WS_SearchApps("u", "", "", 1, 10, "t"), code, apps));
    QCOMPARE(code, 2);
    QVERIFY(apps.isEmpty());
}

QTEST_GUILESS_MAIN(TestWsOperations)
#include "tst_wsoperations.moc"
