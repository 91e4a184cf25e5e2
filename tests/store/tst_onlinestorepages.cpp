/*
 * Checks the store's list pages, and the detail page opened from them, against a demo store
 * reached through a recording proxy. The pattern is mostly the same: build a page on a
 * FakeStoreHost, load it or page onwards, then compare status, title and tiles with the calls the
 * proxy recorded. A page built with the count -1 asks the store for the number of items, while a
 * page given a count skips that call. Functions that need errors or delays start a store of their
 * own, so init() selects the shared one again before each function. The last functions delete
 * pages in the middle of a load, which works because loading runs the event loop.
 */
#include "demostore.h"
#include "fakestorehost.h"
#include "messageboxanswerer.h"

#include "app/velmessagebox.h"
#include "local/thumbnailitem.h"
#include "local/velpanel.h"
#include "model/velglobalapp.h"
#include "store/appinfopage.h"
#include "store/boughtappsstorewidget.h"
#include "store/searchresultstorewidget.h"
#include "store/specialonlineappsstorewidget.h"
#include "store/toppagestorewidget.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// At ten apps to a page this makes pages of 10, 10 and 5. It also serves as the inherited count
// for pages that should not ask for one.
constexpr int CatalogueSize = 25;

int tileCount(const OnlineStoreWidget *page)
{
    int tiles = 0;
    const VelPanel *panel = page->panel();
    for (int row = 0; row < panel->rowCount(); ++row) {
        for (int column = 0; column < panel->columnCount(); ++column)
            tiles += panel->tileAt(row, column) ? 1 : 0;
    }
    return tiles;
}

// Returns the shown records in row order and skips cells that hold no VelGlobalApp. The page keeps
// ownership, so the pointers are good only until its tiles are cleared or it is deleted.
QList<VelGlobalApp *> recordsOf(const OnlineStoreWidget *page)
{
    QList<VelGlobalApp *> records;
    const VelPanel *panel = page->panel();
    for (int row = 0; row < panel->rowCount(); ++row) {
        for (int column = 0; column < panel->columnCount(); ++column) {
            if (auto *app = qobject_cast<VelGlobalApp *>(panel->appAt(row, column)))
                records.append(app);
        }
    }
    return records;
}

bool showsNoData(const OnlineStoreWidget *page)
{
    // Tests isHidden() and not isVisible(), because many pages here are never shown and a child of
    // an unshown window is not visible even when nothing hid it. A missing label counts as no
    // message.
    const auto *label = page->findChild<QLabel *>(QStringLiteral("lbNullData"));
    return label && !label->isHidden() && label->text() == QLatin1String("No data found!");
}
} // namespace

class TestOnlineStorePages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Relative file names resolve in the temporary directory from here on, so it is entered
        // before the store starts.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QVERIFY2(m_store.start(), qPrintable(m_store.error()));
        m_proxy = m_store.proxy();
        m_token = DemoStore::signIn();
        QVERIFY(!m_token.isEmpty());
    }

    void init() { QVERIFY(m_store.use()); }

    void frontPageCountsOnceAndPagesByRange()
    {
        FakeStoreHost host;
        // The last two arguments are the known item count and the page index: -1 makes the page
        // ask for the count, and 0 is the first page.
        auto *first =
            new TopPageStoreWidget(nullptr, QStringLiteral("demo"), m_token, &host, nullptr, -1, 0);
        host.follow(first);
        host.show();
        QCOMPARE(first->kind(), 128);
        QCOMPARE(first->loadPage(), 1);
        QCOMPARE(first->appCount(), CatalogueSize);
        QCOMPARE(first->pageCount(), 3);
        QVERIFY(first->path().isEmpty());
        QCOMPARE(tileCount(first), 10);
        // The count is asked before the list, and each once.
        QCOMPARE(m_proxy->serviceMethods(), QStringList({QStringLiteral("WS_SearchAppsCount"),
                                                         QStringLiteral("WS_SearchApps")}));
        const auto count = m_proxy->calls(QStringLiteral("WS_SearchAppsCount")).first();
        QVERIFY(count.parameter(QStringLiteral("pattern")).isEmpty());
        QVERIFY(count.parameter(QStringLiteral("catid")).isEmpty());
        const auto list = m_proxy->calls(QStringLiteral("WS_SearchApps")).first();
        // Ranges start at 1 and include both ends: page index i asks for i * 10 + 1 to i * 10 +
        // 10, so index 0 gives 1 to 10.
        QCOMPARE(list.parameter(QStringLiteral("from")), QStringLiteral("1"));
        QCOMPARE(list.parameter(QStringLiteral("to")), QStringLiteral("10"));

        // Empties the record so that the checks below see only the calls made by paging.
        m_proxy->clear();
        first->openPage(2);
        auto *third = qobject_cast<TopPageStoreWidget *>(host.current());
        QVERIFY(third);
        QCOMPARE(first->next(), third);
        QVERIFY(first->isHidden());
        QCOMPARE(third->currentPage(), 2);
        QCOMPARE(third->pageCount(), 3);
        // The new page inherits the count of 25 from the first one, so the list is the only call.
        QCOMPARE(m_proxy->serviceMethods(), QStringList(QStringLiteral("WS_SearchApps")));
        const auto paged = m_proxy->calls(QStringLiteral("WS_SearchApps")).first();
        QCOMPARE(paged.parameter(QStringLiteral("from")), QStringLiteral("21"));
        // The upper end is not cut to the item count: index 2 asks for 21 to 30 although the
        // catalogue ends at 25.
        QCOMPARE(paged.parameter(QStringLiteral("to")), QStringLiteral("30"));
        // Five tiles, all in the top row.
        QCOMPARE(tileCount(third), 5);
        for (int column = 0; column < 5; ++column)
            QVERIFY(third->panel()->tileAt(0, column));
        QVERIFY(!third->panel()->tileAt(1, 0));
    }

    void pageCountFollowsItemCount_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("pages");
        // An empty list still has one page. Otherwise the division by ten is rounded up, so 10
        // items fit one page and 11 need two.
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("10") << 10 << 1;
        QTest::newRow("11") << 11 << 2;
        QTest::newRow("25") << 25 << 3;
    }

    // The count a page inherits decides its pages; no count is asked.
    void pageCountFollowsItemCount()
    {
        QFETCH(int, items);
        QFETCH(int, pages);
        FakeStoreHost host;
        // Declared after the host on purpose: the page becomes a child of the host and must be
        // destroyed first, or the host would delete an object on the stack.
        TopPageStoreWidget page(nullptr, QStringLiteral("demo"), m_token, &host, nullptr, items, 0);
        QCOMPARE(page.loadPage(), 1);
        QCOMPARE(page.pageCount(), pages);
        // Covers the row with 0 items too: zero is a known count, unlike -1.
        QCOMPARE(m_proxy->count(QStringLiteral("WS_SearchAppsCount")), 0);
    }

    void rankedListsTitleAndMethod_data()
    {
        QTest::addColumn<int>("listType");
        QTest::addColumn<QString>("categoryId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("method");
        // The list type selects both the title and the service method.
        QTest::newRow("top rated") << 0 << ""
                                   << "Top Rated"
                                   << "WS_GetTopRatedApp";
        QTest::newRow("top download") << 1 << ""
                                      << "Top Download"
                                      << "WS_GetTopDownloadedApp";
        QTest::newRow("latest") << 2 << ""
                                << "Latest Apps"
                                << "WS_GetNewestApp";
        // Uses the same method as the plain download list; the category changes just the
        // categoryid parameter and the end of the title.
        QTest::newRow("in a category") << 1 << "7"
                                       << "Top Download in category Games"
                                       << "WS_GetTopDownloadedApp";
    }

    void rankedListsTitleAndMethod()
    {
        QFETCH(int, listType);
        QFETCH(QString, categoryId);
        QFETCH(QString, title);
        QFETCH(QString, method);
        FakeStoreHost host;
        auto *first = new SpecialOnlineAppsStoreWidget(nullptr, QStringLiteral("demo"), m_token,
                                                       listType, categoryId, &host, nullptr, -1, 0);
        host.follow(first);
        QCOMPARE(first->kind(), 131);
        QCOMPARE(first->loadPage(), 1);
        QCOMPARE(first->path(), title);
        // The pages always come from the whole catalogue.
        QCOMPARE(first->pageCount(), 3);
        const auto count = m_proxy->calls(QStringLiteral("WS_SearchAppsCount"));
        QCOMPARE(count.size(), 1);
        // The count call carries no category even when the list has one, which is why the page
        // count stays at 3 in the category row.
        QVERIFY(count.first().parameter(QStringLiteral("catid")).isEmpty());
        QCOMPARE(m_proxy->calls(method).first().parameter(QStringLiteral("categoryid")),
                 categoryId);

        m_proxy->clear();
        first->openPage(1);
        auto *second = qobject_cast<SpecialOnlineAppsStoreWidget *>(host.current());
        QVERIFY(second);
        QCOMPARE(second->listType(), listType);
        QCOMPARE(second->pageIndex(), 1);
        QCOMPARE(m_proxy->count(QStringLiteral("WS_SearchAppsCount")), 0);
        const auto paged = m_proxy->calls(method);
        QCOMPARE(paged.size(), 1);
        QCOMPARE(paged.first().parameter(QStringLiteral("from")), QStringLiteral("11"));
        QCOMPARE(paged.first().parameter(QStringLiteral("to")), QStringLiteral("20"));
        QCOMPARE(paged.first().parameter(QStringLiteral("categoryid")), categoryId);
        // The count covers the whole catalogue but the ranking covers one category, so index 1 is
        // offered although Games has no apps ranked 11 to 20.
        if (!categoryId.isEmpty()) {
            // Fewer ranked apps than pages: an empty page says so.
            QCOMPARE(tileCount(second), 0);
            QVERIFY(showsNoData(second));
        }
    }

    void searchTitles_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("categoryId");
        QTest::addColumn<QString>("title");
        QTest::newRow("pattern") << "mind"
                                 << ""
                                 << "Search result for pattern \"mind\"";
        QTest::newRow("category") << ""
                                  << "7"
                                  << "Category: Games";
        // With both given, the title names the pattern alone, yet the category is still sent to
        // the store.
        QTest::newRow("pattern in category") << "race"
                                             << "7"
                                             << "Search result for pattern \"race\"";
        // An id that matches no category leaves the title empty and is not an error.
        QTest::newRow("unknown category") << ""
                                          << "999"
                                          << "";
        QTest::newRow("everything") << ""
                                    << ""
                                    << "";
    }

    void searchTitles()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, categoryId);
        QFETCH(QString, title);
        FakeStoreHost host;
        SearchResultStoreWidget page(nullptr, QStringLiteral("demo"), m_token, pattern, categoryId,
                                     &host, nullptr, -1, 0);
        QCOMPARE(page.kind(), 129);
        QCOMPARE(page.loadPage(), 1);
        QCOMPARE(page.path(), title);
        // Counted per method, so that a category fetch made to find the title does not disturb the
        // check.
        for (const QString &method :
             {QStringLiteral("WS_SearchAppsCount"), QStringLiteral("WS_SearchApps")}) {
            const auto calls = m_proxy->calls(method);
            QCOMPARE(calls.size(), 1);
            QCOMPARE(calls.first().parameter(QStringLiteral("pattern")), pattern);
            QCOMPARE(calls.first().parameter(QStringLiteral("catid")), categoryId);
        }
        // Ties the message to the page's own count, so the table needs no column for the rows that
        // find nothing.
        QCOMPARE(showsNoData(&page), page.appCount() == 0);
    }

    void searchPagingRepeatsPatternAndCategory()
    {
        FakeStoreHost host;
        auto *first =
            new SearchResultStoreWidget(nullptr, QStringLiteral("demo"), m_token,
                                        QStringLiteral("e"), QString(), &host, nullptr, -1, 0);
        host.follow(first);
        QCOMPARE(first->loadPage(), 1);
        // The pattern has to match more than ten apps, or there would be no second page to open.
        QVERIFY(first->pageCount() >= 2);
        m_proxy->clear();
        first->openPage(1);
        auto *second = qobject_cast<SearchResultStoreWidget *>(host.current());
        QVERIFY(second);
        QCOMPARE(second->pattern(), QStringLiteral("e"));
        // Pattern and count both pass from page to page: the second page searches again without
        // counting again.
        QCOMPARE(m_proxy->serviceMethods(), QStringList(QStringLiteral("WS_SearchApps")));
        const auto call = m_proxy->calls(QStringLiteral("WS_SearchApps")).first();
        QCOMPARE(call.parameter(QStringLiteral("pattern")), QStringLiteral("e"));
        QCOMPARE(call.parameter(QStringLiteral("from")), QStringLiteral("11"));
    }

    void purchasedApps_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("tiles");
        QTest::newRow("all") << "demo"
                             << "demo"
                             << ""
                             << "Purchased apps" << 3;
        QTest::newRow("pattern") << "demo"
                                 << "demo"
                                 << "sleep"
                                 << "Purchased apps with pattern \"sleep\"" << 1;
        // This account has bought nothing, which covers the empty page.
        QTest::newRow("none") << "bob"
                              << "builder"
                              << ""
                              << "Purchased apps" << 0;
    }

    void purchasedApps()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, pattern);
        QFETCH(QString, title);
        QFETCH(int, tiles);
        const QString token = DemoServer::signIn(user, password);
        // Clears the record after signing in, so it holds only what the page asks for.
        m_proxy->clear();
        FakeStoreHost host;
        BoughtAppsStoreWidget page(nullptr, user, token, pattern, &host, nullptr, -1, 0);
        QCOMPARE(page.kind(), 130);
        // This page reports success as 0, where the catalogue, ranked and search pages report 1.
        QCOMPARE(page.loadPage(), 0);
        QCOMPARE(page.path(), title);
        QCOMPARE(page.pageCount(), 1);
        QCOMPARE(tileCount(&page), tiles);
        QCOMPARE(showsNoData(&page), tiles == 0);
        QCOMPARE(m_proxy->calls(QStringLiteral("WS_BoughtAppsCount"))
                     .first()
                     .parameter(QStringLiteral("pattern")),
                 pattern);
        // Does nothing in the row without purchases; the tile count above already covers that
        // case.
        for (VelGlobalApp *app : recordsOf(&page))
            QVERIFY(app->isBought());
    }

    // An expired session ends the load without a message.
    void expiredSessionGivesStatusTwo()
    {
        MessageBoxAnswerer answer(VelMessageBox::Ok);
        FakeStoreHost host;
        TopPageStoreWidget page(nullptr, QStringLiteral("demo"), QStringLiteral("stale"), &host,
                                nullptr, -1, 0);
        QCOMPARE(page.loadPage(), 2);
        QCOMPARE(answer.answered(), 0);
        QCOMPARE(tileCount(&page), 0);
    }

    void expiredSessionWhilePagingIsAnnounced()
    {
        MessageBoxAnswerer answer(VelMessageBox::Ok);
        FakeStoreHost host;
        // The page is given the full count and is never loaded itself, so the stale token first
        // reaches the store when openPage() loads the next page.
        auto *first =
            new TopPageStoreWidget(nullptr, QStringLiteral("demo"), QStringLiteral("stale"), &host,
                                   nullptr, CatalogueSize, 0);
        QSignalSpy expired(first, &OnlineStoreWidget::sessionExpired);
        QSignalSpy switched(first, &VelAppWidget::switchWidget);
        first->openPage(1);
        QCOMPARE(expired.count(), 1);
        QCOMPARE(switched.count(), 0);
        QVERIFY(!first->next());
        QCOMPARE(answer.answered(), 0);
        // The one page left is the opener. The page that failed to load must be gone by the time
        // openPage() returns.
        QCOMPARE(host.findChildren<OnlineStoreWidget *>().size(), 1);
    }

    void failureIsShownAndReported_data()
    {
        // The first row fails the opening call, the second lets the count through and fails the
        // list. Both must end in the same status, a single message and no tiles.
        QTest::addColumn<QString>("forced");
        QTest::newRow("count") << "WS_SearchAppsCount=4";
        QTest::newRow("list") << "WS_SearchApps=4";
    }

    void failureIsShownAndReported()
    {
        QFETCH(QString, forced);
        DemoStore failing;
        QVERIFY2(failing.start({QStringLiteral("--force-error"), forced}),
                 qPrintable(failing.error()));
        const QString token = DemoStore::signIn();
        MessageBoxAnswerer answer(VelMessageBox::Ok);
        FakeStoreHost host;
        TopPageStoreWidget page(nullptr, QStringLiteral("demo"), token, &host, nullptr, -1, 0);
        // The status is the code that was forced on the store.
        QCOMPARE(page.loadPage(), 4);
        QCOMPARE(answer.answered(), 1);
        QCOMPARE(answer.text(), QStringLiteral("Error! Problem occurs when requesting data!"));
        QCOMPARE(tileCount(&page), 0);
    }

    void updateFlagComparesVersionTexts()
    {
        FakeStoreHost host;
        // Installed before the pages load, because the flags are read right after each load.
        host.install(QStringLiteral("13501"), QStringLiteral("1.0"));
        host.install(QStringLiteral("13502"), QStringLiteral("2.0.1"));
        host.install(QStringLiteral("13784"), QStringLiteral("1.0.0.10B"));
        // Collects plain values keyed by app id, as the records end with their page inside the
        // loop.
        QHash<QString, bool> flags;
        for (int index = 0; index < 3; ++index) {
            TopPageStoreWidget page(nullptr, QStringLiteral("demo"), m_token, &host, nullptr,
                                    CatalogueSize, index);
            QCOMPARE(page.loadPage(), 1);
            for (VelGlobalApp *app : recordsOf(&page))
                flags.insert(app->id(), app->updateAvailable());
        }
        // Ten, ten and five tiles give 25 different ids only if the pages neither overlap nor
        // leave a gap.
        QCOMPARE(flags.size(), CatalogueSize);
        QCOMPARE(flags.value(QStringLiteral("13501")), true);
        // An installed app can also be up to date: being installed does not set the flag by
        // itself.
        QCOMPARE(flags.value(QStringLiteral("13502")), false);
        QCOMPARE(flags.value(QStringLiteral("13784")), true);
        QCOMPARE(flags.value(QStringLiteral("13503")), false);
    }

    void clearTilesAndReload()
    {
        FakeStoreHost host;
        TopPageStoreWidget page(nullptr, QStringLiteral("demo"), m_token, &host, nullptr, -1, 0);
        QCOMPARE(page.loadPage(), 1);
        QPointer<VelGlobalApp> record = recordsOf(&page).first();
        page.clearTiles();
        // Waits because the record may be deleted later through the event loop; the QPointer turns
        // null once that has happened.
        QTRY_VERIFY(!record);
        QCOMPARE(tileCount(&page), 0);
        QCOMPARE(page.loadPage(), 1);
        QCOMPARE(tileCount(&page), 10);
        // One count call for two loads: clearing the tiles drops the records but keeps the item
        // count.
        QCOMPARE(m_proxy->count(QStringLiteral("WS_SearchAppsCount")), 1);
    }

    void activatedTileOpensDetailPage()
    {
        FakeStoreHost host;
        auto *list =
            new TopPageStoreWidget(nullptr, QStringLiteral("demo"), m_token, &host, nullptr, -1, 0);
        host.follow(list);
        host.show();
        QCOMPARE(list->loadPage(), 1);
        ThumbnailItem *tile = list->panel()->tileAt(0, 1);
        QVERIFY(tile);
        // Copied before the double click, so the comparison does not depend on the tile still
        // being there.
        const QString name = tile->app()->name();
        QTest::mouseDClick(tile, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<AppInfoPage *>(host.current()));
        auto *info = qobject_cast<AppInfoPage *>(host.current());
        QCOMPARE(info->path(), name);
        QCOMPARE(info->previous(), list);
        QCOMPARE(list->next(), info);
        QVERIFY(list->isHidden());
        QCOMPARE(info->parentWidget(), &host);
    }

    // The user leaves while the page waits for the store: nothing of the
    // page is touched afterwards.
    void pageGoneWhileLoading_data()
    {
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<bool>("deferred");
        // With 350 ms for each reply, 100 ms falls into the count call and 500 ms into the list
        // call, which runs from about 350 to 700 ms. Both moments are tried with an immediate
        // delete and with disposePage().
        QTest::newRow("count, deleted") << 100 << false;
        QTest::newRow("count, disposed") << 100 << true;
        QTest::newRow("list, deleted") << 500 << false;
        QTest::newRow("list, disposed") << 500 << true;
    }

    void pageGoneWhileLoading()
    {
        QFETCH(int, afterMs);
        QFETCH(bool, deferred);
        DemoStore slow;
        QVERIFY2(slow.start({QStringLiteral("--latency-ms"), QStringLiteral("350")}),
                 qPrintable(slow.error()));
        const QString token = DemoStore::signIn();
        FakeStoreHost host;
        QPointer<OnlineStoreWidget> page =
            new SearchResultStoreWidget(nullptr, QStringLiteral("demo"), token, QString(),
                                        QStringLiteral("7"), &host, nullptr, -1, 0);
        // The lambda holds a QPointer copy, so it sees null if the page is already gone. With the
        // host as context, the timer does not fire after the host is destroyed.
        QTimer::singleShot(afterMs, &host, [page, deferred] {
            if (deferred)
                VelAppWidget::disposePage(page);
            else
                delete page.data();
        });
        // The call returns from a page that may already be deleted, so loadPage() must not touch
        // its members after the wait and has to report the abort instead.
        QCOMPARE(page->loadPage(), OnlineStoreWidget::StatusAborted);
        // After disposePage() the page may still exist for a moment, hence the wait.
        QTRY_VERIFY(!page);
    }

    void openerGoneWhileNextPageLoads()
    {
        DemoStore slow;
        QVERIFY2(slow.start({QStringLiteral("--latency-ms"), QStringLiteral("300")}),
                 qPrintable(slow.error()));
        const QString token = DemoStore::signIn();
        FakeStoreHost host;
        // The count is passed in, so openPage() makes a single list call and the 100 ms timer
        // falls inside its 300 ms delay.
        QPointer<TopPageStoreWidget> first = new TopPageStoreWidget(
            nullptr, QStringLiteral("demo"), token, &host, nullptr, CatalogueSize, 0);
        QSignalSpy switched(first.data(), &VelAppWidget::switchWidget);
        QTimer::singleShot(100, &host, [first] { VelAppWidget::disposePage(first); });
        first->openPage(1);
        // No switch may be announced once the opener is disposed of, even though the next page's
        // reply still arrives.
        QCOMPARE(switched.count(), 0);
        QTRY_VERIFY(!first);
        // The half-loaded page has no opener to show it, so it has to go as well and not stay
        // behind as a child of the host.
        QTRY_VERIFY(host.findChildren<OnlineStoreWidget *>().isEmpty());
    }

private:
    // Members are destroyed in reverse order, so the store ends before its directory is removed.
    QTemporaryDir m_dir;
    DemoStore m_store{DemoStore::Recorded};
    RecordingProxy *m_proxy = nullptr; // the store's
    QString m_token;
};

QTEST_MAIN(TestOnlineStorePages)
#include "tst_onlinestorepages.moc"
