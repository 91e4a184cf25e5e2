/*
 * Drives a real main view against a loopback store, breaks one thing on the way of a download, and
 * checks what is left on disk, in the grid and in the registry. A test starts in a fresh working
 * directory, writes its settings there, starts either the killable store process or a scripted
 * server in this process, and then builds the view. The download is handed to the view by its
 * service link, and the test waits until the view's list of running downloads is empty before it
 * judges the outcome. Settings have to be written before the view is made, and the working
 * directory set before any setting is written.
 */
#include "app/velmessagebox.h"
#include "faultfixtures.h"
#include "install/downloadthread.h"
#include "local/thumbnailitem.h"
#include "local/velfavpanel.h"
#include "local/velpanel.h"
#include "localhttpserver.h"
#include "messageboxanswerer.h"
#include "model/velglobalapp.h"
#include "model/vellocalapp.h"
#include "view/loginpage.h"
#include "view/mainview.h"
#include "ws/systeminfo.h"
#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"
#include "zipwriter.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <csignal>
#include <sys/resource.h>

// Downloads through the main view that meet a failing store: the server is
// killed, a transfer trickles, the apps root or the working directory cannot
// be written, a server stops answering. A failed download leaves no tile, no
// file and no folder behind; the window stays usable.
namespace {
using B = wsRequestBuilder;
using P = wsResponseParser;
using faults::KillableServer;

// Upper bound for a wait, not a pause: the waits end as soon as their condition holds. The Stalls
// answer derives its delay from it, so raising this value also lengthens the stall.
constexpr int WaitMs = 30000;
const QString ThroughputApp = QStringLiteral("19999"); // made by --extra-file
const QString SampleName = QStringLiteral("Sample.exe");
// Keep this a whole multiple of 1024. tricklingTransfer passes it to the server as TrickleBytes /
// 1024 with a "K", here "300K", and later compares the installed size with the exact 307200 bytes.
constexpr int TrickleBytes = 300 * 1024;
const QString PlainExeApp = QStringLiteral("13508"); // Signal Scope: SignalScope.exe
const QString SetupApp = QStringLiteral("13501");    // Puzzle Box: ZIP with setup.exe
} // namespace

class TestFaultDownload : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row too, so no row sees the settings, registry or files of the one
    // before.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_work = m_dir->filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(m_work));
        QVERIFY(QDir::setCurrent(m_work));
        // Comes after setCurrent because writeSetting puts VelStore.ini into whatever directory is
        // current. The root itself is not created here, so a download has to create it.
        setAppsRoot(m_dir->filePath(QStringLiteral("Apps/")));
    }

    // Also runs after a failed or skipped test, so it must cope with members that were never set.
    // The view goes first, while the servers, the store app and the working directory it may still
    // use exist.
    void cleanup()
    {
        m_view.reset();
        m_store.reset();
        m_server.reset();
        m_scripted.reset();
        // Leaves the temporary folder before it is deleted, so the process does not stay in a
        // directory that is gone.
        QDir::setCurrent(QDir::tempPath());
        // Let the folder go again after the permission tests.
        for (const QString &path : std::as_const(m_locked))
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The write permissions have to be back before m_dir is reset: entries of a folder without
        // write permission cannot be removed, and the temporary folder would stay on the disk.
        m_locked.clear();
        m_dir.reset();
    }

    // The store dies (SIGKILL) while the file arrives, or while the client
    // still waits for the download page.
    void serverKilledDuringDownload_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("receiving");
        // 4 MiB at 200000 bytes per second take about 21 seconds, so the kill falls well inside
        // the transfer.
        QTest::newRow("while receiving")
            << QStringList{QStringLiteral("--extra-file"), SampleName + QStringLiteral(":4M"),
                           QStringLiteral("--rate-bytes-per-sec"), QStringLiteral("200000")}
            << true;
        QTest::newRow("before the first byte")
            << QStringList{QStringLiteral("--extra-file"), SampleName + QStringLiteral(":4M"),
                           QStringLiteral("--latency-ms"), QStringLiteral("1500")}
            << false;
    }

    void serverKilledDuringDownload()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, receiving);
        startServer(options);
        MessageBoxAnswerer answer(VelMessageBox::Ok);
        answer.setRepeat(true);
        // A QPointer, because the view drops the record of a failed download. The wait below tests
        // the pointer before each use, so a record that goes too early fails the test instead of
        // crashing it.
        QPointer<VelLocalApp> record = download(ThroughputApp);
        QVERIFY(record);
        if (receiving) {
            QTRY_VERIFY_WITH_TIMEOUT(record && record->downloadedPercentage() > 0, WaitMs);
            // Proves that bytes really reach the disk before the kill. verifyNothingLeft later
            // finds this ".part" file among the stray files if it was not removed.
            QVERIFY(QFileInfo::exists(SampleName + QLatin1String(".part")));
        }
        // The download must still be running here, or the kill would interrupt nothing.
        QCOMPARE(m_view->downloads().size(), 1);
        m_server->kill();

        QTRY_VERIFY_WITH_TIMEOUT(m_view->downloads().isEmpty(), WaitMs);
        verifyNothingLeft(ThroughputApp);
        // Tried again, then told.
        QVERIFY(answer.wait());
        // Exactly one box: the retry must not bring up a message of its own. The comparison below
        // skips the first line of the text and takes everything after it.
        QCOMPARE(answer.answered(), 1);
        QCOMPARE(answer.text().section(QLatin1Char('\n'), 1),
                 QStringLiteral("The store stopped answering."));
        verifyUsable();
    }

    // A slow transfer shows its progress on the tile all the way, and ends
    // installed, or cancelled with nothing left.
    void tricklingTransfer_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("completes") << false;
        QTest::newRow("cancelled") << true;
    }

    void tricklingTransfer()
    {
        QFETCH(bool, cancel);
        // 307200 bytes at 100000 bytes per second take about 3 seconds, long enough for several
        // progress steps and far below WaitMs.
        startServer({QStringLiteral("--extra-file"),
                     SampleName + QLatin1Char(':') + QString::number(TrickleBytes / 1024) +
                         QLatin1Char('K'),
                     QStringLiteral("--rate-bytes-per-sec"), QStringLiteral("100000")});
        QPointer<VelLocalApp> record = download(ThroughputApp);
        QVERIFY(record);
        ThumbnailItem *tile = tileOf(ThroughputApp);
        QVERIFY(tile);
        QList<int> shown; // percentages that reached a visible progress strip
        connect(record, &VelLocalApp::changeDownloadedPercentage, this, [&shown, tile](int pc) {
            if (tile->progressLabel() && tile->progressLabel()->isVisible())
                shown << pc;
        });

        if (cancel) {
            // 20 percent is about 61 KB, reached after some 0.6 seconds. That leaves more than 2
            // seconds of transfer, so the check for less than 100 does not race with the end of
            // the download.
            QTRY_VERIFY_WITH_TIMEOUT(record->downloadedPercentage() >= 20, WaitMs);
            QVERIFY(record->downloadedPercentage() < 100);
            m_view->stopDownloadFor(record);
            // Checked without waiting: stopDownloadFor has to take the download off the list
            // before it returns.
            QVERIFY(m_view->downloads().isEmpty());
            verifyNothingLeft(ThroughputApp);
            QTRY_VERIFY(!record); // the main view let go of the record
            return;
        }

        QTRY_VERIFY_WITH_TIMEOUT(m_view->downloads().isEmpty(), WaitMs);
        QVERIFY(record);
        QCOMPARE(record->downloadedPercentage(), 100);
        QVERIFY(!record->isDownloading());
        // The same tile object must survive the install; a tile that was removed and made anew
        // would fail here.
        QCOMPARE(tileOf(ThroughputApp), tile);
        QVERIFY(!tile->progressLabel()->isVisible());
        QCOMPARE(QFileInfo(appFolder(ThroughputApp) + QLatin1Char('/') + SampleName).size(),
                 qint64(TrickleBytes));
        QCOMPARE(faults::strayFiles(m_work), QStringList());
        QVERIFY(faults::registeredIds().contains(ThroughputApp));

        // The strip moved in steps, never back.
        QList<int> between;
        // 0 and 100 are left out since they show no progress on the way. A record of 0, 15, 40,
        // 80, 100 gives three values and passes; 0, 100 gives none and fails. The order is checked
        // on the full list, where equal neighbours are allowed.
        for (int pc : std::as_const(shown)) {
            if (pc > 0 && pc < 100)
                between << pc;
        }
        QVERIFY2(between.size() >= 3,
                 qPrintable(QStringLiteral("progress seen: %1").arg(toText(shown))));
        QVERIFY(std::is_sorted(shown.cbegin(), shown.cend()));
    }

    // An update of an installed app that breaks off before its files
    // arrive: the installed app stays as it was, tile and registry entry
    // included.
    void updateCutOffKeepsInstalledApp_data()
    {
        QTest::addColumn<bool>("kill");
        QTest::newRow("store killed") << true;
        QTest::newRow("cancelled") << false;
    }

    void updateCutOffKeepsInstalledApp()
    {
        QFETCH(bool, kill);
        // The slow rate leaves time to cut off the update, but the first install below goes
        // through the same server. At 100 bytes per second it ends within WaitMs only if it
        // transfers less than about 3000 bytes.
        startServer({QStringLiteral("--rate-bytes-per-sec"), QStringLiteral("100")});
        QPointer<VelLocalApp> record = download(PlainExeApp);
        QVERIFY(record);
        QTRY_VERIFY_WITH_TIMEOUT(m_view->downloads().isEmpty(), WaitMs);
        QCOMPARE(record->downloadedPercentage(), 100);
        const QString program = record->dirPath() + QLatin1Char('/') + record->exeName();
        const QByteArray installed = readAll(program);
        QVERIFY(!installed.isEmpty());
        const QString icon = record->iconPath();
        QVERIFY(QFileInfo(icon).isFile());
        // Makes the installed version differ from the store's. Without that, the version check at
        // the end could not tell a restored record from an updated one.
        record->setVersion(QStringLiteral("0.9")); // an older release is installed
        m_view->saveStoreXml();

        // The update has to reuse the record of the installed app rather than add a second one. It
        // carries the store's version while the update runs, as the next check shows, so the later
        // return to 0.9 is a real roll-back.
        QCOMPARE(download(PlainExeApp), record.data());
        QCOMPARE(record->version(), m_store->version());
        QTRY_VERIFY_WITH_TIMEOUT(record->downloadedPercentage() > 0, WaitMs);
        if (kill)
            m_server->kill();
        else
            m_view->stopDownloadFor(record);

        QTRY_VERIFY_WITH_TIMEOUT(m_view->downloads().isEmpty(), WaitMs);
        QVERIFY(record);
        QVERIFY(tileOf(PlainExeApp) && tileOf(PlainExeApp)->app() == record);
        QVERIFY(!record->isDownloading());
        QCOMPARE(record->downloadedPercentage(), 100);
        QCOMPARE(record->version(), QStringLiteral("0.9"));
        QCOMPARE(record->iconPath(), icon);
        QVERIFY(QFileInfo(icon).isFile());
        QCOMPARE(readAll(program), installed);
        QCOMPARE(faults::strayFiles(m_work), QStringList());
        // registeredIds reads store.xml from the disk, so the registry is written out first. The
        // exact comparison also catches a second entry for the same app.
        m_view->saveStoreXml();
        QCOMPARE(faults::registeredIds(), QStringList{PlainExeApp});
    }

    // "Can't install this application in your computer!" once, then the
    // download is undone. Root ignores permissions, so it cannot run there.
    void appsRootNotWritable_data()
    {
        // Both "blocker" and "root" are relative to the temporary folder. In the "locked" rows the
        // obstacle sits above the root: "locked" exists, but "Velmor" cannot be created in it, so
        // the apps root never comes into being.
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<bool>("isFile"); // else a folder without write permission
        QTest::addColumn<QString>("root");
        QTest::newRow("root not writable") << "Apps" << false << "Apps/";
        QTest::newRow("parent not writable") << "locked" << false << "locked/Velmor/Apps/";
        // A file where a folder should be stops root as well.
        QTest::newRow("root is a file") << "Apps" << true << "Apps/";
        QTest::newRow("parent is a file") << "blocker" << true << "blocker/Velmor/Apps/";
    }

    void appsRootNotWritable()
    {
        QFETCH(QString, blocker);
        QFETCH(bool, isFile);
        QFETCH(QString, root);
        // Skips just the rows that rely on permissions; those with a file in the way still run as
        // root.
        if (!isFile && faults::runsAsRoot())
            QSKIP("runs as root, which may write into a folder without write permission");
        // Replaces the root that init() chose, and must precede startServer(), which builds the
        // view.
        setAppsRoot(m_dir->filePath(root));
        const QString blockerPath = m_dir->filePath(blocker);
        if (isFile) {
            QFile file(blockerPath);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not a folder") > 0);
        } else {
            lock(blockerPath);
        }
        startServer();
        MessageBoxAnswerer answer(VelMessageBox::Ok);
        answer.setRepeat(true);
        // A record must come back even though the install is bound to fail: the obstacle is met
        // later, while the download runs, and not when it is handed over.
        QVERIFY(download(SetupApp));

        QTRY_VERIFY_WITH_TIMEOUT(m_view->downloads().isEmpty(), WaitMs);
        QVERIFY(answer.wait());
        QCOMPARE(answer.texts().size(), 1);
        QCOMPARE(answer.text().section(QLatin1Char('\n'), 0, 0),
                 QLatin1String(DownloadThread::InstallFailedText));
        verifyNothingLeft(SetupApp);
        if (isFile) {
            QVERIFY(QFileInfo(blockerPath).isFile());
        } else {
            // Lists the obstacle itself, to show that no partly made folder stayed in it.
            QCOMPARE(QDir(blockerPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                     QStringList());
        }
        verifyUsable();
        // Counted again after the window was used, so a late second box fails the test too.
        QCOMPARE(answer.answered(), 1);
    }

    // The downloaded file cannot be created in the working directory.
    void workingDirectoryNotWritable()
    {
        if (faults::runsAsRoot())
            QSKIP("runs as root, which may write into a folder without write permission");
        startServer();
        // Locked only after startServer(), which still has to write the store's address into
        // VelStore.ini in this same directory.
        lock(m_work);
        MessageBoxAnswerer answer(VelMessageBox::Ok);
        answer.setRepeat(true);
        QVERIFY(download(PlainExeApp));

        QTRY_VERIFY_WITH_TIMEOUT(m_view->downloads().isEmpty(), WaitMs);
        verifyNothingLeft(PlainExeApp);
        // Unlike a failed install into the apps root, this failure ends without a message box.
        QCOMPARE(answer.answered(), 0);
        verifyUsable();
    }

    // The disk fills up (a file size limit stands in for it, also for
    // root): while the download is written, or while it is unpacked.
    void diskFull_data()
    {
        QTest::addColumn<bool>("whileUnpacking");
        QTest::newRow("download file") << false;
        QTest::newRow("unpacked file") << true;
    }

    void diskFull()
    {
        QFETCH(bool, whileUnpacking);
        // RLIMIT_FSIZE caps the size of a single file this process writes, here 512 KiB. The test
        // data is four times that, 2 MiB, so writing it to a file must hit the cap.
        constexpr rlim_t Limit = 512 * 1024;
        const QByteArray big(4 * Limit, '\0');
        m_scripted = std::make_unique<LocalHttpServer>();
        QVERIFY(m_scripted->listen());
        QVERIFY(faults::writeSetting(QStringLiteral("store/baseUrl"), m_scripted->baseUrl()));
        QByteArray body = big;
        QByteArray name = "Big.exe";
        if (whileUnpacking) {
            const QString archive = m_dir->filePath(QStringLiteral("big.zip"));
            QVERIFY(ZipWriter()
                        .file(QStringLiteral("Big.exe"), "#!/bin/sh\n", 0755)
                        .folder(QStringLiteral("data/"))
                        .file(QStringLiteral("data/big.bin"), big)
                        .write(archive));
            QFile file(archive);
            QVERIFY(file.open(QIODevice::ReadOnly));
            body = file.readAll();
            // The 2 MiB of zeros compress to far less than the limit. The archive itself therefore
            // downloads whole, and the cap is first met when data/big.bin is unpacked.
            QVERIFY(body.size() < qsizetype(Limit));
            name = "big.zip";
        }
        // A download takes two requests: this page names the "/ws/at.php" link, and that link then
        // delivers the file.
        m_scripted->setResponse(QStringLiteral("/ws/download.php"),
                                LocalHttpServer::ok("<a href='/ws/at.php?file=k'>", "text/html"));
        LocalHttpServer::Response file = LocalHttpServer::ok(body, "application/octet-stream");
        file.headers.append(
            qMakePair(QByteArray("Content-Disposition"), "attachment; filename=\"" + name + "\""));
        m_scripted->setResponse(QStringLiteral("/ws/at.php"), file);
        makeView();

        rlimit before{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &before) == 0);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error instead, as on a full disk.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = before;
        // Lowers the soft limit and keeps the hard one, so the old value can be set again without
        // special rights.
        limited.rlim_cur = Limit;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &limited) == 0);
        MessageBoxAnswerer answer(VelMessageBox::Ok);
        answer.setRepeat(true);
        VelGlobalApp store(QStringLiteral("19997"), QStringLiteral("Big"), QString(),
                           QStringLiteral("Big.exe"), QStringLiteral("Too big"),
                           QStringLiteral("1.0"));
        m_view->downloadApp(nullptr, &store,
                            m_scripted->baseUrl() + QStringLiteral("/ws/download.php?ticket=k"));
        // qWaitFor instead of a QTRY macro, which would leave the function on a time-out. The
        // limit and the signal handler are thus put back before the result is checked, and later
        // tests run without the cap.
        const bool ended =
            QTest::qWaitFor([this] { return m_view->downloads().isEmpty(); }, WaitMs);
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY(ended);

        verifyNothingLeft(QStringLiteral("19997"));
        verifyUsable();
    }

    // A link planted in the working directory under the name of the
    // download: nothing is ever written through it. Runs as root too.
    void plantedLinkInWorkingDirectory()
    {
        const QString outside = m_dir->filePath(QStringLiteral("outside/") + SampleName);
        // Creates the folder of the link's target but not the target. Writing through the link
        // would therefore succeed and create the file, which the check below would notice.
        QVERIFY(QDir().mkpath(QFileInfo(outside).path()));
        QVERIFY(QFile::link(outside, SampleName));
        startServer({QStringLiteral("--extra-file"), SampleName + QStringLiteral(":10K")});
        MessageBoxAnswerer answer(VelMessageBox::Ok);
        answer.setRepeat(true);
        QVERIFY(download(ThroughputApp));

        QTRY_VERIFY_WITH_TIMEOUT(m_view->downloads().isEmpty(), WaitMs);
        QVERIFY(!QFileInfo::exists(outside));
        QCOMPARE(QFileInfo(SampleName).symLinkTarget(), outside);
        // Two outcomes are accepted: the app is fully installed, or neither a record nor a folder
        // of it exists.
        if (VelLocalApp *record = m_view->findLocalApp(ThroughputApp)) {
            // Installed under another name: the app is whole.
            QCOMPARE(QFileInfo(appFolder(ThroughputApp) + QLatin1Char('/') + SampleName).size(),
                     qint64(10 * 1024));
            QCOMPARE(record->downloadedPercentage(), 100);
        } else {
            QVERIFY(!QFileInfo::exists(appFolder(ThroughputApp)));
        }
        // The planted link is itself the one expected stray file, which is why verifyNothingLeft
        // cannot be used here.
        QCOMPARE(faults::strayFiles(m_work), QStringList{SampleName});
        QCOMPARE(answer.answered(), 0);
        verifyUsable();
    }

    // A download server that falls silent, stalls, fails or serves a page
    // without a file: the download ends after the time-out or at once, with
    // nothing left. An icon that never comes only costs the icon.
    void brokenDownloadServer_data()
    {
        // "page" and "file" hold Answer values for the two requests of a download. When the page
        // already fails, the file's value is Whole, so the page alone decides the result.
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("file");
        QTest::addColumn<bool>("iconSilent");
        QTest::addColumn<bool>("installs");
        QTest::newRow("page never answers") << int(Silent) << int(Whole) << false << false;
        QTest::newRow("page status 500") << int(ServerError) << int(Whole) << false << false;
        QTest::newRow("page without file") << int(NoFilePath) << int(Whole) << false << false;
        QTest::newRow("file never answers") << int(Whole) << int(Silent) << false << false;
        QTest::newRow("file stalls midway") << int(Whole) << int(Stalls) << false << false;
        QTest::newRow("file status 500") << int(Whole) << int(ServerError) << false << false;
        QTest::newRow("icon never answers") << int(Whole) << int(Whole) << true << true;
    }

    void brokenDownloadServer()
    {
        QFETCH(int, page);
        QFETCH(int, file);
        QFETCH(bool, iconSilent);
        QFETCH(bool, installs);
        m_scripted = std::make_unique<LocalHttpServer>();
        QVERIFY(m_scripted->listen());
        QVERIFY(faults::writeSetting(QStringLiteral("store/baseUrl"), m_scripted->baseUrl()));
        // One second keeps the silent rows short. It is written before makeView(), like the
        // server's address.
        QVERIFY(faults::writeSetting(QStringLiteral("ws/timeoutSeconds"), 1));
        const QString id = QStringLiteral("19998");
        const QByteArray program = "#!/bin/sh\necho stalled\n";
        m_scripted->setResponse(QStringLiteral("/ws/download.php"), answer(page, program));
        m_scripted->setResponse(QStringLiteral("/ws/at.php"), answer(file, program));
        LocalHttpServer::Response icon = LocalHttpServer::status(404);
        // With iconSilent the status 404 is never sent; in the other rows the icon request is
        // answered with it at once.
        icon.neverAnswer = iconSilent;
        m_scripted->setResponse(QStringLiteral("/icon.png"), icon);
        makeView();
        VelGlobalApp store(id, QStringLiteral("Stalled"), m_scripted->baseUrl() + "/icon.png",
                           QStringLiteral("Stalled.exe"), QStringLiteral("Slow to come"),
                           QStringLiteral("1.0"));
        m_view->downloadApp(nullptr, &store,
                            m_scripted->baseUrl() + QStringLiteral("/ws/download.php?ticket=k"));
        QCOMPARE(m_view->downloads().size(), 1);
        if (file == Stalls) {
            QPointer<DownloadThread> running = m_view->downloads().constFirst();
            // Waits until bytes are arriving, so that the row tests a stall and not a failed
            // start. A thread that is already gone ends the wait early, and the check of the
            // pointer then reports it.
            QTRY_VERIFY_WITH_TIMEOUT(!running || running->state() == DownloadThread::Receiving,
                                     WaitMs);
            QVERIFY(running);
        }

        QTRY_VERIFY_WITH_TIMEOUT(m_view->downloads().isEmpty(), WaitMs);
        if (installs) {
            VelLocalApp *record = m_view->findLocalApp(id);
            QVERIFY(record);
            QCOMPARE(record->downloadedPercentage(), 100);
            // The icon did not hold back the record; it gives up later.
            QTRY_VERIFY_WITH_TIMEOUT(record->iconPath().isEmpty(), WaitMs);
            QVERIFY(QFileInfo(appFolder(id) + QStringLiteral("/Stalled.exe")).isFile());
            QCOMPARE(faults::registeredIds(), QStringList{id});
            QCOMPARE(faults::strayFiles(m_work), QStringList());
        } else {
            verifyNothingLeft(id);
        }
        verifyUsable();
    }

private:
    enum Answer
    {
        Whole,       // the download page, or the file
        Silent,      // takes the request, never answers
        ServerError, // status 500
        NoFilePath,  // a page without "/ws/at.php?file="
        Stalls       // the file's first part, then nothing
    };

    static LocalHttpServer::Response answer(int kind, const QByteArray &program)
    {
        LocalHttpServer::Response response;
        switch (kind) {
        case Silent:
            response.neverAnswer = true;
            return response;
        case ServerError:
            // The error page carries a usable link on purpose: a client that looked for the link
            // and ignored the status would go on and download.
            return LocalHttpServer::status(500, "<a href='/ws/at.php?file=k'>");
        case NoFilePath:
            return LocalHttpServer::ok("<html>This ticket is gone.</html>", "text/html");
        default:
            break;
        }
        // The same answer serves as page and as file.
        response = LocalHttpServer::ok("<a href='/ws/at.php?file=k'>\n" + program,
                                       "application/octet-stream");
        response.headers.append(qMakePair(QByteArray("Content-Disposition"),
                                          QByteArray("attachment; filename=\"Stalled.exe\"")));
        // The second chunk is due after 300 seconds, far beyond both the one-second time-out and
        // WaitMs, so the transfer cannot complete during the test.
        if (kind == Stalls) {
            response.chunks = {QByteArray(2000, 'a'), QByteArray(2000, 'b')};
            response.chunkDelayMs = 10 * WaitMs;
        }
        return response;
    }

    // The root needs its closing slash, since appFolder() simply appends the id: ".../Apps/" and
    // "19999" give ".../Apps/19999". The copy in m_appsRoot keeps the checked folder equal to the
    // configured one.
    void setAppsRoot(const QString &root)
    {
        QVERIFY(faults::writeSetting(QStringLiteral("install/appsRoot"), root));
        m_appsRoot = root;
    }

    QString appFolder(const QString &id) const { return m_appsRoot + id; }

    // Creates the folder if needed and takes away write permission alone, so that it can still be
    // entered and listed. The path is noted for cleanup() to unlock.
    void lock(const QString &path)
    {
        QVERIFY(QDir().mkpath(path));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
        m_locked << path;
    }

    // The address is stored before signing in and before the view is built, because both have to
    // reach this server. The token is kept for the service calls of download().
    void startServer(const QStringList &options = {})
    {
        m_server = std::make_unique<KillableServer>();
        QVERIFY2(m_server->start(options), qPrintable(m_server->error()));
        QVERIFY(faults::writeSetting(QStringLiteral("store/baseUrl"), m_server->baseUrl()));
        QString token;
        int code = P::TransportFailure;
        QVERIFY(P::WS_Authenticate(
            B::WS_Authenticate(QStringLiteral("demo"), QStringLiteral("demo")), code, token));
        QVERIFY(code <= 1);
        m_token = token;
        makeView();
    }

    // The window is really shown and exposed, since the tests ask whether progress strips are
    // visible and click on tiles; a child of a hidden window never counts as visible.
    void makeView()
    {
        m_view = std::make_unique<MainView>(nullptr);
        m_view->resize(MainView::ViewWidth, MainView::ViewHeight);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QApplication::setActiveWindow(m_view.get());
    }

    // Starts the download of a store app as the detail page hands it over.
    VelLocalApp *download(const QString &id)
    {
        int code = P::TransportFailure;
        VelGlobalApp *app = nullptr;
        P::WS_GetAppInfor(B::WS_GetAppInfor(QStringLiteral("demo"), id, m_token), code, app);
        // Takes ownership before the checks, so the object is freed on the early returns as well.
        // It also keeps the app alive after the call for tests that compare with it, until the
        // next download() replaces it.
        m_store.reset(app);
        if (!app || code > 1)
            return nullptr;
        SystemInfo system;
        QString link;
        P::WS_GenDownloadLink(B::WS_GenDownloadLink(QStringLiteral("demo"), id, m_token,
                                                    system.osVersion(), system.bits()),
                              code, link);
        if (link.isEmpty() || code > 1)
            return nullptr;
        m_view->downloadApp(nullptr, app, link);
        // Looks the record up in the view, so the result is null when the view registered none.
        // Callers test it before use.
        return m_view->findLocalApp(id);
    }

    // Searches the grid pages but not the favourites panel; null means that no page holds the app.
    ThumbnailItem *tileOf(const QString &id) const
    {
        for (int page = 0; page < MainView::GridPageCount; ++page) {
            int row = -1;
            int column = -1;
            if (m_view->gridPage(page)->findApp(id, row, column))
                return m_view->gridPage(page)->tileAt(row, column);
        }
        return nullptr;
    }

    // Call it once the list of downloads is empty. The tile gets some time to go, while the other
    // checks must hold at once. A missing store.xml passes, because registeredIds() then returns
    // an empty list.
    void verifyNothingLeft(const QString &id)
    {
        QTRY_VERIFY(!tileOf(id));
        QVERIFY(!m_view->findLocalApp(id));
        QCOMPARE(faults::strayFiles(m_work), QStringList());
        QVERIFY2(!QFileInfo::exists(appFolder(id)), qPrintable(appFolder(id)));
        QVERIFY(!faults::registeredIds().contains(id));
    }

    // The store opens (to the sign-in page) and Home returns to the grid.
    void verifyUsable()
    {
        QVERIFY(!m_view->isNavigationLocked());
        ThumbnailItem *first = m_view->favPanel()->tileAt(0);
        QTRY_VERIFY(!first->isExecutePending());
        QTest::mouseClick(first, Qt::LeftButton);
        QVERIFY(qobject_cast<LoginPage *>(m_view->currentPage()));
        // Fetched again because the click put the Home app into the first place of the panel; the
        // earlier pointer is not used any more.
        ThumbnailItem *home = m_view->favPanel()->tileAt(0);
        QCOMPARE(home->app(), m_view->homeApp());
        QTRY_VERIFY(!home->isExecutePending());
        QTest::mouseClick(home, Qt::LeftButton);
        QVERIFY(!m_view->currentPage());
        QVERIFY(!m_view->gridPage(m_view->currentGridPage())->isHidden());
    }

    // An unreadable file gives an empty array, the same as an empty one. The caller therefore
    // checks that its first reading is not empty, or two failed readings would compare as equal.
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QString toText(const QList<int> &values)
    {
        QStringList parts;
        for (int v : values)
            parts << QString::number(v);
        return parts.join(QLatin1Char(' '));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_work;
    QString m_appsRoot;
    QStringList m_locked;
    // A test uses either this store process or the scripted server below, never both; the unused
    // one stays null.
    std::unique_ptr<KillableServer> m_server;
    std::unique_ptr<LocalHttpServer> m_scripted;
    std::unique_ptr<MainView> m_view;
    std::unique_ptr<VelGlobalApp> m_store;
    QString m_token;
};

QTEST_MAIN(TestFaultDownload)
#include "tst_faultdownload.moc"
