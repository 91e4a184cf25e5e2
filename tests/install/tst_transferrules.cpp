/*
 * Tables for the decisions behind a resumable download: reading Content-Range, judging an answer,
 * reading announced digests, choosing a validator for a resumed request, telling a broken
 * connection from a final error, and spacing retries. TransferRules is called with plain values
 * and gives plain results, so no server, files or event loop are needed. The data functions hold
 * the cases, while the short bodies only pass the columns on and compare.
 */
#include "install/transferrules.h"

#include <QCryptographicHash>
#include <QtTest>

using Answer = TransferRules::Answer;
// Lets the enum travel in a QVariant, which addColumn<Answer> and QTEST need; it has to stand
// before their first use.
Q_DECLARE_METATYPE(TransferRules::Answer)

namespace {
const QByteArray Hash = QCryptographicHash::hash("package", QCryptographicHash::Sha256);
// Depends on Hash being initialised first, which the order of definition within one file
// guarantees.
const QByteArray Base64 = Hash.toBase64();
} // namespace

class TestTransferRules : public QObject
{
    Q_OBJECT

private slots:
    void parsesContentRange_data();
    void parsesContentRange();
    void judgesAnswers_data();
    void judgesAnswers();
    void parsesDigests_data();
    void parsesDigests();
    void choosesValidator_data();
    void choosesValidator();
    void tellsBreaks_data();
    void tellsBreaks();
    void pausesGrow();
};

void TestTransferRules::parsesContentRange_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<qint64>("total");
    QTest::newRow("plain") << QByteArray("bytes 100-199/1000") << true << 100LL << 199LL << 1000LL;
    // A total of "*" is valid and reported as -1, so callers have to check for it before
    // calculating with it.
    QTest::newRow("unknown total") << QByteArray("bytes 0-9/*") << true << 0LL << 9LL << -1LL;
    QTest::newRow("spaces around") << QByteArray("  bytes 1-1/2 ") << true << 1LL << 1LL << 2LL;
    QTest::newRow("unit in capitals") << QByteArray("Bytes 1-1/2") << true << 1LL << 1LL << 2LL;
    // Positions count from 0, so the last byte of 10 is number 9 and a last of 10 is out of range.
    QTest::newRow("last past total")
        << QByteArray("bytes 0-10/10") << false << -1LL << -1LL << -1LL;
    QTest::newRow("last before first")
        << QByteArray("bytes 5-4/10") << false << -1LL << -1LL << -1LL;
    // This is the form a 416 answer uses; it carries no range, so it is not valid here, although
    // it names a total.
    QTest::newRow("unsatisfied") << QByteArray("bytes */10") << false << -1LL << -1LL << -1LL;
    QTest::newRow("negative") << QByteArray("bytes -5-9/10") << false << -1LL << -1LL << -1LL;
    QTest::newRow("other unit") << QByteArray("items 0-1/2") << false << -1LL << -1LL << -1LL;
    QTest::newRow("empty") << QByteArray() << false << -1LL << -1LL << -1LL;
    // The total is larger than a qint64 can hold, so it must be refused and not wrapped or cut.
    QTest::newRow("overflowing") << QByteArray("bytes 0-1/99999999999999999999") << false << -1LL
                                 << -1LL << -1LL;
    // Common number parsers accept a leading plus, so the digits need a check of their own.
    QTest::newRow("sign") << QByteArray("bytes +1-2/3") << false << -1LL << -1LL << -1LL;
}

void TestTransferRules::parsesContentRange()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, valid);
    const TransferRules::ContentRange range = TransferRules::parseContentRange(value);
    QCOMPARE(range.valid, valid);
    // QTEST fetches the expected value from the column it names, so these columns need no QFETCH.
    QTEST(range.first, "first");
    QTEST(range.last, "last");
    QTEST(range.total, "total");
}

void TestTransferRules::judgesAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("requestedStart");
    QTest::addColumn<QByteArray>("contentRange");
    QTest::addColumn<qint64>("contentLength");
    QTest::addColumn<qint64>("knownTotal");
    QTest::addColumn<Answer>("answer");
    QTest::newRow("first answer 200")
        << 200 << 0LL << QByteArray() << 10LL << -1LL << Answer::Restart;
    // Bytes from 4 on were asked for but the whole file is coming, so appending would repeat the
    // first 4 bytes; the transfer starts over.
    QTest::newRow("range ignored: 200")
        << 200 << 4LL << QByteArray() << 10LL << 10LL << Answer::Restart;
    // All the numbers agree: the range starts at the requested 4, ends at 9, the last byte of 10,
    // and holds 9 - 4 + 1 = 6 bytes, equal to the length.
    QTest::newRow("matching 206") << 206 << 4LL << QByteArray("bytes 4-9/10") << 6LL << 10LL
                                  << Answer::Append;
    // A length of -1 means none was given; the range alone is then enough.
    QTest::newRow("206 without length")
        << 206 << 4LL << QByteArray("bytes 4-9/10") << -1LL << 10LL << Answer::Append;
    // A request from 0 asks for the whole file, so a partial answer is refused even when its range
    // covers everything.
    QTest::newRow("206 not asked")
        << 206 << 0LL << QByteArray("bytes 0-9/10") << 10LL << -1LL << Answer::Refuse;
    QTest::newRow("206 other start")
        << 206 << 4LL << QByteArray("bytes 0-9/10") << 10LL << 10LL << Answer::Refuse;
    QTest::newRow("206 short of the end")
        << 206 << 4LL << QByteArray("bytes 4-5/10") << 2LL << 10LL << Answer::Refuse;
    // This range is consistent in itself, with 8 bytes from 4 to 11, but the total differs from
    // the 10 already known, so the file is not the same one.
    QTest::newRow("206 other total")
        << 206 << 4LL << QByteArray("bytes 4-11/12") << 8LL << 10LL << Answer::Refuse;
    // parseContentRange() accepts an unknown total, but here it cannot confirm the known 10, so
    // the answer is refused.
    QTest::newRow("206 unknown total")
        << 206 << 4LL << QByteArray("bytes 4-9/*") << 6LL << 10LL << Answer::Refuse;
    QTest::newRow("206 length lies")
        << 206 << 4LL << QByteArray("bytes 4-9/10") << 5LL << 10LL << Answer::Refuse;
    QTest::newRow("206 without range")
        << 206 << 4LL << QByteArray() << 6LL << 10LL << Answer::Refuse;
    QTest::newRow("416") << 416 << 4LL << QByteArray("bytes */10") << 0LL << 10LL << Answer::Refuse;
    QTest::newRow("204") << 204 << 0LL << QByteArray() << 0LL << -1LL << Answer::Refuse;
}

void TestTransferRules::judgesAnswers()
{
    QFETCH(int, status);
    QFETCH(qint64, requestedStart);
    QFETCH(QByteArray, contentRange);
    QFETCH(qint64, contentLength);
    QFETCH(qint64, knownTotal);
    QTEST(TransferRules::judge(status, requestedStart, contentRange, contentLength, knownTotal),
          "answer");
}

void TestTransferRules::parsesDigests_data()
{
    QTest::addColumn<QByteArray>("repr");
    QTest::addColumn<QByteArray>("legacy");
    QTest::addColumn<QByteArray>("sha256");
    QTest::addColumn<bool>("malformed");
    // Three outcomes are told apart: a digest, no usable digest (empty and not malformed), and a
    // broken SHA-256 announcement or unreadable header (empty and malformed).
    QTest::newRow("none") << QByteArray() << QByteArray() << QByteArray() << false;
    QTest::newRow("repr") << "sha-256=:" + Base64 + ":" << QByteArray() << Hash << false;
    QTest::newRow("repr among others")
        << "sha-512=:AAAA:, sha-256=:" + Base64 + ":" << QByteArray() << Hash << false;
    QTest::newRow("repr with parameter")
        << "sha-256=:" + Base64 + ":;x=1" << QByteArray() << Hash << false;
    // A header without SHA-256 counts as no digest; the entry for the other algorithm is not held
    // against it.
    QTest::newRow("repr only other algorithms")
        << QByteArray("sha-512=:AAAA:") << QByteArray() << QByteArray() << false;
    QTest::newRow("repr without colons")
        << "sha-256=" + Base64 << QByteArray() << QByteArray() << true;
    QTest::newRow("repr not base64")
        << QByteArray("sha-256=:not*base64:") << QByteArray() << QByteArray() << true;
    // "AAAA" is proper Base64 but decodes to 3 bytes, while a SHA-256 digest has 32.
    QTest::newRow("repr too short")
        << QByteArray("sha-256=:AAAA:") << QByteArray() << QByteArray() << true;
    QTest::newRow("repr no member")
        << QByteArray("garbage") << QByteArray() << QByteArray() << true;
    QTest::newRow("legacy") << QByteArray() << "SHA-256=" + Base64 << Hash << false;
    QTest::newRow("legacy lower case") << QByteArray() << "sha-256=" + Base64 << Hash << false;
    QTest::newRow("legacy other algorithm")
        << QByteArray() << QByteArray("MD5=HUXZLQLMuI/KZ5KDcJPcOA==") << QByteArray() << false;
    QTest::newRow("legacy too short")
        << QByteArray() << QByteArray("SHA-256=AAAA") << QByteArray() << true;
    // Once the newer header gives a digest, the legacy one is not consulted, so its broken value
    // does not set malformed.
    QTest::newRow("repr wins") << "sha-256=:" + Base64 + ":" << QByteArray("SHA-256=AAAA") << Hash
                               << false;
}

void TestTransferRules::parsesDigests()
{
    QFETCH(QByteArray, repr);
    QFETCH(QByteArray, legacy);
    const TransferRules::Digest digest = TransferRules::parseDigest(repr, legacy);
    QTEST(digest.sha256, "sha256");
    QTEST(digest.malformed, "malformed");
}

void TestTransferRules::choosesValidator_data()
{
    QTest::addColumn<QByteArray>("etag");
    QTest::addColumn<QByteArray>("lastModified");
    QTest::addColumn<QByteArray>("validator");
    const QByteArray date = "Fri, 18 Dec 2026 20:00:00 GMT";
    QTest::newRow("strong tag") << QByteArray("\"v1\"") << date << QByteArray("\"v1\"");
    // HTTP allows only strong tags in If-Range, since a weak one does not promise identical bytes;
    // the date takes over.
    QTest::newRow("weak tag") << QByteArray("W/\"v1\"") << date << date;
    QTest::newRow("unquoted tag") << QByteArray("v1") << date << date;
    QTest::newRow("date only") << QByteArray() << date << date;
    QTest::newRow("neither") << QByteArray() << QByteArray() << QByteArray();
}

void TestTransferRules::choosesValidator()
{
    QFETCH(QByteArray, etag);
    QFETCH(QByteArray, lastModified);
    QTEST(TransferRules::validator(etag, lastModified), "validator");
}

void TestTransferRules::tellsBreaks_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("isBreak");
    QTest::newRow("closed") << int(QNetworkReply::RemoteHostClosedError) << true;
    // A reply reports this error after abort() on this side, so a transfer given up locally counts
    // as a break as well.
    QTest::newRow("silent") << int(QNetworkReply::OperationCanceledError) << true;
    QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << true;
    // The rows expecting false are a finished transfer, an answer from the server and a failed TLS
    // handshake; none of them is a connection lost on the way.
    QTest::newRow("none") << int(QNetworkReply::NoError) << false;
    QTest::newRow("404") << int(QNetworkReply::ContentNotFoundError) << false;
    QTest::newRow("tls") << int(QNetworkReply::SslHandshakeFailedError) << false;
}

void TestTransferRules::tellsBreaks()
{
    QFETCH(int, error);
    QTEST(TransferRules::isBreak(QNetworkReply::NetworkError(error)), "isBreak");
}

void TestTransferRules::pausesGrow()
{
    // Attempts count from 1 and the pause doubles each time, so three retries wait 1 + 2 + 4 = 7
    // seconds in total. A larger MaxRetries would need more pauses checked here.
    QCOMPARE(TransferRules::MaxRetries, 3);
    QCOMPARE(TransferRules::retryPauseMs(1), 1000);
    QCOMPARE(TransferRules::retryPauseMs(2), 2000);
    QCOMPARE(TransferRules::retryPauseMs(3), 4000);
}

QTEST_APPLESS_MAIN(TestTransferRules)
#include "tst_transferrules.moc"
