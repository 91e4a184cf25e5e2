#include "app/velmessagebox.h"
#include "demoserver.h"
#include "demostore.h"
#include "faultfixtures.h"
#include "local/thumbnailitem.h"
#include "local/velfavpanel.h"
#include "local/velpanel.h"
#include "messageboxanswerer.h"
#include "model/velglobalapp.h"
#include "store/appinfopage.h"
#include "store/ratingbar.h"
#include "store/toppagestorewidget.h"
#include "storesignin.h"
#include "view/loginpage.h"
#include "view/mainview.h"
#include "view/velcombobox.h"
#include "ws/storeurls.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Every service method answered with status 500, with garbage, with half a
// reply, or not at all, on the way the user reaches it: the failure is
// reported as the method's callers report it, and the window stays usable.
namespace {
using faults::FaultRelay;

// Written to the client's time-out setting for silent faults. It has to stay well below WaitMs,
// because the waits in the test must outlast the client's own time-out: 2 seconds against 15.
constexpr int TimeoutSeconds = 2;
constexpr int WaitMs = 15000;

enum class Path
{
    SignIn,     // Store, user and password, Login
    List,       // signed in, another list in the selector
    DetailLink, // signed in, detail page, download
    DetailRate, // signed in, detail page, a new rate
    Logout      // signed in, Logout
};

enum class Outcome
{
    Unreachable, // the failure text on the sign-in page, the password kept
    SignInKept,  // failure dialog, the sign-in page stays, Session kept
    ListKept,    // failure dialog, the front page stays
    NoLink,      // "Can't find link ...", the detail page stays, no download
    Quiet,       // nothing shown, the detail page stays
    SignedOut,   // the sign-in page, Session ended
    SignedIn     // nothing shown, the front page (a version reply not understood)
};

// One row of the method table. The listEntry value is read on Path::List alone; the other paths
// carry 0 there. The method is the name handed to the relay, so a misspelt one shows up as a fault
// that was not reached.
struct Case
{
    const char *method;
    Path path;
    int listEntry;
    Outcome outcome;
};

// The category rows come first: the category list is fetched once per run,
// so they must run while it is still empty.
const Case Cases[] = {
    {"WS_Getcategories", Path::List, MainView::ListCategories, Outcome::ListKept},
    {"WS_Authenticate", Path::SignIn, 0, Outcome::Unreachable},
    {"WS_GetAppInfor", Path::SignIn, 0, Outcome::SignInKept},
    {"WS_SearchAppsCount", Path::SignIn, 0, Outcome::SignInKept},
    {"WS_SearchApps", Path::SignIn, 0, Outcome::SignInKept},
    {"WS_GetTopRatedApp", Path::List, MainView::ListTopRated, Outcome::ListKept},
    {"WS_GetTopDownloadedApp", Path::List, MainView::ListTopDownloaded, Outcome::ListKept},
    {"WS_GetNewestApp", Path::List, MainView::ListLatest, Outcome::ListKept},
    {"WS_BoughtAppsCount", Path::List, MainView::ListPurchased, Outcome::ListKept},
    {"WS_BoughtApps", Path::List, MainView::ListPurchased, Outcome::ListKept},
    {"WS_GenDownloadLink", Path::DetailLink, 0, Outcome::NoLink},
    {"WS_UpdateRate", Path::DetailRate, 0, Outcome::Quiet},
    {"WS_Logout", Path::Logout, 0, Outcome::SignedOut},
};

// Crossed with the 13 methods, these five faults give 65 test rows.
const struct
{
    const char *name;
    FaultRelay::Fault fault;
} Faults[] = {
    {"status 500", FaultRelay::ServerError}, {"garbage", FaultRelay::Garbage},
    {"truncated", FaultRelay::Truncated},    {"no answer", FaultRelay::Silent},
    {"dropped", FaultRelay::Dropped},
};
} // namespace

// These let the enums travel through QTest's data columns and QFETCH. The macro has to stand at
// global scope, which is why the unnamed namespace is closed before it and opened again after it.
Q_DECLARE_METATYPE(Path)
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(FaultRelay::Fault)

namespace {
// The second line of a failure message: what the user is told about the
// fault the relay served.
QString causeLine(FaultRelay::Fault fault)
{
    // Five faults share three texts, since a garbled and a truncated reply look alike to the user,
    // as do silence and a dropped connection. There is no default branch; None leaves the switch
    // and yields an empty string.
    switch (fault) {
    case FaultRelay::ServerError:
        return QStringLiteral("\nThe store answered with HTTP status 500.");
    case FaultRelay::Garbage:
    case FaultRelay::Truncated:
        return QStringLiteral("\nThe store's reply was not understood.");
    case FaultRelay::Silent:
    case FaultRelay::Dropped:
        // The address is looked up when the message is compared, so it follows the relay's address
        // that init() stored for this row.
        return QStringLiteral("\nThe store did not answer (%1).").arg(StoreUrls::baseUrl());
    case FaultRelay::None:
        break;
    }
    return QString();
}
} // namespace

class TestFaultReplies : public QObject
{
    Q_OBJECT

private slots:
    // The store's own settings stay in a folder of the suite; each test
    // points its settings at a relay in front of the store.
    void initTestCase()
    {
        QVERIFY(QDir::setCurrent(m_suiteDir.path()));
        QVERIFY2(m_store.start(), qPrintable(m_store.error()));
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(m_dir->path()));
        m_relay = std::make_unique<FaultRelay>(m_store.baseUrl());
        QVERIFY(m_relay->listen());
        QVERIFY(DemoServer::writeSettings(m_relay->baseUrl()));
        QVERIFY(faults::writeSetting(QStringLiteral("install/appsRoot"),
                                     m_dir->filePath(QStringLiteral("Apps/"))));
        m_view = std::make_unique<MainView>(nullptr);
        m_view->resize(MainView::ViewWidth, MainView::ViewHeight);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QApplication::setActiveWindow(m_view.get());
    }

    // The view goes first, while the relay it talks to still exists. The working directory is
    // moved away before the temporary one is removed, as some platforms refuse to delete a current
    // directory.
    void cleanup()
    {
        m_view.reset();
        m_relay.reset();
        QDir::setCurrent(QDir::tempPath());
        m_dir.reset();
    }

    void cleanupTestCase() { m_store.server().stop(); }

    void faultOnEveryMethod_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<Path>("path");
        QTest::addColumn<int>("listEntry");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<FaultRelay::Fault>("fault");
        for (const Case &c : Cases) {
            for (const auto &f : Faults) {
                QTest::addRow("%s %s", c.method, f.name)
                    << QString::fromLatin1(c.method) << c.path << c.listEntry
                    << outcomeOf(c, f.fault) << f.fault;
            }
        }
    }

    void faultOnEveryMethod()
    {
        QFETCH(QString, method);
        QFETCH(Path, path);
        QFETCH(int, listEntry);
        QFETCH(Outcome, outcome);
        QFETCH(FaultRelay::Fault, fault);

        MessageBoxAnswerer answer(VelMessageBox::Ok);
        answer.setRepeat(true);
        openStore();
        if (path != Path::SignIn) {
            signIn();
            QVERIFY(front());
        }
        QPointer<VelAppWidget> before = m_view->currentPage();
        if (path == Path::DetailLink || path == Path::DetailRate) {
            openDetailPage();
            before = m_view->currentPage();
        }

        // A short time-out only where the store falls silent, so that slow
        // machines do not time out the calls that are meant to work.
        if (fault == FaultRelay::Silent)
            QVERIFY(faults::writeSetting(QStringLiteral("ws/timeoutSeconds"), TimeoutSeconds));
        m_relay->setFault(method, fault);
        switch (path) {
        case Path::SignIn:
            clickLogin();
            break;
        case Path::List:
            choose(listEntry);
            break;
        case Path::DetailLink:
            QTest::mouseClick(before->findChild<QPushButton *>(QStringLiteral("actionButton")),
                              Qt::LeftButton);
            break;
        case Path::DetailRate:
            QTest::mousePress(before->findChild<RatingBar *>(QStringLiteral("userRateBar")),
                              Qt::LeftButton, {}, QPoint(74, 6));
            break;
        case Path::Logout:
            QTest::mouseClick(m_view->logoutButton(), Qt::LeftButton);
            break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_view->isNavigationLocked() && answer.answered() >= expectedDialogs(outcome), WaitMs);
        QVERIFY2(m_relay->faultsServed() > 0, "the fault was never reached");
        m_relay->clearFault();
        QVERIFY(faults::writeSetting(QStringLiteral("ws/timeoutSeconds"), QString()));

        QStringList texts;
        const QString cause = causeLine(fault);
        switch (outcome) {
        case Outcome::Unreachable: {
            auto *login = qobject_cast<LoginPage *>(m_view->currentPage());
            QVERIFY(login && login == before);
            QCOMPARE(login->findChild<QLabel *>(QStringLiteral("lbMess"))->text(),
                     QLatin1String(LoginPage::UnreachableText) + cause);
            QCOMPARE(login->findChild<QLineEdit *>(QStringLiteral("passwordEdit"))->text(),
                     QStringLiteral("demo"));
            QVERIFY(m_view->userId().isEmpty());
            break;
        }
        case Outcome::SignInKept:
            texts << QLatin1String(MainView::RequestFailedText) + cause;
            QCOMPARE(m_view->currentPage(), before.data());
            QCOMPARE(m_view->userId(), QStringLiteral("demo"));
            break;
        case Outcome::ListKept:
            texts << QLatin1String(MainView::RequestFailedText) + cause;
            QCOMPARE(m_view->currentPage(), before.data());
            QVERIFY(!before->isHidden());
            QCOMPARE(m_view->listSelector()->currentIndex(), int(MainView::ListAll));
            QVERIFY(m_view->listSelector()->isEnabled());
            break;
        case Outcome::NoLink:
            texts << QLatin1String(AppInfoPage::NoLinkText) + cause;
            QCOMPARE(m_view->currentPage(), before.data());
            QVERIFY(m_view->downloads().isEmpty());
            QVERIFY(!m_view->gridPage(0)->tileAt(0, 0));
            break;
        case Outcome::Quiet:
            QCOMPARE(m_view->currentPage(), before.data());
            break;
        case Outcome::SignedOut:
            QVERIFY(qobject_cast<LoginPage *>(m_view->currentPage()));
            QVERIFY(m_view->userId().isEmpty());
            break;
        case Outcome::SignedIn:
            QVERIFY(front());
            QCOMPARE(m_view->userId(), QStringLiteral("demo"));
            break;
        }
        QCOMPARE(answer.texts(), texts);
        QVERIFY(m_view->backButton()->isEnabled());

        // Still usable: Home returns to the grid, and the store opens again.
        QCOMPARE(m_view->favPanel()->appAt(0), m_view->homeApp());
        clickFav(0);
        QVERIFY(!m_view->currentPage());
        QVERIFY(!m_view->gridPage(m_view->currentGridPage())->isHidden());
        QCOMPARE(m_view->favPanel()->appAt(0), m_view->storeApp());
        openStore();
        if (qobject_cast<LoginPage *>(m_view->currentPage()))
            signIn();
        QVERIFY(front());
        QCOMPARE(answer.texts(), texts);
    }

    // Icons and screenshots that fail every way: the pages show without
    // them, can be left while the pictures are on their way, and nothing
    // is reported.
    void faultOnPictures_data()
    {
        QTest::addColumn<FaultRelay::Fault>("fault");
        for (const auto &f : Faults)
            QTest::newRow(f.name) << f.fault;
    }

    // Unlike the method test, the fault is armed before the store is opened, because the front
    // page already asks for icons. It stays armed to the end, so the return to the store also runs
    // with failing pictures.
    void faultOnPictures()
    {
        QFETCH(FaultRelay::Fault, fault);
        if (fault == FaultRelay::Silent)
            QVERIFY(faults::writeSetting(QStringLiteral("ws/timeoutSeconds"), TimeoutSeconds));
        m_relay->setPictureFault(fault);
        MessageBoxAnswerer answer(VelMessageBox::Ok);
        answer.setRepeat(true);
        openStore();
        signIn();
        QTRY_VERIFY(m_relay->faultsServed() > 0); // the front page's icons
        // The relay's counter keeps running, so the icons' share is remembered and the detail page
        // has to push it higher. With 10 faults served so far, the wait below ends at 11.
        const int icons = m_relay->faultsServed();
        openDetailPage();
        QPointer<VelAppWidget> detail = m_view->currentPage();
        QTRY_VERIFY(m_relay->faultsServed() > icons); // its screenshots
        if (auto *thumb = detail->findChild<QWidget *>(QStringLiteral("thumb1")))
            QTest::mouseClick(thumb, Qt::LeftButton);

        // Left while pictures may still be on their way.
        QTest::mouseClick(m_view->backButton(), Qt::LeftButton);
        QVERIFY(front());
        // Waits for the page to be destroyed, not just hidden, so that a picture reply arriving
        // late meets a page that is really gone.
        QTRY_VERIFY(!detail);
        clickFav(0); // Home
        QVERIFY(!m_view->currentPage());
        openStore();
        QVERIFY(front());
        QCOMPARE(answer.answered(), 0);
        QVERIFY(!m_view->isNavigationLocked());
    }

private:
    static int expectedDialogs(Outcome outcome)
    {
        return outcome == Outcome::Unreachable || outcome == Outcome::Quiet ||
                       outcome == Outcome::SignedOut || outcome == Outcome::SignedIn
                   ? 0
                   : 1;
    }

    // A version reply that is no reply document names no version to
    // compare: the sign-in goes on.
    static Outcome outcomeOf(const Case &c, FaultRelay::Fault fault)
    {
        const bool notUnderstood = fault == FaultRelay::Garbage || fault == FaultRelay::Truncated;
        if (qstrcmp(c.method, "WS_GetAppInfor") == 0 && notUnderstood)
            return Outcome::SignedIn;
        return c.outcome;
    }

    // Null while another page or the grid is showing, so it doubles as the test for having reached
    // the front page.
    TopPageStoreWidget *front() const
    {
        return qobject_cast<TopPageStoreWidget *>(m_view->currentPage());
    }

    // A failed QVERIFY in a helper returns from that helper alone. The callers therefore check the
    // resulting page themselves before they go on.
    void clickFav(int slot)
    {
        ThumbnailItem *tile = m_view->favPanel()->tileAt(slot);
        QVERIFY(tile);
        // A tile takes one run request a second.
        QTRY_VERIFY(!tile->isExecutePending());
        QTest::mouseClick(tile, Qt::LeftButton);
    }

    void openStore()
    {
        clickFav(0);
        QVERIFY(m_view->currentPage());
    }

    void clickLogin()
    {
        QVERIFY(StoreSignIn::submit(m_view.get(), QLatin1String(DemoStore::UserId),
                                    QLatin1String(DemoStore::Password)));
    }

    void signIn()
    {
        clickLogin();
        QTRY_VERIFY_WITH_TIMEOUT(front(), WaitMs);
    }

    // In Qt, setCurrentIndex() does not emit activated(), which stands for a choice made by the
    // user, so the signal is sent by hand after the index is set.
    void choose(int entry)
    {
        VelComboBox *selector = m_view->listSelector();
        selector->setCurrentIndex(entry);
        emit selector->activated(entry);
    }

    // Picks the first bought app on the front page, counting along rows of five: index 7 is row 1,
    // column 2. The cast relies on the tiles of a store page holding VelGlobalApp objects.
    void openDetailPage()
    {
        TopPageStoreWidget *list = front();
        QVERIFY(list);
        ThumbnailItem *tile = nullptr;
        for (int i = 0; i < OnlineStoreWidget::PageSize && !tile; ++i) {
            ThumbnailItem *candidate = list->panel()->tileAt(i / 5, i % 5);
            if (candidate && static_cast<VelGlobalApp *>(candidate->app())->isBought())
                tile = candidate;
        }
        QVERIFY(tile);
        QTest::mouseDClick(tile, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AppInfoPage *>(m_view->currentPage()), WaitMs);
    }

    QTemporaryDir m_suiteDir;
    DemoStore m_store;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FaultRelay> m_relay;
    std::unique_ptr<MainView> m_view;
};

QTEST_MAIN(TestFaultReplies)
#include "tst_faultreplies.moc"
