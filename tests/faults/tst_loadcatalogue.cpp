/*
 * Drives the main view through a list of 1,000 pages and through a search of the home grid, then
 * compares tile names, page buttons and recorded requests with values computed from the same
 * constants. The store is a local HTTP server whose handler makes up each reply from the request
 * body; the installed apps come from a registry file saved in the working directory. Every data
 * row starts in an empty temporary directory with no view. Settings or registry must be written
 * there before the view is built.
 */
#include "demoserver.h"
#include "local/localsearchappwidget.h"
#include "local/pagebutton.h"
#include "local/pagebuttons.h"
#include "local/searchbar.h"
#include "local/searchbox.h"
#include "local/thumbnailitem.h"
#include "local/velfavpanel.h"
#include "local/velpanel.h"
#include "localhttpserver.h"
#include "model/storexml.h"
#include "model/vellocalapp.h"
#include "store/toppagestorewidget.h"
#include "storesignin.h"
#include "view/mainview.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Large amounts through the main view: a store catalogue of 10,000 apps,
// paged 10 at a time behind at most 30 page buttons, and a local search over
// the 45 apps that fill the three home grid pages.
namespace {
// Both the count the store reports and the end of its list, so the two cannot disagree. It is a
// multiple of PageSize, which lets the tests divide without rounding.
constexpr int CatalogueSize = 10000;
constexpr int PageSize = 10;
constexpr int InstalledApps = 45;

QString member(const QString &name, const QString &value)
{
    // The value goes in unescaped, which lets appList() nest a whole struct in it. Plain text
    // passed here must therefore hold no markup characters. The two-argument arg() fills both
    // places in one pass, so a "%1" inside a name is left alone.
    return QStringLiteral("<member><name>%1</name><value>%2</value></member>").arg(name, value);
}

QString reply(const QString &members)
{
    // Each reply carries error code 0, even one with no members of its own.
    return QStringLiteral("<methodResponse><params><param><value><struct>") +
           member(QStringLiteral("error_code"), QStringLiteral("0")) + members +
           QStringLiteral("</struct></value></param></params></methodResponse>");
}

QString catalogueName(int number)
{
    // Used by the store's replies and by verifyTiles(), so a change of wording stays consistent.
    return QStringLiteral("Catalogue app %1").arg(number);
}

// Apps number from to to of the catalogue, as the store lists them.
QString appList(int from, int to)
{
    // Numbers start at 1 and both ends are included; a range reaching past the catalogue is cut
    // off at CatalogueSize.
    QString members;
    for (int n = from; n <= to && n <= CatalogueSize; ++n) {
        const QString fields =
            member(QStringLiteral("NAME"), catalogueName(n)) +
            member(QStringLiteral("EXE_NAME"), QStringLiteral("App%1.exe").arg(n)) +
            member(QStringLiteral("DESCRIPTION"), QStringLiteral("Number %1").arg(n)) +
            member(QStringLiteral("VERSION"), QStringLiteral("1.0")) +
            member(QStringLiteral("PRICE"), QStringLiteral("0")) +
            member(QStringLiteral("RATE"), QString::number(n % 6)) +
            member(QStringLiteral("CATID"), QStringLiteral("1")) +
            member(QStringLiteral("HAS_BOUGHT"), QStringLiteral("Y"));
        // The member name is the app's key. The offset gives keys 100001 to 110000, all six digits
        // long, so their order as text is also their order as numbers.
        members += member(QString::number(100000 + n),
                          QStringLiteral("<struct>") + fields + QStringLiteral("</struct>"));
    }
    return members;
}

int parameter(const QByteArray &body, const char *name)
{
    // The whole name element is matched, so "to" does not hit a longer name such as "token".
    // Without a match captured(1) is empty and the result is 0.
    const QRegularExpression pattern(
        QStringLiteral("<name>%1</name>\\s*<value>\\s*<string>(\\d+)</string>")
            .arg(QLatin1String(name)));
    return pattern.match(QString::fromLatin1(body)).captured(1).toInt();
}

// The installed apps of the local search: three full grid pages; every
// fourth mentions a "Pad" in its description.
QString installedName(int i)
{
    // Padded to two digits: 7 gives "Local app 07".
    return QStringLiteral("Local app %1").arg(i, 2, 10, QLatin1Char('0'));
}
} // namespace

class TestLoadCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(m_dir->path()));
    }

    void cleanup()
    {
        // The view goes first, while its server and directory still exist. The working directory
        // is left before it is removed.
        m_view.reset();
        m_store.reset();
        QDir::setCurrent(QDir::tempPath());
        m_dir.reset();
    }

    void largeCatalogue_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("byButton");
        // Pages count from 0, so the 30 buttons reach pages 0 to 29 and the last page is 10000 /
        // 10 - 1 = 999.
        QTest::newRow("second page") << 1 << true;
        QTest::newRow("15th page") << 14 << true;
        QTest::newRow("last button") << 29 << true;
        QTest::newRow("page 500") << 499 << false;
        QTest::newRow("last page") << CatalogueSize / PageSize - 1 << false;
    }

    void largeCatalogue()
    {
        QFETCH(int, page);
        QFETCH(bool, byButton);
        startStore();
        signIn();
        auto *front = qobject_cast<TopPageStoreWidget *>(m_view->currentPage());
        QVERIFY(front);
        QCOMPARE(front->pageCount(), CatalogueSize / PageSize);
        QCOMPARE(m_view->pageButtons()->buttonCount(), MainView::MaxPageButtons);
        QVERIFY(!m_view->pageButtons()->isHidden());
        verifyTiles(front, 0);

        // Drops the sign-in traffic, so that the request list below holds just what opening the
        // page caused.
        m_store->clearRequests();
        if (byButton) {
            QTest::mouseClick(m_view->pageButtons()->button(page), Qt::LeftButton);
            QCOMPARE(m_view->pageButtons()->currentButton(), page);
        } else {
            // No button leads past the 30th page; the list still opens there.
            front->openPage(page);
        }
        // Nothing waits here: the new page has to be current when the click or openPage() returns.
        auto *shown = qobject_cast<TopPageStoreWidget *>(m_view->currentPage());
        QVERIFY(shown && shown != front);
        QCOMPARE(shown->currentPage(), page);
        QCOMPARE(shown->previous(), front);
        verifyTiles(shown, page);
        // One list request for exactly that page; the count is not asked again.
        const QList<LocalHttpServer::Request> calls = m_store->requests();
        QCOMPARE(calls.size(), 1);
        QVERIFY(calls.first().body.contains("WS_SearchApps<"));
        // Page 14 asks for 141 to 150.
        QCOMPARE(parameter(calls.first().body, "from"), page * PageSize + 1);
        QCOMPARE(parameter(calls.first().body, "to"), (page + 1) * PageSize);
        QCOMPARE(m_view->pageButtons()->buttonCount(), MainView::MaxPageButtons);
        QVERIFY(!m_view->isNavigationLocked());
    }

    // A search among 45 installed apps lists every match in grid order, on
    // pages of 10.
    void localSearchOverInstalledApps_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("step"); // every step-th installed app matches
        // The pattern differs in case from the stored names, so this row also covers
        // case-insensitive matching.
        QTest::newRow("all") << "LOCAL APP" << 1;
        // The step must agree with the i % 4 in writeInstalledApps(): apps 0, 4, ... 44 match, 12
        // in all.
        QTest::newRow("in descriptions") << "pad" << 4;
    }

    void localSearchOverInstalledApps()
    {
        QFETCH(QString, pattern);
        QFETCH(int, step);
        writeInstalledApps();
        m_view = std::make_unique<MainView>(nullptr);
        m_view->resize(MainView::ViewWidth, MainView::ViewHeight);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QApplication::setActiveWindow(m_view.get());
        // Shows that the registry was read completely before the search relies on it.
        for (int page = 0; page < MainView::GridPageCount; ++page)
            QVERIFY(m_view->gridPage(page)->isFull());

        SearchBox *box = m_view->searchBar()->searchBox();
        box->setFocus();
        QTest::keyClicks(box, pattern);
        QTest::keyClick(box, Qt::Key_Return);
        auto *results = qobject_cast<LocalSearchAppWidget *>(m_view->currentPage());
        QVERIFY(results);

        QStringList expected;
        for (int i = 0; i < InstalledApps; i += step)
            expected << installedName(i);
        QStringList found;
        for (VelApp *app : m_view->localSearchResults())
            found << app->name();
        QCOMPARE(found, expected);
        // Rounds up: 45 matches give 54 / 10 = 5 pages, 12 give 21 / 10 = 2.
        const int pages = int(expected.size() + PageSize - 1) / PageSize;
        QCOMPARE(results->pageCount(), pages);
        QCOMPARE(m_view->pageButtons()->buttonCount(), pages > 1 ? pages : 1);

        // Every page of results shows its part of the list.
        QStringList shown = tileNames(results);
        // The first page's names are already in the list, so the clicks start at the second
        // button.
        for (int page = 1; page < pages; ++page) {
            QTest::mouseClick(m_view->pageButtons()->button(page), Qt::LeftButton);
            VelAppWidget *current = m_view->currentPage();
            QVERIFY(current && current->currentPage() == page);
            shown += tileNames(current);
        }
        QCOMPARE(shown, expected);
    }

private:
    void startStore()
    {
        // The server must listen before its address can be written to the settings, and the
        // handler is in place before the view exists to send anything.
        m_store = std::make_unique<LocalHttpServer>();
        QVERIFY(m_store->listen());
        QVERIFY(DemoServer::writeSettings(m_store->baseUrl()));
        m_store->setHandler([](const LocalHttpServer::Request &request) {
            const QByteArray &body = request.body;
            // The "<" after each method name ends the match, so "WS_SearchApps<" does not also
            // catch WS_SearchAppsCount.
            if (body.contains("WS_Authenticate<"))
                return LocalHttpServer::xml(reply(member(QStringLiteral("token"), "t")));
            // Reports the client's own version, so no update question interrupts the sign-in.
            if (body.contains("WS_GetAppInfor<"))
                return LocalHttpServer::xml(reply(
                    member(QStringLiteral("VERSION"), QLatin1String(MainView::ClientVersion))));
            if (body.contains("WS_SearchAppsCount<"))
                return LocalHttpServer::xml(
                    reply(member(QStringLiteral("COUNT"), QString::number(CatalogueSize))));
            if (body.contains("WS_SearchApps<"))
                return LocalHttpServer::xml(
                    reply(appList(parameter(body, "from"), parameter(body, "to"))));
            return LocalHttpServer::xml(reply(QString()));
        });
        m_view = std::make_unique<MainView>(nullptr);
        m_view->resize(MainView::ViewWidth, MainView::ViewHeight);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QApplication::setActiveWindow(m_view.get());
    }

    // A failed QVERIFY leaves only this helper, which is why the test checks the front page itself
    // before using it.
    void signIn() { QVERIFY(StoreSignIn::signInAsDemo(m_view.get())); }

    static void verifyTiles(OnlineStoreWidget *page, int index)
    {
        QStringList expected;
        for (int n = index * PageSize + 1; n <= (index + 1) * PageSize; ++n)
            expected << catalogueName(n);
        QStringList names;
        // Looks at 20 cells, five to a row, though a page holds 10: surplus tiles would lengthen
        // the list and fail the comparison. Empty cells are skipped.
        for (int i = 0; i < 2 * PageSize; ++i) {
            if (ThumbnailItem *tile = page->panel()->tileAt(i / 5, i % 5))
                names << tile->app()->name();
        }
        QCOMPARE(names, expected);
    }

    static QStringList tileNames(VelAppWidget *page)
    {
        QStringList names;
        const QList<ThumbnailItem *> tiles = page->findChildren<ThumbnailItem *>();
        QList<ThumbnailItem *> ordered = tiles;
        // findChildren() does not promise screen order, so tiles are sorted by row, then by
        // column. Positions are relative to the parent, so this counts on the tiles sharing one.
        std::sort(ordered.begin(), ordered.end(), [](ThumbnailItem *a, ThumbnailItem *b) {
            return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
        });
        for (ThumbnailItem *tile : std::as_const(ordered))
            names << tile->app()->name();
        return names;
    }

    // 45 installed apps, 15 on each home grid page.
    static void writeInstalledApps()
    {
        StoreXml xml;
        // Owns the apps, of which the registry is handed plain pointers; they must live until
        // save() has run.
        std::vector<std::unique_ptr<VelLocalApp>> apps;
        for (int i = 0; i < InstalledApps; ++i) {
            StoreXml::Record r;
            r.id = QString::number(20000 + i);
            r.name = installedName(i);
            r.version = QStringLiteral("1.0");
            r.dirPath = QStringLiteral("/nowhere/") + r.id;
            r.exeName = QStringLiteral("run.exe");
            r.description = i % 4 == 0 ? QStringLiteral("Draws on a Pad") : QStringLiteral("Plain");
            // Apps 0 to 14 go on page 0, 15 to 29 on page 1 and 30 to 44 on page 2.
            r.panelIndex = i / 15;
            apps.emplace_back(StoreXml::newApp(r));
            xml.addApp(apps.back().get());
        }
        QVERIFY(xml.save(QLatin1String(StoreXml::FileName)));
    }

    // Declared so that destruction in reverse order matches cleanup(): view, server, directory.
    // The server stays null in the local search test.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalHttpServer> m_store;
    std::unique_ptr<MainView> m_view;
};

QTEST_MAIN(TestLoadCatalogue)
#include "tst_loadcatalogue.moc"
