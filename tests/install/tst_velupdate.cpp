/*
 * Runs the VelUpdate dialog modally against local HTTP servers and checks its result code and the
 * Release.zip it leaves. The dialog is given the address of a page, finds the file's path in it
 * and downloads that file into the current directory. init() therefore moves into a temporary
 * folder and writes a VelStore.ini there that points at the server, which must already be
 * listening for its address to be known. The resume test swaps in a PackageServer that can break
 * off, change its tag or announce a wrong digest.
 */
#include "install/velupdate.h"
#include "localhttpserver.h"
#include "packageserver.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {
QByteArray readAll(const QString &path)
{
    QFile file(path);
    // The marker keeps a missing file distinct from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
} // namespace

class TestVelUpdate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void downloadsTheRelease();
    void progressStopsAt99();
    void noFileAddress_data();
    void noFileAddress();
    void releaseFileCannotBeMade();
    void failedDownload_data();
    void failedDownload();
    void cancelDeletesRelease_data();
    void cancelDeletesRelease();
    void releaseIsResumedAndChecked_data();
    void releaseIsResumedAndChecked();

private:
    void servePage(const QByteArray &page);
    QString link() const { return m_server->baseUrl() + "/link/release"; }
    // Runs the dialog; during it, whenReady runs once the condition holds.
    int run(VelUpdate &dialog, const std::function<bool()> &ready = {},
            const std::function<void(VelUpdate &)> &whenReady = {});

    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<LocalHttpServer> m_server;
    QString m_oldCurrent;
};

void TestVelUpdate::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    m_oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_temp->path()));
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listen());
    QFile ini("VelStore.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The relative file name works because the current directory was changed above. The file is
    // flushed when ini goes out of scope at the end of init(), before a test builds its dialog.
    ini.write("[store]\nbaseUrl=" + m_server->baseUrl().toLatin1() + "\n[ws]\ntimeoutSeconds=5\n");
    servePage("<html><a href='/ws/at.php?file=Release.zip'>get</a></html>");
}

void TestVelUpdate::cleanup()
{
    m_server.reset();
    // The current directory is put back before the temporary folder is deleted, because Windows
    // refuses to remove a folder in use as one.
    QDir::setCurrent(m_oldCurrent);
    m_temp.reset();
}

void TestVelUpdate::servePage(const QByteArray &page)
{
    m_server->setResponse("/link/release", LocalHttpServer::ok(page, "text/html"));
}

int TestVelUpdate::run(VelUpdate &dialog, const std::function<bool()> &ready,
                       const std::function<void(VelUpdate &)> &whenReady)
{
    // exec() blocks until the dialog ends, so a test can act on it only from inside its event
    // loop; this timer looks every 10 ms whether the moment has come.
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (dialog.isVisible() && ready && ready()) {
            // Stopping first keeps whenReady to a single run, even if it processes events itself
            // or the condition stays true.
            poll.stop();
            whenReady(dialog);
        }
    });
    poll.start();
    // A dialog that never ends fails the test instead of hanging it.
    QTimer::singleShot(10000, &dialog, [&dialog] { dialog.done(1000); });
    return dialog.exec();
}

void TestVelUpdate::downloadsTheRelease()
{
    QFile old("Release.zip");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(5000, 'o')); // an older, longer archive
    old.close();
    const QByteArray release(300 * 1024, 'r');
    m_server->setResponse("/ws/at.php?file=Release.zip",
                          LocalHttpServer::ok(release, "application/zip"));
    VelUpdate dialog("Updating your version...", link(), nullptr);
    QCOMPARE(run(dialog), int(VelUpdate::Downloaded));
    // The comparison covers every byte, so any "o" kept from the file that lay there before would
    // show.
    QCOMPARE(readAll("Release.zip"), release);
    QCOMPARE(dialog.findChild<QLabel *>("updateText")->text(), QString("Updating your version..."));
}

void TestVelUpdate::progressStopsAt99()
{
    LocalHttpServer::Response file;
    // Four chunks of 100 bytes, spaced wider than the reporting interval, give the bar a chance to
    // show values between start and end.
    file.chunks = {QByteArray(100, 'a'), QByteArray(100, 'b'), QByteArray(100, 'c'),
                   QByteArray(100, 'd')};
    file.chunkDelayMs = 100; // progress is reported at most every 20 ms
    m_server->setResponse("/ws/at.php?file=Release.zip", file);
    VelUpdate dialog("Updating your version...", link(), nullptr);
    auto *bar = dialog.findChild<QProgressBar *>("updateProgress");
    QVERIFY(bar);
    // The spy has to be connected before the dialog runs, as it records only changes from then on.
    QSignalSpy values(bar, &QProgressBar::valueChanged);
    QCOMPARE(run(dialog), int(VelUpdate::Downloaded));
    QVERIFY(!values.isEmpty());
    int highest = 0;
    for (const QList<QVariant> &value : values)
        highest = qMax(highest, value.first().toInt());
    // Without this a bar that never moved would pass the upper limit below. That limit holds even
    // when all 400 bytes have arrived, so 100 is never shown.
    QVERIFY(highest > 0);
    QVERIFY2(highest <= 99, qPrintable(QString::number(highest)));
    QCOMPARE(readAll("Release.zip").size(), 400);
}

void TestVelUpdate::noFileAddress_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<int>("pageStatus");
    QTest::addColumn<QString>("link");
    // An empty link means the test server's own page; see where the dialog is built.
    QTest::newRow("no path") << QByteArray("<html>nothing</html>") << 200 << QString();
    // The page text does hold a usable path, so this row fails if the body of an error answer is
    // searched.
    QTest::newRow("page error") << QByteArray("'/ws/at.php?file=Release.zip'") << 404 << QString();
    QTest::newRow("not a web link") << QByteArray() << 200 << QString("file:///etc/passwd");
}

void TestVelUpdate::noFileAddress()
{
    QFETCH(QByteArray, page);
    QFETCH(int, pageStatus);
    QFETCH(QString, link);
    LocalHttpServer::Response response = LocalHttpServer::ok(page, "text/html");
    response.status = pageStatus;
    m_server->setResponse("/link/release", response);
    // The fetched column hides the member function of the same name, hence this->link().
    VelUpdate dialog("Updating your version...", link.isEmpty() ? this->link() : link, nullptr);
    QCOMPARE(run(dialog), int(VelUpdate::NoFileAddress));
    QVERIFY(!QFileInfo::exists("Release.zip"));
    // Giving up must happen before the package address is asked at all.
    QVERIFY(m_server->requestsFor("/ws/at.php").isEmpty());
}

void TestVelUpdate::releaseFileCannotBeMade()
{
    // A folder under that name makes opening the file for writing fail, whatever rights the
    // account running the test has.
    QVERIFY(QDir().mkdir("Release.zip"));
    m_server->setResponse("/ws/at.php?file=Release.zip", LocalHttpServer::ok("zip", "x"));
    VelUpdate dialog("Updating your version...", link(), nullptr);
    QCOMPARE(run(dialog), int(VelUpdate::CannotCreateFile));
}

void TestVelUpdate::failedDownload_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("drop");
    QTest::newRow("404") << 404 << false;
    QTest::newRow("500") << 500 << false;
    QTest::newRow("dropped") << 200 << true;
}

void TestVelUpdate::failedDownload()
{
    QFETCH(int, status);
    QFETCH(bool, drop);
    LocalHttpServer::Response file = LocalHttpServer::status(status, "<html>error page</html>");
    // In the "dropped" row the connection closes without any answer, so status and body do not
    // matter there.
    file.closeWithoutAnswer = drop;
    m_server->setResponse("/ws/at.php?file=Release.zip", file);
    VelUpdate dialog("Updating your version...", link(), nullptr);
    QCOMPARE(run(dialog), int(VelUpdate::DownloadFailed));
    // An error page must not be stored as the archive; a missing file also passes, since it reads
    // as the marker.
    QVERIFY(!readAll("Release.zip").contains("error page"));
}

void TestVelUpdate::cancelDeletesRelease_data()
{
    QTest::addColumn<QString>("way");
    // The first two values are the object names the test looks the buttons up by; "escape" stands
    // for the key instead.
    QTest::newRow("Cancel button") << "cancelButton";
    QTest::newRow("close cross") << "closeButton";
    QTest::newRow("Escape") << "escape";
}

void TestVelUpdate::cancelDeletesRelease()
{
    QFETCH(QString, way);
    LocalHttpServer::Response file;
    file.chunks = {QByteArray(1000, 'a'), QByteArray(1000, 'b')};
    // The second chunk would come after 60 seconds, far beyond the 10 second limit in run(), so
    // the download cannot end before the cancel.
    file.chunkDelayMs = 60000;
    m_server->setResponse("/ws/at.php?file=Release.zip", file);
    VelUpdate dialog("Updating your version...", link(), nullptr);
    // Waiting for the first bytes makes the cancel hit a running transfer, when there is already
    // something to delete.
    const auto receiving = [&dialog] { return dialog.receivedBytes() > 0; };
    const int result = run(dialog, receiving, [way](VelUpdate &d) {
        if (way == "escape") {
            QTest::keyClick(&d, Qt::Key_Escape);
            return;
        }
        auto *button = d.findChild<QPushButton *>(way);
        // A failed check leaves only this lambda; the dialog then ends through the time limit in
        // run() and the result comparison fails as well.
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    });
    QCOMPARE(result, int(VelUpdate::Cancelled));
    QVERIFY(!QFileInfo::exists("Release.zip"));
    QCOMPARE(dialog.receivedBytes(), 0);
}

void TestVelUpdate::releaseIsResumedAndChecked_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("reason");
    QTest::newRow("break") << "break" << int(VelUpdate::Downloaded) << QString();
    QTest::newRow("wrong digest") << "digest" << int(VelUpdate::DownloadFailed)
                                  << "The package did not match what the store announced.";
    QTest::newRow("changed ETag") << "etag" << int(VelUpdate::DownloadFailed)
                                  << "The package changed on the store during the download.";
}

void TestVelUpdate::releaseIsResumedAndChecked()
{
    QFETCH(QString, fault);
    QFETCH(int, result);
    QFETCH(QString, reason);
    QByteArray release;
    // The repeating alphabet makes a wrong resume position visible: byte 300 is "O" (300 = 11 * 26
    // + 14), so starting again from byte 0 would put an "A" there.
    for (int i = 0; i < 4000; ++i)
        release += char('A' + i % 26);
    PackageServer store(release);
    store.fileName = "Release.zip";
    QVERIFY(store.listen());
    store.setScript([&](int attempt, const PackageServer::Request &request) {
        PackageServer::Reply reply = store.standardReply(request);
        // This digest is well formed but belongs to other bytes, so it is the comparison with the
        // download that has to fail, not the parsing.
        if (fault == "digest")
            reply.headers.append({"Repr-Digest", PackageServer::reprDigestOf("other")});
        // The first answer breaks off after 300 bytes in all three rows, so the digest row is also
        // a resumed download. In the etag row only the later answers carry the new tag, which
        // makes the file appear to change between the two.
        if (attempt == 0)
            reply.dropAfter = 300;
        else if (fault == "etag")
            for (auto &header : reply.headers)
                if (header.first == "ETag")
                    header.second = "\"v2\"";
        return reply;
    });
    // The standard digest is turned off in the row where the script adds its own. The script runs
    // per request, so setting this before the dialog starts is early enough.
    store.sendDigest = fault != "digest";
    QFile ini("VelStore.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[store]\nbaseUrl=" + store.baseUrl().toLatin1() + "\n");
    // This replaces the settings from init() with the address of the other server. The explicit
    // close flushes them, since ini is still in scope while the dialog runs.
    ini.close();
    VelUpdate dialog("Updating your version...", store.link(), nullptr);
    auto *bar = dialog.findChild<QProgressBar *>("updateProgress");
    QList<int> values;
    connect(bar, &QProgressBar::valueChanged, this, [&](int value) { values.append(value); });
    QCOMPARE(run(dialog), result);
    QCOMPARE(dialog.failureReason(), reason);
    // No partial file may remain, whether the download succeeded or failed.
    QVERIFY(!QFileInfo::exists("Release.zip.part"));
    QCOMPARE(QFileInfo::exists("Release.zip"), result == VelUpdate::Downloaded);
    if (result == VelUpdate::Downloaded) {
        QCOMPARE(readAll("Release.zip"), release);
        // Request 0 is the one that broke off; request 1 must continue at exactly the 300 bytes
        // already received.
        QCOMPARE(store.packageRequests().at(1).headers.value("range"), QByteArray("bytes=300-"));
        // The bar must not jump back when the transfer resumes; equal neighbouring values would be
        // accepted.
        QVERIFY(std::is_sorted(values.cbegin(), values.cend()));
    }
}

QTEST_MAIN(TestVelUpdate)
#include "tst_velupdate.moc"
