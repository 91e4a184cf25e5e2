/*
 * Runs the main view on a simulated headset, with a registry of installed apps written to a fresh
 * temporary directory for each test. init() writes that registry before it builds the view,
 * because the view fills its grid from the file during construction. The tests then click tiles,
 * page buttons and the back button through small helpers and check which page is current, what is
 * hidden and which apps are listed. expectHomeView() gathers the conditions of the home grid, so a
 * test that leaves it can prove that the return is complete.
 */
#include "headset/cqwidget.h"
#include "local/localsearchappwidget.h"
#include "local/pagebutton.h"
#include "local/pagebuttons.h"
#include "local/searchbar.h"
#include "local/searchbox.h"
#include "local/thumbnailitem.h"
#include "local/velfavpanel.h"
#include "local/velpanel.h"
#include "model/storexml.h"
#include "model/vellocalapp.h"
#include "simulatedheadset.h"
#include "view/loginpage.h"
#include "view/mainview.h"
#include "view/velappwidget.h"
#include "view/velcombobox.h"
#include "view/velpathpane.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

struct Installed
{
    const char *id;
    const char *name;
    const char *description;
    // Index of the grid page, 0 to 2, or -1 for an entry of the favourites strip.
    int panel;
    bool special;
};

// Three grid pages and two favourites; "pad" in several letter cases, in
// names and descriptions, on every page and on the strip.
const Installed Registry[] = {
    {"101", "Notepad", "writes text", 0, false},
    {"102", "Paint", "draws", 0, false},
    {"103", "Launcher", "a PAD for games", 0, false},
    {"104", "Clock", "", 0, false},
    {"201", "Maze", "", 1, false},
    {"202", "KeyPad Trainer", "", 1, false},
    {"301", "Chess", "", 2, false},
    {"401", "Padlock", "", -1, true},
    {"402", "Radio", "", -1, true},
};

// Builds the registry from the table and saves it under a relative name, so the current directory
// must already be the temporary one. The order of the table becomes the order of the tiles.
void writeRegistry()
{
    // Keeps the records alive until save() has run, since addApp() is handed plain pointers.
    std::vector<std::unique_ptr<VelLocalApp>> records;
    StoreXml xml;
    for (const Installed &entry : Registry) {
        records.push_back(std::make_unique<VelLocalApp>(
            QLatin1String(entry.id), QLatin1String(entry.name), QString(),
            QStringLiteral("C:/Velmor/Apps/") + QLatin1String(entry.id), QStringLiteral("run.exe"),
            QLatin1String(entry.description), QStringLiteral("1.0"), entry.panel, false));
        records.back()->setSpecial(entry.special);
        xml.addApp(records.back().get());
    }
    // A failed QVERIFY returns from this helper only. The failure is recorded, but init() carries
    // on with its next line; the same holds for the checking helpers at the end of the class.
    QVERIFY(xml.save(QLatin1String(StoreXml::FileName)));
}

// A page of a list with a given number of pages.
class ListPage : public VelAppWidget
{
public:
    // Sets the count during construction, so it is known when switchWidget() receives the page and
    // fits the buttons to it.
    ListPage(VelApp *app, QWidget *parent, int pages) : VelAppWidget(app, parent, nullptr)
    {
        setPageCount(pages);
    }
};

// Reads the panel row by row and skips empty cells. Equal lists therefore prove the order of the
// apps, but not that there is no gap between them.
QStringList namesOn(const VelPanel *panel)
{
    QStringList names;
    for (int row = 0; row < panel->rowCount(); ++row)
        for (int column = 0; column < panel->columnCount(); ++column)
            if (const VelApp *app = panel->appAt(row, column))
                names << app->name();
    return names;
}

} // namespace

class TestMainView : public QObject
{
    Q_OBJECT

private slots:
    // The headset library is loaded once for the whole run; init() only resets its state.
    void initTestCase()
    {
        QString error;
        QVERIFY2(SimulatedHeadset::load(&error), qPrintable(error));
    }

    void init()
    {
        // A new directory for each test keeps a registry saved by one test from being read by the
        // next.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Must come before writeRegistry() and the view, which both use the registry by its
        // relative name.
        QVERIFY(QDir::setCurrent(m_dir->path()));
        SimulatedHeadset::reset();
        SimulatedHeadset::setScripted(true);
        writeRegistry();
        m_view = std::make_unique<MainView>(nullptr);
        m_view->resize(MainView::ViewWidth, MainView::ViewHeight);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // hasFocus() is true only for a widget in the active window, so the focus checks would
        // fail without this and the wait below.
        QApplication::setActiveWindow(m_view.get());
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    }

    // The view goes first, while its files still exist. The current directory is moved away before
    // the removal because some platforms refuse to delete a directory that is in use as the
    // current one.
    void cleanup()
    {
        m_view.reset();
        QDir::setCurrent(QDir::tempPath());
        m_dir.reset();
    }

    void startsWithHomeGridFromRegistry()
    {
        QCOMPARE(namesOn(m_view->gridPage(0)),
                 QStringList({"Notepad", "Paint", "Launcher", "Clock"}));
        QCOMPARE(namesOn(m_view->gridPage(1)), QStringList({"Maze", "KeyPad Trainer"}));
        QCOMPARE(namesOn(m_view->gridPage(2)), QStringList({"Chess"}));
        VelFavPanel *fav = m_view->favPanel();
        // Slots 0 and 4 hold the view's own store and CQ apps. The two favourites of the registry
        // fill slots 1 and 2, and slot 3 stays empty.
        QCOMPARE(fav->appAt(0), m_view->storeApp());
        QCOMPARE(fav->appAt(1)->name(), QStringLiteral("Padlock"));
        QCOMPARE(fav->appAt(2)->name(), QStringLiteral("Radio"));
        QVERIFY(!fav->appAt(3));
        QCOMPARE(fav->appAt(4), m_view->cqApp());
        QCOMPARE(fav->pos(), QPoint(87, 12));

        expectHomeView();
        QCOMPARE(m_view->gridPage(0)->geometry(), QRect(87, 130, 516, 270));
        QCOMPARE(m_view->pageButtons()->geometry(), QRect(313, 104, 49, 6));
        QCOMPARE(m_view->searchBar()->geometry(), QRect(41, 405, 145, 19));
        // The six lists of the store keep their places; the updates come last.
        QCOMPARE(m_view->listSelector()->count(), 7);
        // Index 5 is the last of the six store lists; with 7 entries in all, the last index is 6.
        QCOMPARE(m_view->listSelector()->itemText(5), QStringLiteral("Categories"));
        QCOMPARE(m_view->listSelector()->itemText(MainView::ListUpdates),
                 QStringLiteral("Updates"));
    }

    // The shown page's tiles are there with the first frame; the others
    // follow right after it, without being asked for.
    void hiddenPagesGetTilesAfterFirstFrame()
    {
        // The view from init() has already been shown, so a new one is needed to see the state
        // before the first frame. The explicit reset destroys the old view first; the assignment
        // alone would build the new one while the old still existed.
        m_view.reset();
        m_view = std::make_unique<MainView>(nullptr);
        // No event loop has run yet, so the four tiles of page 0 must come from the constructor
        // itself.
        QCOMPARE(m_view->gridPage(0)->innerArea()->findChildren<ThumbnailItem *>().size(), 4);
        VelPanel *hidden = m_view->gridPage(1);
        QVERIFY(hidden->hasPendingTiles());
        QVERIFY(hidden->innerArea()->findChildren<ThumbnailItem *>().isEmpty());
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // The tiles are added from the event loop, which this polling keeps running. Page 2 is
        // then checked without a wait, so it must be filled by the time page 1 is seen to be done.
        QTRY_VERIFY(!hidden->hasPendingTiles());
        QVERIFY(!m_view->gridPage(2)->hasPendingTiles());
        QCOMPARE(hidden->innerArea()->findChildren<ThumbnailItem *>().size(), 2);
        QCOMPARE(namesOn(hidden), QStringList({"Maze", "KeyPad Trainer"}));
    }

    // Measures with the font of the popup list, which can differ from that of the closed box. The
    // comparison is strict because a list exactly as wide as its text would leave no room around
    // it.
    void selectorListShowsWholeEntries()
    {
        VelComboBox *selector = m_view->listSelector();
        const QFontMetrics metrics(selector->view()->font());
        for (int i = 0; i < selector->count(); ++i)
            QVERIFY2(selector->view()->minimumWidth() >
                         metrics.horizontalAdvance(selector->itemText(i)),
                     qPrintable(selector->itemText(i)));
    }

    void pageButtonsSwitchGridPagesAndFocus()
    {
        clickPageButton(1);
        QVERIFY(m_view->gridPage(0)->isHidden());
        QVERIFY(!m_view->gridPage(1)->isHidden());
        QCOMPARE(m_view->currentGridPage(), 1);
        QCOMPARE(m_view->pageButtons()->currentButton(), 1);
        // Polled because the focus may move only after the click has been handled. After the
        // repeated click below it is checked at once, since it must not have moved.
        QTRY_VERIFY(m_view->gridPage(1)->firstTile()->hasFocus());

        // The page already shown: nothing changes.
        clickPageButton(1);
        QCOMPARE(m_view->currentGridPage(), 1);
        QVERIFY(m_view->gridPage(1)->firstTile()->hasFocus());

        clickPageButton(2);
        QCOMPARE(m_view->currentGridPage(), 2);
        QTRY_VERIFY(m_view->gridPage(2)->firstTile()->hasFocus());
    }

    void emptyGridPageFocusesBackground()
    {
        // Removes Chess, the only app on page 2. The tile may go later than the call, hence the
        // poll before the page is opened.
        m_view->gridPage(2)->discardAt(0, 0);
        QTRY_VERIFY(!m_view->gridPage(2)->firstTile());
        clickPageButton(2);
        // With no tile to take it, the focus goes to the background label.
        QTRY_VERIFY(m_view->backgroundLabel()->hasFocus());
    }

    void cqOpensStatusPageAndBackReturns()
    {
        // Slot 4 is the CQ tile.
        clickFav(4);
        auto *cq = qobject_cast<CQWidget *>(m_view->currentPage());
        QVERIFY(cq);
        QCOMPARE(cq->pos(), QPoint(87, 150));
        QVERIFY(!cq->isHidden());
        QCOMPARE(cq->app(), m_view->cqApp());
        QVERIFY(!m_view->pathPane()->isHidden());
        QCOMPARE(m_view->pathPane()->app(), m_view->cqApp());
        QVERIFY(!m_view->backButton()->isHidden());
        QVERIFY(m_view->trashLabel()->isHidden());
        QVERIFY(m_view->gridPage(0)->isHidden());
        QVERIFY(m_view->welcomeLabel()->isHidden());
        QVERIFY(m_view->pageButtons()->isHidden());
        // Slot 0 still offers the store here; only opening the store turns it into Home, as the
        // next test shows.
        QCOMPARE(m_view->favPanel()->appAt(0), m_view->storeApp());
        QVERIFY(!m_view->isNavigationLocked());

        // CQ again while it is shown: nothing changes.
        QPointer<CQWidget> page = cq;
        // Calls the view directly instead of clicking the tile. Comparing the page pointers proves
        // that no second status page replaced the first.
        m_view->appExecute(m_view->cqApp());
        QCOMPARE(m_view->currentPage(), page.data());
        QVERIFY(!m_view->isNavigationLocked());

        QTest::mouseClick(m_view->backButton(), Qt::LeftButton);
        expectHomeView();
        // The closed page may be deleted after the click returns, so its end is polled for.
        QTRY_VERIFY(page.isNull());
    }

    // Slot 0 works as a toggle: on the home grid it holds the store app, and while the store is
    // open it holds the home app. The same click therefore leads in and out.
    void storeOpensSignInWithHomeAndHomeReturns()
    {
        clickFav(0);
        auto *login = qobject_cast<LoginPage *>(m_view->currentPage());
        QVERIFY(login);
        QCOMPARE(m_view->favPanel()->appAt(0), m_view->homeApp());
        QCOMPARE(m_view->pathPane()->app(), m_view->storeApp());
        QVERIFY(m_view->trashLabel()->isHidden());
        QVERIFY(m_view->logoutButton()->isHidden());
        QVERIFY(m_view->listSelector()->isHidden());

        QPointer<LoginPage> page = login;
        clickFav(0); // now Home
        expectHomeView();
        QTRY_VERIFY(page.isNull());
    }

    void backFromSignInReturnsHome()
    {
        clickFav(0);
        QVERIFY(qobject_cast<LoginPage *>(m_view->currentPage()));
        QTest::mouseClick(m_view->backButton(), Qt::LeftButton);
        expectHomeView();
    }

    // The status page opened from another page joins its chain; back
    // returns to that page.
    void cqFromSearchPageJoinsChain()
    {
        search(QStringLiteral("Pad"));
        VelAppWidget *results = m_view->currentPage();
        QVERIFY(qobject_cast<LocalSearchAppWidget *>(results));
        clickFav(4);
        auto *cq = qobject_cast<CQWidget *>(m_view->currentPage());
        QVERIFY(cq);
        // previous() is the link the back button follows. The results page is only hidden, not
        // destroyed, so the same object can come back.
        QCOMPARE(cq->previous(), results);
        QVERIFY(results->isHidden());
        QTest::mouseClick(m_view->backButton(), Qt::LeftButton);
        QCOMPARE(m_view->currentPage(), results);
        QVERIFY(!results->isHidden());
        QCOMPARE(m_view->pathPane()->app(), m_view->searchApp());
        // The typed text was "Pad"; the path shows the term in lower case.
        QCOMPARE(m_view->pathPane()->pathText(), QStringLiteral("Search result for \"pad\""));
        QTRY_VERIFY(!m_view->findChild<CQWidget *>());
    }

    // Matching ignores case and looks at names and descriptions: Launcher is found through "a PAD
    // for games". Padlock matches by name but sits on the favourites strip, so it is missing from
    // the results.
    void localSearchListsMatchingGridApps()
    {
        search(QStringLiteral("Pad"));
        auto *page = qobject_cast<LocalSearchAppWidget *>(m_view->currentPage());
        QVERIFY(page);
        QCOMPARE(page->kind(), VelAppWidget::KindLocalSearch);
        QCOMPARE(page->app(), m_view->searchApp());
        QStringList found;
        for (VelApp *app : m_view->localSearchResults())
            found << app->name();
        // Grid pages in order, row by row; the favourites strip is not searched.
        QCOMPARE(found, QStringList({"Notepad", "Launcher", "KeyPad Trainer"}));
        QCOMPARE(namesOn(page->panel()), found);
        QCOMPARE(m_view->pathPane()->pathText(), QStringLiteral("Search result for \"pad\""));
        QVERIFY(!m_view->pathPane()->isHidden());
        QVERIFY(!m_view->trashLabel()->isHidden());
        QVERIFY(!m_view->backButton()->isHidden());
        QVERIFY(m_view->gridPage(0)->isHidden());
        QVERIFY(m_view->pageButtons()->isHidden());

        // The search bar serves online pages only; back leads home, where a
        // search without matches shows the empty page.
        QVERIFY(!m_view->searchBar()->searchBox()->isEnabled());
        QPointer<VelAppWidget> first = page;
        QTest::mouseClick(m_view->backButton(), Qt::LeftButton);
        expectHomeView();
        QTRY_VERIFY(first.isNull());
        // Goes home first because the search box is disabled on the results page and would take no
        // keys there.
        search(QStringLiteral("zzz"));
        QVERIFY(m_view->localSearchResults().isEmpty());
        QVERIFY(m_view->currentPage()->findChild<QLabel *>(QStringLiteral("lbNullData")));
    }

    void localSearchPagesThroughResults()
    {
        // Twelve matches make two pages.
        for (int i = 0; i < 9; ++i)
            m_view->gridPage(2)->addApp(addRecord(QStringLiteral("Pad %1").arg(i)));
        // The three matches of the registry plus the nine added make 12. The first page takes 10,
        // namely Notepad, Launcher, KeyPad Trainer and Pad 0 to Pad 6, which leaves Pad 7 and Pad
        // 8 for the second.
        search(QStringLiteral("pad"));
        QCOMPARE(m_view->localSearchResults().size(), 12);
        QCOMPARE(m_view->pageButtons()->buttonCount(), 2);
        QVERIFY(!m_view->pageButtons()->isHidden());
        VelAppWidget *first = m_view->currentPage();
        clickPageButton(1);
        auto *second = qobject_cast<LocalSearchAppWidget *>(m_view->currentPage());
        QVERIFY(second && second != first);
        // Turning the page creates a second widget linked to the first instead of refilling it.
        // Its page number counts from 0, so the second page reports 1.
        QCOMPARE(second->previous(), first);
        QCOMPARE(second->currentPage(), 1);
        QCOMPARE(namesOn(second->panel()), QStringList({"Pad 7", "Pad 8"}));
        QCOMPARE(m_view->pageButtons()->currentButton(), 1);
    }

    // The buttons follow the page count up to a limit of 30, so 45 pages still give 30. A single
    // page keeps its one button, but the row is hidden.
    void pageButtonsFitTheCurrentPage_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<bool>("shown");
        QTest::newRow("45 pages") << 45 << 30 << true;
        QTest::newRow("4 pages") << 4 << 4 << true;
        QTest::newRow("one page") << 1 << 1 << false;
    }

    void pageButtonsFitTheCurrentPage()
    {
        QFETCH(int, pages);
        QFETCH(int, buttons);
        QFETCH(bool, shown);
        m_view->switchWidget(new ListPage(m_view->storeApp(), m_view.get(), pages));
        QCOMPARE(m_view->pageButtons()->buttonCount(), buttons);
        QCOMPARE(!m_view->pageButtons()->isHidden(), shown);
        // The row is centred by its own width, so its x changes with the number of buttons. The
        // position is only checked while the row is visible.
        if (shown)
            QCOMPARE(m_view->pageButtons()->x(),
                     (MainView::ViewWidth - m_view->pageButtons()->width()) / 2);
    }

    void saveWritesGridAndFavouritesInOrder()
    {
        // The record is marked as downloading, so it has a tile on page 1 but must not appear
        // among the saved ids.
        auto *downloading = addRecord(QStringLiteral("Half"), true);
        m_view->gridPage(1)->addApp(downloading);
        m_view->saveStoreXml();
        StoreXml xml;
        QVERIFY(xml.load(QLatin1String(StoreXml::FileName)));
        QStringList ids;
        for (VelLocalApp *app : xml.apps())
            ids << app->id();
        // Grid pages come first, in order, then the favourites. The store and CQ apps also sit on
        // the strip but are not written.
        QCOMPARE(ids, QStringList({"101", "102", "103", "104", "201", "202", "301", "401", "402"}));
        QCOMPARE(xml.specialApps().size(), 2);
        // The records created by load() are freed here by the test.
        qDeleteAll(xml.apps());
    }

private:
    // Checks the home grid on whichever page is current, not just page 0, since the view keeps its
    // grid page while another page is open.
    void expectHomeView()
    {
        QVERIFY(!m_view->currentPage());
        const int current = m_view->currentGridPage();
        // Exactly one grid page may be visible, the current one.
        for (int i = 0; i < MainView::GridPageCount; ++i)
            QCOMPARE(m_view->gridPage(i)->isHidden(), i != current);
        QCOMPARE(m_view->favPanel()->appAt(0), m_view->storeApp());
        QVERIFY(m_view->pathPane()->isHidden());
        QVERIFY(m_view->backButton()->isHidden());
        QVERIFY(!m_view->trashLabel()->isHidden());
        QVERIFY(m_view->listSelector()->isHidden());
        QVERIFY(m_view->logoutButton()->isHidden());
        QVERIFY(m_view->welcomeLabel()->isHidden());
        QCOMPARE(m_view->pageButtons()->buttonCount(), 3);
        QVERIFY(!m_view->pageButtons()->isHidden());
        QCOMPARE(m_view->pageButtons()->currentButton(), current);
        QVERIFY(m_view->searchBar()->searchBox()->isEnabled());
        QVERIFY(!m_view->isNavigationLocked());
    }

    void clickPageButton(int i)
    {
        QTest::mouseClick(m_view->pageButtons()->button(i), Qt::LeftButton);
    }

    // A slot can be empty, as slot 3 is at the start, so the tile is checked before it is clicked.
    void clickFav(int slot)
    {
        ThumbnailItem *tile = m_view->favPanel()->tileAt(slot);
        QVERIFY(tile);
        QTest::mouseClick(tile, Qt::LeftButton);
    }

    // Types into the box as a user would. selectAll() makes the first key replace any earlier
    // text, and the box must be enabled, which it is on the home grid.
    void search(const QString &text)
    {
        SearchBox *box = m_view->searchBar()->searchBox();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // The name doubles as the id, so names must differ within a test. The view becomes the parent
    // and deletes the record with itself. The panel number is fixed at 2, but the caller picks the
    // actual page through addApp().
    VelLocalApp *addRecord(const QString &name, bool downloading = false)
    {
        auto *app = new VelLocalApp(name, name, QString(), QString(), QString(), QString(),
                                    QString(), 2, downloading);
        app->setParent(m_view.get());
        return app;
    }

    // Declared before the view, so the view is destroyed first even if cleanup() did not run.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainView> m_view;
};

QTEST_MAIN(TestMainView)
#include "tst_mainview.moc"
