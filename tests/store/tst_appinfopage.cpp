/*
 * Drives the application detail page with synthesized clicks and key presses against a demo store,
 * and checks its labels and geometry, the requests a recording proxy saw and what a fake host
 * received. One store is started and signed in to for the whole run; tests that need latency or a
 * forced error start their own and sign in there. A typical test fetches a record, builds a page
 * over it with a FakeStoreHost, then clicks. The page gets the record as a raw pointer, so the
 * record is declared first and destroyed last. The first test depends on nothing having loaded the
 * category list yet.
 */
#include "demostore.h"
#include "fakestorehost.h"
#include "messageboxanswerer.h"

#include "app/velmessagebox.h"
#include "local/velpanel.h"
#include "model/velglobalapp.h"
#include "model/vellocalapp.h"
#include "store/appinfopage.h"
#include "store/categoryservice.h"
#include "store/ratingbar.h"
#include "store/screenshotthumbbutton.h"
#include "store/toppagestorewidget.h"
#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const QString FreeApp = QStringLiteral("13501");  // Puzzle Box, Puzzles, 3 screenshots
const QString PaidApp = QStringLiteral("13506");  // Neuro Drums, Music, 1.99, not bought
const QString OwnedApp = QStringLiteral("13502"); // Mind Racer, Games, 4.99, bought

// Catches what the page opens in the browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // In the order they were opened. init() empties the list, so the sizes tests compare are per
    // test.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by the name given to setUrlHandler(), so it has to stay an
    // invokable slot taking one QUrl.
    void open(const QUrl &url) { urls.append(url); }
};

// One store record as the list pages get it; the caller owns it.
std::unique_ptr<VelGlobalApp> fetchApp(const QString &token, const QString &id)
{
    // The code is not passed on: a caller sees only null when no record with the id came back,
    // which is why tests check the pointer first.
    int code = 0;
    // Raw pointers that this function has to free; the loop below keeps one at most and deletes
    // the rest.
    QList<VelGlobalApp *> apps;
    wsResponseParser::WS_SearchApps(
        wsRequestBuilder::WS_SearchApps(QStringLiteral("demo"), QString(), QString(), 1, 30, token),
        code, apps);
    std::unique_ptr<VelGlobalApp> found;
    for (VelGlobalApp *app : apps) {
        // The first match wins. A second record with the same id fails the !found test and is
        // deleted, so each pointer is either kept or freed exactly once.
        if (app->id() == id && !found)
            found.reset(app);
        else
            delete app;
    }
    return found;
}

// Finds a descendant at any depth by object name and by type. Null means there is no such widget,
// which tests use to prove that a control was left out, as with userRateBar on an app that is not
// owned.
template <typename T> T *child(QWidget *page, const char *name)
{
    return page->findChild<T *>(QLatin1String(name));
}
} // namespace

// Qt Test runs the private slots in the order they are declared, so moving a test can change what
// state it finds. A failed QVERIFY or QCOMPARE returns from the slot at once, skipping the rest of
// it.
class TestAppInfoPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Files written under relative paths land in the temporary directory and go away with
        // m_dir.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QVERIFY2(m_store.start(), qPrintable(m_store.error()));
        m_proxy = m_store.proxy();
        m_token = DemoStore::signIn();
        QVERIFY(!m_token.isEmpty());
        // Takes over http links for the whole process, so a buy click ends up in m_browser.urls
        // and no browser starts.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
    }

    // The handler is a member of this object, so it must be unregistered before the object is
    // destroyed.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }

    // Runs before each test and each data row. It returns to the shared store, since the test
    // before may have started another one. The request counts rely on starting from zero here:
    // "overwrite, no" expects 0 link requests although ownedAppObtainsLinkAndHandsItOver() has
    // just made one.
    void init()
    {
        QVERIFY(m_store.use());
        m_browser.urls.clear();
    }

    // Runs first, while the category list is still empty: building the
    // page waits for it, and the list page (owner of the record) goes.
    void listPageGoneWhileDetailPageWaits()
    {
        // With a filled cache the page would have nothing to wait for and the timer below would
        // hit a different situation.
        QVERIFY(CategoryService::categoryCache().isEmpty());
        DemoStore slow;
        // 400 ms leaves room for the timer at 100 ms to fire while the category request is still
        // open.
        QVERIFY2(slow.start({QStringLiteral("--latency-ms"), QStringLiteral("400")}),
                 qPrintable(slow.error()));
        const QString token = DemoStore::signIn();
        FakeStoreHost host;
        // QPointer turns null when the list is destroyed, which the checks at the end watch for.
        QPointer<TopPageStoreWidget> list =
            new TopPageStoreWidget(nullptr, QStringLiteral("demo"), token, &host, nullptr, 25, 0);
        QCOMPARE(list->loadPage(), 1);
        QSignalSpy switched(list.data(), &VelAppWidget::switchWidget);
        // Has to be armed before showInfor(), which does not return until its wait is over. The
        // timer runs from the event loop inside that wait.
        QTimer::singleShot(100, &host, [list] { VelAppWidget::disposePage(list); });
        // The record belongs to the list's panel, so it disappears together with the list while
        // the new page is still being built from it.
        list->showInfor(list->panel()->appAt(0, 0));
        // The list must not announce a page whose record is gone.
        QCOMPARE(switched.count(), 0);
        // Polled, because disposal may finish only after control is back in the event loop.
        QTRY_VERIFY(!list);
        QTRY_VERIFY(host.findChildren<AppInfoPage *>().isEmpty());
    }

    // A free app gets the owner's layout: a DOWNLOAD button, an editable rating bar of the user's
    // own, and the version in the second label.
    void freeAppCountsAsOwned()
    {
        auto app = fetchApp(m_token, FreeApp);
        QVERIFY(app);
        FakeStoreHost host;
        AppInfoPage page(nullptr, app.get(), QStringLiteral("demo"), m_token, &host, nullptr);
        QCOMPARE(page.kind(), 3);
        QCOMPARE(page.path(), QStringLiteral("Puzzle Box"));
        QCOMPARE(child<QLabel>(&page, "appTitle")->text(), QStringLiteral("Puzzle Box"));
        QCOMPARE(child<QLabel>(&page, "lbCost")->text(), QStringLiteral("<b>$ 0</b>"));
        QCOMPARE(child<QPushButton>(&page, "actionButton")->text(), QStringLiteral("DOWNLOAD"));
        QCOMPARE(child<QPushButton>(&page, "actionButton")->geometry(), QRect(426, 58, 84, 20));
        QCOMPARE(child<QPushButton>(&page, "iconButton")->pos(), QPoint(436, 4));
        auto *info = child<QLabel>(&page, "lbInfor");
        // The rating row takes y 76 here, so the category label starts at 92; without that row it
        // starts at 76, as the next test shows. Its right edge, 2 + 203 = 205, is where lbInfor2
        // begins.
        QCOMPARE(info->geometry(), QRect(2, 92, 203, 198));
        QCOMPARE(info->text(),
                 QStringLiteral("<font color=#F15829>Category: </font>Puzzles<br />"));
        auto *info2 = child<QLabel>(&page, "lbInfor2");
        QCOMPARE(info2->geometry(), QRect(205, 76, 203, 30));
        QCOMPARE(info2->text(), QStringLiteral("<font color=#F15829>Version: </font>1.2.0<br />"
                                               "<font color=#F15829>Download: </font>5210"
                                               "<br /><br />"));
        QVERIFY(child<QLabel>(&page, "rateCaption"));
        auto *userBar = child<RatingBar>(&page, "userRateBar");
        QVERIFY(userBar && userBar->isEditable());
        QCOMPARE(userBar->pos(), QPoint(63, 76));
        QVERIFY(!child<RatingBar>(&page, "rateBar")->isEditable());
        QCOMPARE(child<QLabel>(&page, "lbDesc")->width(), 388);
    }

    // Without ownership there are no rating controls, the version moves into the first label, and
    // a click only opens the buy page in the browser.
    void appNotOwnedOpensBuyPageOnly()
    {
        auto app = fetchApp(m_token, PaidApp);
        QVERIFY(app && !app->isBought());
        FakeStoreHost host;
        AppInfoPage page(nullptr, app.get(), QStringLiteral("demo"), m_token, &host, nullptr);
        QCOMPARE(child<QLabel>(&page, "lbCost")->text(), QStringLiteral("<b>$ 1.99</b>"));
        auto *button = child<QPushButton>(&page, "actionButton");
        QCOMPARE(button->text(), QStringLiteral("Buy Now"));
        auto *info = child<QLabel>(&page, "lbInfor");
        QCOMPARE(info->pos(), QPoint(2, 76));
        QCOMPARE(info->text(), QStringLiteral("<font color=#F15829>Category: </font>Music<br />"
                                              "<font color=#F15829>Version: </font>0.9.8"));
        QCOMPARE(child<QLabel>(&page, "lbInfor2")->text(),
                 QStringLiteral("<font color=#F15829>Download: </font>1980<br /><br />"));
        QVERIFY(!child<RatingBar>(&page, "userRateBar"));
        QVERIFY(!child<QLabel>(&page, "rateCaption"));

        // Drops the requests made by fetching the record and building the page, so the isEmpty()
        // check below covers the click alone.
        m_proxy->clear();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(m_browser.urls.size(), 1);
        QCOMPARE(m_browser.urls.first(),
                 QUrl(m_proxy->baseUrl() +
                      QStringLiteral("/store/apps/applications/2/?action=BUY&id=13506")));
        QVERIFY(m_proxy->serviceMethods().isEmpty());
        // The page stays usable: the icon does the same.
        QTest::mouseClick(child<QPushButton>(&page, "iconButton"), Qt::LeftButton);
        QCOMPARE(m_browser.urls.size(), 2);
    }

    // Ids from a reply cannot leave the store's buy path.
    void buyPageIdsAreEncoded()
    {
        // The id holds characters that have a meaning in a URL: '@' can end the user part, '/'
        // separates path segments, '?' starts the query and '#' the fragment. The category id
        // below starts with "//", which can introduce a host.
        VelGlobalApp app(QStringLiteral("1@evil.example/x?y#z"), QStringLiteral("Odd"), QString(),
                         QString(), QString(), QStringLiteral("1"));
        app.setPrice(2.5f);
        app.setCategoryId(QStringLiteral("//evil.example"));
        FakeStoreHost host;
        AppInfoPage page(nullptr, &app, QStringLiteral("demo"), m_token, &host, nullptr);
        QTest::mouseClick(child<QPushButton>(&page, "actionButton"), Qt::LeftButton);
        QCOMPARE(m_browser.urls.size(), 1);
        const QUrl url = m_browser.urls.first();
        // Host, port and path prefix must still be the store's own, and a '#' left unencoded would
        // show up as a fragment.
        QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(url.port(), QUrl(m_proxy->baseUrl()).port());
        QVERIFY(url.path().startsWith(QLatin1String("/store/apps/applications/")));
        QVERIFY(!url.hasFragment());
    }

    // The click handler waits for the link, so signal, host and proxy can be checked right after
    // mouseClick() without polling.
    void ownedAppObtainsLinkAndHandsItOver()
    {
        auto app = fetchApp(m_token, OwnedApp);
        QVERIFY(app && app->isBought());
        FakeStoreHost host;
        AppInfoPage page(nullptr, app.get(), QStringLiteral("demo"), m_token, &host, nullptr);
        QCOMPARE(child<QLabel>(&page, "lbCost")->text(), QStringLiteral("<b>$ 4.99</b>"));
        auto *button = child<QPushButton>(&page, "actionButton");
        QCOMPARE(button->text(), QStringLiteral("DOWNLOAD"));
        // A spy records only what is emitted after it was created, so it has to come before the
        // click.
        QSignalSpy handed(&page, &AppInfoPage::downloadApp);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(handed.count(), 1);
        QCOMPARE(handed.first().at(0).value<VelAppWidget *>(), &page);
        QCOMPARE(handed.first().at(1).value<VelGlobalApp *>(), app.get());
        const QString url = handed.first().at(2).toString();
        QCOMPARE(QUrl(url).host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(host.downloads().size(), 1);
        QCOMPARE(host.downloads().first().url, url);
        const auto calls = m_proxy->calls(QStringLiteral("WS_GenDownloadLink"));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().parameter(QStringLiteral("userid")), QStringLiteral("demo"));
        QCOMPARE(calls.first().parameter(QStringLiteral("appid")), OwnedApp);
        QCOMPARE(calls.first().parameter(QStringLiteral("token")), m_token);
        // The comparison is case-sensitive, so the unusual capitals are part of what the request
        // must carry.
        QCOMPARE(calls.first().parameter(QStringLiteral("bits")),
                 QStringLiteral("32-bit Operating SysTem"));
        QVERIFY(!calls.first().parameter(QStringLiteral("os")).isEmpty());
        // Handed over once: later clicks, on either button, ask nothing.
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(&page, "iconButton"), Qt::LeftButton);
        // Still 1 after three clicks in all, two on the button and one on the icon.
        QCOMPARE(m_proxy->count(QStringLiteral("WS_GenDownloadLink")), 1);
        QCOMPARE(host.downloads().size(), 1);
    }

    // Column names and types have to match the QFETCH lines of the test. Only Yes leads to a
    // request; closing the box counts as a No.
    void installedCopyAsksFirst_data()
    {
        QTest::addColumn<bool>("downloading");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("requested");
        const QString overwrite = QStringLiteral(
            "This app is already installed in your computer. Do you want to overwrite it?");
        const QString redownload =
            QStringLiteral("You are downloading this app. Do you want to redownload it?");
        QTest::newRow("overwrite, no") << false << int(VelMessageBox::No) << overwrite << false;
        QTest::newRow("overwrite, closed")
            << false << int(VelMessageBox::Closed) << overwrite << false;
        QTest::newRow("overwrite, yes") << false << int(VelMessageBox::Yes) << overwrite << true;
        QTest::newRow("redownload, no") << true << int(VelMessageBox::No) << redownload << false;
        QTest::newRow("redownload, yes") << true << int(VelMessageBox::Yes) << redownload << true;
    }

    // With a copy installed, the question comes before any request is sent, and whether that copy
    // is still downloading decides its wording.
    void installedCopyAsksFirst()
    {
        QFETCH(bool, downloading);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(bool, requested);
        auto app = fetchApp(m_token, OwnedApp);
        FakeStoreHost host;
        host.install(OwnedApp, app->version(), downloading);
        AppInfoPage page(nullptr, app.get(), QStringLiteral("demo"), m_token, &host, nullptr);
        auto *button = child<QPushButton>(&page, "actionButton");
        QCOMPARE(button->text(), QStringLiteral("DOWNLOAD"));
        // Must exist before the click, because the box opens and is answered while mouseClick() is
        // still running.
        MessageBoxAnswerer answerer(answer);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(answerer.answered(), 1);
        QCOMPARE(answerer.text(), question);
        // "redownload, yes" gives one request, one download and 13502 among the stopped ids.
        // "overwrite, yes" gives the same two counts but stops nothing, and a refusal leaves all
        // three empty.
        QCOMPARE(m_proxy->count(QStringLiteral("WS_GenDownloadLink")), requested ? 1 : 0);
        QCOMPARE(host.downloads().size(), requested ? 1 : 0);
        QCOMPARE(host.stoppedIds(),
                 downloading && requested ? QStringList(OwnedApp) : QStringList());
        // Only refusals are tried again: once the app has been handed over, further clicks do
        // nothing.
        if (!requested) {
            // Nothing changed: the next click asks again.
            MessageBoxAnswerer again(VelMessageBox::No);
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(again.answered(), 1);
        }
    }

    // The host has 1.0 while the store offers 1.2.0. The flag is set before the page is built, and
    // the button then reads UPDATE and starts without asking.
    void updateStartsWithoutQuestion()
    {
        auto app = fetchApp(m_token, FreeApp);
        FakeStoreHost host;
        host.install(FreeApp, QStringLiteral("1.0"));
        // As the list page marks it.
        app->setUpdateAvailable(true);
        AppInfoPage page(nullptr, app.get(), QStringLiteral("demo"), m_token, &host, nullptr);
        auto *button = child<QPushButton>(&page, "actionButton");
        QCOMPARE(button->text(), QStringLiteral("UPDATE"));
        // Nothing should need an answer. If a box did open, it would be closed with No and the
        // count of 0 below would fail, where otherwise the test would hang.
        MessageBoxAnswerer answerer(VelMessageBox::No);
        QTest::mouseClick(child<QPushButton>(&page, "iconButton"), Qt::LeftButton);
        QCOMPARE(answerer.answered(), 0);
        QCOMPARE(host.downloads().size(), 1);
        QCOMPARE(host.downloads().first().appId, FreeApp);
    }

    // A failed link request is reported in a box, hands nothing to the host and leaves the button
    // working, so the second click sends a second request.
    void missingLinkIsReported()
    {
        DemoStore failing(DemoStore::Recorded);
        QVERIFY2(failing.start(
                     {QStringLiteral("--force-error"), QStringLiteral("WS_GenDownloadLink=2")}),
                 qPrintable(failing.error()));
        const QString token = DemoStore::signIn();
        auto app = fetchApp(token, OwnedApp);
        FakeStoreHost host;
        AppInfoPage page(nullptr, app.get(), QStringLiteral("demo"), token, &host, nullptr);
        auto *button = child<QPushButton>(&page, "actionButton");
        MessageBoxAnswerer answerer(VelMessageBox::Ok);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(answerer.answered(), 1);
        QCOMPARE(answerer.text(), QStringLiteral("Can't find link to download this application!"));
        QVERIFY(host.downloads().isEmpty());
        MessageBoxAnswerer again(VelMessageBox::Ok);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(again.answered(), 1);
        QCOMPARE(failing.proxy()->count(QStringLiteral("WS_GenDownloadLink")), 2);
    }

    // The page must ignore clicks on either button while a link request is open, not only after
    // the handover.
    void quickClicksSendOneRequest()
    {
        DemoStore slow(DemoStore::Recorded);
        QVERIFY2(slow.start({QStringLiteral("--latency-ms"), QStringLiteral("300")}),
                 qPrintable(slow.error()));
        const QString token = DemoStore::signIn();
        auto app = fetchApp(token, OwnedApp);
        FakeStoreHost host;
        AppInfoPage page(nullptr, app.get(), QStringLiteral("demo"), token, &host, nullptr);
        auto *button = child<QPushButton>(&page, "actionButton");
        auto *icon = child<QPushButton>(&page, "iconButton");
        // Fires 50 ms into the 300 ms wait of the click below, so both extra clicks arrive nested
        // inside the first one. It must be armed beforehand, because that click blocks.
        QTimer::singleShot(50, &page, [button, icon] {
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::mouseClick(icon, Qt::LeftButton);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(slow.proxy()->count(QStringLiteral("WS_GenDownloadLink")), 1);
        QCOMPARE(host.downloads().size(), 1);
    }

    void screenshotsAndKeyboardWrap()
    {
        auto app = fetchApp(m_token, FreeApp);
        FakeStoreHost host;
        auto *page =
            new AppInfoPage(nullptr, app.get(), QStringLiteral("demo"), m_token, &host, nullptr);
        host.show();
        // focusWidget() is null while no window of the application is active, so the focus checks
        // below need this wait.
        QVERIFY(QTest::qWaitForWindowActive(&host));
        const QList<ScreenshotThumbButton *> thumbs = page->thumbnails();
        QCOMPARE(thumbs.size(), 3);
        for (int i = 0; i < thumbs.size(); ++i) {
            // The buttons sit at x 418, 451 and 484 with a gap of one pixel. The last ends at 484
            // + 32 = 516, level with the right edge of the large picture, 418 + 98.
            QCOMPARE(thumbs.at(i)->geometry(), QRect(418 + 33 * i, 190, 32, 32));
            QCOMPARE(thumbs.at(i)->focusPolicy(), Qt::WheelFocus);
        }
        auto *large = child<QLabel>(page, "largeShot");
        QCOMPARE(large->geometry(), QRect(418, 88, 98, 98));
        QVERIFY(large->styleSheet().contains(QLatin1String("border-color:white")));
        // The first thumbnail has the focus from the start, before any click or key.
        QCOMPARE(QApplication::focusWidget(), thumbs.at(0));

        // Every screenshot reaches its thumbnail.
        QTRY_VERIFY(!app->screenshots().contains(nullptr));
        // A 30 pixel picture in a 32 pixel button leaves one pixel on each side for the border, as
        // does 96 in the 98 pixel label.
        for (ScreenshotThumbButton *thumb : thumbs)
            QTRY_COMPARE(thumb->pixmap().size(), QSize(30, 30));
        QCOMPARE(large->pixmap().size(), QSize(96, 96));

        // Selection and focus move together and wrap at both ends: a click selects 2, Right goes
        // to 0, Left back to 2, Tab to 0 again, and Up changes nothing. Each key goes to the
        // thumbnail that holds the focus at that moment.
        QTest::mouseClick(thumbs.at(2), Qt::LeftButton);
        QCOMPARE(page->currentThumbnail(), 2);
        QTest::keyClick(thumbs.at(2), Qt::Key_Right);
        QCOMPARE(page->currentThumbnail(), 0);
        QCOMPARE(QApplication::focusWidget(), thumbs.at(0));
        // Orange marks the current thumbnail; the one just left has to turn white again.
        QVERIFY(thumbs.at(0)->styleSheet().contains(QLatin1String("orange")));
        QVERIFY(thumbs.at(2)->styleSheet().contains(QLatin1String("white")));
        QTest::keyClick(thumbs.at(0), Qt::Key_Left);
        QCOMPARE(page->currentThumbnail(), 2);
        QCOMPARE(QApplication::focusWidget(), thumbs.at(2));
        QTest::keyClick(thumbs.at(2), Qt::Key_Tab);
        QCOMPARE(page->currentThumbnail(), 0);
        QTest::keyClick(thumbs.at(0), Qt::Key_Up);
        QCOMPARE(page->currentThumbnail(), 0);
        // After the round trip the large picture must show the first screenshot again, stretched
        // to a square without keeping its proportions.
        QCOMPARE(large->pixmap().toImage(),
                 app->screenshots().at(0)->scaled(96, 96, Qt::IgnoreAspectRatio).toImage());
    }

    // With no screenshots the large label stays in place but gets neither a picture nor a border
    // style.
    void appWithoutScreenshots()
    {
        VelGlobalApp app(QStringLiteral("1"), QStringLiteral("Bare"), QString(), QString(),
                         QString(), QStringLiteral("1"));
        FakeStoreHost host;
        AppInfoPage page(nullptr, &app, QStringLiteral("demo"), m_token, &host, nullptr);
        QVERIFY(page.thumbnails().isEmpty());
        auto *large = child<QLabel>(&page, "largeShot");
        QVERIFY(large->pixmap().isNull());
        QVERIFY(large->styleSheet().isEmpty());
        // Its category is not in the list: an empty name.
        QCOMPARE(child<QLabel>(&page, "lbInfor")->text(),
                 QStringLiteral("<font color=#F15829>Category: </font><br />"
                                "<font color=#F15829>Version: </font>1"));
    }

    // Follows a rating from the press to the store: one hasUpdate signal, one request, and the new
    // value in a freshly fetched record. The shared store is changed by this, so a later test on
    // m_store can't count on the old rate of 4.
    void ratingIsSent()
    {
        auto app = fetchApp(m_token, OwnedApp);
        // The starting value has to differ from 5, or the press below would prove no change.
        QCOMPARE(app->userRate(), 4);
        FakeStoreHost host;
        AppInfoPage page(nullptr, app.get(), QStringLiteral("demo"), m_token, &host, nullptr);
        host.show();
        auto *bar = child<RatingBar>(&page, "userRateBar");
        QCOMPARE(bar->rate(), 4);
        QSignalSpy updated(&page, &VelAppWidget::hasUpdate);
        // Stands by to close an unexpected box, which the count of 0 would then reveal.
        MessageBoxAnswerer answer(VelMessageBox::Ok);
        // x 74 lies in the part of the bar that stands for a rate of 5.
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(74, 6));
        QCOMPARE(updated.count(), 1);
        QCOMPARE(answer.answered(), 0);
        const auto calls = m_proxy->calls(QStringLiteral("WS_UpdateRate"));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().parameter(QStringLiteral("rate")), QStringLiteral("5"));
        QCOMPARE(calls.first().parameter(QStringLiteral("appid")), OwnedApp);
        QCOMPARE(fetchApp(m_token, OwnedApp)->userRate(), 5);
    }

    // A rating on its way keeps the page until the reply is in.
    void pageKeptWhileRatingIsSent()
    {
        DemoStore slow;
        QVERIFY2(slow.start({QStringLiteral("--latency-ms"), QStringLiteral("600")}),
                 qPrintable(slow.error()));
        const QString token = DemoStore::signIn();
        auto app = fetchApp(token, OwnedApp);
        FakeStoreHost host;
        QPointer<AppInfoPage> page =
            new AppInfoPage(nullptr, app.get(), QStringLiteral("demo"), token, &host, nullptr);
        host.show();
        QSignalSpy updated(page.data(), &VelAppWidget::hasUpdate);
        // Written by the second timer through a reference. That is valid because the press returns
        // only after the reply, about 600 ms on, when both timers have fired.
        bool keptDuringCall = false;
        // Disposal is requested at 100 ms and the page looked for at 250 ms, both before the reply
        // at 600 ms. The page must therefore put off its own deletion.
        QTimer::singleShot(100, &host, [page] { VelAppWidget::disposePage(page); });
        QTimer::singleShot(250, &host,
                           [page, &keptDuringCall] { keptDuringCall = !page.isNull(); });
        // The bar takes the rate on the press.
        QTest::mousePress(child<RatingBar>(page.data(), "userRateBar"), Qt::LeftButton, {},
                          QPoint(74, 6));
        QVERIFY(keptDuringCall);
        // The rating still completes normally, although the page was already due to go.
        QCOMPARE(updated.count(), 1);
        QTRY_VERIFY(!page);
        QCOMPARE(fetchApp(token, OwnedApp)->userRate(), 5);
    }

    // Here the page is deleted outright, not through disposePage(), so nothing can delay it. Once
    // the wait ends, the click handler must notice this and neither emit downloadApp nor reach the
    // host.
    void pageGoneWhileLinkIsRequested()
    {
        DemoStore slow;
        QVERIFY2(slow.start({QStringLiteral("--latency-ms"), QStringLiteral("400")}),
                 qPrintable(slow.error()));
        const QString token = DemoStore::signIn();
        auto app = fetchApp(token, OwnedApp);
        FakeStoreHost host;
        QPointer<AppInfoPage> page =
            new AppInfoPage(nullptr, app.get(), QStringLiteral("demo"), token, &host, nullptr);
        QSignalSpy handed(page.data(), &AppInfoPage::downloadApp);
        // Runs at 100 ms inside the click's 400 ms wait, so the button being clicked is destroyed
        // along with the page.
        QTimer::singleShot(100, &host, [page] { delete page.data(); });
        QTest::mouseClick(child<QPushButton>(page.data(), "actionButton"), Qt::LeftButton);
        // No polling needed: a plain delete clears the QPointer at once.
        QVERIFY(!page);
        QCOMPARE(handed.count(), 0);
        QVERIFY(host.downloads().isEmpty());
    }

private:
    // Declared before m_store and so destroyed after it, which keeps the directory in place until
    // the store is gone.
    QTemporaryDir m_dir;
    // Tests that read proxy() build their store with Recorded, as here; those that only need
    // latency leave it out.
    DemoStore m_store{DemoStore::Recorded};
    RecordingProxy *m_proxy = nullptr; // the store's
    // Belongs to the session on m_store. Tests with a store of their own sign in again and use
    // that token.
    QString m_token;
    UrlCatcher m_browser;
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT classes are defined in a .cpp file.
QTEST_MAIN(TestAppInfoPage)
#include "tst_appinfopage.moc"
