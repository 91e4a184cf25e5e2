// The server's HTTP decisions over plain text: byte ranges and If-Range,
// the request framing ahead of the parser, request log lines and the
// listening options.

#include "byterange.h"
#include "requestframer.h"
#include "requestlog.h"
#include "serveroptions.h"

#include <QtTest>

using namespace velserver;

namespace {

// The range rows are all decided against this size, so the last valid offset is 999 and an open
// range such as bytes=300- ends there.
constexpr qint64 FileSize = 1000;
// The framing rows straddle this limit: a declared body of 100 bytes passes, one of 101 is
// refused.
constexpr qint64 MaxBody = 100;
// The quotes belong to the tag. The weak-tag row puts W/ in front of this same text and must not
// match.
const QByteArray Etag = "\"0123abcd\"";
// Serves as the If-Range date and as the text expected from httpDate in contentRangeText, so the
// QDateTime built there has to change together with it.
const QByteArray Modified = "Fri, 18 Dec 2026 21:58:51 GMT";

} // namespace

// A slot ending in _data fills a table, and Qt Test runs the slot of the same name without the
// suffix once per row. Column names and types must therefore agree with the QFETCH lines. Verdicts
// and kinds travel as int and are cast back to int on the other side for the comparison.
class TestHttpParts : public QObject
{
    Q_OBJECT

private slots:
    void ranges_data();
    void ranges();
    void contentRangeText();
    void framing_data();
    void framing();
    void framingInPieces();
    void logLine_data();
    void logLine();
    void listenOptions_data();
    void listenOptions();
};

void TestHttpParts::ranges_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<QByteArray>("ifRange");
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    const int whole = int(ByteRange::Kind::Whole);
    const int partial = int(ByteRange::Kind::Partial);
    const int past = int(ByteRange::Kind::Unsatisfiable);
    const QByteArray none;
    // The LL suffix is needed: Qt Test checks a value's type against its column, and a plain 0
    // would be an int where qint64 is declared.
    QTest::newRow("no range") << none << none << whole << 0LL << -1LL;
    QTest::newRow("from") << QByteArray("bytes=300-") << none << partial << 300LL << 999LL;
    QTest::newRow("from to") << QByteArray("bytes=10-19") << none << partial << 10LL << 19LL;
    QTest::newRow("last byte") << QByteArray("bytes=999-") << none << partial << 999LL << 999LL;
    // An end beyond the file is cut to the last byte, so 5000 becomes 999 while the start of 900
    // stands.
    QTest::newRow("end clamped") << QByteArray("bytes=900-5000") << none << partial << 900LL
                                 << 999LL;
    // A suffix counts back from the end: 1000 - 100 makes 900 the first byte. The next row asks
    // for more than the file holds and gets all of it from 0, still as a partial answer.
    QTest::newRow("suffix") << QByteArray("bytes=-100") << none << partial << 900LL << 999LL;
    QTest::newRow("suffix longer") << QByteArray("bytes=-5000") << none << partial << 0LL << 999LL;
    // Offset 1000 equals the size and so lies one past the last byte. A start there or further on
    // is unsatisfiable, not a reason to send the whole file.
    QTest::newRow("at the end") << QByteArray("bytes=1000-") << none << past << 0LL << 0LL;
    QTest::newRow("past the end") << QByteArray("bytes=5000-6000") << none << past << 0LL << 0LL;
    // A suffix of zero bytes is well formed but selects nothing, hence unsatisfiable.
    QTest::newRow("empty suffix") << QByteArray("bytes=-0") << none << past << 0LL << 0LL;
    // From here to the huge number, the header is one the server does not act on: reversed,
    // several ranges, another unit, a sign, or a number above the qint64 maximum. It is then
    // ignored and the whole file is sent.
    QTest::newRow("backwards") << QByteArray("bytes=20-10") << none << whole << 0LL << -1LL;
    QTest::newRow("two ranges") << QByteArray("bytes=0-1,5-6") << none << whole << 0LL << -1LL;
    QTest::newRow("other unit") << QByteArray("items=0-1") << none << whole << 0LL << -1LL;
    QTest::newRow("signed") << QByteArray("bytes=+5-") << none << whole << 0LL << -1LL;
    QTest::newRow("huge") << QByteArray("bytes=99999999999999999999-") << none << whole << 0LL
                          << -1LL;
    // The If-Range rows keep the satisfiable range 300- so that the validator alone decides. A
    // match gives the part; a mismatch gives the whole file, so that a client does not join bytes
    // of two different versions.
    QTest::newRow("matching tag") << QByteArray("bytes=300-") << Etag << partial << 300LL << 999LL;
    QTest::newRow("other tag") << QByteArray("bytes=300-") << QByteArray("\"ffff\"") << whole << 0LL
                               << -1LL;
    // If-Range calls for strong comparison, so a weak tag fails even though its quoted text is the
    // same.
    QTest::newRow("weak tag") << QByteArray("bytes=300-") << QByteArray("W/" + Etag) << whole << 0LL
                              << -1LL;
    QTest::newRow("matching date")
        << QByteArray("bytes=300-") << Modified << partial << 300LL << 999LL;
    QTest::newRow("other date") << QByteArray("bytes=300-")
                                << QByteArray("Thu, 17 Dec 2026 21:58:51 GMT") << whole << 0LL
                                << -1LL;
}

void TestHttpParts::ranges()
{
    QFETCH(QByteArray, range);
    QFETCH(QByteArray, ifRange);
    QFETCH(int, kind);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    const ByteRange decided = decideRange(range, ifRange, FileSize, Etag, Modified);
    QCOMPARE(int(decided.kind), kind);
    // The offsets matter only for a partial answer; in the other rows the first and last columns
    // are filler and are not compared.
    if (decided.kind == ByteRange::Kind::Partial) {
        QCOMPARE(decided.first, first);
        QCOMPARE(decided.last, last);
    }
}

void TestHttpParts::contentRangeText()
{
    // The empty second argument means no If-Range. Both ends are inclusive, so 10-19 is ten bytes,
    // and the total size follows the slash.
    QCOMPARE(contentRange(decideRange("bytes=10-19", {}, FileSize, Etag, Modified), FileSize),
             QByteArray("bytes 10-19/1000"));
    // For an unsatisfiable range an asterisk replaces the offsets, and the size that remains tells
    // the client what it could have asked for.
    QCOMPARE(contentRange(decideRange("bytes=1000-", {}, FileSize, Etag, Modified), FileSize),
             QByteArray("bytes */1000"));
    // Built in UTC so that the expected GMT text does not depend on the time zone of the machine
    // running the test.
    QCOMPARE(httpDate(QDateTime(QDate(2026, 12, 18), QTime(21, 58, 51), Qt::UTC)), Modified);
}

void TestHttpParts::framing_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("verdict");
    // Counts the requests whose end was reached within the stream, so a refused or unfinished
    // request leaves it at 0.
    QTest::addColumn<int>("completed");
    QTest::addColumn<bool>("inHead");
    const int fine = int(RequestFramer::Verdict::Fine);
    const int tooLarge = int(RequestFramer::Verdict::BodyTooLarge);
    const int malformed = int(RequestFramer::Verdict::Malformed);
    const QByteArray get = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
    QTest::newRow("get") << get << fine << 1 << false;
    QTest::newRow("two gets") << get + get << fine << 2 << false;
    QTest::newRow("bare line feeds")
        << QByteArray("GET / HTTP/1.1\nHost: a\n\n") << fine << 1 << false;
    QTest::newRow("half a head") << QByteArray("GET / HTTP/1.1\r\nHo") << fine << 0 << true;
    QTest::newRow("body within") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello")
                                 << fine << 1 << false;
    // The head is finished but only two of five body bytes have come: nothing is wrong, nothing is
    // completed, and the framer is no longer in the head.
    QTest::newRow("body awaited") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhe")
                                  << fine << 0 << false;
    QTest::newRow("body at the limit")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: 100\r\n\r\n") + QByteArray(100, 'x')
        << fine << 1 << false;
    // The refusal rests on the declared length alone, before a single body byte arrives. The
    // lower-case name also checks that header names match in either case.
    QTest::newRow("body over the limit")
        << QByteArray("POST / HTTP/1.1\r\ncontent-length: 101\r\n\r\n") << tooLarge << 0 << false;
    // A length too big for 64 bits must count as too large, neither wrapping round to a small
    // number nor being called malformed.
    QTest::newRow("endless length")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n")
        << tooLarge << 0 << false;
    // The chunk extension and the trailer line both belong to the first request. The GET appended
    // behind them is counted only if the framer finds the exact end of the chunked body.
    QTest::newRow("chunked") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                                           "5;x=y\r\nhello\r\n0\r\nTrailer: 1\r\n\r\n") +
                                    get
                             << fine << 2 << false;
    // Chunk sizes are hexadecimal: 0x50 is 80 bytes and fits, then 0x20 adds 32 and makes 112,
    // over the limit of 100. The size line is enough for the refusal; none of the second chunk's
    // data is sent.
    QTest::newRow("chunks over the limit")
        << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "50\r\n") +
               QByteArray(0x50, 'x') + "\r\n20\r\n"
        << tooLarge << 0 << false;
    QTest::newRow("one huge chunk")
        << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "ffffffffffffffffffff\r\n")
        << tooLarge << 0 << false;
    // With both headers, or with two differing lengths as in the next row, the end of the body is
    // ambiguous, and two readers could disagree on where the next request starts.
    QTest::newRow("length and chunked")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n")
        << malformed << 0 << false;
    QTest::newRow("two lengths")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n")
        << malformed << 0 << false;
    // Even a list that ends in chunked is turned down; the accepted rows use chunked alone.
    QTest::newRow("other coding")
        << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n") << malformed
        << 0 << false;
    // The line starting with a space would continue the Host value of the line before it.
    QTest::newRow("folded header")
        << QByteArray("GET / HTTP/1.1\r\nHost: a\r\n b\r\n\r\n") << malformed << 0 << false;
    QTest::newRow("not http") << QByteArray("HELLO\r\n\r\n") << malformed << 0 << false;
    QTest::newRow("bad chunk size")
        << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n") << malformed
        << 0 << false;
}

void TestHttpParts::framing()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, verdict);
    QFETCH(int, completed);
    QFETCH(bool, inHead);
    // A fresh framer for each row, because it carries its state from one feed to the next.
    RequestFramer framer(MaxBody);
    QCOMPARE(int(framer.feed(stream)), verdict);
    QCOMPARE(framer.completedRequests(), completed);
    QCOMPARE(framer.inHead(), inHead);
}

void TestHttpParts::framingInPieces()
{
    // Byte by byte, as a slow peer sends, ends where the whole stream does.
    const QByteArray stream = "POST /ws/server.php?a=b HTTP/1.1\r\nTransfer-Encoding: chunked\r\n"
                              "\r\n3\r\nabc\r\n0\r\n\r\nGET /x HTTP/1.1\r\n\r\n";
    RequestFramer framer(MaxBody);
    // The state has to survive a cut at every position, including between CR and LF and inside a
    // chunk. The verdict is checked after each byte, so a wrong one in mid-stream cannot be hidden
    // by a good end.
    for (const char c : stream)
        QCOMPARE(framer.feed(QByteArrayView(&c, 1)), RequestFramer::Verdict::Fine);
    QCOMPARE(framer.completedRequests(), 2);
    QVERIFY(framer.betweenRequests());
    // After the last blank line the framer is between requests, yet method and target still
    // describe the latest one, the GET, and not the POST before it.
    QCOMPARE(framer.method(), QByteArray("GET"));
    QCOMPARE(framer.target(), QByteArray("/x"));
    // One byte over the limit and no line end at all: the head's size is enforced while the head
    // is still incomplete.
    RequestFramer big(MaxBody);
    QCOMPARE(big.feed(QByteArray(RequestFramer::MaxHeadBytes + 1, 'G')),
             RequestFramer::Verdict::HeadTooLarge);
}

void TestHttpParts::logLine_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("shown");
    // The table holds the line without its time; 200, 1234 and 7ms come from the record that
    // logLine() builds.
    QTest::newRow("service") << QByteArray("POST") << "/ws/server.php" << QString()
                             << QByteArray("POST /ws/server.php 200 1234 7ms");
    // Parameter names stay readable, while each value is replaced by an asterisk.
    QTest::newRow("ticket hidden")
        << QByteArray("GET") << "/ws/at.php"
        << "file=SECRETKEY" << QByteArray("GET /ws/at.php?file=* 200 1234 7ms");
    QTest::newRow("every value hidden")
        << QByteArray("GET") << "/store/apps/applications/7/"
        << "action=BUY&id=13502"
        << QByteArray("GET /store/apps/applications/7/?action=*&id=* 200 1234 7ms");
    // The line break and the space are percent-encoded, so a path can neither begin a second log
    // line nor shift the fields after it.
    QTest::newRow("line break in path")
        << QByteArray("GET") << "/a\nb c" << QString() << QByteArray("GET /a%0Ab%20c 200 1234 7ms");
    // A method with a line break in it is replaced as a whole by a dash instead of being encoded.
    QTest::newRow("odd method") << QByteArray("G\nT") << "/" << QString()
                                << QByteArray("- / 200 1234 7ms");
}

void TestHttpParts::logLine()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QByteArray, shown);
    // Five milliseconds show that the fraction is padded to three digits, .005.
    const QDateTime when(QDate(2026, 12, 18), QTime(21, 58, 51, 5), Qt::UTC);
    const QByteArray line = RequestLog::line({method, path, QUrlQuery(query), 200, 1234, 7}, when);
    QCOMPARE(line, "2026-12-18T21:58:51.005Z " + shown + '\n');
    // Keeps the rule that the value stays out of the log even if an expected text in the table is
    // edited.
    QVERIFY(!line.contains("SECRETKEY"));
}

void TestHttpParts::listenOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("publicUrl");
    QTest::newRow("default") << QStringList{} << true << "127.0.0.1" << 8080 << QString();
    QTest::newRow("listen") << QStringList{"--listen", "0.0.0.0:9000"} << true << "0.0.0.0" << 9000
                            << QString();
    // The brackets mark where the address ends and are not part of it. Port 0 is accepted and
    // leaves the choice of a free port to the system.
    QTest::newRow("listen v6") << QStringList{"--listen", "[::1]:0"} << true << "::1" << 0
                               << QString();
    // The trailing slash is dropped, while a real path, as in the next row, is kept.
    QTest::newRow("public url") << QStringList{"--public-url", "https://store.example.org/"} << true
                                << "127.0.0.1" << 8080 << "https://store.example.org";
    QTest::newRow("public url with path")
        << QStringList{"--public-url", "http://example.org:8443/velstore"} << true << "127.0.0.1"
        << 8080 << "http://example.org:8443/velstore";
    // Here the port would be given twice, so the pair is refused. In this and the following rows
    // the last three columns are not read.
    QTest::newRow("listen and port") << QStringList{"--listen", "127.0.0.1:1", "--port", "2"}
                                     << false << QString() << 0 << QString();
    QTest::newRow("host name") << QStringList{"--listen", "localhost:80"} << false << QString() << 0
                               << QString();
    QTest::newRow("no port") << QStringList{"--listen", "127.0.0.1"} << false << QString() << 0
                             << QString();
    // Without brackets the text could be an address in full, so it is unclear where a port would
    // begin.
    QTest::newRow("v6 unbracketed")
        << QStringList{"--listen", "::1:80"} << false << QString() << 0 << QString();
    // A port has 16 bits, so 65535 is the highest.
    QTest::newRow("port too big") << QStringList{"--listen", "127.0.0.1:70000"} << false
                                  << QString() << 0 << QString();
    QTest::newRow("ftp url") << QStringList{"--public-url", "ftp://example.org"} << false
                             << QString() << 0 << QString();
    QTest::newRow("url with query") << QStringList{"--public-url", "http://example.org/?a=1"}
                                    << false << QString() << 0 << QString();
    QTest::newRow("url with user") << QStringList{"--public-url", "http://u:p@example.org"} << false
                                   << QString() << 0 << QString();
    QTest::newRow("no connections")
        << QStringList{"--max-connections", "0"} << false << QString() << 0 << QString();
}

void TestHttpParts::listenOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, ok);
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, publicUrl);
    const ParsedOptions parsed = parseServerOptions(arguments);
    QCOMPARE(parsed.ok, ok);
    if (!ok)
        return;
    // Compared as addresses, not as text, so the spelling of an IPv6 address does not matter.
    QCOMPARE(parsed.options.listenAddress, QHostAddress(address));
    QCOMPARE(parsed.options.port, port);
    QCOMPARE(parsed.options.publicUrl, publicUrl);
}

QTEST_GUILESS_MAIN(TestHttpParts)
#include "tst_httpparts.moc"
