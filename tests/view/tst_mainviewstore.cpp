/*
 * Drives a MainView, alone or inside a MainWindow, with mouse clicks, key presses and selector
 * signals, and checks what it shows and which service calls reach the store. A test begins by
 * starting a backend: startStore() runs the demo store and sets m_proxy, whose recorded calls the
 * assertions read, while startScriptedStore() answers from a handler in this process and leaves
 * m_proxy null. view() then returns the active view, whichever way it was made. Many tests clear
 * the proxy right before the step they check, so that later counts and indexes cover that step
 * alone. init() and cleanup() frame a test with a fresh working directory and an ordered teardown.
 */
#include "app/mainwindow.h"
#include "app/velmessagebox.h"
#include "demostore.h"
#include "local/pagebutton.h"
#include "local/pagebuttons.h"
#include "local/searchbar.h"
#include "local/searchbox.h"
#include "local/thumbnailitem.h"
#include "local/velfavpanel.h"
#include "local/velpanel.h"
#include "localhttpserver.h"
#include "messageboxanswerer.h"
#include "model/velglobalapp.h"
#include "model/vellocalapp.h"
#include "simulatedheadset.h"
#include "store/appinfopage.h"
#include "store/boughtappsstorewidget.h"
#include "store/categoryliststorewidget.h"
#include "store/searchresultstorewidget.h"
#include "store/specialonlineappsstorewidget.h"
#include "store/toppagestorewidget.h"
#include "storesignin.h"
#include "view/loginpage.h"
#include "view/mainview.h"
#include "view/velcombobox.h"
#include "view/velpathpane.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <optional>

// The store branches of the main view, end to end against the demo store
// (through a relay that records every service call).
class TestMainViewStore : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test function, and a failure here skips them all.
    // The recordings need loading only once, because startStore() resets the simulated headset for
    // the tests that use it.
    void initTestCase()
    {
        QString error;
        QVERIFY2(SimulatedHeadset::load(&error), qPrintable(error));
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Relative file names such as store.xml, VelUpdate.exe and Release.zip resolve in this
        // temporary directory, so no test sees files left by an earlier one.
        QVERIFY(QDir::setCurrent(m_dir->path()));
    }

    void cleanup()
    {
        // The order matters. The window and the view go while their store still answers, because
        // destroying a signed-in window sends a WS_Logout. The proxy pointer is dropped before the
        // store that provides it.
        m_window.reset();
        m_view.reset();
        m_proxy = nullptr;
        m_store.reset();
        m_scripted.reset();
        // The process leaves the temporary directory before it is deleted, since some platforms
        // refuse to remove the current directory of a running process.
        QDir::setCurrent(QDir::tempPath());
        m_dir.reset();
    }

    void signInOpensFrontPage()
    {
        startStore();
        openStore();
        // The guarded pointer turns null when the sign-in page is destroyed, which the last check
        // of this test waits for.
        QPointer<LoginPage> login = qobject_cast<LoginPage *>(view()->currentPage());
        QVERIFY(login);
        m_proxy->clear();
        signIn(QStringLiteral("demo"), QStringLiteral("demo"));

        // The list is compared whole, so it fixes both the order and the absence of extra calls:
        // authenticate, check the client version, count the apps, then fetch the first page of
        // them.
        QCOMPARE(m_proxy->serviceMethods(), QStringList({"WS_Authenticate", "WS_GetAppInfor",
                                                         "WS_SearchAppsCount", "WS_SearchApps"}));
        QCOMPARE(m_proxy->calls("WS_GetAppInfor").at(0).parameter("appid"),
                 QStringLiteral("13784"));
        auto *front = qobject_cast<TopPageStoreWidget *>(view()->currentPage());
        QVERIFY(front);
        QCOMPARE(front->pos(), QPoint(87, 150));
        QCOMPARE(view()->userId(), QStringLiteral("demo"));
        QVERIFY(!view()->token().isEmpty());
        QVERIFY(!view()->listSelector()->isHidden());
        QCOMPARE(view()->listSelector()->currentIndex(), int(MainView::ListAll));
        QCOMPARE(view()->welcomeLabel()->text(), QStringLiteral("Welcome <b>demo</b>"));
        QCOMPARE(view()->welcomeLabel()->toolTip(), QStringLiteral("demo"));
        QVERIFY(!view()->welcomeLabel()->isHidden());
        QVERIFY(!view()->logoutButton()->isHidden());
        QVERIFY(view()->searchBar()->searchBox()->isEnabled());
        // The first favourite slot is a toggle: it offers Home while a store page is open and the
        // Store while the home grid is shown.
        QCOMPARE(view()->favPanel()->appAt(0), view()->homeApp());
        QCOMPARE(view()->pageButtons()->buttonCount(), front->pageCount());
        QVERIFY(!view()->isNavigationLocked());
        // The page may be deleted after signIn() has returned, so this keeps processing events
        // until the pointer is null instead of testing it once.
        QTRY_VERIFY(login.isNull());
    }

    // A held session survives a visit to the home grid: opening the Store again goes straight to
    // the front page and sends no second WS_Authenticate.
    void storeOpensFrontPageWhileSignedIn()
    {
        startSignedIn();
        clickFav(0); // Home
        QVERIFY(!view()->currentPage());
        // The click on Home has swapped the slot to the Store app, so the same slot number opens
        // the store in the next click.
        QCOMPARE(view()->favPanel()->appAt(0), view()->storeApp());
        m_proxy->clear();
        clickFav(0); // Store
        QVERIFY(qobject_cast<TopPageStoreWidget *>(view()->currentPage()));
        QCOMPARE(m_proxy->count("WS_Authenticate"), 0);
        QCOMPARE(view()->listSelector()->currentIndex(), int(MainView::ListAll));

        // Back on the front page returns to the home grid.
        QTest::mouseClick(view()->backButton(), Qt::LeftButton);
        QVERIFY(!view()->currentPage());
        QVERIFY(view()->listSelector()->isHidden());
        QVERIFY(!view()->trashLabel()->isHidden());
        // The page buttons now count the three pages of the home grid and no longer the pages of
        // the store list.
        QCOMPARE(view()->pageButtons()->buttonCount(), 3);
        QCOMPARE(view()->favPanel()->appAt(0), view()->storeApp());
    }

    // A row gives the selector entry, the class of page it must open, the text of the path line
    // (empty where the page sets none) and the service method that must be called exactly once.
    void selectorOpensLists_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("method");
        QTest::newRow("purchased") << int(MainView::ListPurchased) << "BoughtAppsStoreWidget"
                                   << "Purchased apps"
                                   << "WS_BoughtApps";
        QTest::newRow("top rated") << int(MainView::ListTopRated) << "SpecialOnlineAppsStoreWidget"
                                   << "Top Rated"
                                   << "WS_GetTopRatedApp";
        QTest::newRow("top downloaded")
            << int(MainView::ListTopDownloaded) << "SpecialOnlineAppsStoreWidget"
            << "Top Download"
            << "WS_GetTopDownloadedApp";
        QTest::newRow("latest") << int(MainView::ListLatest) << "SpecialOnlineAppsStoreWidget"
                                << "Latest Apps"
                                << "WS_GetNewestApp";
        QTest::newRow("categories") << int(MainView::ListCategories) << "CategoryListStoreWidget"
                                    << ""
                                    << "WS_Getcategories";
        // The front page is already open under this entry when the test starts. Choosing it again
        // must still build a new page and ask the store again.
        QTest::newRow("all") << int(MainView::ListAll) << "TopPageStoreWidget"
                             << ""
                             << "WS_SearchApps";
    }

    void selectorOpensLists()
    {
        QFETCH(int, entry);
        QFETCH(QString, className);
        QFETCH(QString, path);
        QFETCH(QString, method);
        startSignedIn();
        // A guarded pointer is needed because the old front page is expected to be destroyed once
        // another list replaces it.
        QPointer<VelAppWidget> front = view()->currentPage();
        m_proxy->clear();
        choose(entry);
        VelAppWidget *page = view()->currentPage();
        QVERIFY(page && page != front);
        QCOMPARE(QString::fromLatin1(page->metaObject()->className()), className);
        // A list chosen in the selector starts a new chain. It has no previous page to go back to,
        // which is why the front page is deleted below and not merely hidden.
        QVERIFY(!page->previous());
        QCOMPARE(view()->pathPane()->pathText(), path);
        // The count is by full method name, so for the "all" row a WS_SearchAppsCount call does
        // not add to the count of WS_SearchApps.
        QCOMPARE(m_proxy->count(method), 1);
        QVERIFY(!view()->listSelector()->isHidden());
        QVERIFY(!view()->logoutButton()->isHidden());
        QVERIFY(!view()->isNavigationLocked());
        QTRY_VERIFY(front.isNull());
    }

    // A search puts its result page on top of the front page: the front page is hidden but kept as
    // previous(), and Back shows the same object again and deletes the results.
    void searchFromFrontPageAndBack()
    {
        startSignedIn();
        VelAppWidget *front = view()->currentPage();
        m_proxy->clear();
        search(QStringLiteral("Brain"));
        auto *results = qobject_cast<SearchResultStoreWidget *>(view()->currentPage());
        QVERIFY(results);
        QCOMPARE(results->previous(), front);
        QVERIFY(front->isHidden());
        // The pattern was typed as "Brain" and must reach the store in lower case. The category is
        // empty because the search began on the front page, outside any category.
        QCOMPARE(m_proxy->calls("WS_SearchAppsCount").at(0).parameter("pattern"),
                 QStringLiteral("brain"));
        QCOMPARE(m_proxy->calls("WS_SearchAppsCount").at(0).parameter("catid"), QString());
        QCOMPARE(view()->pathPane()->pathText(),
                 QStringLiteral("Search result for pattern \"brain\""));
        // This is a second, guarded pointer to the result page, because Back destroys that page
        // and the plain pointer would then dangle.
        QPointer<VelAppWidget> left = results;
        QTest::mouseClick(view()->backButton(), Qt::LeftButton);
        QCOMPARE(view()->currentPage(), front);
        QVERIFY(!front->isHidden());
        QTRY_VERIFY(left.isNull());
    }

    // The category list has nothing to search in, so Return in the search box must send no call,
    // leave the page in place and keep the search box and Back enabled.
    void searchOnCategoryListDoesNothing()
    {
        startSignedIn();
        choose(MainView::ListCategories);
        VelAppWidget *categories = view()->currentPage();
        m_proxy->clear();
        search(QStringLiteral("brain"));
        QCOMPARE(view()->currentPage(), categories);
        QVERIFY(m_proxy->serviceMethods().isEmpty());
        QVERIFY(view()->searchBar()->searchBox()->isEnabled());
        QVERIFY(view()->backButton()->isEnabled());
        QVERIFY(!view()->isNavigationLocked());
    }

    // A search keeps the context of the page it starts from: inside a category it carries that
    // category's id, and on the purchased list it filters the purchases and stays on that kind of
    // page.
    void searchWithinCategoryAndPurchases()
    {
        startSignedIn();
        choose(MainView::ListCategories);
        auto *categories = qobject_cast<CategoryListStoreWidget *>(view()->currentPage());
        QVERIFY(categories);
        ThumbnailItem *tile = categories->panel()->tileAt(0, 0);
        QVERIFY(tile);
        // The id is read before the double-click, while the tile is known to exist, and compared
        // later with the catid parameter of the search.
        const QString categoryId = tile->app()->id();
        QTest::mouseDClick(tile, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<SearchResultStoreWidget *>(view()->currentPage()));
        // Opening the category has already made calls of its own. Clearing them makes index 0
        // below refer to the typed search.
        m_proxy->clear();
        search(QStringLiteral("a"));
        auto *results = qobject_cast<SearchResultStoreWidget *>(view()->currentPage());
        // The chain is now categories, the category's apps, then the search results, so the
        // previous page must exist and must not be the category list itself.
        QVERIFY(results && results->previous() && results->previous() != categories);
        QCOMPARE(m_proxy->calls("WS_SearchAppsCount").at(0).parameter("catid"), categoryId);
        QCOMPARE(m_proxy->calls("WS_SearchAppsCount").at(0).parameter("pattern"),
                 QStringLiteral("a"));

        // The selector leaves the category chain, so the next search belongs to the purchases and
        // is counted through WS_BoughtAppsCount instead of WS_SearchAppsCount.
        choose(MainView::ListPurchased);
        m_proxy->clear();
        search(QStringLiteral("Mon"));
        QVERIFY(qobject_cast<BoughtAppsStoreWidget *>(view()->currentPage()));
        QCOMPARE(m_proxy->calls("WS_BoughtAppsCount").at(0).parameter("pattern"),
                 QStringLiteral("mon"));
        QCOMPARE(view()->pathPane()->pathText(),
                 QStringLiteral("Purchased apps with pattern \"mon\""));
    }

    // A page button opens a new page object on top of the current one, linked to it by previous(),
    // instead of refilling the page that is shown.
    void pageButtonsOpenListPages()
    {
        startSignedIn();
        VelAppWidget *front = view()->currentPage();
        QCOMPARE(front->pageCount(), 3);
        m_proxy->clear();
        QTest::mouseClick(view()->pageButtons()->button(2), Qt::LeftButton);
        VelAppWidget *third = view()->currentPage();
        QVERIFY(qobject_cast<TopPageStoreWidget *>(third) && third != front);
        QCOMPARE(third->previous(), front);
        QCOMPARE(third->currentPage(), 2);
        // Only the list call is expected, since the number of apps is already known from the front
        // page and is not asked for again.
        QCOMPARE(m_proxy->serviceMethods(), QStringList({"WS_SearchApps"}));
        // Buttons and pages count from 0, so button 2 is the third page. A start of 21 fits ten
        // apps a page numbered from 1: 2 * 10 + 1.
        QCOMPARE(m_proxy->calls("WS_SearchApps").at(0).parameter("from"), QStringLiteral("21"));
        QCOMPARE(view()->pageButtons()->currentButton(), 2);
    }

    // Signing out from a detail page closes every page of the chain.
    void logoutClosesWholeChain()
    {
        startSignedIn();
        // Both ends of the chain are watched, the front page at the bottom and the detail page on
        // top, to see that neither outlives the sign-out.
        QPointer<VelAppWidget> front = view()->currentPage();
        openFirstDetailPage();
        QPointer<VelAppWidget> detail = view()->currentPage();
        QVERIFY(!view()->logoutButton()->isHidden());
        m_proxy->clear();
        QTest::mouseClick(view()->logoutButton(), Qt::LeftButton);
        // One WS_Logout and nothing else: showing the sign-in page again needs no call to the
        // store.
        QCOMPARE(m_proxy->serviceMethods(), QStringList({"WS_Logout"}));
        QCOMPARE(m_proxy->calls("WS_Logout").at(0).parameter("userid"), QStringLiteral("demo"));
        QVERIFY(qobject_cast<LoginPage *>(view()->currentPage()));
        QVERIFY(view()->userId().isEmpty());
        QVERIFY(view()->token().isEmpty());
        QVERIFY(view()->listSelector()->isHidden());
        QVERIFY(view()->logoutButton()->isHidden());
        QVERIFY(view()->welcomeLabel()->isHidden());
        QTRY_VERIFY(front.isNull() && detail.isNull());

        QTest::mouseClick(view()->backButton(), Qt::LeftButton);
        // No store page is left beneath the sign-in page, so a single Back reaches the home grid.
        QVERIFY(!view()->currentPage());
        QVERIFY(!view()->gridPage(0)->isHidden());
    }

    // A detail page that changed what its list shows makes the list reload
    // when the user goes back to it; without a change it is shown as it was.
    void backReloadsListAfterChange_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::newRow("changed") << true;
        QTest::newRow("unchanged") << false;
    }

    void backReloadsListAfterChange()
    {
        QFETCH(bool, changed);
        startSignedIn();
        VelAppWidget *front = view()->currentPage();
        openFirstDetailPage();
        auto *detail = view()->currentPage();
        // The signal is emitted by hand in place of a real change such as an install, so the test
        // covers only how the view reacts to it.
        if (changed)
            emit detail->hasUpdate();
        m_proxy->clear();
        QTest::mouseClick(view()->backButton(), Qt::LeftButton);
        QCOMPARE(view()->currentPage(), front);
        // A changed list is fetched again with one WS_SearchApps and no new count, while an
        // unchanged one costs no call. In both cases the page is the same object as before, as the
        // check above shows.
        QCOMPARE(m_proxy->serviceMethods(),
                 changed ? QStringList({"WS_SearchApps"}) : QStringList());
        QVERIFY(qobject_cast<OnlineStoreWidget *>(front)->panel()->tileAt(0, 0));
        QVERIFY(!view()->isNavigationLocked());

        // The mark is used up by one return.
        openFirstDetailPage();
        // This second round emits no hasUpdate(), so even in the "changed" row Back must now make
        // no call at all.
        m_proxy->clear();
        QTest::mouseClick(view()->backButton(), Qt::LeftButton);
        QVERIFY(m_proxy->serviceMethods().isEmpty());
    }

    // When a list call is answered with error code 2, the view drops the session, closes its pages
    // and shows the sign-in page with the user name already filled in.
    void sessionExpiryAsksToSignInAgain()
    {
        // The error is forced for this one method only, so signing in and loading the front page
        // work and the failure first appears when the top rated list is chosen.
        startSignedIn({QStringLiteral("--force-error"), QStringLiteral("WS_GetTopRatedApp=2")});
        QPointer<VelAppWidget> front = view()->currentPage();
        choose(MainView::ListTopRated);
        auto *login = qobject_cast<LoginPage *>(view()->currentPage());
        QVERIFY(login);
        QCOMPARE(login->findChild<QLabel *>(QStringLiteral("lbMess"))->text(),
                 QStringLiteral("Session expired!"));
        auto *user = login->findChild<QLineEdit *>(QStringLiteral("userEdit"));
        auto *password = login->findChild<QLineEdit *>(QStringLiteral("passwordEdit"));
        QCOMPARE(user->text(), QStringLiteral("demo"));
        // With the name filled in, the password is the next thing to type. Focus may arrive with a
        // later event, so the check is repeated until it holds.
        QTRY_COMPARE(QApplication::focusWidget(), password);
        QVERIFY(view()->userId().isEmpty());
        QVERIFY(view()->listSelector()->isHidden());
        QVERIFY(view()->pageButtons()->isHidden());
        QTRY_VERIFY(front.isNull());

        // Signing in again works as the first time.
        QTest::keyClicks(password, QStringLiteral("demo"));
        // Return in the password field submits the form, so the Login button is not needed here.
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<TopPageStoreWidget *>(view()->currentPage()));
        QCOMPARE(view()->userId(), QStringLiteral("demo"));
    }

    void closingSignsOutOnce_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed in") << true;
        QTest::newRow("signed out") << false;
    }

    // Destroying the main window signs a signed-in user out exactly once and sends no logout when
    // nobody is signed in.
    void closingSignsOutOnce()
    {
        QFETCH(bool, signedIn);
        startStore({}, true);
        if (signedIn) {
            openStore();
            signIn(QStringLiteral("demo"), QStringLiteral("demo"));
        }
        // The calls of the sign-in are removed, so the count below covers the destruction of the
        // window only. The proxy stays valid because the store is still running.
        m_proxy->clear();
        m_window.reset();
        QCOMPARE(m_proxy->count("WS_Logout"), signedIn ? 1 : 0);
        QVERIFY(QFile::exists(QStringLiteral("store.xml")));
    }

    // While the main view waits for the store, its navigation is locked:
    // Home, Back and Logout do nothing and the page arrives whole.
    void navigationWaitsForOutstandingLoad()
    {
        // The delay holds each answer back long enough for the clicks below to fall between a
        // request and its reply.
        startSignedIn({QStringLiteral("--latency-ms"), QStringLiteral("300")});
        VelAppWidget *front = view()->currentPage();
        bool tried = false;
        // The slot runs while choose() is still waiting for the store, which is what lets the test
        // click in the middle of a load.
        connect(m_proxy, &RecordingProxy::requestSeen, this,
                [&](const RecordingProxy::Request &request) {
                    // The connection lasts as long as the proxy, which is beyond this function.
                    // The method name is therefore tested first: for other calls the condition is
                    // decided before the captured local is read.
                    if (request.serviceMethod() != QLatin1String("WS_GetNewestApp") || tried)
                        return;
                    tried = true;
                    QVERIFY(view()->isNavigationLocked());
                    clickFav(0);
                    QTest::mouseClick(view()->backButton(), Qt::LeftButton);
                    QTest::mouseClick(view()->logoutButton(), Qt::LeftButton);
                });
        choose(MainView::ListLatest);
        // Checked without waiting, because choose() returns only after the request has been sent
        // and the page has been built.
        QVERIFY(tried);
        QVERIFY(qobject_cast<SpecialOnlineAppsStoreWidget *>(view()->currentPage()));
        QVERIFY(view()->currentPage() != front);
        // The Logout click was dropped and not kept for later: the user is still signed in and no
        // WS_Logout has been sent.
        QCOMPARE(view()->userId(), QStringLiteral("demo"));
        QCOMPARE(m_proxy->count("WS_Logout"), 0);
        QVERIFY(!view()->isNavigationLocked());
    }

    // A detail page waits for its download link on its own; the user goes
    // home meanwhile and nothing touches the pages that went.
    void leavingWhileDetailPageWaits()
    {
        startSignedIn({QStringLiteral("--latency-ms"), QStringLiteral("300")});
        QPointer<VelAppWidget> front = view()->currentPage();
        // A bought app is chosen because the action button on its page asks the store for a
        // download link, the call this test interrupts.
        openDetailPage([](VelGlobalApp *app) { return app->isBought(); });
        QPointer<VelAppWidget> detail = view()->currentPage();
        bool left = false;
        connect(m_proxy, &RecordingProxy::requestSeen, this,
                [&](const RecordingProxy::Request &request) {
                    if (request.serviceMethod() != QLatin1String("WS_GenDownloadLink") || left)
                        return;
                    left = true;
                    // Unlike the load of a list, this wait does not lock the navigation, so the
                    // click takes effect at once although the reply is still due.
                    clickFav(0); // Home
                });
        QTest::mouseClick(detail->findChild<QPushButton *>(QStringLiteral("actionButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(left);
        QVERIFY(!view()->currentPage());
        QVERIFY(!view()->gridPage(0)->isHidden());
        // The pages may be deleted only after the interrupted wait has ended, so both pointers are
        // polled until they are null.
        QTRY_VERIFY(front.isNull() && detail.isNull());
        QVERIFY(!view()->isNavigationLocked());
        // Still usable.
        clickFavAfterPause(0);
        QTRY_VERIFY(qobject_cast<TopPageStoreWidget *>(view()->currentPage()));
    }

    // Closing the program while the front page loads: the waits end, the
    // window goes after the event loop, and the user is signed out once.
    void closeWhileSignInCompletes()
    {
        // The view runs inside a MainWindow here, because closeProgram() is called on the window.
        startStore({QStringLiteral("--latency-ms"), QStringLiteral("300")}, true);
        openStore();
        auto *login = qobject_cast<LoginPage *>(view()->currentPage());
        login->findChild<QLineEdit *>(QStringLiteral("userEdit"))->setText(QStringLiteral("demo"));
        login->findChild<QLineEdit *>(QStringLiteral("passwordEdit"))
            ->setText(QStringLiteral("demo"));
        MessageBoxAnswerer answer(VelMessageBox::Ok);
        // Repeating keeps the answerer at work for more than one message box. A modal box left
        // open would keep the event loop below from ending.
        answer.setRepeat(true);
        connect(m_proxy, &RecordingProxy::requestSeen, this,
                [&](const RecordingProxy::Request &request) {
                    // The count call marks the front page load as under way. Closing is queued
                    // with a zero timer so that it does not run inside the signal handler itself.
                    if (request.serviceMethod() == QLatin1String("WS_SearchAppsCount"))
                        QTimer::singleShot(0, m_window.get(), &MainWindow::closeProgram);
                });
        auto *button = login->findChild<QPushButton *>(QStringLiteral("loginButton"));
        // The click is queued so that the sign-in starts inside exec(), the loop that closing the
        // program has to end.
        QTimer::singleShot(0, button, &QPushButton::click);
        QCoreApplication::exec();
        // Earlier calls are cleared, so the one WS_Logout expected below must come from destroying
        // the window after the loop has returned.
        m_proxy->clear();
        m_window.reset();
        QCOMPARE(m_proxy->count("WS_Logout"), 1);
    }

    // The version check fails: the Session stays, the sign-in page stays
    // with its Login inert, and the next Store opens the front page.
    void failedVersionCheckKeepsSession()
    {
        // Authentication succeeds and only the version request is refused, with code 5, so the
        // failure falls between having a session and opening the front page.
        startStore({QStringLiteral("--force-error"), QStringLiteral("WS_GetAppInfor=5")});
        openStore();
        auto *login = qobject_cast<LoginPage *>(view()->currentPage());
        // The answerer exists before the form is submitted, since the message box can appear while
        // submit() is still running.
        MessageBoxAnswerer answer(VelMessageBox::Ok);
        QVERIFY(StoreSignIn::submit(view(), QStringLiteral("demo"), QStringLiteral("demo")));
        QVERIFY(answer.wait());
        QCOMPARE(answer.text(), QStringLiteral("Error! Problem occurs when requesting data!"));
        QCOMPARE(view()->currentPage(), login);
        QCOMPARE(view()->userId(), QStringLiteral("demo"));
        QVERIFY(!view()->isNavigationLocked());
        m_proxy->clear();
        QTest::mouseClick(login->findChild<QPushButton *>(QStringLiteral("loginButton")),
                          Qt::LeftButton);
        // A session is already held, so pressing Login again must not authenticate a second time.
        QVERIFY(m_proxy->serviceMethods().isEmpty());

        QTest::mouseClick(view()->backButton(), Qt::LeftButton);
        QVERIFY(!view()->currentPage());
        clickFavAfterPause(0);
        QVERIFY(qobject_cast<TopPageStoreWidget *>(view()->currentPage()));
        // The proxy was last cleared before the Login click, so this covers that click as well as
        // the Store: the front page is reached on the session already held.
        QCOMPARE(m_proxy->count("WS_Authenticate"), 0);
    }

    // A store that stopped answering: the store's first page fails, and
    // back (or Home) leads from the empty page area to the home grid.
    void backOutOfFailedStorePage()
    {
        // The store reports the same version as the client, so no update offer gets in the way of
        // the front page.
        startScriptedStore(QStringLiteral("1.0.0.10b"));
        // Calling successLogin() directly gives the view a session without going through the
        // sign-in form.
        view()->successLogin(QStringLiteral("demo"), QStringLiteral("t"));
        QVERIFY(qobject_cast<TopPageStoreWidget *>(view()->currentPage()));
        QTest::mouseClick(view()->backButton(), Qt::LeftButton);
        QVERIFY(!view()->currentPage());
        // Destroying the server leaves the view with a session and an address at which nothing
        // answers, so the next Store click goes past the sign-in page and fails on its first
        // request.
        m_scripted.reset();

        openFailingStore();
        QTest::mouseClick(view()->backButton(), Qt::LeftButton);
        verifyHomeGrid();

        openFailingStore();
        // The Store click in openFailingStore() used this same slot a moment ago, so the Home
        // click has to wait until the tile accepts another one.
        clickFavAfterPause(0); // Home
        verifyHomeGrid();
    }

    // The sign-in waits for the store: a wait cursor over the window and the
    // Login button disabled through every call, and the welcome line only
    // once the form is gone.
    void slowSignInShowsBusy()
    {
        startScriptedStore(QStringLiteral("1.0.0.10b"));
        openStore();
        QPointer<LoginPage> login = qobject_cast<LoginPage *>(view()->currentPage());
        QPointer<QPushButton> button =
            login->findChild<QPushButton *>(QStringLiteral("loginButton"));
        // One record is made for each request that reaches the server. It holds the state of the
        // view while it waits, and the checks run later because a failed check in the slot would
        // only leave the slot.
        struct Seen
        {
            QByteArray method;
            bool waitCursor;
            bool loginEnabled;
            bool welcomeBesideForm;
        };
        QList<Seen> seen;
        connect(m_scripted.get(), &LocalHttpServer::requestReceived, this,
                [&](const LocalHttpServer::Request &request) {
                    // The sign-in page is closed before the last requests arrive. The guarded
                    // pointers make the form and its button count as absent then, instead of being
                    // read after deletion.
                    const bool form = login && login->isVisible();
                    seen.append({serviceMethod(request.body),
                                 view()->cursor().shape() == Qt::WaitCursor,
                                 button && button->isEnabled(),
                                 form && view()->welcomeLabel()->isVisible()});
                });
        auto *password = login->findChild<QLineEdit *>(QStringLiteral("passwordEdit"));
        login->findChild<QLineEdit *>(QStringLiteral("userEdit"))->setText(QStringLiteral("demo"));
        // Refused first: the button and the cursor come back.
        password->setText(QStringLiteral("wrong"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(login->findChild<QLabel *>(QStringLiteral("lbMess"))->text(),
                 QStringLiteral("Invalid user or password!"));
        QVERIFY(button->isEnabled());
        // The refusal must end the busy state completely, otherwise the second attempt below could
        // not press the button.
        QVERIFY(view()->cursor().shape() != Qt::WaitCursor);

        password->setText(QStringLiteral("demo"));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<TopPageStoreWidget *>(view()->currentPage()));

        QList<QByteArray> methods;
        for (const Seen &call : std::as_const(seen)) {
            methods.append(call.method);
            // The method name is passed as the failure message, so a failed run tells during which
            // call the state was wrong.
            QVERIFY2(call.waitCursor, call.method.constData());
            QVERIFY2(!call.loginEnabled, call.method.constData());
            QVERIFY2(!call.welcomeBesideForm, call.method.constData());
        }
        // The first WS_Authenticate is the refused attempt, which is followed by no other call.
        // The second one leads on to the version, the count and the list.
        QCOMPARE(methods, QList<QByteArray>({"WS_Authenticate", "WS_Authenticate", "WS_GetAppInfor",
                                             "WS_SearchAppsCount", "WS_SearchApps"}));
        QVERIFY(view()->cursor().shape() != Qt::WaitCursor);
        QVERIFY(view()->welcomeLabel()->isVisible());
    }

    // Names of up to 30 characters are shown whole. One of 31 is cut to its first 27 characters
    // plus "...", which makes 30 again. The label renders markup, so "<" and ">" in a name must be
    // escaped.
    void welcomeText_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("shown");
        const QString thirty = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
        QTest::newRow("30 characters") << thirty << thirty;
        QTest::newRow("31 characters")
            << thirty + QLatin1Char('4') << QStringLiteral("abcdefghijklmnopqrstuvwxyz0...");
        QTest::newRow("markup") << QStringLiteral("a<i>b") << QStringLiteral("a&lt;i&gt;b");
    }

    void welcomeText()
    {
        QFETCH(QString, userId);
        QFETCH(QString, shown);
        startScriptedStore(QStringLiteral("1.0.0.10b"));
        view()->successLogin(userId, QStringLiteral("t"));
        QVERIFY(qobject_cast<TopPageStoreWidget *>(view()->currentPage()));
        QCOMPARE(view()->welcomeLabel()->text(), QStringLiteral("Welcome <b>%1</b>").arg(shown));
        // The tooltip keeps the name as it was given, neither shortened nor escaped.
        QCOMPARE(view()->welcomeLabel()->toolTip(), userId);

        // A second sign-in while one is held changes nothing.
        VelAppWidget *front = view()->currentPage();
        // A different name and token are used, so that a replaced session would show up in
        // userId() and a reopened store in the current page.
        view()->successLogin(QStringLiteral("other"), QStringLiteral("u"));
        QCOMPARE(view()->userId(), userId);
        QCOMPARE(view()->currentPage(), front);
    }

    // A reply without a record gives no version: the check is skipped and
    // the sign-in goes on.
    void versionReplyWithoutRecord()
    {
        startScriptedStore(QString());
        // The variable starts with a value, so the null check below proves that
        // fetchStoreVersion() overwrites it even when the reply names no version. The return value
        // 0 means no error.
        QString version = QStringLiteral("x");
        QCOMPARE(view()->fetchStoreVersion(version), 0);
        QVERIFY(version.isNull());
        view()->successLogin(QStringLiteral("demo"), QStringLiteral("t"));
        QVERIFY(qobject_cast<TopPageStoreWidget *>(view()->currentPage()));
    }

    // An empty failure text marks the rows in which the sign-in must go on silently. In the others
    // it is the exact text of the message box, including the second line with the status.
    void unusableVersionReply_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        QTest::newRow("empty reply") << 200 << QByteArray() << QString();
        QTest::newRow("no document") << 200 << QByteArray("Service down") << QString();
        QTest::newRow("HTTP status 503")
            << 503 << QByteArray()
            << QStringLiteral("Error! Problem occurs when requesting data!\n"
                              "The store answered with HTTP status 503.");
    }

    // A version reply that is no reply document names no version: the
    // comparison is skipped and the sign-in goes on. A store that answers
    // with an error status has failed, and the message says how.
    void unusableVersionReply()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        // Only the version request gets this answer. The other calls are still served by the
        // script, so any failure comes from the version reply alone.
        startScriptedStore(QStringLiteral("1.0.0.10b"), LocalHttpServer::status(status, body));
        MessageBoxAnswerer answer(VelMessageBox::Ok);
        view()->successLogin(QStringLiteral("demo"), QStringLiteral("t"));
        if (failure.isEmpty()) {
            QVERIFY(qobject_cast<TopPageStoreWidget *>(view()->currentPage()));
            QCOMPARE(answer.answered(), 0);
            QVERIFY(view()->welcomeLabel()->isVisible());
        } else {
            QCOMPARE(answer.answered(), 1);
            QCOMPARE(answer.text(), failure);
            QVERIFY(!qobject_cast<TopPageStoreWidget *>(view()->currentPage()));
        }
        // Even after the error status the user stays signed in: the failed check keeps the front
        // page from opening but does not end the session.
        QCOMPARE(view()->userId(), QStringLiteral("demo"));
        QVERIFY(!view()->isNavigationLocked());
    }

    // The offer depends on two things, a store version that differs from the client's and an
    // updater file in the working directory. In the rows where one is missing, the answer column
    // is never used, because no question is asked.
    void updateOffer_data()
    {
        QTest::addColumn<QString>("storeVersion");
        QTest::addColumn<bool>("updater");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("handedOver");
        QTest::newRow("same version")
            << "1.0.0.10b" << true << int(VelMessageBox::Yes) << false << false;
        QTest::newRow("no updater") << "2.0" << false << int(VelMessageBox::Yes) << false << false;
        QTest::newRow("declined") << "2.0" << true << int(VelMessageBox::No) << true << false;
        QTest::newRow("accepted") << "2.0" << true << int(VelMessageBox::Yes) << true << true;
    }

    // A newer client in the store is offered; accepted, the release is
    // downloaded, the updater started and the program asked to close.
    void updateOffer()
    {
        QFETCH(QString, storeVersion);
        QFETCH(bool, updater);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, handedOver);
        // A small shell script takes the place of the updater. It has to be executable and to lie
        // in the working directory, and it exits at once with success.
        if (updater) {
            QFile script(QStringLiteral("VelUpdate.exe"));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nexit 0\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        startStore({QStringLiteral("--client-version"), storeVersion});
        // The view stands alone in this test, so its request to close is only counted and no
        // window acts on it.
        QSignalSpy closing(view(), &MainView::closeProgram);
        openStore();
        MessageBoxAnswerer answerer(answer);
        QVERIFY(StoreSignIn::submit(view(), QStringLiteral("demo"), QStringLiteral("demo")));
        if (handedOver) {
            QTRY_COMPARE(closing.count(), 1);
            QVERIFY(QFile::exists(QStringLiteral("Release.zip")));
            QCOMPARE(m_proxy->count("WS_GenDownloadLink"), 1);
            // After the hand-over the sign-in stops: the front page is not opened, because the
            // program is about to close.
            QVERIFY(!qobject_cast<TopPageStoreWidget *>(view()->currentPage()));
        } else {
            // Whether the offer was declined or never made, the sign-in carries on to the front
            // page.
            QTRY_VERIFY(qobject_cast<TopPageStoreWidget *>(view()->currentPage()));
            QCOMPARE(closing.count(), 0);
        }
        // Checked last, when the sign-in has run its course, so that an unexpected question would
        // have been counted too.
        QCOMPARE(answerer.answered(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(answerer.text(),
                     QStringLiteral("There is a new version of VelStore. Do you want to update?"));
    }

    // A reply that carries no record gives no version to compare.
    void storeVersionWithoutRecord()
    {
        startStore();
        QString version = QStringLiteral("x");
        // Not signed in: the store refuses with code 2.
        QCOMPARE(view()->fetchStoreVersion(version), 2);
        openStore();
        signIn(QStringLiteral("demo"), QStringLiteral("demo"));
        // The same call succeeds once a session is held: it returns 0 and replaces the "x" with
        // the version on record in the demo store.
        QCOMPARE(view()->fetchStoreVersion(version), 0);
        QCOMPARE(version, QStringLiteral("1.0.0.10b"));
    }

private:
    // The window is tested first. When it exists, the view is its child and m_windowView is valid;
    // without it that pointer may be left over from an earlier test and is not read.
    MainView *view() const { return m_window ? m_windowView : m_view.get(); }

    // Cuts the method name out of a raw request body, since the scripted server has no recorder to
    // do it. "<methodName>WS_Logout</methodName>" gives "WS_Logout". Both tags must be present.
    static QByteArray serviceMethod(const QByteArray &document)
    {
        const int start = document.indexOf("<methodName>") + int(qstrlen("<methodName>"));
        return document.mid(start, document.indexOf("</methodName>") - start);
    }

    // Store, with the store gone: the failure is reported and the page area
    // stays empty.
    void openFailingStore()
    {
        // Created before the click, so that it is ready if the message box opens while the click
        // is still being handled.
        MessageBoxAnswerer answer(VelMessageBox::Ok);
        clickFavAfterPause(0);
        QVERIFY(answer.wait());
        // Only the start is compared, because a second line with the cause of the failure may
        // follow.
        QVERIFY(answer.text().startsWith(
            QStringLiteral("Error! Problem occurs when requesting data!")));
        QVERIFY(!view()->currentPage());
        // The page area is empty but still counts as being in the store, so Back has to be visible
        // as a way out.
        QVERIFY(!view()->backButton()->isHidden());
    }

    // Checks the complete home state, not just that no store page is open: the store's controls
    // are hidden, the trash is back, the first slot offers the Store and the buttons count the
    // three grid pages.
    void verifyHomeGrid()
    {
        QVERIFY(!view()->currentPage());
        QVERIFY(view()->gridPage(view()->currentGridPage())->isVisible());
        QVERIFY(view()->backButton()->isHidden());
        QVERIFY(view()->pathPane()->isHidden());
        QVERIFY(!view()->trashLabel()->isHidden());
        QCOMPARE(view()->favPanel()->appAt(0), view()->storeApp());
        QCOMPARE(view()->pageButtons()->buttonCount(), 3);
        QVERIFY(!view()->isNavigationLocked());
    }

    // Starts the demo store with the given command line options and shows a view for it, inside a
    // MainWindow if asked. By default a failed check in a helper like this one fails the test but
    // returns only from the helper, so the caller runs on.
    void startStore(const QStringList &options = {}, bool inWindow = false)
    {
        SimulatedHeadset::reset();
        m_store = std::make_unique<DemoStore>(DemoStore::Recorded);
        QVERIFY2(m_store->start(options), qPrintable(m_store->error()));
        // The proxy belongs to the store and is valid only as long as m_store is.
        m_proxy = m_store->proxy();
        QWidget *shown = nullptr;
        if (inWindow) {
            m_window = std::make_unique<MainWindow>(nullptr);
            // The window owns this view, so it is looked up by object name and kept as a plain
            // pointer.
            m_windowView = m_window->findChild<MainView *>(QStringLiteral("mainView"));
            shown = m_window.get();
        } else {
            m_view = std::make_unique<MainView>(nullptr);
            // Without a window around it nothing else gives the view its size, and the mouse
            // clicks depend on its layout.
            m_view->resize(MainView::ViewWidth, MainView::ViewHeight);
            shown = m_view.get();
        }
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        // Key presses and the focus checks need an active window, so being visible on screen is
        // not enough here.
        QApplication::setActiveWindow(shown);
        QVERIFY(QTest::qWaitForWindowActive(shown));
    }

    // A scripted store: every call succeeds (but a sign-in with the password
    // "wrong"), lists are empty, and the client's record has `version` (no
    // record at all when null).
    // `versionAnswer`, when given, answers the version request instead.
    void startScriptedStore(const QString &version,
                            const std::optional<LocalHttpServer::Response> &versionAnswer = {})
    {
        m_scripted = std::make_unique<LocalHttpServer>();
        QVERIFY(m_scripted->listen());
        // The settings are written before the view exists, so that they name this server by the
        // time the view makes its first call.
        QVERIFY(DemoServer::writeSettings(m_scripted->baseUrl()));
        // Both values are captured by copy, because the handler goes on answering after this
        // function and its arguments are gone.
        m_scripted->setHandler([version, versionAnswer](const LocalHttpServer::Request &request) {
            if (versionAnswer && request.body.contains("WS_GetAppInfor"))
                return *versionAnswer;
            QString members = QStringLiteral("<member><name>error_code</name><value>0</value>"
                                             "</member>");
            // One password is refused.
            if (request.body.contains("WS_Authenticate") && request.body.contains(">wrong<"))
                members = QStringLiteral("<member><name>error_code</name><value>2</value>"
                                         "</member>");
            // The count is added to the success code. WS_SearchApps does not contain this longer
            // name, so the list call itself gets the bare success reply.
            if (request.body.contains("WS_SearchAppsCount"))
                members += QStringLiteral("<member><name>COUNT</name><value>0</value></member>");
            // The record replaces the success code instead of joining it. A null version leaves
            // the structure empty, while an empty but non-null string would still produce a
            // VERSION member.
            if (request.body.contains("WS_GetAppInfor")) {
                members = version.isNull()
                              ? QString()
                              : QStringLiteral("<member><name>VERSION</name><value>%1</value>"
                                               "</member>")
                                    .arg(version);
            }
            return LocalHttpServer::xml(
                QStringLiteral("<methodResponse><params><param><value><struct>%1</struct>"
                               "</value></param></params></methodResponse>")
                    .arg(members));
        });
        m_view = std::make_unique<MainView>(nullptr);
        m_view->resize(MainView::ViewWidth, MainView::ViewHeight);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    // The common start of the store tests: the front page is open, "demo" is signed in, and the
    // proxy still holds the calls of the sign-in until a test clears it.
    void startSignedIn(const QStringList &options = {})
    {
        startStore(options);
        openStore();
        signIn(QStringLiteral("demo"), QStringLiteral("demo"));
    }

    void openStore() { QVERIFY(StoreSignIn::openPage(view())); }

    void signIn(const QString &user, const QString &password)
    {
        QVERIFY(StoreSignIn::signIn(view(), user, password));
    }

    // The tile is looked up at the moment of the click, because what slot 0 shows changes between
    // Home and Store.
    void clickFav(int slot)
    {
        ThumbnailItem *tile = view()->favPanel()->tileAt(slot);
        QVERIFY(tile);
        QTest::mouseClick(tile, Qt::LeftButton);
    }

    // A tile takes one run request a second.
    void clickFavAfterPause(int slot)
    {
        // The tile is fetched again on each try, so a tile replaced while waiting does no harm.
        QTRY_VERIFY(!view()->favPanel()->tileAt(slot)->isExecutePending());
        clickFav(slot);
    }

    void choose(int entry)
    {
        VelComboBox *selector = view()->listSelector();
        // A combo box emits activated() only for a choice made by the user, not for an index set
        // from code. The signal is therefore emitted by hand, which also works for an entry that
        // is already current.
        selector->setCurrentIndex(entry);
        emit selector->activated(entry);
    }

    void search(const QString &text)
    {
        SearchBox *box = view()->searchBar()->searchBox();
        box->setFocus();
        // Selecting the old text first makes the typed text replace it. Otherwise a second search
        // in one test, "Mon" after "a", would be appended to the first.
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    void openFirstDetailPage()
    {
        openDetailPage([](VelGlobalApp *) { return true; });
    }

    // The detail page of the first app on the current list page that fits.
    void openDetailPage(const std::function<bool(VelGlobalApp *)> &fits)
    {
        auto *list = qobject_cast<OnlineStoreWidget *>(view()->currentPage());
        QVERIFY(list);
        ThumbnailItem *tile = nullptr;
        // The panel has five columns, so the index splits into row and column: 7 gives row 1,
        // column 2. The loop ends at the first match or after one full page.
        for (int i = 0; i < OnlineStoreWidget::PageSize && !tile; ++i) {
            ThumbnailItem *candidate = list->panel()->tileAt(i / 5, i % 5);
            // A page that is not full has empty places, so the tile is tested before its app is
            // read. The cast relies on online lists holding VelGlobalApp objects only.
            if (candidate && fits(static_cast<VelGlobalApp *>(candidate->app())))
                tile = candidate;
        }
        QVERIFY(tile);
        // A tile takes one run request a second.
        QTRY_VERIFY(!tile->isExecutePending());
        QTest::mouseDClick(tile, Qt::LeftButton);
        // The detail page can open some time after the double-click, so callers may rely on it
        // being current once this returns.
        QTRY_VERIFY(qobject_cast<AppInfoPage *>(view()->currentPage()));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DemoStore> m_store;
    // Not owned, and null in tests that use the scripted store, which must not call it.
    RecordingProxy *m_proxy = nullptr; // the store's
    std::unique_ptr<LocalHttpServer> m_scripted;
    std::unique_ptr<MainView> m_view;
    // startStore() fills either this or m_view, depending on inWindow, and view() hides the
    // difference from the tests.
    std::unique_ptr<MainWindow> m_window;
    MainView *m_windowView = nullptr;
};

// Provides main() with a QApplication, which the widgets need. The moc output is included below it
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestMainViewStore)
#include "tst_mainviewstore.moc"
