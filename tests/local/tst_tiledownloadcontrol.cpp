/*
 * Tests the download controls of a tile: the progress text in its tool tip and the menu for
 * pausing, resuming and cancelling. The menu does not act on a transfer itself; it makes the app
 * record emit a request. Most cases watch the record alone, while the last one connects a real
 * download to a local package server and follows a pause, a resume and a cancel through to the
 * files on disk. Tests run in a temporary working directory, because the download case uses
 * relative file names.
 */
#include "install/downloadthread.h"
#include "local/thumbnailitem.h"
#include "local/tiledownloadcontrol.h"
#include "model/vellocalapp.h"
#include "packageserver.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

namespace {
// Upper limit in milliseconds for the waits that depend on the package server; a wait ends as soon
// as its condition holds.
constexpr int WaitMs = 20000;
const QSize TileSize(96, 84);

// Opens the tile's menu the way the user does and clicks one of its actions.
void chooseFromMenu(ThumbnailItem *tile, bool byKey, const char *actionName)
{
    if (byKey) {
        // The key route needs no coordinates, but the tile is given the focus first, as it would
        // have for a user.
        tile->setFocus();
        QTest::keyClick(tile, Qt::Key_Menu);
    } else {
        // Through the window, as the platform delivers it: the press also
        // brings the context menu event.
        QTest::mouseClick(tile->window()->windowHandle(), Qt::RightButton, {},
                          tile->mapTo(tile->window(), tile->rect().center()));
    }
    QMenu *menu = tile->findChild<QMenu *>("downloadMenu");
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QAction *action = menu->findChild<QAction *>(actionName);
    QVERIFY(action);
    // A click on a disabled action would do nothing, and the test would fail later with a less
    // telling message.
    QVERIFY(action->isEnabled());
    // The click is aimed at the action's place in the open menu instead of triggering the action
    // directly, so the menu's own handling is tested too.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    // Waits for the menu to close, so that a second call in the same test starts from a closed
    // one.
    QTRY_VERIFY(!menu->isVisible());
}
} // namespace

class TestTileDownloadControl : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void describesTransfer_data();
    void describesTransfer();
    void menuAsksTheRecord_data();
    void menuAsksTheRecord();
    void noMenuWhenInstalled();
    void tipFollowsAtMostTwiceASecond();
    void pauseResumeAndCancelARealDownload();

private:
    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_oldCurrent;
};

void TestTileDownloadControl::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    // Remembered so that cleanup() can go back to it.
    m_oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_temp->path()));
}

void TestTileDownloadControl::cleanup()
{
    // The directory is left before it is removed, as Windows refuses to delete a directory that is
    // some process's current one.
    QDir::setCurrent(m_oldCurrent);
    m_temp.reset();
}

void TestTileDownloadControl::describesTransfer_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("speed");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QString>("text");
    const qint64 mib = 1024 * 1024;
    // 3 MiB are left at 512 KiB/s, which makes 6 seconds.
    QTest::newRow("running") << 1 * mib << 4 * mib << 512 * 1024LL << false
                             << "1.0 MiB of 4.0 MiB, 512.0 KiB/s, 6 s left";
    // 10240 KiB at 100 KiB/s take 102.4 s, rounded up to 103 s, or 1 min 43 s.
    QTest::newRow("minutes left") << 0LL << 10 * mib << 100 * 1024LL << false
                                  << "0 B of 10.0 MiB, 100.0 KiB/s, 1 min 43 s left";
    // About 41943 s, which is 11 h and a little over 39 min; from an hour upwards the seconds are
    // dropped.
    QTest::newRow("hours left") << 0LL << 4096 * mib << 100 * 1024LL << false
                                << "0 B of 4.0 GiB, 100.0 KiB/s, 11 h 39 min left";
    // A speed of 0 leaves out both the speed and the time left, which could not be worked out
    // without dividing by zero.
    QTest::newRow("no speed yet") << 500LL << 1000LL << 0LL << false << "500 B of 1000 B";
    QTest::newRow("paused") << 2 * mib << 4 * mib << 0LL << true << "Paused: 2.0 MiB of 4.0 MiB";
    // A total of -1 stands for an unknown size, so there is no time left to state. Units change at
    // 1024: 3000 bytes read as 2.9 KiB, while 1000 stay in bytes.
    QTest::newRow("unknown total")
        << 3000LL << -1LL << 1000LL << false << "2.9 KiB received, 1000 B/s";
}

void TestTileDownloadControl::describesTransfer()
{
    VelLocalApp::Transfer transfer;
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(qint64, speed);
    QFETCH(bool, paused);
    transfer.received = received;
    transfer.total = total;
    transfer.bytesPerSecond = speed;
    transfer.paused = paused;
    QTEST(TileDownloadControl::transferText(transfer), "text");
}

void TestTileDownloadControl::menuAsksTheRecord_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QString>("request");
    QTest::newRow("right click, pause")
        << false << false << QByteArray("pauseResumeAction") << "pause";
    QTest::newRow("menu key, pause") << true << false << QByteArray("pauseResumeAction") << "pause";
    QTest::newRow("right click, resume")
        << false << true << QByteArray("pauseResumeAction") << "resume";
    QTest::newRow("menu key, cancel")
        << true << false << QByteArray("cancelDownloadAction") << "cancel";
}

void TestTileDownloadControl::menuAsksTheRecord()
{
    QFETCH(bool, byKey);
    QFETCH(bool, paused);
    QFETCH(QByteArray, action);
    QFETCH(QString, request);
    VelLocalApp app("1", "Puzzle Box", QString(), QString(), "app.exe", "", "1.0", 0, true);
    VelLocalApp::Transfer transfer;
    transfer.pausable = true;
    transfer.paused = paused;
    app.setTransfer(transfer);
    ThumbnailItem tile(&app, 0, TileSize);
    tile.show();
    // The window must be on screen, because the mouse route sends its click to the native window
    // handle.
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    QStringList requests;
    connect(&app, &VelLocalApp::pauseRequested, this, [&] { requests << "pause"; });
    connect(&app, &VelLocalApp::resumeRequested, this, [&] { requests << "resume"; });
    connect(&app, &VelLocalApp::cancelRequested, this, [&] { requests << "cancel"; });
    chooseFromMenu(&tile, byKey, action.constData());
    // Comparing the whole list also rules out a second or a wrong request next to the expected
    // one.
    QTRY_COMPARE(requests, QStringList{request});
    // One action serves both purposes and changes its text. Nothing here answers the request, so
    // the record still has the state it was given at the start.
    QCOMPARE(tile.findChild<QAction *>("pauseResumeAction")->text(),
             QString(paused ? "Resume" : "Pause"));
}

void TestTileDownloadControl::noMenuWhenInstalled()
{
    VelLocalApp app("1", "Puzzle Box", QString(), QString(), "app.exe", "", "1.0", 0, false);
    ThumbnailItem tile(&app, 0, TileSize);
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    QTest::mouseClick(tile.windowHandle(), Qt::RightButton, {}, tile.rect().center());
    // Created after the right click, so it counts the menu key alone.
    QSignalSpy keys(&tile, &ThumbnailItem::itemKeyPress);
    QTest::keyClick(&tile, Qt::Key_Menu);
    // Gives a menu opened from the event loop time to appear before its absence is checked.
    QTest::qWait(50);
    const QMenu *menu = tile.findChild<QMenu *>("downloadMenu");
    QVERIFY(!menu || !menu->isVisible());
    QCOMPARE(keys.count(), 1); // the key goes to the panel as before
}

void TestTileDownloadControl::tipFollowsAtMostTwiceASecond()
{
    VelLocalApp app("1", "Puzzle Box", QString(), QString(), "app.exe", "", "1.0", 0, true);
    ThumbnailItem tile(&app, 0, TileSize);
    VelLocalApp::Transfer transfer;
    transfer.total = 4000;
    transfer.received = 1000;
    app.setTransfer(transfer);
    // The first state is shown at once: 1000 is below 1024 and stays in bytes, while 4000 / 1024
    // gives 3.9 KiB.
    QVERIFY(tile.toolTip().contains("1000 B of 3.9 KiB"));
    transfer.received = 2000;
    app.setTransfer(transfer);
    transfer.received = 3000;
    app.setTransfer(transfer);
    // Within the interval the text stays; the last state follows after it.
    QVERIFY(tile.toolTip().contains("1000 B of 3.9 KiB"));
    // The state with 2000 bytes is skipped; what appears after the interval is the latest one,
    // 3000 / 1024 = 2.9 KiB.
    QTRY_VERIFY(tile.toolTip().contains("2.9 KiB of 3.9 KiB"));
    QVERIFY(tile.toolTip().startsWith(ThumbnailItem::hoverText("Puzzle Box", "1.0", "")));
    app.finishDownload("/somewhere");
    // The end of a download is not held back by the interval: the transfer text is gone at once
    // and the plain hover text is back.
    QCOMPARE(tile.toolTip(), ThumbnailItem::hoverText("Puzzle Box", "1.0", ""));
}

void TestTileDownloadControl::pauseResumeAndCancelARealDownload()
{
    QByteArray package;
    // Makes 200 * 100 = 20000 bytes. Sent as 1000 bytes each 100 ms, they take about two seconds,
    // long enough to pause while the transfer is still running.
    for (int i = 0; i < 200; ++i)
        package += QByteArray(100, char('a' + i % 26));
    PackageServer store(package);
    store.fileName = "app.exe";
    QVERIFY(store.listen());
    store.setScript([&](int, const PackageServer::Request &request) {
        PackageServer::Reply reply = store.standardReply(request);
        reply.chunkBytes = 1000;
        reply.chunkDelayMs = 100;
        return reply;
    });
    QFile ini("VelStore.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[store]\nbaseUrl=" + store.baseUrl().toLatin1() +
              "\n[install]\nappsRoot=" + m_temp->filePath("Apps/").toUtf8() + "\n");
    // Closing writes the buffered text to disk before the download is created.
    ini.close();

    VelLocalApp app("5", "Puzzle Box", QString(), QString(), "app.exe", "", "1.0", 0, true);
    ThumbnailItem tile(&app, 0, TileSize);
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    // Declared after the record and the tile, so it is destroyed before them and takes the
    // download with it while both still exist.
    QObject owner;
    auto *download = new DownloadThread(&app, store.link(), &owner);
    QSignalSpy finished(download, &DownloadThread::downloadFinished);
    QSignalSpy failed(download, &DownloadThread::downloadFailed);
    // Waits until some data has arrived, so that the pause has a partial file to keep.
    QTRY_VERIFY_WITH_TIMEOUT(download->receivedBytes() >= 2000, WaitMs);

    chooseFromMenu(&tile, false, "pauseResumeAction");
    QTRY_VERIFY(download->isPaused());
    const qint64 kept = download->receivedBytes();
    // While paused, the count in memory and the partial file must agree, because the resume
    // continues from that number.
    QCOMPARE(QFileInfo("app.exe.part").size(), kept);
    QTRY_VERIFY(tile.toolTip().contains("Paused: "));

    chooseFromMenu(&tile, true, "pauseResumeAction");
    QTRY_VERIFY(!download->isPaused());
    QTRY_COMPARE_WITH_TIMEOUT(store.packageRequests().size(), 2, WaitMs);
    // The second request asks only for the rest. With 2000 bytes kept, for example, the header
    // reads bytes=2000-.
    QCOMPARE(store.packageRequests().at(1).headers.value("range"),
             "bytes=" + QByteArray::number(kept) + "-");

    chooseFromMenu(&tile, false, "cancelDownloadAction");
    // A cancel ends the download through the failure signal, with a cause of its own to tell it
    // from a real error; the finished signal must stay silent.
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(download->failure().cause(), DownloadFailure::Cause::Cancelled);
    QCOMPARE(finished.count(), 0);
    // Unlike a pause, a cancel removes the partial file, and no finished package may appear under
    // the final name.
    QVERIFY(!QFileInfo::exists("app.exe.part"));
    QVERIFY(!QFileInfo::exists("app.exe"));
}

QTEST_MAIN(TestTileDownloadControl)
#include "tst_tiledownloadcontrol.moc"
