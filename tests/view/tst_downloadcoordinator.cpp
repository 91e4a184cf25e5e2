/*
 * Runs a real MainView on a temporary client folder, with a local HTTP server as the store and
 * shell scripts as the app's programs. Before each test row, init() builds the folder, the server
 * and a registry holding app 301 in version 1.0. A test then chooses what the server sends with
 * serveInstall() where it downloads, opens the view with startView(), and acts through download()
 * and drag(). Results are read from the view's records and tiles, the server's request log, the
 * app's folder and store.xml. Server replies and scripts have to be in place before the action
 * that uses them.
 */
#include "app/velmessagebox.h"
#include "clientfolder.h"
#include "demoserver.h"
#include "install/appuninstaller.h"
#include "local/dragitem.h"
#include "local/thumbnailitem.h"
#include "local/velpanel.h"
#include "localhttpserver.h"
#include "messageboxanswerer.h"
#include "model/storexml.h"
#include "model/velglobalapp.h"
#include "model/vellocalapp.h"
#include "simulatedheadset.h"
#include "view/mainview.h"
#include "zipwriter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QtTest>

#include <memory>

// Downloads of an installed app against its removal and its registry: a
// download waits for the app's uninstall under way, a stopped update gives
// the tile back, and store.xml keeps the installed app while it updates.
namespace {
const QString AppId = QStringLiteral("301");
const QString OldVersion = QStringLiteral("1.0");
// In the tile's own coordinates, unlike TrashAreaPoint, which is in the view's.
const QPoint TileCentre(48, 42);
// On the logout button: inside the trash area.
const QPoint TrashAreaPoint(609, 382);
// For the steps that wait on a script or a whole installation, where the five seconds QTRY_VERIFY
// allows by default may be too short.
constexpr int WaitMs = 30000;
} // namespace

class TestDownloadCoordinator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(SimulatedHeadset::load(&error), qPrintable(error));
    }

    // The order matters: the app's folder must exist before a script is written into it, and the
    // server must listen before its address goes into the settings. The registry names the folder
    // and the icon path set here.
    void init()
    {
        m_dir = std::make_unique<ClientFolder>();
        QVERIFY(m_dir->isValid());
        m_appsRoot = m_dir->appsRoot();
        m_folder = m_appsRoot + QLatin1Char('/') + AppId;
        m_oldIcon = m_folder + QStringLiteral("/icon.png");
        QVERIFY(QDir().mkpath(m_folder));
        writeScript(QStringLiteral("Racer.exe"), QStringLiteral("exit 0"));
        m_server = std::make_unique<LocalHttpServer>();
        QVERIFY(m_server->listen());
        QVERIFY(DemoServer::writeSettings(m_server->baseUrl()));
        writeRegistry();
    }

    // The view goes first, while the server and the folder it works with still exist; the folder
    // goes last. A test that has already dropped its view may still come here, as resetting an
    // empty pointer does nothing.
    void cleanup()
    {
        m_view.reset();
        m_server.reset();
        m_dir.reset();
    }

    // Dropped on the trash while its uninstaller still runs, then downloaded
    // again at once: the download waits, and the uninstall that ends later
    // leaves the new copy alone. A waiting download can be stopped, as any.
    void downloadWaitsForUninstallUnderWay_data()
    {
        QTest::addColumn<bool>("stopFirst");
        QTest::newRow("waits") << false;
        QTest::newRow("stopped while waiting, downloaded again") << true;
    }

    void downloadWaitsForUninstallUnderWay()
    {
        QFETCH(bool, stopFirst);
        // The uninstaller script loops until this file exists, so the test itself decides when the
        // uninstall ends.
        const QString gate = m_dir->filePath(QStringLiteral("gate"));
        writeScript(QStringLiteral("uninstall.exe"),
                    QStringLiteral("while [ ! -e '%1' ]; do sleep 0.05; done").arg(gate));
        serveInstall(false);
        startView();
        // Must exist before the drag, because the drop raises the question it has to answer.
        MessageBoxAnswerer answerer(VelMessageBox::Yes);
        drag(m_view->gridPage(0)->tileAt(0, 0), TrashAreaPoint);
        QVERIFY(answerer.wait());
        QCOMPARE(answerer.text(), QStringLiteral("Do you want to remove this app?"));
        // From here the app is gone from the view while its AppUninstaller is still at work, which
        // is the state the download below has to meet.
        QTRY_VERIFY(!m_view->findLocalApp(AppId));
        QVERIFY(m_view->findChild<AppUninstaller *>());

        download();
        verifyWaiting();
        if (stopFirst) {
            m_view->stopAllDownloads();
            QVERIFY(!m_view->hasDownloads());
            // The installed app was already removed, so stopping the waiting download leaves no
            // record at all. When an update is stopped, the record stays.
            QTRY_VERIFY(!m_view->findLocalApp(AppId));
            download();
            verifyWaiting();
        }
        // A QPointer turns null if the record is deleted, so the check at the end also shows that
        // the waiting record itself became the installed app.
        QPointer<VelLocalApp> record = m_view->findLocalApp(AppId);
        ThumbnailItem *tile = m_view->gridPage(0)->tileAt(0, 0);

        // Creating the file is enough to end the script's loop; it stays empty.
        QFile open(gate);
        QVERIFY(open.open(QIODevice::WriteOnly));
        open.close();
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->findChild<AppUninstaller *>(), WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->hasDownloads(), WaitMs);
        // One request in both rows: the download that was stopped while waiting never reached the
        // store.
        QCOMPARE(m_server->requestsFor(QStringLiteral("/ws/download.php")).size(), 1);
        QVERIFY(record && !record->isDownloading());
        QVERIFY(!tile->toolTip().contains(QLatin1String("Waiting")));
        // new.txt comes only with the new package and uninstall.exe only with the old copy.
        // Together they show that the old files went and that the end of the uninstall did not
        // take the new ones with it.
        QVERIFY(QFile::exists(m_folder + QStringLiteral("/new.txt")));
        QVERIFY(!QFile::exists(m_folder + QStringLiteral("/uninstall.exe")));
        const QList<StoreXml::Record> saved = savedRecords();
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.at(0).version, QStringLiteral("2.0"));
    }

    // An update under way dropped on the trash and stopped: the app stays
    // installed as it was, and its tile is back in its place, focused.
    void stoppedUpdateGivesTileBack()
    {
        // The package never arrives, so the update stays under way for as long as the test needs
        // it.
        serveInstall(true);
        startView();
        ThumbnailItem *tile = m_view->gridPage(0)->tileAt(0, 0);
        download();
        VelLocalApp *record = m_view->findLocalApp(AppId);
        QVERIFY(record && record->isDownloading());
        // An update keeps the tile of the installed app in its cell. The same pointer is compared
        // again after the stop.
        QCOMPARE(m_view->gridPage(0)->tileAt(0, 0), tile);

        MessageBoxAnswerer answerer(VelMessageBox::Yes);
        drag(tile, TrashAreaPoint);
        QVERIFY(answerer.wait());
        QCOMPARE(answerer.text(),
                 QStringLiteral("This app is being downloaded. Do you want to stop it?"));
        QTRY_VERIFY(!m_view->hasDownloads());
        // The same record object as before the update, not a new one read from the registry.
        QCOMPARE(m_view->findLocalApp(AppId), record);
        QVERIFY(!record->isDownloading());
        QCOMPARE(record->version(), OldVersion);
        QCOMPARE(m_view->gridPage(0)->tileAt(0, 0), tile);
        // drag() left the tile hidden, so it must be shown again by the stop.
        QTRY_VERIFY(!tile->isHidden());
        QTRY_COMPARE(m_view->focusWidget(), tile);
        QVERIFY(QFile::exists(m_folder + QStringLiteral("/Racer.exe")));
        QCOMPARE(savedRecords().size(), 1);
    }

    // A client killed during an update still has the app in its registry,
    // as it was installed before the update.
    void registryKeepsAppWhileItUpdates()
    {
        serveInstall(true);
        startView();
        download();
        VelLocalApp *record = m_view->findLocalApp(AppId);
        QVERIFY(record && record->isDownloading());
        // The live record already carries another icon path during the update, so the old path
        // found in the file below cannot be a plain copy of it.
        QVERIFY(record->iconPath() != m_oldIcon);
        m_view->saveStoreXml();
        const QList<StoreXml::Record> saved = savedRecords();
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.at(0).id, AppId);
        QCOMPARE(saved.at(0).version, OldVersion);
        QCOMPARE(saved.at(0).iconPath, m_oldIcon);
        QCOMPARE(saved.at(0).dirPath, m_folder);
        QCOMPARE(saved.at(0).panelIndex, 0);
    }

    // The save at the end is on disk once the view is gone; read without
    // the reader's wait for the writer.
    void exitSaveIsCompleteWhenViewIsGone()
    {
        startView();
        VelLocalApp *record = m_view->findLocalApp(AppId);
        QVERIFY(record);
        // Changed in memory only; the registry from init() says 1.0, so 9.9 in the file can come
        // only from the save below.
        record->setVersion(QStringLiteral("9.9"));
        m_view->saveStoreXml();
        m_view.reset();
        QFile file(QLatin1String(StoreXml::FileName));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const StoreXml::Parse parsed = StoreXml::parse(file.readAll());
        QVERIFY(parsed.ok);
        QCOMPARE(parsed.records.size(), 1);
        QCOMPARE(parsed.records.at(0).version, QStringLiteral("9.9"));
    }

private:
    // The new tile says it waits; nothing is asked of the store yet.
    void verifyWaiting()
    {
        VelLocalApp *record = m_view->findLocalApp(AppId);
        QVERIFY(record);
        QVERIFY(record->isDownloading());
        QVERIFY(m_view->hasDownloads());
        // A waiting download counts for hasDownloads() but is not yet in downloads(), so the two
        // differ on purpose here.
        QVERIFY(m_view->downloads().isEmpty());
        ThumbnailItem *tile = m_view->gridPage(0)->tileAt(0, 0);
        QVERIFY(tile);
        QVERIFY(tile->toolTip().contains(QLatin1String("Waiting")));
        QVERIFY(m_server->requestsFor(QStringLiteral("/ws/download.php")).isEmpty());
    }

    // The programs are shell scripts in spite of their .exe names. They start through their first
    // line, which needs the owner's execute permission set at the end.
    void writeScript(const QString &name, const QString &body)
    {
        QFile script(m_folder + QLatin1Char('/') + name);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\n%1\n").arg(body).toLatin1());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void writeRegistry()
    {
        // The registry entry points to a local object. It is declared before xml, so it outlives
        // the list that refers to it.
        VelLocalApp app(AppId, QStringLiteral("Racer"), m_oldIcon, m_folder,
                        QStringLiteral("Racer.exe"), QStringLiteral("Races"), OldVersion, 0, false);
        StoreXml xml;
        xml.addApp(&app);
        QVERIFY(xml.save(QLatin1String(StoreXml::FileName)));
    }

    // The package of version 2.0; `stalled`: the file never comes.
    void serveInstall(bool stalled)
    {
        // The store answers in two steps: this page holds only a link, and the package comes from
        // the address in it. Requests for download.php therefore count the downloads that were
        // started.
        m_server->setResponse(QStringLiteral("/ws/download.php"),
                              LocalHttpServer::ok("<a href='/ws/at.php?file=k'>", "text/html"));
        LocalHttpServer::Response file;
        if (stalled) {
            file.neverAnswer = true;
        } else {
            const QString archive = m_dir->filePath(QStringLiteral("racer.zip"));
            // new.txt is not in the folder init() makes, so finding it there later proves that
            // this package was unpacked.
            QVERIFY(ZipWriter()
                        .file(QStringLiteral("Racer.exe"), "#!/bin/sh\n", 0755)
                        .file(QStringLiteral("new.txt"), "2.0")
                        .write(archive));
            QFile zip(archive);
            QVERIFY(zip.open(QIODevice::ReadOnly));
            file = LocalHttpServer::ok(zip.readAll(), "application/octet-stream");
            file.headers.append(qMakePair(QByteArray("Content-Disposition"),
                                          QByteArray("attachment; filename=\"racer.zip\"")));
        }
        m_server->setResponse(QStringLiteral("/ws/at.php"), file);
        // The new icon cannot be fetched, so the download has to finish without it.
        m_server->setResponse(QStringLiteral("/icon.png"), LocalHttpServer::status(404));
    }

    // Uses the id of the installed app, so it is an update while that app is present and a fresh
    // installation once it has been removed. The store record is a local that ends with this
    // helper, so the view must not rely on it after downloadApp() returns.
    void download()
    {
        VelGlobalApp store(
            AppId, QStringLiteral("Racer"), m_server->baseUrl() + QStringLiteral("/icon.png"),
            QStringLiteral("Racer.exe"), QStringLiteral("Races"), QStringLiteral("2.0"));
        m_view->downloadApp(nullptr, &store,
                            m_server->baseUrl() + QStringLiteral("/ws/download.php?ticket=k"));
    }

    // The view starts from the registry on disk, so a change to that file has to be made before
    // this call. Waiting until the window is exposed and active lets the mouse events and focus
    // checks that follow meet a window that is really shown.
    void startView()
    {
        m_view = std::make_unique<MainView>(nullptr);
        m_view->resize(MainView::ViewWidth, MainView::ViewHeight);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QApplication::setActiveWindow(m_view.get());
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    }

    // Sends the move straight to the tile, wherever the point lies, as a widget that took the
    // press goes on receiving the mouse. A move has no button of its own; the left one is only
    // reported as held.
    void moveTo(ThumbnailItem *tile, QPoint viewPoint)
    {
        const QPoint global = m_view->mapToGlobal(viewPoint);
        QMouseEvent move(QEvent::MouseMove, QPointF(tile->mapFromGlobal(global)), QPointF(global),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tile, &move);
    }

    // Press, a first small move, the move to the target and the release, all sent to the same
    // tile. The target is in the view's coordinates.
    void drag(ThumbnailItem *tile, QPoint viewPoint)
    {
        // A failed check in a helper marks the test as failed but returns from the helper only;
        // the calling test runs on.
        QVERIFY(tile);
        QTest::mousePress(tile, Qt::LeftButton, {}, TileCentre);
        // One pixel each way, from (48, 42) to (49, 43), is enough to begin the drag; the hidden
        // tile on the next line shows that it did.
        moveTo(tile, tile->mapTo(m_view.get(), TileCentre + QPoint(1, 1)));
        QVERIFY(tile->isHidden());
        moveTo(tile, viewPoint);
        const QPoint global = m_view->mapToGlobal(viewPoint);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(tile->mapFromGlobal(global)),
                       QPointF(global), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tile, &up);
    }

    static QList<StoreXml::Record> savedRecords()
    {
        StoreXml xml;
        xml.load(QLatin1String(StoreXml::FileName));
        QList<StoreXml::Record> records;
        for (VelLocalApp *app : xml.apps())
            records << StoreXml::recordOf(*app);
        // The apps that load() made are deleted here, after their values have been taken into
        // records; the list returned does not depend on them.
        qDeleteAll(xml.apps());
        return records;
    }

    // Members are destroyed in reverse order, so without cleanup() too the view would go before
    // the server, and the server before the folder.
    std::unique_ptr<ClientFolder> m_dir;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<MainView> m_view;
    QString m_appsRoot;
    QString m_folder;
    QString m_oldIcon;
};

QTEST_MAIN(TestDownloadCoordinator)
#include "tst_downloadcoordinator.moc"
