#include "demostore.h"
#include "model/velcategory.h"
#include "model/velglobalapp.h"
#include "ws/storeurls.h"
#include "ws/systeminfo.h"
#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"

#include <QPixmap>
#include <QtTest>

#include <memory>

// The thirteen service operations against the project's demo store, and
// store records loading their pictures from it.
namespace {
using B = wsRequestBuilder;
using P = wsResponseParser;

struct Apps
{
    QList<VelGlobalApp *> list;
    ~Apps() { qDeleteAll(list); }
};
} // namespace

class TestWsDemoStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusedSignIn();
    void categories();
    void searchAndRankedLists_data();
    void searchAndRankedLists();
    void boughtApps();
    void appInfor();
    void downloadLinkAndRate();
    void recordsLoadPictures();
    void logoutEndsTheSession();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    DemoStore m_store;
    QString m_token;
};

void TestWsDemoStore::initTestCase()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    QVERIFY2(m_store.start(), qPrintable(m_store.error()));

    int code = 99;
    QVERIFY(P::WS_Authenticate(B::WS_Authenticate("demo", "demo"), code, m_token));
    QVERIFY(code <= 1);
    QVERIFY(!m_token.isEmpty());
}

void TestWsDemoStore::cleanupTestCase()
{
    m_store.server().stop();
    QDir::setCurrent(QDir::tempPath());
}

void TestWsDemoStore::refusedSignIn()
{
    int code = 0;
    QString token;
    QVERIFY(!P::WS_Authenticate(B::WS_Authenticate("demo", "wrong"), code, token));
    QCOMPARE(code, 2);
    QVERIFY(token.isEmpty());
}

void TestWsDemoStore::categories()
{
    int code = 9;
    QList<VelCategory *> categories;
    QVERIFY(P::WS_Getcategories(B::WS_Getcategories("demo", m_token), code, categories));
    QVERIFY(code <= 1);
    QVERIFY(!categories.isEmpty());
    for (const VelCategory *category : categories) {
        QVERIFY(!category->id().isEmpty());
        QVERIFY(!category->name().isEmpty());
    }
    qDeleteAll(categories);
}

void TestWsDemoStore::searchAndRankedLists_data()
{
    QTest::addColumn<QString>("method");
    for (const char *method :
         {"WS_SearchApps", "WS_GetTopRatedApp", "WS_GetTopDownloadedApp", "WS_GetNewestApp"})
        QTest::newRow(method) << method;
}

void TestWsDemoStore::searchAndRankedLists()
{
    QFETCH(QString, method);
    int code = 9;
    int count = 0;
    QVERIFY(P::WS_SearchAppsCount(B::WS_SearchAppsCount("demo", "", "", m_token), code, count));
    QVERIFY(code <= 1);
    QVERIFY(count > 10);

    Apps first;
    Apps second;
    bool ok = false;
    if (method == "WS_SearchApps") {
        ok = P::WS_SearchApps(B::WS_SearchApps("demo", "", "", 1, 10, m_token), code, first.list) &&
             P::WS_SearchApps(B::WS_SearchApps("demo", "", "", 11, 20, m_token), code, second.list);
    } else {
        using Operation = bool (*)(const QString &, int &, QList<VelGlobalApp *> &);
        using Builder = QString (*)(const QString &, const QString &, int, int, const QString &);
        const QHash<QString, QPair<Builder, Operation>> calls{
            {"WS_GetTopRatedApp", {&B::WS_GetTopRatedApp, &P::WS_GetTopRatedApp}},
            {"WS_GetTopDownloadedApp", {&B::WS_GetTopDownloadedApp, &P::WS_GetTopDownloadedApp}},
            {"WS_GetNewestApp", {&B::WS_GetNewestApp, &P::WS_GetNewestApp}}};
        const auto call = calls.value(method);
        ok = call.second(call.first("demo", "", 1, 10, m_token), code, first.list) &&
             call.second(call.first("demo", "", 11, 20, m_token), code, second.list);
    }
    QVERIFY(ok);
    QVERIFY(code <= 1);
    QCOMPARE(first.list.size(), 10);
    QVERIFY(!second.list.isEmpty());
    QStringList ids;
    for (const VelGlobalApp *app : first.list + second.list) {
        QVERIFY(!app->id().isEmpty());
        QVERIFY(!app->name().isEmpty());
        QVERIFY(app->iconPath().startsWith(m_store.baseUrl() + "/"));
        ids << app->id();
    }
    ids.removeDuplicates();
    QCOMPARE(ids.size(), first.list.size() + second.list.size()); // pages do not overlap
}

void TestWsDemoStore::boughtApps()
{
    int code = 9;
    int count = 0;
    QVERIFY(P::WS_BoughtAppsCount(B::WS_BoughtAppsCount("demo", "", m_token), code, count));
    QVERIFY(code <= 1);
    QVERIFY(count > 0);
    Apps bought;
    QVERIFY(P::WS_BoughtApps(B::WS_BoughtApps("demo", "", 1, 10, m_token), code, bought.list));
    QCOMPARE(bought.list.size(), qMin(count, 10));
    for (const VelGlobalApp *app : bought.list)
        QVERIFY(app->isBought());
}

void TestWsDemoStore::appInfor()
{
    int code = 9;
    VelGlobalApp *raw = nullptr;
    QVERIFY(P::WS_GetAppInfor(B::WS_GetAppInfor("demo", "13784", m_token), code, raw));
    std::unique_ptr<VelGlobalApp> app(raw);
    QVERIFY(code <= 1);
    QVERIFY(app);
    QCOMPARE(app->id(), QStringLiteral("13784"));
    QVERIFY(!app->version().isEmpty());
}

void TestWsDemoStore::downloadLinkAndRate()
{
    Apps bought;
    int code = 9;
    QVERIFY(P::WS_BoughtApps(B::WS_BoughtApps("demo", "", 1, 10, m_token), code, bought.list));
    QVERIFY(!bought.list.isEmpty());
    const QString appId = bought.list.first()->id();

    SystemInfo info;
    QString link;
    QVERIFY(P::WS_GenDownloadLink(
        B::WS_GenDownloadLink("demo", appId, m_token, info.osVersion(), info.bits()), code, link));
    QVERIFY(code <= 1);
    QVERIFY(StoreUrls::isWebAddress(link));

    QVERIFY(P::WS_UpdateRate(B::WS_UpdateRate("demo", appId, 3, m_token), code));
    QVERIFY(code <= 1);
}

void TestWsDemoStore::recordsLoadPictures()
{
    Apps apps;
    int code = 9;
    QVERIFY(P::WS_SearchApps(B::WS_SearchApps("demo", "", "", 1, 3, m_token), code, apps.list));
    QVERIFY(!apps.list.isEmpty());
    VelGlobalApp *app = apps.list.first();

    QSignalSpy iconLoaded(app, &VelApp::iconLoadedEvent);
    QVERIFY(!app->rawIcon());
    QVERIFY(iconLoaded.wait(10000));
    QCOMPARE(app->rawIcon()->size(), QSize(48, 48));

    if (app->screenshotPaths().isEmpty())
        QSKIP("the first app has no screenshots");
    QSignalSpy shot(app, &VelGlobalApp::screenshotLoadedEvent);
    const int expected = int(app->screenshots().size());
    QVERIFY(expected > 0);
    QTRY_COMPARE_WITH_TIMEOUT(shot.size(), expected, 10000);
    for (QPixmap *pixmap : app->screenshots())
        QVERIFY(pixmap && !pixmap->isNull());
}

void TestWsDemoStore::logoutEndsTheSession()
{
    int code = 9;
    QString token;
    QVERIFY(P::WS_Authenticate(B::WS_Authenticate("bob", "builder"), code, token));
    QVERIFY(P::WS_Logout(B::WS_Logout("bob", token), code));
    QVERIFY(code <= 1);
    int count = 0;
    QVERIFY(!P::WS_SearchAppsCount(B::WS_SearchAppsCount("bob", "", "", token), code, count));
    QCOMPARE(code, 2);
}

QTEST_MAIN(TestWsDemoStore)
#include "tst_wsdemostore.moc"
