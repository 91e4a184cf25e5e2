/*
 * Drives PackageTransfer against a local PackageServer whose script decides, attempt by attempt,
 * where an answer breaks off or what it gets wrong. start() sets a transfer going for app.zip and
 * collects its progress, waitForEnd() runs the event loop until it is done or has failed, and the
 * tests then compare the target, the .part file beside it and the requests the server saw. Most
 * scripts cut attempt 0 short, so the interesting answer is the one to the retry. The ini in the
 * working directory has to be written before a transfer starts, which init() sees to.
 */
#include "install/bufferedfile.h"
#include "install/packagetransfer.h"
#include "packageserver.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Cause = DownloadFailure::Cause;
// Lets a Cause be stored in a test data column and fetched again with QFETCH.
Q_DECLARE_METATYPE(DownloadFailure::Cause)

namespace {
constexpr int WaitMs = 20000;

// The byte at offset i is 'a' + i % 26, so a part joined at the wrong place changes the content:
// offset 300 holds 'o', as 300 % 26 is 14. The length of 5000 is also written into the
// Content-Range values of badRetryAnswersFail().
QByteArray packageBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += char('a' + i % 26);
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Changes the first header of exactly that name in place, so the false value does not stand beside
// the true one; a header not found is appended.
void replaceHeader(PackageServer::Reply &reply, const QByteArray &name, const QByteArray &value)
{
    for (auto &header : reply.headers) {
        if (header.first == name) {
            header.second = value;
            return;
        }
    }
    reply.headers.append({name, value});
}
} // namespace

class TestPackageTransfer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void resumesAfterBreak_data();
    void resumesAfterBreak();
    void restartsWhenTheRangeIsIgnored();
    void badRetryAnswersFail_data();
    void badRetryAnswersFail();
    void checksDigest_data();
    void checksDigest();
    void partNobodyAskedForFails();
    void givesUpAfterThreeRetries();
    void pauseKeepsPartAndResumesWithRange();
    void packageLargerThanTheWriteQueue_data();
    void packageLargerThanTheWriteQueue();

private:
    // The transfer belongs to m_manager and is deleted with it in cleanup(); tests must not delete
    // it.
    PackageTransfer *start(PackageServer &server);
    // True for Done, false for Failed. Running out of time also gives false, but marks the test as
    // failed.
    bool waitForEnd(PackageTransfer *transfer);
    QString target() const { return m_temp->filePath("app.zip"); }
    // Where the bytes of an unfinished transfer are expected; it has to be gone after success and
    // after failure.
    QString part() const { return target() + ".part"; }

    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_oldCurrent;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    // Received counts in the order they were reported, so a test can tell an appended part from a
    // restart.
    QList<qint64> m_progress;
};

void TestPackageTransfer::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    m_oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_temp->path()));
    // A silent connection counts as broken after a second.
    QFile ini(m_temp->filePath("VelStore.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The text reaches the disk when the file object is destroyed at the end of init(), before a
    // test starts a transfer.
    ini.write("[ws]\ntimeoutSeconds=1\n");
    m_manager = std::make_unique<QNetworkAccessManager>();
    m_progress.clear();
}

void TestPackageTransfer::cleanup()
{
    // Deletes the transfers too, as its children, so that none still holds a file open when the
    // folder is removed.
    m_manager.reset();
    // The folder is left before it is removed, since Windows does not remove a current directory.
    QDir::setCurrent(m_oldCurrent);
    m_temp.reset();
}

PackageTransfer *TestPackageTransfer::start(PackageServer &server)
{
    const QString path = target();
    // The callback names the target once there is a reply; here it gives the same path whatever
    // the reply says. The path is captured by value because the callback outlives this function.
    auto *transfer = new PackageTransfer(
        m_manager.get(), server.baseUrl() + "/ws/at.php?file=app.zip",
        [path](const QNetworkReply &) { return path; }, m_manager.get());
    // Connected before start(), so the first report is caught as well.
    connect(transfer, &PackageTransfer::progressed, this,
            [this](qint64 received, qint64) { m_progress.append(received); });
    transfer->start();
    return transfer;
}

bool TestPackageTransfer::waitForEnd(PackageTransfer *transfer)
{
    const bool ended = QTest::qWaitFor(
        [transfer] {
            // A paused transfer has not ended, so waiting on one would run into the timeout.
            return transfer->state() == PackageTransfer::State::Done ||
                   transfer->state() == PackageTransfer::State::Failed;
        },
        WaitMs);
    // QVERIFY2 returns without a value, which this function cannot do, hence the lambda. Without
    // the check, tests that expect a failure would take a transfer that hangs for one that failed.
    [&] { QVERIFY2(ended, "no end"); }();
    return transfer->state() == PackageTransfer::State::Done;
}

void TestPackageTransfer::resumesAfterBreak_data()
{
    QTest::addColumn<bool>("withEtag");
    QTest::addColumn<bool>("stall");
    QTest::newRow("closed, ETag") << true << false;
    QTest::newRow("closed, Last-Modified only") << false << false;
    // The connection stays open but sends nothing more, so only the one-second timeout from the
    // ini can end the attempt.
    QTest::newRow("silent, ETag") << true << true;
}

void TestPackageTransfer::resumesAfterBreak()
{
    QFETCH(bool, withEtag);
    QFETCH(bool, stall);
    PackageServer server(packageBytes());
    QVERIFY(server.listen());
    if (!withEtag)
        server.etag.clear();
    server.setScript([&](int attempt, const PackageServer::Request &request) {
        PackageServer::Reply reply = server.standardReply(request);
        // The header is taken out of the reply as well, so that Last-Modified is all the transfer
        // has to recognise the package by.
        if (!withEtag)
            reply.headers.removeIf([](const auto &h) { return h.first == "ETag"; });
        if (attempt == 0) {
            // 300 of the 5000 bytes go out, which leaves 4700 for the second attempt.
            reply.dropAfter = 300;
            reply.stallAfterDrop = stall;
        }
        return reply;
    });
    PackageTransfer *transfer = start(server);
    QVERIFY(waitForEnd(transfer));

    QCOMPARE(readAll(target()), server.package);
    QVERIFY(!QFileInfo::exists(part()));
    const QList<PackageServer::Request> requests = server.packageRequests();
    QCOMPARE(requests.size(), 2);
    QVERIFY(!requests.at(0).headers.contains("range"));
    QCOMPARE(requests.at(1).headers.value("range"), QByteArray("bytes=300-"));
    // If-Range asks for the part only if the package is still the one first seen, and for the
    // whole file otherwise. The ETag is preferred, with Last-Modified in its place when there is
    // none.
    QCOMPARE(requests.at(1).headers.value("if-range"),
             withEtag ? server.etag : server.lastModified);
    // The bar never went back: the second part was appended.
    QVERIFY(std::is_sorted(m_progress.cbegin(), m_progress.cend()));
    QCOMPARE(m_progress.last(), qint64(server.package.size()));
}

void TestPackageTransfer::restartsWhenTheRangeIsIgnored()
{
    PackageServer server(packageBytes());
    QVERIFY(server.listen());
    server.setScript([&](int attempt, const PackageServer::Request &) {
        // An empty request has no Range header, so the standard reply to it is the whole file.
        PackageServer::Reply reply = server.standardReply(PackageServer::Request());
        if (attempt == 0)
            reply.dropAfter = 300;
        return reply; // always the whole file, 200
    });
    PackageTransfer *transfer = start(server);
    QVERIFY(waitForEnd(transfer));
    QCOMPARE(readAll(target()), server.package);
    QCOMPARE(server.packageRequests().size(), 2);
    QCOMPARE(m_progress.count(0), 1); // once back to the start, as the file really restarted
}

void TestPackageTransfer::badRetryAnswersFail_data()
{
    QTest::addColumn<QString>("lie");
    QTest::addColumn<Cause>("cause");
    // Another ETag or digest means another package, whether the status is 206 or 200. A part that
    // does not fit the request or the known size is a bad answer, and a 416 is a refusal.
    QTest::newRow("ETag changed in the 206") << "etag206" << Cause::PackageChanged;
    QTest::newRow("ETag changed in a 200") << "etag200" << Cause::PackageChanged;
    QTest::newRow("digest changed") << "digest" << Cause::PackageChanged;
    QTest::newRow("range from elsewhere") << "start" << Cause::BadAnswer;
    QTest::newRow("another total") << "total" << Cause::BadAnswer;
    QTest::newRow("416") << "416" << Cause::StoreRefused;
}

void TestPackageTransfer::badRetryAnswersFail()
{
    QFETCH(QString, lie);
    QFETCH(Cause, cause);
    PackageServer server(packageBytes());
    QVERIFY(server.listen());
    server.setScript([&](int attempt, const PackageServer::Request &request) {
        PackageServer::Reply reply = server.standardReply(request);
        // The first attempt is honest, so the transfer knows the ETag, the digest and the size
        // before the retry contradicts them.
        if (attempt == 0) {
            reply.dropAfter = 300;
            return reply;
        }
        if (lie == "etag206") {
            replaceHeader(reply, "ETag", "\"v2\"");
        } else if (lie == "etag200") {
            // A whole file is a proper answer to a range request and normally restarts the
            // transfer, as in restartsWhenTheRangeIsIgnored(); the new ETag is what must stop it
            // here.
            reply = server.standardReply(PackageServer::Request());
            replaceHeader(reply, "ETag", "\"v2\"");
        } else if (lie == "digest") {
            replaceHeader(reply, "Repr-Digest", PackageServer::reprDigestOf("other"));
        } else if (lie == "start") {
            // The length of 4700 is what was asked for, but the part claims to begin at 0 and not
            // at 300.
            replaceHeader(reply, "Content-Range", "bytes 0-4699/5000");
        } else if (lie == "total") {
            // The start is right, but the total has grown from 5000 to 5300. The body gets 300
            // more bytes, 4700 + 300 = 5000, to match the range 300-5299, so only the total is at
            // odds.
            replaceHeader(reply, "Content-Range", "bytes 300-5299/5300");
            reply.body += QByteArray(300, 'x');
        } else if (lie == "416") {
            reply.status = 416;
            reply.body.clear();
        }
        return reply;
    });
    PackageTransfer *transfer = start(server);
    QVERIFY(!waitForEnd(transfer));
    QCOMPARE(transfer->failure().cause(), cause);
    // The 300 good bytes go too: after such an answer nothing may be left to resume from.
    QVERIFY(!QFileInfo::exists(part()));
    QVERIFY(!QFileInfo::exists(target()));
}

void TestPackageTransfer::checksDigest_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<Cause>("cause");
    const QByteArray right = QCryptographicHash::hash(packageBytes(), QCryptographicHash::Sha256);
    const QByteArray wrong = QCryptographicHash::hash("other", QCryptographicHash::Sha256);
    QTest::newRow("right") << QByteArray("Repr-Digest") << "sha-256=:" + right.toBase64() + ":"
                           << Cause::None;
    // The older header has its own form: the algorithm in capitals and the Base64 text without
    // colons around it.
    QTest::newRow("right, older header")
        << QByteArray("Digest") << "SHA-256=" + right.toBase64() << Cause::None;
    // An empty header name means that no digest is sent; the package is then accepted without one.
    QTest::newRow("none") << QByteArray() << QByteArray() << Cause::None;
    QTest::newRow("wrong") << QByteArray("Repr-Digest") << "sha-256=:" + wrong.toBase64() + ":"
                           << Cause::DigestMismatch;
    QTest::newRow("wrong, older header")
        << QByteArray("Digest") << "SHA-256=" + wrong.toBase64() << Cause::DigestMismatch;
    // "abc" cannot be a SHA-256 value, which takes 44 Base64 characters, and this is told apart
    // from a well-formed digest that does not match.
    QTest::newRow("malformed") << QByteArray("Repr-Digest") << QByteArray("sha-256=:abc:")
                               << Cause::MalformedDigest;
}

void TestPackageTransfer::checksDigest()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, value);
    QFETCH(Cause, cause);
    PackageServer server(packageBytes());
    QVERIFY(server.listen());
    // Turns off the server's own digest, so that the header from the data row is the only one.
    server.sendDigest = false;
    server.setScript([&](int attempt, const PackageServer::Request &request) {
        PackageServer::Reply reply = server.standardReply(request);
        if (!header.isEmpty())
            reply.headers.append({header, value});
        if (attempt == 0)
            reply.dropAfter = 2000; // the hash goes on over the resumed part
        return reply;
    });
    PackageTransfer *transfer = start(server);
    QCOMPARE(waitForEnd(transfer), cause == Cause::None);
    QCOMPARE(transfer->failure().cause(), cause);
    QVERIFY(!QFileInfo::exists(part()));
    QCOMPARE(QFileInfo::exists(target()), cause == Cause::None);
}

void TestPackageTransfer::partNobodyAskedForFails()
{
    PackageServer server(packageBytes());
    QVERIFY(server.listen());
    server.setScript([&](int, const PackageServer::Request &) {
        // Answers as if bytes 100 onwards had been asked for, though the first request has no
        // range. Taking it would give a file without its first 100 bytes.
        PackageServer::Request asked;
        asked.headers.insert("range", "bytes=100-");
        return server.standardReply(asked);
    });
    PackageTransfer *transfer = start(server);
    QVERIFY(!waitForEnd(transfer));
    QCOMPARE(transfer->failure().cause(), Cause::BadAnswer);
    // Only the ini from init() remains, so neither a target nor a part was left under any name.
    QCOMPARE(QDir(m_temp->path()).entryList(QDir::Files), QStringList{"VelStore.ini"});
}

void TestPackageTransfer::givesUpAfterThreeRetries()
{
    PackageServer server(packageBytes());
    QVERIFY(server.listen());
    server.setScript([&](int attempt, const PackageServer::Request &request) {
        PackageServer::Reply reply = server.standardReply(request);
        reply.dropAfter = attempt == 0 ? 300 : 0; // then nothing more ever comes
        return reply;
    });
    PackageTransfer *transfer = start(server);
    QVERIFY(!waitForEnd(transfer));
    QCOMPARE(transfer->failure().cause(), Cause::StoreSilent);
    // The first request is not a retry, hence the one added.
    QCOMPARE(server.packageRequests().size(), 1 + TransferRules::MaxRetries);
    QVERIFY(!QFileInfo::exists(part()));
    QVERIFY(!QFileInfo::exists(target()));
}

void TestPackageTransfer::pauseKeepsPartAndResumesWithRange()
{
    PackageServer server(packageBytes());
    QVERIFY(server.listen());
    server.setScript([&](int, const PackageServer::Request &request) {
        PackageServer::Reply reply = server.standardReply(request);
        // 5000 bytes in pieces of 500, 50 ms apart, take about half a second, which leaves time to
        // pause between byte 1000 and the end.
        reply.chunkBytes = 500;
        reply.chunkDelayMs = 50;
        return reply;
    });
    PackageTransfer *transfer = start(server);
    QTRY_VERIFY_WITH_TIMEOUT(transfer->receivedBytes() >= 1000, WaitMs);
    QSignalSpy changed(transfer, &PackageTransfer::stateChanged);
    transfer->pause();
    QVERIFY(transfer->isPaused());
    // Read without running the event loop, so pause() has to change the state before it returns,
    // and only once.
    QCOMPARE(changed.count(), 1);
    // More than 1000 bytes may have come by now, so the later checks use this count and not a
    // fixed one.
    const qint64 kept = transfer->receivedBytes();
    QVERIFY(kept < server.package.size());
    // All bytes counted as received have to be in the part file as soon as pause() returns;
    // otherwise the resumed range would leave a gap.
    QCOMPARE(QFileInfo(part()).size(), kept);
    QCOMPARE(readAll(part()), server.package.left(kept));

    transfer->resume();
    QVERIFY(waitForEnd(transfer));
    QCOMPARE(readAll(target()), server.package);
    QCOMPARE(server.packageRequests().size(), 2);
    // With 1000 bytes kept the range is "bytes=1000-".
    QCOMPARE(server.packageRequests().at(1).headers.value("range"),
             "bytes=" + QByteArray::number(kept) + "-");
    QVERIFY(std::is_sorted(m_progress.cbegin(), m_progress.cend()));
}

void TestPackageTransfer::packageLargerThanTheWriteQueue_data()
{
    // The file's writer falls behind: the rest waits in the network layer
    // and the end waits for the last block and its hash.
    QTest::addColumn<qint64>("dropAfter");
    QTest::addColumn<bool>("wrongDigest");
    // A negative dropAfter stands for an answer that is not cut, so one request is expected.
    QTest::newRow("whole") << qint64(-1) << false;
    // One and a half queues is about half of the package, which is a little over three queues
    // long.
    QTest::newRow("broken off midway") << qint64(BufferedFile::MaxQueuedBytes * 3 / 2) << false;
    QTest::newRow("wrong digest") << qint64(-1) << true;
}

void TestPackageTransfer::packageLargerThanTheWriteQueue()
{
    QFETCH(qint64, dropAfter);
    QFETCH(bool, wrongDigest);
    QByteArray bytes(3 * BufferedFile::MaxQueuedBytes + 12345, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    PackageServer server(bytes);
    QVERIFY(server.listen());
    server.setScript([&](int attempt, const PackageServer::Request &request) {
        PackageServer::Reply reply = server.standardReply(request);
        if (attempt == 0)
            reply.dropAfter = dropAfter;
        // Changed from the first answer on, so this is a mismatch with the content and not a
        // digest that changed between attempts.
        if (wrongDigest)
            replaceHeader(reply, "Repr-Digest", PackageServer::reprDigestOf("other"));
        return reply;
    });
    PackageTransfer *transfer = start(server);
    QCOMPARE(waitForEnd(transfer), !wrongDigest);
    QVERIFY(!QFileInfo::exists(part()));
    if (wrongDigest) {
        QCOMPARE(transfer->failure().cause(), Cause::DigestMismatch);
        QVERIFY(!QFileInfo::exists(target()));
        return;
    }
    QVERIFY(readAll(target()) == bytes);
    QCOMPARE(server.packageRequests().size(), dropAfter < 0 ? 1 : 2);
    QVERIFY(std::is_sorted(m_progress.cbegin(), m_progress.cend()));
    QCOMPARE(m_progress.last(), qint64(bytes.size()));
}

// The transfers need an event loop but no windows.
QTEST_GUILESS_MAIN(TestPackageTransfer)
#include "tst_packagetransfer.moc"
