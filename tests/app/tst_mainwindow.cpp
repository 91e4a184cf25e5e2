/*
 * Drives a real main window through closing, dragging, its title buttons, the guide and the moment
 * its style sheets apply. Each test gets a fresh temporary folder as the current one, and init()
 * opens a window there. Tests that need a prepared registry reset the window, write the registry
 * and settings, and then call openWindow() again. The close tests run the application's event loop
 * themselves, with downloads held open by a local server and with sleeping child processes. After
 * a window is reset, the view pointer is stale until a new window has been made and searched.
 */
#include "app/mainwindow.h"
#include "app/titlebutton.h"
#include "app/velmessagebox.h"
#include "app/velstyle.h"
#include "local/pagebuttons.h"
#include "local/thumbnailitem.h"
#include "local/velpanel.h"
#include "localhttpserver.h"
#include "messageboxanswerer.h"
#include "model/storexml.h"
#include "model/velglobalapp.h"
#include "model/vellocalapp.h"
#include "simulatedheadset.h"
#include "view/mainview.h"
#include "view/velcombobox.h"
#include "view/velprocess.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <memory>
#include <vector>

namespace {
// Compared word for word with the text of the message box, so a change of wording in the window
// has to be made here as well.
const QString DownloadQuestion =
    QStringLiteral("Some apps are being downloaded. Do you want to stop them?");
const QString AppsQuestion = QStringLiteral("Some apps are running. Do you want to stop them?");

// Sees the application's quit request.
class QuitWatcher : public QObject
{
public:
    // A filter on the application object sees the events of the other objects in this thread too,
    // hence the test for qApp below. QObject's destructor takes the filter off again.
    QuitWatcher() { qApp->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::Quit)
            quitRequested = true;
        // The event is passed on, so watching does not stop the application from quitting.
        return false;
    }
    bool quitRequested = false;
};

// Records what the desktop was asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public slots:
    // Has to be a slot: QDesktopServices calls the handler by its name, "open", through the
    // meta-object.
    void open(const QUrl &url) { urls.append(url); }

public:
    QList<QUrl> urls;
};

// Delivers one mouse move at once, with the held buttons and the global position given by the
// caller. The event's own button is NoButton because no button changes state in a move.
void sendMove(QWidget *target, const QPoint &local, const QPoint &global, Qt::MouseButtons held)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(global), Qt::NoButton, held,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

// The installed app that is started, a script that only waits.
const char *const RunningAppId = "101";
} // namespace

// The fixture owns what a window works with, and the order of release matters: see cleanup().
// Helpers that use QVERIFY return to their caller on failure instead of ending the test.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void frameAndLayout();
    void cannotBeResized();
    void connectsTheSystemsDevice();
    void closeQuestions_data();
    void closeQuestions();
    void mainViewCloseRequestAsksToo();
    void windowDeletedWhileAsking();
    void dragMovesTheWindow();
    void noDragWhileSelectorPopupIsOpen();
    void f1OpensTheGuide();
    void missingGuideIsIgnored();
    void minimizeButton();
    void homeGridShowsTheBackgroundPicture();
    void firstFrameWithoutSheetsLooksTheSame();
    void questionBeforeTheFirstFrameHasTheSheets();
    void laterSheetWhileHeldWins();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalHttpServer> m_store;
    // The view is handed raw pointers to these apps, so each one lives on the heap, where it stays
    // put when the vector grows, and is released after the window.
    std::vector<std::unique_ptr<VelGlobalApp>> m_storeApps;
    std::unique_ptr<MainWindow> m_window;
    // A child of the window, found by name. It dangles as soon as the window is reset.
    MainView *m_view = nullptr;
    QPushButton *titleButton(const char *name) const;
    void openWindow();
    void startActivity(int downloads, int runningApps);
    void installSleepingApp();
    QStringList pointsPaintedOver(const QList<QPoint> &viewPoints) const;
    void saveTwoApps();
    QStringList sheetsOfAllWidgets() const;
};

QPushButton *TestMainWindow::titleButton(const char *name) const
{
    return m_window->findChild<QPushButton *>(QLatin1String(name));
}

// The simulated headset has to load before a window is made. If this fails, Qt Test runs none of
// the tests.
void TestMainWindow::initTestCase()
{
    QString error;
    QVERIFY2(SimulatedHeadset::load(&error), qPrintable(error));
}

void TestMainWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Relative names such as VelStore.ini and the registry's file name resolve inside this folder.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // Reset ahead of openWindow(), so a connection seen later was made by this test's window.
    SimulatedHeadset::reset();
    openWindow();
}

void TestMainWindow::openWindow()
{
    // Destroys the old window before the new one is constructed. A plain assignment would
    // construct first, and the old window would then write its registry after the new one had
    // started.
    m_window.reset();
    m_window = std::make_unique<MainWindow>(nullptr);
    m_window->move(100, 100);
    m_window->show();
    // Dragging and mapping to global positions need a window that is on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_view = m_window->findChild<MainView *>(QStringLiteral("mainView"));
    QVERIFY(m_view);
}

// An app in the registry whose program waits until it is killed.
void TestMainWindow::installSleepingApp()
{
    const QString appsRoot = QDir::current().absoluteFilePath(QStringLiteral("Apps"));
    const QString folder = appsRoot + QLatin1Char('/') + QLatin1String(RunningAppId);
    QVERIFY(QDir().mkpath(folder));
    QFile script(folder + QStringLiteral("/run.exe"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // With exec the sleep takes the shell's place, so killing the started process ends the sleep
    // too and leaves no child behind. Should nothing kill it, it ends after 30 seconds.
    script.write("#!/bin/sh\nexec sleep 30\n");
    script.close();
    // The name ends in .exe, but it is the first line of the script and the execute permission
    // that make it start.
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QSettings settings(QStringLiteral("VelStore.ini"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("install/appsRoot"), appsRoot + QLatin1Char('/'));
    // The server must be listening already, since its address goes into the settings here.
    settings.setValue(QStringLiteral("store/baseUrl"), m_store->baseUrl());
    settings.sync();
    // Declared before the registry object that is given its address, so it is destroyed after it.
    VelLocalApp app(QLatin1String(RunningAppId), QStringLiteral("Clock"), QString(), folder,
                    QStringLiteral("run.exe"), QString(), QStringLiteral("1.0"), 0, false);
    StoreXml xml;
    xml.addApp(&app);
    QVERIFY(xml.save(QLatin1String(StoreXml::FileName)));
}

// Downloads whose file never arrives, from a store on this machine, and
// started copies of an installed app that keep running.
void TestMainWindow::startActivity(int downloads, int runningApps)
{
    m_window.reset(); // which writes its own registry
    m_store = std::make_unique<LocalHttpServer>();
    QVERIFY(m_store->listen());
    // A request that gets no answer keeps its download pending for as long as the test needs it.
    LocalHttpServer::Response silent;
    silent.neverAnswer = true;
    m_store->setResponse(QStringLiteral("/ws/at.php"), silent);
    // The settings and the registry are written while no window exists; the next line opens one
    // that finds both.
    installSleepingApp();
    openWindow();

    for (int i = 0; i < downloads; ++i) {
        // Gives "200", "201" and so on, which cannot collide with the installed app's "101".
        const QString id = QStringLiteral("20%1").arg(i);
        // The page at /link/200 carries a link to /ws/at.php?file=200.zip. The silent response was
        // set for the path without its query, so it serves every download of the loop.
        m_store->setResponse(
            QStringLiteral("/link/") + id,
            LocalHttpServer::ok("<a href='/ws/at.php?file=" + id.toLatin1() + ".zip'>",
                                "text/html"));
        m_storeApps.push_back(std::make_unique<VelGlobalApp>(id, QStringLiteral("Game"), QString(),
                                                             QStringLiteral("run.exe"), QString(),
                                                             QStringLiteral("1.0")));
        m_view->downloadApp(nullptr, m_storeApps.back().get(),
                            m_store->baseUrl() + QStringLiteral("/link/") + id);
    }
    QCOMPARE(m_view->downloads().size(), downloads);
    // Waits until each request has reached the server, so the downloads are truly under way before
    // the test goes on.
    QTRY_COMPARE(m_store->requestsFor(QStringLiteral("/ws/at.php")).size(), downloads);

    // The registry holds a single app, so it sits in the first cell of the first page. The id is
    // checked in case something else landed there.
    VelApp *installed = m_view->gridPage(0)->appAt(0, 0);
    QVERIFY(installed && installed->id() == QLatin1String(RunningAppId));
    for (int i = 0; i < runningApps; ++i)
        m_view->appExecute(installed);
    // Starting the same app twice must give two processes; the second start does not replace the
    // first.
    QCOMPARE(m_view->processes().size(), runningApps);
    for (velProcess *process : m_view->processes())
        QVERIFY(process->waitForStarted(10000));
}

// Takes things down in the reverse order of their use: the window with its downloads and
// processes, then the apps it points to, then the server. The current folder is changed before the
// temporary one is removed, because some systems refuse to delete a folder in use.
void TestMainWindow::cleanup()
{
    m_window.reset();
    m_storeApps.clear();
    m_store.reset();
    QDir::setCurrent(QDir::tempPath());
    m_dir.reset();
}

void TestMainWindow::frameAndLayout()
{
    QCOMPARE(m_window->objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("VelStore"));
    QVERIFY(m_window->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(m_window->windowFlags() & Qt::WindowSystemMenuHint);
    QVERIFY(m_window->testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(m_window->size(), QSize(675, 500));
    QVERIFY(!m_window->menuBar()->isVisible());
    QVERIFY(!m_window->statusBar()->isVisible());
    QVERIFY(!m_window->findChild<QToolBar *>(QStringLiteral("mainToolBar"))->isVisible());

    // The view starts below a strip of 20 pixels and fills the rest: 20 + 480 = 500, the window's
    // height.
    QCOMPARE(m_view->geometry(), QRect(0, 20, 675, 480));
    const auto *background = m_view->findChild<QLabel *>(QStringLiteral("lbBG"));
    QVERIFY(background);
    QCOMPARE(background->geometry(), QRect(0, 0, 675, 480));

    auto *buttons = m_window->findChild<TitleButton *>();
    QVERIFY(buttons);
    // The strip of buttons reaches to 621 + 78 = 699, past the window's edge at 675; the buttons
    // themselves must end before that edge, as checked below.
    QCOMPARE(buttons->geometry(), QRect(621, 0, 78, 24));
    // The buttons are 16 wide with one pixel between them: 622 + 16 = 638, and the next starts at
    // 639. The last ends at 672, three pixels from the edge.
    const struct
    {
        const char *name;
        int x;
    } expected[] = {{"helpButton", 622}, {"minimizeButton", 639}, {"closeButton", 656}};
    for (const auto &button : expected) {
        QPushButton *widget = titleButton(button.name);
        QVERIFY2(widget, button.name);
        // A button's own position is relative to its parent, so it is mapped to the window before
        // it is compared.
        const QRect inWindow(widget->mapTo(m_window.get(), QPoint(0, 0)), widget->size());
        QCOMPARE(inWindow, QRect(button.x, 0, 16, 16));
        QVERIFY(widget->isFlat());
        QVERIFY(!widget->icon().isNull());
    }
}

// Equal minimum and maximum sizes make Qt clamp the resize, and the close button's right edge
// stays at 656 + 16 = 672.
void TestMainWindow::cannotBeResized()
{
    QCOMPARE(m_window->minimumSize(), QSize(675, 500));
    QCOMPARE(m_window->maximumSize(), QSize(675, 500));
    m_window->resize(900, 700);
    QCOMPARE(m_window->size(), QSize(675, 500));
    QCOMPARE(titleButton("closeButton")->mapTo(m_window.get(), QPoint(16, 0)).x(), 672);
}

void TestMainWindow::connectsTheSystemsDevice()
{
    // Nothing was connected before (reset); the window's own connection stands.
    QVERIFY(SimulatedHeadset::isConnected());
}

// Each row gives the activity, the answers in the order they are used, the questions expected in
// that order, and what must be left afterwards.
void TestMainWindow::closeQuestions_data()
{
    QTest::addColumn<int>("downloads");
    QTest::addColumn<int>("apps");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<bool>("quits");
    QTest::addColumn<bool>("downloadsLeft");
    QTest::addColumn<bool>("appsLeft");

    const int yes = VelMessageBox::Yes;
    const int no = VelMessageBox::No;
    const int cross = VelMessageBox::Closed;
    QTest::newRow("nothing running")
        << 0 << 0 << QList<int>() << QStringList() << true << false << false;
    // A refusal at the first question ends the matter: the apps are not asked about, and both
    // activities go on.
    QTest::newRow("no to downloads")
        << 1 << 1 << QList<int>{no} << QStringList{DownloadQuestion} << false << true << true;
    // Closing the box by its cross counts as a no. Two downloads still give one question.
    QTest::newRow("cross on downloads")
        << 2 << 0 << QList<int>{cross} << QStringList{DownloadQuestion} << false << true << false;
    // The yes takes effect before the second question is asked, so the downloads are gone although
    // the window then stays open.
    QTest::newRow("yes then no") << 1 << 1 << QList<int>{yes, no}
                                 << QStringList{DownloadQuestion, AppsQuestion} << false << false
                                 << true;
    QTest::newRow("yes to both") << 1 << 1 << QList<int>{yes, yes}
                                 << QStringList{DownloadQuestion, AppsQuestion} << true << false
                                 << false;
    // Without downloads their question is skipped, and one yes stops both running copies.
    QTest::newRow("apps only, yes")
        << 0 << 2 << QList<int>{yes} << QStringList{AppsQuestion} << true << false << false;
    QTest::newRow("downloads only, yes")
        << 1 << 0 << QList<int>{yes} << QStringList{DownloadQuestion} << true << false << false;
}

// The close button runs inside the application's event loop, as in the
// program, so that a quit request reaches the application.
void TestMainWindow::closeQuestions()
{
    QFETCH(int, downloads);
    QFETCH(int, apps);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, questions);
    QFETCH(bool, quits);
    QFETCH(bool, downloadsLeft);
    QFETCH(bool, appsLeft);

    startActivity(downloads, apps);
    // A failed check inside startActivity() only leaves that helper, so the test has to stop
    // itself here.
    if (QTest::currentTestFailed())
        return;
    QuitWatcher watcher;
    MessageBoxAnswerer answerer(answers);
    answerer.setRepeat(true); // a question too many is answered and shows up below
    // The zero timer fires once exec() is running. When the answers keep the window open nothing
    // else would end the loop, so exit() does it after the click has been handled.
    QTimer::singleShot(0, m_window.get(), [this] {
        QTest::mouseClick(titleButton("closeButton"), Qt::LeftButton);
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();

    // Compares text, number and order at once, so a missing question fails as well as a surplus
    // one.
    QCOMPARE(answerer.texts(), questions);
    QCOMPARE(watcher.quitRequested, quits);
    // The test owns the window, so the view still exists after a quit and can be asked what is
    // left.
    QCOMPARE(m_view->hasDownloads(), downloadsLeft);
    QCOMPARE(m_view->hasRunningApps(), appsLeft);
}

void TestMainWindow::mainViewCloseRequestAsksToo()
{
    startActivity(1, 0);
    if (QTest::currentTestFailed())
        return;
    QuitWatcher watcher;
    MessageBoxAnswerer answerer(VelMessageBox::No);
    QTimer::singleShot(0, m_window.get(), [this] {
        // The view's signal stands in for the close button and must lead to the same question.
        emit m_view->closeProgram();
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    QCOMPARE(answerer.text(), DownloadQuestion);
    QVERIFY(!watcher.quitRequested);
}

// The window goes while its close question waits: the question goes with
// it, and nothing quits.
void TestMainWindow::windowDeletedWhileAsking()
{
    startActivity(1, 0);
    if (QTest::currentTestFailed())
        return;
    QuitWatcher watcher;
    QTimer poll;
    // Becomes null by itself when the box is deleted, so it can be tested after the window has
    // taken its children along.
    QPointer<VelMessageBox> asked;
    // Ticks every 10 ms, also in the event loop that runs while the question waits, and deletes
    // the window from there. Later ticks find no window, hence the null check.
    connect(&poll, &QTimer::timeout, this, [this, &asked] {
        asked = m_window ? m_window->findChild<VelMessageBox *>() : nullptr;
        if (asked && asked->isVisible())
            m_window.reset();
    });
    poll.start(10);
    QTimer::singleShot(0, m_window.get(), [this] {
        QTest::mouseClick(titleButton("closeButton"), Qt::LeftButton);
        // The window and its button are gone when the click returns, so nothing of them is touched
        // from here on.
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    QVERIFY(!m_window);
    QVERIFY(!asked);
    QVERIFY(!watcher.quitRequested);
}

void TestMainWindow::dragMovesTheWindow()
{
    auto *background = m_view->findChild<QLabel *>(QStringLiteral("lbBG"));
    const QPoint start = m_window->pos();
    const QPoint grip(300, 200);
    // Taken before the drag, because mapping the grip again after the window has moved would give
    // another point.
    const QPoint globalGrip = background->mapToGlobal(grip);

    QTest::mousePress(background, Qt::LeftButton, {}, grip);
    sendMove(background, grip + QPoint(40, 25), globalGrip + QPoint(40, 25), Qt::LeftButton);
    // Retried, as the window system may carry out the move a little later. The window shifts by
    // exactly what the mouse did, 40 across and 25 down.
    QTRY_COMPARE(m_window->pos(), start + QPoint(40, 25));

    // After the release, moving does not drag.
    QTest::mouseRelease(background, Qt::LeftButton, {}, grip);
    const QPoint dropped = m_window->pos();
    // The left button is still reported as held, so a window that looked at the buttons alone
    // would jump. The release must have ended the drag.
    sendMove(background, grip, m_window->mapToGlobal(QPoint(0, 0)) + QPoint(200, 200),
             Qt::LeftButton);
    QCOMPARE(m_window->pos(), dropped);
}

// Covers both orders: the popup open before the press, and the popup opening between the press and
// the first move.
void TestMainWindow::noDragWhileSelectorPopupIsOpen()
{
    auto *background = m_view->findChild<QLabel *>(QStringLiteral("lbBG"));
    const QPoint start = m_window->pos();
    const QPoint grip(300, 200);
    const QPoint globalGrip = background->mapToGlobal(grip);

    m_view->selectionBoxStateChanged(true);
    QTest::mousePress(background, Qt::LeftButton, {}, grip);
    sendMove(background, grip + QPoint(40, 25), globalGrip + QPoint(40, 25), Qt::LeftButton);
    // Leaves time for a move that should not happen, since a wanted one may also arrive late.
    QTest::qWait(20);
    QCOMPARE(m_window->pos(), start);
    QTest::mouseRelease(background, Qt::LeftButton, {}, grip);

    // A drag armed before the popup opened stops while it is open.
    m_view->selectionBoxStateChanged(false);
    QTest::mousePress(background, Qt::LeftButton, {}, grip);
    // The press above came with the popup closed and armed the drag, so this change of state alone
    // has to hold the window back.
    m_view->selectionBoxStateChanged(true);
    sendMove(background, grip + QPoint(40, 25), globalGrip + QPoint(40, 25), Qt::LeftButton);
    QCOMPARE(m_window->pos(), start);
}

void TestMainWindow::f1OpensTheGuide()
{
    QFile guide(QStringLiteral("VelStore_UserGuide.pdf"));
    QVERIFY(guide.open(QIODevice::WriteOnly));
    guide.write("%PDF-1.4\n");
    guide.close();

    UrlRecorder recorder;
    // Catches file addresses in this process, so no document viewer is started by the test.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    auto *background = m_view->findChild<QLabel *>(QStringLiteral("lbBG"));
    // The key goes to a label inside the view and not to the window, as it does when the focus is
    // somewhere within.
    QTest::keyClick(background, Qt::Key_F1);
    // Taken off before the checks, because a failing check returns at once and would leave Qt with
    // a handler that no longer exists.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    QCOMPARE(recorder.urls.size(), 1);
    QCOMPARE(recorder.urls.first().toLocalFile(),
             QDir::current().absoluteFilePath(QStringLiteral("VelStore_UserGuide.pdf")));
}

// The test's folder is new and holds no guide, so nothing may be opened. This goes through the
// help button, where the test above uses the key.
void TestMainWindow::missingGuideIsIgnored()
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    QTest::mouseClick(titleButton("helpButton"), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY(recorder.urls.isEmpty());
    QVERIFY(m_window->isVisible());
}

void TestMainWindow::minimizeButton()
{
    QTest::mouseClick(titleButton("minimizeButton"), Qt::LeftButton);
    // The window system may report the new state later, so it is polled.
    QTRY_VERIFY(m_window->windowState() & Qt::WindowMinimized);
}

// The view points where the window shows something else than the main
// view's background picture.
QStringList TestMainWindow::pointsPaintedOver(const QList<QPoint> &viewPoints) const
{
    // Lets pending layouts and page changes settle before the pictures are taken.
    QApplication::processEvents();
    // Both pictures are read with widget coordinates as pixel positions, which holds at a device
    // pixel ratio of 1.
    const QImage window = m_window->grab().toImage();
    const QImage background = m_view->backgroundLabel()->grab().toImage();
    QStringList painted;
    for (const QPoint &point : viewPoints) {
        // The window's picture includes the strip above the view: view point (10, 10) is window
        // point (10, 30). The background label fills the view from its corner, so its picture
        // takes the point as it is.
        const QRgb shown = window.pixel(m_view->mapTo(m_window.get(), point));
        if (shown != background.pixel(point))
            painted.append(QStringLiteral("(%1, %2) %3")
                               .arg(point.x())
                               .arg(point.y())
                               .arg(QColor(shown).name()));
    }
    // An empty list means the background shows at each point. Otherwise an entry names the place
    // and the colour found there, for the failure message.
    return painted;
}

// Nothing of the grid pages but their tiles' pictures and names covers the
// background: not the panels, their inner areas, nor the tiles' labels
// (which were painted white, as the window's first style sheet had it).
void TestMainWindow::homeGridShowsTheBackgroundPicture()
{
    m_window.reset(); // which writes its own registry
    saveTwoApps();
    openWindow();

    const QPoint page = m_view->gridPage(0)->pos();
    const int cell = VelPanel::CellWidth;
    const int row = VelPanel::RowHeight;
    // With columns and rows counted from 0, the first point is the middle of column 4 in row 2,
    // which two apps do not reach.
    const QList<QPoint> emptyPlaces = {
        page + QPoint(4 * cell + cell / 2, 2 * row + row / 2), // an empty cell
        page + QPoint(5 * cell + 10, row),                     // right of the cells
        page + QPoint(cell / 2, 3 * row + 6)};                 // below them
    ThumbnailItem *tile = m_view->gridPage(0)->tileAt(0, 1);
    QVERIFY(tile);
    QVERIFY(!tile->hasFocus());
    // One pixel inside the corner of the tile and of its title, where only a filled background
    // would show.
    const QPoint tileCorner = tile->mapTo(m_view, QPoint(1, 1));
    const QPoint titleCorner = tile->mapTo(m_view, QPoint(1, ThumbnailItem::TitleY + 1));
    const QStringList painted =
        pointsPaintedOver(emptyPlaces + QList<QPoint>{tileCorner, titleCorner});
    QVERIFY2(painted.isEmpty(), qPrintable(painted.join(QStringLiteral(", "))));

    // Page 0 was checked above. The same points serve the other pages, which relies on these lying
    // where page 0 does.
    for (int i = 1; i < MainView::GridPageCount; ++i) {
        m_view->pageButtonCliked(i);
        QVERIFY(!m_view->gridPage(i)->isHidden());
        const QStringList paintedOnPage = pointsPaintedOver(emptyPlaces);
        QVERIFY2(paintedOnPage.isEmpty(), qPrintable(paintedOnPage.join(QStringLiteral(", "))));
    }
}

// Call it while no window exists, because a window writes its own registry when it is destroyed
// and would replace this one.
void TestMainWindow::saveTwoApps()
{
    VelLocalApp first(QStringLiteral("101"), QStringLiteral("Notepad"), QString(), QString(),
                      QStringLiteral("run.exe"), QString(), QStringLiteral("1.0"), 0, false);
    VelLocalApp second(QStringLiteral("102"), QStringLiteral("Paint"), QString(), QString(),
                       QStringLiteral("run.exe"), QString(), QStringLiteral("1.0"), 0, false);
    StoreXml xml;
    xml.addApp(&first);
    xml.addApp(&second);
    QVERIFY(xml.save(QLatin1String(StoreXml::FileName)));
}

// Every widget's class, name and style sheet, in a fixed order.
QStringList TestMainWindow::sheetsOfAllWidgets() const
{
    QStringList sheets;
    // findChildren() leaves out the window itself, so its sheet is added after the loop.
    for (const QWidget *widget : m_window->findChildren<QWidget *>())
        sheets.append(QLatin1String(widget->metaObject()->className()) + QLatin1Char(' ') +
                      widget->objectName() + QLatin1Char(' ') + widget->styleSheet());
    sheets.append(m_window->styleSheet());
    // The order of findChildren() follows the order of the children, which may differ between two
    // windows; sorting makes the lists comparable.
    sheets.sort();
    return sheets;
}

// Start-up draws the first frame without style sheets and applies them
// right after it: both frames look as the window made with its sheets, and
// the window ends with the same sheets, bars and list.
void TestMainWindow::firstFrameWithoutSheetsLooksTheSame()
{
    m_window.reset(); // which writes its own registry
    saveTwoApps();
    openWindow();
    QApplication::processEvents();
    // The reference comes from a window made the ordinary way, with the same registry and in the
    // same place.
    const QImage withSheets = m_window->grab().toImage();
    const QStringList sheets = sheetsOfAllWidgets();
    const int listWidth = m_view->listSelector()->view()->minimumWidth();
    m_window.reset();

    // Must come before the window is made, since the sheets are set while it is being built.
    VelStyle::holdSheets();
    // Not done through openWindow(), which waits for exposure and would let the first frame pass
    // before it could be examined.
    m_window = std::make_unique<MainWindow>(nullptr);
    m_window->move(100, 100);
    // Connected before show(), and wait() below counts an emission that arrives while it waits, so
    // no events may run in between.
    QSignalSpy painted(m_window.get(), &MainWindow::firstFramePainted);
    m_window->show();
    m_view = m_window->findChild<MainView *>(QStringLiteral("mainView"));
    QVERIFY(m_view);
    QVERIFY(m_view->styleSheet().isEmpty());
    // Taken before the event loop runs, so this is the look without the sheets.
    QCOMPARE(m_window->grab().toImage(), withSheets);

    QVERIFY(painted.wait());
    QVERIFY(!VelStyle::sheetsHeld());
    QCOMPARE(m_view->styleSheet(), VelStyle::loadStyleSheet());
    QCOMPARE(sheetsOfAllWidgets(), sheets);
    QCOMPARE(m_view->listSelector()->view()->minimumWidth(), listWidth);
    QVERIFY(!m_window->menuBar()->isVisible());
    QVERIFY(!m_window->statusBar()->isVisible());
    QVERIFY(!m_window->findChild<QToolBar *>(QStringLiteral("mainToolBar"))->isVisible());
    // The applied sheets may have asked for a repaint; it is done before the second comparison.
    QApplication::processEvents();
    QCOMPARE(m_window->grab().toImage(), withSheets);
}

// A widget whose sheet changes before the first frame ends with the last one.
void TestMainWindow::laterSheetWhileHeldWins()
{
    QLabel label;
    VelStyle::holdSheets();
    VelStyle::setSheet(&label, QStringLiteral("color:red"));
    VelStyle::setSheet(&label, QStringLiteral("color:blue"));
    // While the sheets are held, setSheet() remembers them and the widget stays as it was.
    QVERIFY(label.styleSheet().isEmpty());
    VelStyle::applyWaitingSheets();
    QCOMPARE(label.styleSheet(), QStringLiteral("color:blue"));
}

// A question asked before the first frame (an unreadable registry) does not
// wait for it: the sheets apply when it is made, with the background's own.
void TestMainWindow::questionBeforeTheFirstFrameHasTheSheets()
{
    m_window.reset();
    VelStyle::holdSheets();
    // Not shown, so no first frame can release the sheets in this test.
    m_window = std::make_unique<MainWindow>(nullptr);
    m_view = m_window->findChild<MainView *>(QStringLiteral("mainView"));
    QVERIFY(m_view);
    QVERIFY(m_view->styleSheet().isEmpty());
    // Constructing the box is enough to apply the sheets; it is never run.
    VelMessageBox box(QStringLiteral("Question"), VelMessageBox::Ok, m_view);
    QVERIFY(!VelStyle::sheetsHeld());
    QCOMPARE(m_view->styleSheet(), VelStyle::loadStyleSheet());
    QCOMPARE(m_window->styleSheet(), QStringLiteral("background:transparent"));
    QVERIFY(!m_view->backgroundLabel()->autoFillBackground());
}

// The widgets need the QApplication this main creates. The moc file is included below because
// classes with Q_OBJECT are defined in this source.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
