/*
 * Loads the category page against a demo store and checks its tiles, its status codes and the
 * service calls it causes. One store, its recording proxy and one session token are shared by the
 * functions, and init() selects that store again because some functions start a failing store of
 * their own. The category cache is static and outlives the pages: the first two functions need it
 * empty, the third fills it, and the later ones load from it without a call.
 */
#include "demostore.h"
#include "fakestorehost.h"
#include "messageboxanswerer.h"

#include "app/velmessagebox.h"
#include "local/thumbnailitem.h"
#include "local/velpanel.h"
#include "model/velcategory.h"
#include "store/categoryliststorewidget.h"
#include "store/categoryservice.h"
#include "store/searchresultstorewidget.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The category list is fetched once per run, so this program's functions
// run in order: the failures while the list is still empty come first.
class TestCategoryListStoreWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QVERIFY2(m_store.start(), qPrintable(m_store.error()));
        m_proxy = m_store.proxy();
        m_token = DemoStore::signIn();
        QVERIFY(!m_token.isEmpty());
        // A filled cache would answer the two failure functions without a call, so their error
        // paths would not run.
        QVERIFY(CategoryService::categoryCache().isEmpty());
    }

    void init() { QVERIFY(m_store.use()); }

    void failedFetchLeavesListEmptyAndSilent()
    {
        DemoStore failing;
        QVERIFY2(
            failing.start({QStringLiteral("--force-error"), QStringLiteral("WS_Getcategories=5")}),
            qPrintable(failing.error()));
        // Signing in comes after start(), so the token belongs to the failing store and not to
        // m_store.
        const QString token = DemoStore::signIn();
        MessageBoxAnswerer answer(VelMessageBox::Ok);
        CategoryService service(QStringLiteral("demo"), token);
        QVERIFY(!service.fetchCategories());
        QVERIFY(!service.findCategory(QStringLiteral("7")));
        QVERIFY(CategoryService::categoryCache().isEmpty());
        // The service reports failure through its return value alone; the message box counted
        // further down comes from the page.
        QCOMPARE(answer.answered(), 0);

        // The page itself reports the failure.
        FakeStoreHost host;
        CategoryListStoreWidget page(nullptr, QStringLiteral("demo"), token, &host, nullptr);
        // The code forced with WS_Getcategories=5 comes back unchanged as the page's status.
        QCOMPARE(page.loadPage(), 5);
        QCOMPARE(answer.answered(), 1);
        QCOMPARE(answer.text(), QStringLiteral("Error! Problem occurs when requesting data!"));
        QVERIFY(CategoryService::categoryCache().isEmpty());
    }

    void expiredSessionWithoutMessage()
    {
        MessageBoxAnswerer answer(VelMessageBox::Ok);
        FakeStoreHost host;
        CategoryListStoreWidget page(nullptr, QStringLiteral("demo"), QStringLiteral("stale"),
                                     &host, nullptr);
        // A rejected token gives status 2 with no message box, unlike the forced error above, and
        // leaves the cache empty for the next function.
        QCOMPARE(page.loadPage(), 2);
        QCOMPARE(answer.answered(), 0);
        QVERIFY(CategoryService::categoryCache().isEmpty());
    }

    void twelveCategoriesInRowsOfFive()
    {
        FakeStoreHost host;
        CategoryListStoreWidget page(nullptr, QStringLiteral("demo"), m_token, &host, nullptr);
        QCOMPARE(page.kind(), 132);
        QCOMPARE(page.loadPage(), 0);
        // This is the fetch that fills the cache. The exact count needs a proxy record that starts
        // empty for this function, as the previous one also made a call.
        QCOMPARE(m_proxy->count(QStringLiteral("WS_Getcategories")), 1);
        QCOMPARE(page.pageCount(), 1);
        // A category page has no app count, so the value stays at -1, which the list pages take as
        // "not counted yet".
        QCOMPARE(page.appCount(), -1);
        QVERIFY(page.path().isEmpty());
        const VelPanel *panel = page.panel();
        // Twelve categories at five to a row need three rows, the last one holding two.
        QCOMPARE(panel->rowCount(), 3);
        QCOMPARE(panel->rowHeight(), 72);
        // All three rows at once, without scrolling.
        QVERIFY(panel->innerArea()->height() <= page.height());
        // Cells are numbered row by row: cell 11 is row 2, column 1 and holds the last category,
        // while cell 12 is row 2, column 2 and must be empty.
        for (int cell = 0; cell < 15; ++cell)
            QCOMPARE(bool(panel->tileAt(cell / 5, cell % 5)), cell < 12);
        QCOMPARE(panel->appAt(1, 1)->name(), QStringLiteral("Games"));
        QCOMPARE(CategoryService::categoryCache().size(), 12);
    }

    void secondOpeningAsksNothing()
    {
        FakeStoreHost host;
        CategoryListStoreWidget page(nullptr, QStringLiteral("demo"), m_token, &host, nullptr);
        QCOMPARE(page.loadPage(), 0);
        QVERIFY(page.panel()->tileAt(2, 1));
        CategoryService service(QStringLiteral("demo"), m_token);
        // The lookup goes by the id given as text. An unknown id and a name in capitals both give
        // null.
        QCOMPARE(service.findCategory(QStringLiteral("9"))->name(), QStringLiteral("Science"));
        QVERIFY(!service.findCategory(QStringLiteral("99")));
        QVERIFY(!service.findCategory(QStringLiteral("GAMES")));
        QVERIFY(m_proxy->serviceMethods().isEmpty());
    }

    // The records belong to the shared list: a page's reload or end does
    // not take them.
    void clearingOrClosingKeepsSharedRecords()
    {
        // Index 6 is the tile at row 1, column 1 (1 * 5 + 1). The QPointer turns null if the
        // record is deleted, which makes the later checks meaningful.
        QPointer<VelCategory> games = CategoryService::categoryCache().value(6);
        QVERIFY(games);
        {
            FakeStoreHost host;
            auto *page = new CategoryListStoreWidget(nullptr, QStringLiteral("demo"), m_token,
                                                     &host, nullptr);
            QCOMPARE(page->loadPage(), 0);
            page->clearTiles();
            QVERIFY(!page->panel()->tileAt(0, 0));
            QCOMPARE(page->loadPage(), 0);
            QCOMPARE(page->panel()->appAt(1, 1), games.data());
            delete page;
        }
        // Runs pending deleteLater() calls at once, so a record that the page had merely scheduled
        // for deletion would be gone before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(games);
        QCOMPARE(CategoryService::categoryCache().size(), 12);
    }

    void categoryTileOpensItsApps()
    {
        FakeStoreHost host;
        auto *page =
            new CategoryListStoreWidget(nullptr, QStringLiteral("demo"), m_token, &host, nullptr);
        host.follow(page);
        host.show();
        QCOMPARE(page->loadPage(), 0);
        m_proxy->clear();
        ThumbnailItem *games = page->panel()->tileAt(1, 1);
        QTest::mouseDClick(games, Qt::LeftButton);
        // The wait runs the event loop until the host shows the new page, so the switch need not
        // be complete when the double click returns.
        QTRY_VERIFY(qobject_cast<SearchResultStoreWidget *>(host.current()));
        auto *apps = qobject_cast<SearchResultStoreWidget *>(host.current());
        QCOMPARE(apps->path(), QStringLiteral("Category: Games"));
        QCOMPARE(apps->categoryId(), QStringLiteral("7"));
        QVERIFY(apps->pattern().isEmpty());
        QCOMPARE(apps->previous(), page);
        QCOMPARE(page->next(), apps);
        QVERIFY(page->isHidden());
        const auto call = m_proxy->calls(QStringLiteral("WS_SearchApps")).first();
        QCOMPARE(call.parameter(QStringLiteral("catid")), QStringLiteral("7"));
        QVERIFY(call.parameter(QStringLiteral("pattern")).isEmpty());
        QCOMPARE(m_proxy->count(QStringLiteral("WS_Getcategories")), 0);
    }

    void failingCategoryKeepsCategoriesShown()
    {
        DemoStore failing;
        QVERIFY2(failing.start(
                     {QStringLiteral("--force-error"), QStringLiteral("WS_SearchAppsCount=4")}),
                 qPrintable(failing.error()));
        const QString token = DemoStore::signIn();
        FakeStoreHost host;
        auto *page =
            new CategoryListStoreWidget(nullptr, QStringLiteral("demo"), token, &host, nullptr);
        host.follow(page);
        host.show();
        // Succeeds although the store is failing: the categories come from the cache, and the
        // forced error hits the app count asked for later.
        QCOMPARE(page->loadPage(), 0);
        QSignalSpy switched(page, &VelAppWidget::switchWidget);
        MessageBoxAnswerer answer(VelMessageBox::Ok);
        page->showInfor(page->panel()->appAt(1, 1));
        QCOMPARE(answer.answered(), 1);
        QCOMPARE(answer.text(), QStringLiteral("Error! Problem occurs when requesting data!"));
        QCOMPARE(switched.count(), 0);
        QVERIFY(!page->next());
        QVERIFY(page->isVisible());
        // The result page created for the category must be gone already, not left behind as a
        // hidden child of the host.
        QCOMPARE(host.findChildren<SearchResultStoreWidget *>().size(), 0);
    }

    void expiredSessionOnCategoryIsAnnounced()
    {
        FakeStoreHost host;
        auto *page = new CategoryListStoreWidget(nullptr, QStringLiteral("demo"),
                                                 QStringLiteral("stale"), &host, nullptr);
        QCOMPARE(page->loadPage(), 0); // from the shared list, no call
        QSignalSpy expired(page, &OnlineStoreWidget::sessionExpired);
        // The stale token is first noticed here, when the category's apps are requested.
        page->showInfor(page->panel()->appAt(0, 0));
        QCOMPARE(expired.count(), 1);
        QVERIFY(!page->next());
    }

private:
    QTemporaryDir m_dir;
    DemoStore m_store{DemoStore::Recorded};
    RecordingProxy *m_proxy = nullptr; // the store's
    QString m_token;
};

QTEST_MAIN(TestCategoryListStoreWidget)
#include "tst_categoryliststorewidget.moc"
