/*
 * Checks what the main view does when tiles are dragged between the grid, the favourites, the
 * search results and the trash, and when the apps behind them are started, end or fail. Before
 * each test a registry is written and a view opened on it; tests that need other apps write a new
 * registry and call startView again. The drag helper turns a point in view coordinates into a full
 * press, move and release on the tile, after which the tests poll for the outcome and often read
 * the saved registry back. The apps are small shell scripts, so real processes are started.
 */
#include "app/velmessagebox.h"
#include "clientfolder.h"
#include "local/dragitem.h"
#include "local/localsearchappwidget.h"
#include "local/runningmarker.h"
#include "local/searchbar.h"
#include "local/searchbox.h"
#include "local/thumbnailitem.h"
#include "local/velfavpanel.h"
#include "local/velpanel.h"
#include "messageboxanswerer.h"
#include "model/storexml.h"
#include "model/vellocalapp.h"
#include "simulatedheadset.h"
#include "view/mainview.h"
#include "view/velprocess.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <memory>
#include <signal.h>
#include <vector>

namespace {

// One registry entry. The panel is the grid page; favourites have -1 there and are marked special.
struct Installed
{
    const char *id;
    const char *name;
    int panel;
    bool special;
};

// Page 0: four apps in row 0; page 1: one app; favourites 1 and 2 taken.
const Installed Registry[] = {
    {"101", "Notepad", 0, false}, {"102", "Paint", 0, false}, {"103", "Launcher", 0, false},
    {"104", "Clock", 0, false},   {"201", "Maze", 1, false},  {"401", "Padlock", -1, true},
    {"402", "Radio", -1, true},
};

// A tile is 96 wide; pressing at its centre makes the drop point the mouse.
const QPoint TileCentre(48, 42);

// Centre of a favourites position in view coordinates; positions are 96 apart. Slot 3 gives x = 87
// + 288 + 48 = 423 and y = 50. Slot 0 is the store and slot 4 the contact quality page, which
// leaves 1 to 3 for apps.
QPoint favCentre(int slot)
{
    return QPoint(87 + 96 * slot + 48, 12 + 38);
}

// Centre of a grid place in view coordinates, with places 96 wide and 84 high. Row 2, column 3
// gives x = 87 + 288 + 48 = 423 and y = 130 + 168 + 42 = 340.
QPoint gridCentre(int row, int column)
{
    return QPoint(87 + 96 * column + 48, 130 + 84 * row + 42);
}

// On the logout button: inside the trash area, outside the trash picture.
const QPoint TrashAreaPoint(609, 382);

} // namespace

class TestMainViewDrag : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(SimulatedHeadset::load(&error), qPrintable(error));
    }

    void init()
    {
        m_folder = std::make_unique<ClientFolder>();
        QVERIFY(m_folder->isValid());
        // Has to be set before the registry is written, because the folder path of each record
        // starts with it.
        m_appsRoot = m_folder->appsRoot();
        writeRegistry(Registry);
        startView();
    }

    void cleanup()
    {
        // The view is destroyed while its folder still exists.
        m_view.reset();
        m_folder.reset();
    }

    void gridTileToEmptyFavourite()
    {
        // Paint is dropped on position 3, the only free favourite in the starting registry.
        drag(m_view->gridPage(0)->tileAt(0, 1), favCentre(3));
        QTRY_COMPARE(appName(m_view->favPanel()->appAt(3)), QStringLiteral("Paint"));
        QTRY_VERIFY(!m_view->gridPage(0)->tileAt(0, 1));
        auto *paint = static_cast<VelLocalApp *>(m_view->favPanel()->appAt(3));
        // Moving to the favourites changes the record too: it leaves its page number for -1 and
        // becomes special.
        QCOMPARE(paint->panelIndex(), -1);
        QVERIFY(paint->isSpecial());
        QTRY_VERIFY(m_view->favPanel()->tileAt(3)->hasFocus());
        QVERIFY(!m_view->dragImage());
        // Recorded at once.
        QCOMPARE(savedSpecials(), QStringList({"401", "402", "102"}));
    }

    // Dropping on a taken position does not swap: Padlock stays at 1 and Notepad goes to 3, the
    // one still free.
    void gridTileOnOccupiedFavouriteTakesFreePosition()
    {
        drag(m_view->gridPage(0)->tileAt(0, 0), favCentre(1));
        QTRY_COMPARE(appName(m_view->favPanel()->appAt(3)), QStringLiteral("Notepad"));
        QCOMPARE(appName(m_view->favPanel()->appAt(1)), QStringLiteral("Padlock"));
        QTRY_VERIFY(!m_view->gridPage(0)->tileAt(0, 0));
    }

    // Targets that must send the tile back: the two fixed positions, its own place, a grid place
    // held by Notepad, a point just above the grid, which begins at y = 130, and a taken favourite
    // when no other is free.
    void dropsThatRestore_data()
    {
        QTest::addColumn<QPoint>("target");
        QTest::newRow("Store position") << favCentre(0);
        QTest::newRow("CQ position") << favCentre(4);
        QTest::newRow("own place") << gridCentre(0, 2);
        QTest::newRow("occupied place") << gridCentre(0, 0);
        QTest::newRow("header") << QPoint(300, 112);
        QTest::newRow("full favourites") << favCentre(2);
    }

    void dropsThatRestore()
    {
        QFETCH(QPoint, target);
        // Clock goes to position 3 first, so that positions 1 to 3 are all taken when the tile
        // under test is dropped on 2.
        if (QTest::currentDataTag() == QLatin1String("full favourites"))
            drag(m_view->gridPage(0)->tileAt(0, 3), favCentre(3)); // fills position 3
        ThumbnailItem *tile = m_view->gridPage(0)->tileAt(0, 2);
        drag(tile, target);
        QTRY_VERIFY(!tile->isHidden());
        QTRY_VERIFY(tile->hasFocus());
        // The same tile object must be back, not a new one made for the same app.
        QCOMPARE(m_view->gridPage(0)->tileAt(0, 2), tile);
        QCOMPARE(static_cast<VelLocalApp *>(tile->app())->panelIndex(), 0);
        QVERIFY(!static_cast<VelLocalApp *>(tile->app())->isSpecial());
    }

    void gridTileToEmptyPlace()
    {
        drag(m_view->gridPage(0)->tileAt(0, 0), gridCentre(2, 3));
        QTRY_COMPARE(appName(m_view->gridPage(0)->appAt(2, 3)), QStringLiteral("Notepad"));
        QVERIFY(!m_view->gridPage(0)->tileAt(0, 0));
        // The registry keeps the grid order, row by row.
        QCOMPARE(savedIds().first(), QStringLiteral("102"));
    }

    void favouriteOnOccupiedPlaceGoesToFirstFreePlace()
    {
        // While a favourites tile is dragged no tile takes the focus.
        ThumbnailItem *radio = m_view->favPanel()->tileAt(2);
        // The gesture is made in single steps here, because the focus policy has to be looked at
        // while the drag is still going on.
        press(radio);
        moveTo(radio, gridCentre(0, 0));
        QCOMPARE(m_view->gridPage(0)->tileAt(0, 0)->focusPolicy(), Qt::NoFocus);
        QCOMPARE(m_view->favPanel()->tileAt(1)->focusPolicy(), Qt::NoFocus);
        release(radio, gridCentre(0, 0));
        // Columns 0 to 3 of row 0 are taken, so the first free place is column 4 and not the one
        // under the mouse.
        QTRY_COMPARE(appName(m_view->gridPage(0)->appAt(0, 4)), QStringLiteral("Radio"));
        QTRY_VERIFY(!m_view->favPanel()->tileAt(2));
        auto *app = static_cast<VelLocalApp *>(m_view->gridPage(0)->appAt(0, 4));
        QCOMPARE(app->panelIndex(), 0);
        QVERIFY(!app->isSpecial());
        // Once the drag is over, the tiles accept the focus again.
        QCOMPARE(m_view->gridPage(0)->tileAt(0, 0)->focusPolicy(), Qt::WheelFocus);
    }

    void trashAsksAndRemoves_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(VelMessageBox::Yes);
        QTest::newRow("no") << int(VelMessageBox::No);
    }

    void trashAsksAndRemoves()
    {
        QFETCH(int, answer);
        // The folder is really created, so that the test can tell whether the answer led to its
        // removal from disk.
        const QString folder = makeAppFolder(QStringLiteral("103"));
        ThumbnailItem *tile = m_view->gridPage(0)->tileAt(0, 2);
        // Set up before the drag, so that it is ready when the question appears.
        MessageBoxAnswerer answerer(answer);
        drag(tile, TrashAreaPoint);
        QVERIFY(answerer.wait());
        QCOMPARE(answerer.text(), QStringLiteral("Do you want to remove this app?"));
        if (answer == VelMessageBox::Yes) {
            QTRY_VERIFY(!m_view->gridPage(0)->tileAt(0, 2));
            // Polled, since the folder need not be gone at the moment the tile is.
            QTRY_VERIFY(!QDir(folder).exists());
            QVERIFY(!savedIds().contains(QStringLiteral("103")));
        } else {
            QTRY_VERIFY(!tile->isHidden());
            // The window takes the focus back from the closed dialog.
            QTRY_COMPARE(m_view->focusWidget(), tile);
            QVERIFY(QDir(folder).exists());
        }
        // Exactly one question was asked, whichever way it was answered.
        QCOMPARE(answerer.answered(), 1);
    }

    void localSearchTileToTrash()
    {
        search(QStringLiteral("pad"));
        auto *page = qobject_cast<LocalSearchAppWidget *>(m_view->currentPage());
        QVERIFY(page);
        // The search finds Notepad and Padlock; the app from the grid comes first.
        ThumbnailItem *notepad = page->panel()->tileAt(0, 0);
        QCOMPARE(appName(notepad->app()), QStringLiteral("Notepad"));
        MessageBoxAnswerer answerer(VelMessageBox::Yes);
        drag(notepad, TrashAreaPoint);
        QVERIFY(answerer.wait());
        QTRY_VERIFY(!page->panel()->tileAt(0, 0));
        // The removed app leaves a null entry in the results, so code that walks this list has to
        // expect gaps.
        QVERIFY(!m_view->localSearchResults().at(0));
        QTRY_VERIFY(!m_view->gridPage(0)->tileAt(0, 0));
        int row = -1;
        int column = -1;
        QVERIFY(!m_view->gridPage(0)->findApp(QStringLiteral("101"), row, column));
    }

    // Dragging a search result moves the app itself: its tile leaves the result page and also its
    // place in the grid.
    void localSearchTileToFavourite()
    {
        search(QStringLiteral("launcher"));
        auto *page = qobject_cast<LocalSearchAppWidget *>(m_view->currentPage());
        QVERIFY(page);
        drag(page->panel()->tileAt(0, 0), favCentre(3));
        QTRY_COMPARE(appName(m_view->favPanel()->appAt(3)), QStringLiteral("Launcher"));
        QTRY_VERIFY(!page->panel()->tileAt(0, 0));
        QVERIFY(!m_view->gridPage(0)->tileAt(0, 2));
    }

    void missingFolderShowsError()
    {
        MessageBoxAnswerer answerer(VelMessageBox::Ok);
        // No folder was made for Notepad in this test, so starting it must end in the error
        // message.
        QTest::mouseDClick(m_view->gridPage(0)->tileAt(0, 0), Qt::LeftButton);
        QVERIFY(answerer.wait());
        QCOMPARE(answerer.text(),
                 QStringLiteral("Error! Can't find files to execute this program!"));
        // After the message the view can be used again and nothing counts as running.
        QVERIFY(!m_view->isNavigationLocked());
        QVERIFY(!m_view->hasRunningApps());
    }

    void startedAppsAreTracked()
    {
        // Notepad keeps running for 30 seconds, far longer than the checks need, while Paint ends
        // at once.
        makeAppFolder(QStringLiteral("101"), QStringLiteral("sleep 30"));
        makeAppFolder(QStringLiteral("102"), QStringLiteral("exit 0"));
        VelApp *notepad = m_view->gridPage(0)->appAt(0, 0);
        QTest::mouseDClick(m_view->gridPage(0)->tileAt(0, 0), Qt::LeftButton);
        QVERIFY(m_view->isRunning(QStringLiteral("101")));
        // An ordinary app may run more than once, so a second start adds a second process.
        m_view->appExecute(notepad);
        QCOMPARE(m_view->processes().size(), 2);
        QCOMPARE(m_view->processes().at(0)->workingDirectory(), appFolder("101"));

        // An app that ends is forgotten.
        m_view->appExecute(m_view->gridPage(0)->appAt(0, 1));
        QTRY_VERIFY(!m_view->isRunning(QStringLiteral("102")));
        m_view->killAllApps();
        // Checked without waiting: no app may count as running once killAllApps has returned.
        QVERIFY(!m_view->hasRunningApps());
    }

    void singleInstanceApp()
    {
        writeRegistry({{"13551", "Brain Monitor", 0, false}});
        startView();
        makeAppFolder(QStringLiteral("13551"), QStringLiteral("sleep 30"));
        VelApp *monitor = m_view->gridPage(0)->appAt(0, 0);
        m_view->appExecute(monitor);
        m_view->appExecute(monitor);
        // This app runs once at a time, so the second request must not add a process.
        QCOMPARE(m_view->processes().size(), 1);
        QVERIFY(!m_view->isNavigationLocked());
        m_view->killAllApps();
    }

    // A started app's tile shows that it runs until its process ends; asked
    // again, the app that runs once at a time blinks the mark instead.
    void runningMarker()
    {
        writeRegistry({{"13551", "Brain Monitor", 0, false}});
        startView();
        // The script loops until a file named stop appears in its working directory, which is the
        // app's folder. That lets the test decide when the app ends.
        makeAppFolder(QStringLiteral("13551"),
                      QStringLiteral("while [ ! -e stop ]; do sleep 0.05; done"));
        ThumbnailItem *tile = m_view->gridPage(0)->tileAt(0, 0);
        RunningMarker *marker = tile->runningMarker();
        QVERIFY(marker);
        QVERIFY(marker->isHidden());
        QTest::mouseDClick(tile, Qt::LeftButton);
        QVERIFY(m_view->isRunning(QStringLiteral("13551")));
        QVERIFY(!marker->isHidden());
        // A tile made while the app runs shows it too.
        ThumbnailItem copy(tile->app(), 0, tile->size());
        QVERIFY(!copy.runningMarker()->isHidden());

        // The second double click waits until the start pending from the first has been dealt
        // with.
        QTRY_VERIFY(!tile->isExecutePending());
        QTest::mouseDClick(tile, Qt::LeftButton);
        QCOMPARE(m_view->processes().size(), 1);
        QVERIFY(marker->isBlinking());
        // Blinking begins with the mark hidden; when it is over the mark must be visible again,
        // because the app still runs.
        QVERIFY(marker->isHidden());
        QTRY_VERIFY(!marker->isBlinking());
        QVERIFY(!marker->isHidden());

        QFile stop(appFolder("13551") + QStringLiteral("/stop"));
        QVERIFY(stop.open(QIODevice::WriteOnly));
        // Creating the empty file is enough; the script looks for it about every 0.05 seconds.
        stop.close();
        QTRY_VERIFY(!m_view->isRunning(QStringLiteral("13551")));
        // Not polled: both marks must already be hidden when the app no longer counts as running.
        QVERIFY(marker->isHidden());
        QVERIFY(copy.runningMarker()->isHidden());
    }

    // The view goes while one of its questions waits for an answer: the
    // question goes with it and nothing is touched afterwards.
    void viewDeletedWhileAsking_data()
    {
        QTest::addColumn<bool>("removal");
        QTest::newRow("removal question") << true;
        QTest::newRow("missing files") << false;
    }

    void viewDeletedWhileAsking()
    {
        QFETCH(bool, removal);
        // Only 103 gets a folder. The removal case drags that app, while the other case starts
        // 101, whose folder is missing, and so brings up the error message.
        makeAppFolder(QStringLiteral("103"));
        QTimer poll;
        QPointer<VelMessageBox> asked;
        // Looks for a visible message box every 10 ms and destroys the view underneath it. The
        // timer keeps ticking after that, hence the test for a null view.
        connect(&poll, &QTimer::timeout, this, [this, &asked] {
            asked = m_view ? m_view->findChild<VelMessageBox *>() : nullptr;
            if (asked && asked->isVisible())
                m_view.reset();
        });
        poll.start(10);
        if (removal)
            drag(m_view->gridPage(0)->tileAt(0, 2), TrashAreaPoint);
        else
            QTest::mouseDClick(m_view->gridPage(0)->tileAt(0, 0), Qt::LeftButton);
        QTRY_VERIFY(!m_view);
        QVERIFY(!asked);
        // The removal question was never answered with yes, so the app's folder must still be
        // there.
        QVERIFY(QDir(appFolder("103")).exists());
    }

    // A program that cannot be started does not count as running: the
    // single-instance app can be started once it is there.
    void appThatFailsToStartIsForgotten()
    {
        writeRegistry({{"13551", "Brain Monitor", 0, false}});
        startView();
        // The folder exists, so this is a different case from the missing-folder message: the
        // process is launched and fails.
        QVERIFY(QDir().mkpath(appFolder("13551"))); // no "run.exe" in it
        VelApp *monitor = m_view->gridPage(0)->appAt(0, 0);
        m_view->appExecute(monitor);
        QTRY_VERIFY(!m_view->hasRunningApps());
        QVERIFY(!m_view->isNavigationLocked());

        // Adding the script is all that changes. Had the failed start still counted as running,
        // the single-instance rule would block this one.
        makeAppFolder(QStringLiteral("13551"), QStringLiteral("exec sleep 30"));
        m_view->appExecute(monitor);
        QVERIFY(m_view->isRunning(QStringLiteral("13551")));
        QCOMPARE(m_view->processes().size(), 1);
        m_view->killAllApps();
    }

    // Apps still running when the view goes are stopped, and their ends
    // reach nothing of the view.
    void viewGoesWhileAppsRun()
    {
        // With exec the sleep takes over the shell's process, so the process id checked below is
        // that of the sleeping program itself.
        makeAppFolder(QStringLiteral("101"), QStringLiteral("exec sleep 30"));
        m_view->appExecute(m_view->gridPage(0)->appAt(0, 0));
        QCOMPARE(m_view->processes().size(), 1);
        velProcess *process = m_view->processes().at(0);
        // The process id is only meaningful once the process has started.
        QVERIFY(process->waitForStarted(10000));
        // Copied now, because the process object may not be used after the view is gone.
        const qint64 pid = process->processId();
        m_view.reset();
        // Signal 0 delivers nothing and only asks whether the process exists. ESRCH means that it
        // is gone and has also been waited for, as a zombie would still be found.
        QCOMPARE(::kill(pid_t(pid), 0), -1);
        QCOMPARE(errno, ESRCH);
    }

private:
    // Accepts the fixed array as well as a braced list. The vector owns the records until the file
    // is saved, since the XML object is given plain pointers.
    template <typename List> void writeRegistry(const List &entries)
    {
        std::vector<std::unique_ptr<VelLocalApp>> records;
        StoreXml xml;
        for (const Installed &entry : entries) {
            records.push_back(std::make_unique<VelLocalApp>(
                QLatin1String(entry.id), QLatin1String(entry.name), QString(), appFolder(entry.id),
                QStringLiteral("run.exe"), QString(), QStringLiteral("1.0"), entry.panel, false));
            records.back()->setSpecial(entry.special);
            xml.addApp(records.back().get());
        }
        QVERIFY(xml.save(QLatin1String(StoreXml::FileName)));
    }
    // A template parameter cannot be deduced from a braced list, so such calls come here.
    void writeRegistry(std::initializer_list<Installed> entries)
    {
        // The explicit template argument selects the template above; without it this overload
        // would be preferred and call itself without end.
        writeRegistry<std::initializer_list<Installed>>(entries);
    }

    void startView()
    {
        // The new view is constructed before the assignment destroys an earlier one. Pointers to
        // tiles or apps of the old view must not be used afterwards.
        m_view = std::make_unique<MainView>(nullptr);
        m_view->resize(MainView::ViewWidth, MainView::ViewHeight);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QApplication::setActiveWindow(m_view.get());
        // Several tests check which tile has the focus, and that needs an active window.
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    }

    QString appFolder(const char *id) const { return m_appsRoot + QLatin1Char('/') + id; }
    QString appFolder(const QString &id) const { return m_appsRoot + QLatin1Char('/') + id; }

    // The app's folder with a "run.exe" script doing `body`.
    QString makeAppFolder(const QString &id, const QString &body = QStringLiteral("exit 0"))
    {
        const QString folder = appFolder(id);
        // An existing folder is fine, and opening the script for writing empties it, so a second
        // call replaces the body.
        QDir().mkpath(folder);
        QFile script(folder + QStringLiteral("/run.exe"));
        script.open(QIODevice::WriteOnly);
        script.write(QStringLiteral("#!/bin/sh\n%1\n").arg(body).toLatin1());
        script.close();
        // Without the execute permission the system would refuse to start the script.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return folder;
    }

    // An empty place gives an empty string, so a polling comparison can run before the app has
    // arrived.
    static QString appName(const VelApp *app) { return app ? app->name() : QString(); }

    void press(ThumbnailItem *tile) { QTest::mousePress(tile, Qt::LeftButton, {}, TileCentre); }

    // The point is turned from view to screen to tile coordinates and the event goes straight to
    // the tile. It therefore keeps receiving moves although it is hidden and the point lies
    // outside it, with the left button reported as held.
    void moveTo(ThumbnailItem *tile, QPoint viewPoint)
    {
        const QPoint global = m_view->mapToGlobal(viewPoint);
        QMouseEvent move(QEvent::MouseMove, QPointF(tile->mapFromGlobal(global)), QPointF(global),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tile, &move);
    }

    // Reports the left button as the one that changed and no button as still held, as a real
    // release does.
    void release(ThumbnailItem *tile, QPoint viewPoint)
    {
        const QPoint global = m_view->mapToGlobal(viewPoint);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(tile->mapFromGlobal(global)),
                       QPointF(global), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tile, &up);
    }

    // Press, a first move that starts the drag, a move to the target, release.
    void drag(ThumbnailItem *tile, QPoint viewPoint)
    {
        QVERIFY(tile);
        press(tile);
        // One pixel away from the pressed point is enough to start the drag.
        moveTo(tile, tile->mapTo(m_view.get(), TileCentre + QPoint(1, 1)));
        QVERIFY(tile->isHidden());
        QVERIFY(m_view->dragImage());
        moveTo(tile, viewPoint);
        // The picture keeps the pressed point under the mouse: for a target of (423, 50) its
        // corner must be at (375, 8).
        QCOMPARE(m_view->dragImage()->pos() + TileCentre, viewPoint);
        release(tile, viewPoint);
    }

    void search(const QString &text)
    {
        SearchBox *box = m_view->searchBar()->searchBox();
        // Gives the box the real focus, which works here because startView has made the window
        // active.
        box->setFocus();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // Reads the ids from the saved file in their stored order. The ids are copied out before the
    // loaded records are deleted.
    QStringList savedIds() const
    {
        StoreXml xml;
        xml.load(QLatin1String(StoreXml::FileName));
        QStringList ids;
        for (VelLocalApp *app : xml.apps())
            ids << app->id();
        qDeleteAll(xml.apps());
        return ids;
    }

    // Like savedIds, but keeps only special apps with panel -1, that is, those recorded as
    // favourites and on no grid page.
    QStringList savedSpecials() const
    {
        StoreXml xml;
        xml.load(QLatin1String(StoreXml::FileName));
        QStringList ids;
        for (VelLocalApp *app : xml.specialApps())
            if (app->panelIndex() == -1)
                ids << app->id();
        qDeleteAll(xml.apps());
        return ids;
    }

    // Declared before the view, so that the folder outlives it if cleanup has not run.
    std::unique_ptr<ClientFolder> m_folder;
    std::unique_ptr<MainView> m_view;
    QString m_appsRoot;
};

QTEST_MAIN(TestMainViewDrag)
#include "tst_mainviewdrag.moc"
