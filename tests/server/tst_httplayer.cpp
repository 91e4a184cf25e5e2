// The demo store's HTTP layer over real sockets on 127.0.0.1: validators,
// digest and ranges on files, HEAD, the once-only cut-off, body and time
// limits, the connection cap, links under --public-url, --listen and the
// request log.

#include "serverclient.h"

#include "catalogbuilder.h"
#include "democatalogue.h"
#include "serveroptions.h"
#include "storedatabase.h"
#include "storeserver.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace velserver;
using servertest::HttpClient;
using servertest::HttpResult;

namespace {

// An upper bound only: waits end as soon as their condition holds. It is far above ShortLimitMs,
// so a server limit of 300 ms has long run out before a test gives up.
constexpr int WaitMs = 10000;
constexpr int ShortLimitMs = 300;
const QByteArray PackageName = "PuzzleBox-1.2.0.zip";

// A file that can't be opened reads as empty, so callers that rely on the content check its size
// first.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The form of a Repr-Digest value: the algorithm name, then the Base64 of the raw hash between
// colons.
QByteArray digestOf(const QByteArray &bytes)
{
    return "sha-256=:" + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toBase64() +
           ':';
}

// One in-process server on a copy of the seeded database.
class Store
{
public:
    // A failed QVERIFY in here only leaves the constructor, not the test that called it. Such a
    // store keeps m_started false and may have no server or client, which is why tests check
    // started() before anything else.
    Store(const QString &filesDir, const QStringList &arguments = {},
          const std::function<void(ServerOptions &)> &tweak = {})
    {
        // Sign-ins and download counts change the database, so every store works on its own copy
        // and the template stays as seeded.
        QVERIFY(QFile::copy(filesDir + "/template.db", m_dir.filePath("store.db")));
        QStringList all{"--db", m_dir.filePath("store.db"), "--files-dir", filesDir};
        // Port 0 lets the system pick a free port. With --listen the address brings its own port,
        // so --port is left out.
        if (!arguments.contains("--listen"))
            all << "--port"
                << "0";
        ParsedOptions parsed = parseServerOptions(all + arguments);
        QVERIFY2(parsed.ok, qPrintable(parsed.error));
        // Runs after parsing and before the server is built, so it can overwrite parsed values
        // such as the connection limits.
        if (tweak)
            tweak(parsed.options);
        m_server = std::make_unique<StoreServer>(parsed.options);
        QString error;
        m_started = m_server->start(&error);
        QVERIFY2(m_started, qPrintable(error));
        m_client = std::make_unique<HttpClient>(m_server->baseUrl());
    }

    bool started() const { return m_started; }
    HttpClient &client() { return *m_client; }
    QString baseUrl() const { return m_server->baseUrl(); }
    quint16 port() const { return m_server->port(); }

    QString signIn(const QString &user = "demo", const QString &password = "demo")
    {
        return m_client->call("WS_Authenticate", {{"userid", user}, {"password", password}})
            .value("token");
    }

    QString downloadLink(const QString &appId, const QString &token, const QString &user = "demo")
    {
        return m_client
            ->call("WS_GenDownloadLink", {{"userid", user},
                                          {"appid", appId},
                                          {"token", token},
                                          {"os", "UnKnown"},
                                          {"bits", "32-bit Operating SysTem"}})
            .value("url");
    }

    // The absolute file address behind a fresh download link of the app.
    QString fileAddress(const QString &appId, const QString &user = "demo",
                        const QString &password = "demo")
    {
        // Follows the path a client takes: sign in, ask for a link, open the page behind it and
        // take the file address from that page. Every call therefore ends with a new ticket.
        QString link = downloadLink(appId, signIn(user, password), user);
        // Links may carry a public address; the page is fetched from here.
        link = baseUrl() + link.mid(link.indexOf("/ws/"));
        const QString page = QString::fromLatin1(m_client->get(link).body);
        // The page holds the address inside single quotes, so the cut runs from "/ws/at.php?file="
        // up to, but without, the next quote. If either is missing the result is an empty string.
        const int start = page.indexOf("/ws/at.php?file=");
        const int quote = page.indexOf('\'', start);
        return start < 0 || quote < 0 ? QString() : baseUrl() + page.mid(start, quote - start);
    }

    // Unlike the HttpClient calls, this lets a test set raw headers such as Range and If-Range.
    HttpResult get(const QString &address, const QList<QPair<QByteArray, QByteArray>> &headers)
    {
        QNetworkRequest request{QUrl(address)};
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        return wait(m_network.get(request));
    }

    HttpResult head(const QString &address)
    {
        return wait(m_network.head(QNetworkRequest(address)));
    }

private:
    // Takes ownership of the reply and deletes it on return, after everything needed has been
    // copied into the result. A transfer that broke off still yields the bytes that came, which
    // the cut-off test relies on; without any answer the status is 0.
    HttpResult wait(QNetworkReply *reply)
    {
        std::unique_ptr<QNetworkReply> owned(reply);
        // A reply that has already finished sends no second signal, so waiting for it would use up
        // the whole time limit.
        if (!reply->isFinished())
            QSignalSpy(reply, &QNetworkReply::finished).wait(WaitMs);
        HttpResult result;
        result.finished = reply->isFinished();
        result.error = reply->error();
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        result.headers = reply->rawHeaderPairs();
        return result;
    }

    // Members are destroyed in reverse order: the clients go first, then the server, and the
    // directory with the database last. Moving m_dir below m_server would remove the files under a
    // running server.
    QTemporaryDir m_dir;
    std::unique_ptr<StoreServer> m_server;
    std::unique_ptr<HttpClient> m_client;
    QNetworkAccessManager m_network;
    bool m_started = false;
};

// A plain socket that sends exactly the bytes it is given.
class RawConnection
{
public:
    // Connecting is asynchronous, so connected() has to be awaited before the state means
    // anything. The handler captures this and appends each piece to m_received, which therefore
    // holds the whole stream from the first byte on.
    explicit RawConnection(quint16 port)
    {
        QObject::connect(&m_socket, &QIODevice::readyRead, &m_socket,
                         [this] { m_received += m_socket.readAll(); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }

    bool connected()
    {
        return QTest::qWaitFor([this] { return m_socket.state() == QTcpSocket::ConnectedState; },
                               WaitMs);
    }
    // Only queues the bytes; they leave while a later wait runs the event loop.
    void send(const QByteArray &bytes) { m_socket.write(bytes); }
    // Waits until the text has arrived.
    bool receives(const QByteArray &text)
    {
        // Searches all that has been received so far, so a text split over several packets is
        // found. Text from an earlier answer on the same connection matches too, and at once.
        return QTest::qWaitFor([&] { return m_received.contains(text); }, WaitMs);
    }
    // A socket that has not begun to connect is in the same state, so this says something only
    // after connected() has succeeded.
    bool closedByServer()
    {
        return QTest::qWaitFor([this] { return m_socket.state() == QTcpSocket::UnconnectedState; },
                               WaitMs);
    }
    QByteArray received() const { return m_received; }
    void close() { m_socket.abort(); }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

// A complete request without a body. HTTP/1.1 keeps the connection open after the answer unless
// told otherwise, so a peer that sends this goes on holding its place at the server.
const QByteArray FrontPage = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// A new connection gets the front page, once the server has let go of the
// connections closed just before.
bool servedSoon(quint16 port)
{
    return QTest::qWaitFor(
        [port] {
            // Each try needs a new connection, because one refused with 503 is closed and can't
            // ask again. It is dropped at the end of the try, so failed tries don't pile up
            // against the cap.
            RawConnection next(port);
            if (!next.connected())
                return false;
            next.send(FrontPage);
            return next.receives("\r\n\r\n") && next.received().startsWith("HTTP/1.1 200 ");
        },
        WaitMs);
}

// One answer cut from a stream of answers by its Content-Length.
struct RawAnswer
{
    // Without its line end, so it can be compared with "HTTP/1.1 200 OK" as it stands.
    QByteArray statusLine;
    QByteArray contentType;
    QByteArray body;
};

// The answers at the start of the stream, in the order they came; stops at
// the first one that is not complete.
QList<RawAnswer> answersIn(QByteArray stream)
{
    // The stream is taken by value and eaten from the front, one answer per round, so the caller's
    // bytes stay untouched and the same stream can be parsed again when more has arrived.
    QList<RawAnswer> answers;
    for (;;) {
        const qsizetype headEnd = stream.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return answers;
        const QList<QByteArray> lines = stream.left(headEnd).split('\n');
        RawAnswer answer{lines.first().trimmed(), {}, {}};
        // Stays -1 if there is no Content-Length. The end of such an answer can't be told, so
        // parsing stops there as it does for an incomplete one.
        qint64 length = -1;
        for (const QByteArray &line : lines.mid(1)) {
            // A line without a colon gives -1, and left(-1) returns the whole line, which matches
            // neither name.
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            if (name == "content-length")
                length = line.mid(colon + 1).trimmed().toLongLong();
            else if (name == "content-type")
                answer.contentType = line.mid(colon + 1).trimmed();
        }
        // The 4 is the blank line "\r\n\r\n". With the head ending at 100 and a length of 20, the
        // answer is complete once 124 bytes are there.
        if (length < 0 || stream.size() < headEnd + 4 + length)
            return answers;
        answer.body = stream.mid(headEnd + 4, length);
        // Removes exactly this answer, so the next round begins at the next status line. A wrong
        // length would shift every answer after it.
        stream.remove(0, headEnd + 4 + length);
        answers << answer;
    }
}

QByteArray getRequest(const QByteArray &target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

QByteArray signInRequest()
{
    // Converted to bytes before it is measured, as Content-Length counts bytes and not characters.
    const QByteArray body =
        servertest::requestDocument("WS_Authenticate", {{"userid", "demo"}, {"password", "demo"}})
            .toLatin1();
    return "POST /ws/server.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace

// The test functions start a Store of their own, apart from requestLog, which runs the server
// program. Options and limits of one test thus never reach another; a function ending in _data
// supplies the rows for the test of the same name.
class TestHttpLayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void filesCarryValidators_data();
    void filesCarryValidators();
    void ranges_data();
    void ranges();
    void headDescribesWithoutBody();
    void wrongDigestOption();
    void cutOffOncePerTicket();
    void bodyOverTheLimitIsRefused_data();
    void bodyOverTheLimitIsRefused();
    void slowHeadIsDropped_data();
    void slowHeadIsDropped();
    void idleConnectionIsClosed();
    void answerBeingPreparedIsNotIdle();
    void connectionsAreCapped();
    void halfSentHeadsFreeTheirPlaces();
    void linksUseThePublicUrl();
    void hostHeaderChangesNothingServed_data();
    void hostHeaderChangesNothingServed();
    void listenOption();
    void requestLog();
    void pipelinedAnswersKeepTheirOrder_data();
    void pipelinedAnswersKeepTheirOrder();

private:
    // Filled once by initTestCase and shared by all tests as the files directory, so a test must
    // not change anything in it.
    QTemporaryDir m_files;
};

// Builds the catalogue files and seeds template.db beside them. Both are made once, as every later
// server reads the files in place and copies only the database.
void TestHttpLayer::initTestCase()
{
    QVERIFY(m_files.isValid());
    QString error;
    QVERIFY2(CatalogBuilder(m_files.path()).build(demoCatalogue(), &error), qPrintable(error));
    StoreDatabase database;
    QVERIFY2(database.open(m_files.filePath("template.db"), &error), qPrintable(error));
    QVERIFY2(database.seed(demoCatalogue()), qPrintable(database.lastError()));
}

void TestHttpLayer::filesCarryValidators_data()
{
    // A row sets either appId or picture. An empty appId makes the test fetch the picture straight
    // from its path; an empty file skips the comparison with the package on disk.
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("file");
    QTest::newRow("package") << "13501" << QString() << QString(PackageName);
    QTest::newRow("client release") << "13784" << QString() << "Release.zip";
    QTest::newRow("picture") << QString() << "/images/icons/13501.png" << QString();
}

void TestHttpLayer::filesCarryValidators()
{
    QFETCH(QString, appId);
    QFETCH(QString, picture);
    QFETCH(QString, file);
    Store store(m_files.path());
    QVERIFY(store.started());
    const QString address = appId.isEmpty() ? store.baseUrl() + picture : store.fileAddress(appId);
    const HttpResult result = store.get(address, {});
    QCOMPARE(result.status, 200);
    if (!file.isEmpty())
        QCOMPARE(result.body, readFile(CatalogBuilder(m_files.path()).packageFile(file)));
    QCOMPARE(result.header("Accept-Ranges"), QByteArray("bytes"));
    // The digest is worked out here from the bytes received, so it must describe what was really
    // sent.
    QCOMPARE(result.header("Repr-Digest"), digestOf(result.body));
    QVERIFY(result.header("ETag").startsWith('"') && result.header("ETag").endsWith('"'));
    QVERIFY(result.header("Last-Modified").endsWith(" GMT"));
    if (!picture.isEmpty())
        QCOMPARE(result.header("Cache-Control"), QByteArray("max-age=3600"));
    // The same file keeps its validators.
    const HttpResult again = store.get(appId.isEmpty() ? address : store.fileAddress(appId), {});
    // For a package the second request goes through a new sign-in and a new ticket, so equal
    // values show that the validators depend on the file and not on the address used.
    QCOMPARE(again.header("ETag"), result.header("ETag"));
    QCOMPARE(again.header("Last-Modified"), result.header("Last-Modified"));
}

void TestHttpLayer::ranges_data()
{
    QTest::addColumn<QByteArray>("range");
    // "etag", "date", "other" or empty: what If-Range carries.
    QTest::addColumn<QString>("ifRange");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("from");
    // The last byte expected, inclusive; -1 stands for the end of the file. The 416 row doesn't
    // use from and to.
    QTest::addColumn<int>("to");
    QTest::newRow("from") << QByteArray("bytes=100-") << QString() << 206 << 100 << -1;
    QTest::newRow("from to") << QByteArray("bytes=10-49") << QString() << 206 << 10 << 49;
    QTest::newRow("past the end") << QByteArray("bytes=99999999-") << QString() << 416 << 0 << 0;
    QTest::newRow("same tag") << QByteArray("bytes=100-") << "etag" << 206 << 100 << -1;
    QTest::newRow("same date") << QByteArray("bytes=100-") << "date" << 206 << 100 << -1;
    // If-Range makes the range count only while the file is unchanged. With a tag that doesn't
    // match, the whole file comes with 200, hence from 0.
    QTest::newRow("changed tag") << QByteArray("bytes=100-") << "other" << 200 << 0 << -1;
}

void TestHttpLayer::ranges()
{
    QFETCH(QByteArray, range);
    QFETCH(QString, ifRange);
    QFETCH(int, status);
    QFETCH(int, from);
    QFETCH(int, to);
    Store store(m_files.path());
    QVERIFY(store.started());
    const QString address = store.fileAddress("13501");
    const HttpResult whole = store.get(address, {});
    QCOMPARE(whole.status, 200);
    // Whatever is neither "etag" nor "date" gets a tag the file doesn't have. For an empty ifRange
    // the value is never sent.
    const QByteArray validator = ifRange == "etag"   ? whole.header("ETag")
                                 : ifRange == "date" ? whole.header("Last-Modified")
                                                     : QByteArray("\"0000\"");
    QList<QPair<QByteArray, QByteArray>> headers{{"Range", range}};
    if (!ifRange.isEmpty())
        headers.append({"If-Range", validator});
    const HttpResult result = store.get(address, headers);
    QCOMPARE(result.status, status);
    const QByteArray size = QByteArray::number(whole.body.size());
    if (status == 416) {
        // With no bytes to send, the header names only the full size, from which a client can tell
        // where the file ends.
        QCOMPARE(result.header("Content-Range"), "bytes */" + size);
        return;
    }
    // Range ends are inclusive, hence the + 1: for 10 to 49 it is 49 - 10 + 1 = 40 bytes. For
    // "bytes=100-" on a file of 1000 bytes, last is 999 and 900 bytes are expected.
    const int last = to < 0 ? int(whole.body.size()) - 1 : to;
    const QByteArray expected = whole.body.mid(from, last - from + 1);
    QCOMPARE(result.body, expected);
    QCOMPARE(result.header("Content-Length"), QByteArray::number(expected.size()));
    // The digest covers the whole file even when only a part is sent, so a client can check the
    // file it has put together.
    QCOMPARE(result.header("Repr-Digest"), whole.header("Repr-Digest"));
    if (status == 206)
        QCOMPARE(result.header("Content-Range"),
                 "bytes " + QByteArray::number(from) + '-' + QByteArray::number(last) + '/' + size);
    else
        QVERIFY(result.header("Content-Range").isEmpty());
}

void TestHttpLayer::headDescribesWithoutBody()
{
    Store store(m_files.path());
    QVERIFY(store.started());
    const QString token = store.signIn("bob", "builder");
    // Asks the service for the counter anew at each call. It goes on using the first token, which
    // must stay valid although fileAddress signs the same user in again.
    const auto downloads = [&store, &token] {
        return store.client()
            .call("WS_GetAppInfor", {{"userid", "bob"}, {"appid", "13503"}, {"token", token}})
            .value("NUM_OF_DOWNLOAD")
            .toLongLong();
    };
    // Taken before the link is made, so the comparison after HEAD also shows that neither the link
    // nor its page counts as a download.
    const qint64 before = downloads();
    const QString address = store.fileAddress("13503", "bob", "builder");
    const HttpResult head = store.head(address);
    QCOMPARE(head.status, 200);
    QVERIFY(head.body.isEmpty());
    QCOMPARE(downloads(), before);
    const HttpResult get = store.get(address, {});
    QCOMPARE(downloads(), before + 1);
    // HEAD has to announce the length of the body that GET would send, though it sends none
    // itself.
    QCOMPARE(head.header("Content-Length"), QByteArray::number(get.body.size()));
    for (const QByteArray name : {"ETag", "Last-Modified", "Repr-Digest", "Content-Disposition"})
        QCOMPARE(head.header(name), get.header(name));
    // Only the GET counted as a download.
    const servertest::ServiceReply info = store.client().call(
        "WS_GetAppInfor", {{"userid", "bob"}, {"appid", "13503"}, {"token", token}});
    QCOMPARE(info.value("HAS_DOWNLOAD"), QStringLiteral("Y"));
    QCOMPARE(store.head(store.baseUrl() + "/images/icons/13501.png").status, 200);
}

void TestHttpLayer::wrongDigestOption()
{
    Store store(m_files.path(), {"--wrong-digest"});
    QVERIFY(store.started());
    const HttpResult package = store.get(store.fileAddress("13501"), {});
    QCOMPARE(package.status, 200);
    // The value must still be well formed. Only then does a client get as far as comparing it, and
    // find that it doesn't match.
    QVERIFY(package.header("Repr-Digest").startsWith("sha-256=:"));
    QVERIFY(package.header("Repr-Digest") != digestOf(package.body));
    // Pictures are no packages: theirs stays right.
    const HttpResult picture = store.get(store.baseUrl() + "/images/icons/13501.png", {});
    QCOMPARE(picture.header("Repr-Digest"), digestOf(picture.body));
}

void TestHttpLayer::cutOffOncePerTicket()
{
    Store store(m_files.path(), {"--drop-after-bytes", "100"});
    QVERIFY(store.started());
    const QByteArray whole = readFile(CatalogBuilder(m_files.path()).packageFile(PackageName));
    // A package of 100 bytes or fewer would never reach the cut, and the checks below would say
    // nothing.
    QVERIFY(whole.size() > 100);
    const QString address = store.fileAddress("13501");
    const HttpResult cut = store.get(address, {});
    QVERIFY(cut.error != QNetworkReply::NoError);
    // Up to 100 bytes, not exactly 100: what counts is that the bytes which came are the true
    // start of the file.
    QVERIFY(cut.body.size() <= 100);
    QVERIFY(whole.startsWith(cut.body));
    // The resumed transfer of the same ticket completes.
    const HttpResult rest =
        store.get(address, {{"Range", "bytes=" + QByteArray::number(cut.body.size()) + '-'},
                            {"If-Range", cut.header("ETag")}});
    // The second request starts at the number of bytes already held: after 100 bytes it asks for
    // "bytes=100-". The tag from the broken answer guards against joining parts of two different
    // files.
    QCOMPARE(rest.error, QNetworkReply::NoError);
    QCOMPARE(rest.status, 206);
    QCOMPARE(cut.body + rest.body, whole);
    // A plain request from the start is no longer cut either, so the cut belongs to the first
    // transfer of the ticket and not to its first bytes.
    QCOMPARE(store.get(address, {}).body, whole);
    // A new ticket is cut off again.
    QVERIFY(store.get(store.fileAddress("13501"), {}).error != QNetworkReply::NoError);
}

void TestHttpLayer::bodyOverTheLimitIsRefused_data()
{
    QTest::addColumn<QByteArray>("head");
    const QByteArray start = "POST /ws/server.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: text/xml\r\n";
    // The limit is 1024 * 1024 = 1048576 bytes, so this is one byte too many.
    QTest::newRow("length") << start + "Content-Length: 1048577\r\n\r\n";
    QTest::newRow("a gigabyte") << start + "Content-Length: 1073741824\r\n\r\n<methodCall>";
    // Chunk sizes are hexadecimal: 100001 is 1048577, again one over. The refusal must come from
    // the announced size, as hardly any of the chunk follows.
    QTest::newRow("chunked") << start + "Transfer-Encoding: chunked\r\n\r\n100001\r\n<method";
    // Each chunk alone is within the limit. 0x80000 + 0x80001 is 524288 + 524289 = 1048577, so the
    // server has to keep a running total.
    QTest::newRow("chunks adding up") << start + "Transfer-Encoding: chunked\r\n\r\n80000\r\n" +
                                             QByteArray(0x80000, 'x') + "\r\n80001\r\n";
}

void TestHttpLayer::bodyOverTheLimitIsRefused()
{
    QFETCH(QByteArray, head);
    Store store(m_files.path());
    QVERIFY(store.started());
    RawConnection connection(store.port());
    QVERIFY(connection.connected());
    connection.send(head);
    // Answered before the body has been sent, and closed.
    QVERIFY2(connection.receives("\r\n\r\n"), connection.received().constData());
    QVERIFY2(connection.received().startsWith("HTTP/1.1 413 "), connection.received().constData());
    QVERIFY(connection.closedByServer());
    // A body at the limit is still read and answered.
    const HttpResult fine =
        store.client().post("/ws/server.php", QByteArray(1024 * 1024, ' '), "text/xml");
    // Exactly 1048576 bytes. Blanks are no service call, so the 200 says only that the body was
    // taken in and answered.
    QCOMPARE(fine.status, 200);
}

void TestHttpLayer::slowHeadIsDropped_data()
{
    QTest::addColumn<QByteArray>("sent");
    // The time for the head must run from the moment of connecting, as no first byte ever comes to
    // start it.
    QTest::newRow("nothing sent") << QByteArray();
    QTest::newRow("half a head") << QByteArray("GET / HTTP/1.1\r\nHo");
    // The second head on a connection is limited like the first. Here the front page's answer
    // precedes the 408, which is why the test looks for it anywhere in the stream.
    QTest::newRow("after a request") << FrontPage + "GET / HT";
}

void TestHttpLayer::slowHeadIsDropped()
{
    QFETCH(QByteArray, sent);
    Store store(m_files.path(), {}, [](ServerOptions &options) {
        options.connectionLimits.headTimeoutMs = ShortLimitMs;
    });
    QVERIFY(store.started());
    RawConnection connection(store.port());
    QVERIFY(connection.connected());
    connection.send(sent);
    // Waiting for the close first makes sure that all the server had to say has arrived before it
    // is examined.
    QVERIFY(connection.closedByServer());
    QVERIFY2(connection.received().contains("HTTP/1.1 408 "), connection.received().constData());
    // Others are still served.
    QCOMPARE(store.client().get("/").status, 200);
}

void TestHttpLayer::idleConnectionIsClosed()
{
    Store store(m_files.path(), {}, [](ServerOptions &options) {
        options.connectionLimits.idleTimeoutMs = ShortLimitMs;
    });
    QVERIFY(store.started());
    RawConnection connection(store.port());
    QVERIFY(connection.connected());
    connection.send(FrontPage);
    // The end of the page marks the whole answer as received; only from here on is the connection
    // idle.
    QVERIFY(connection.receives("</html>"));
    QVERIFY(connection.closedByServer());
    QVERIFY(connection.received().startsWith("HTTP/1.1 200 "));
}

// The answer is held back 3 * 300 = 900 ms against an idle limit of 300 ms. If preparing an answer
// counted as idle time, the connection would close before the page was sent.
void TestHttpLayer::answerBeingPreparedIsNotIdle()
{
    // The answer waits longer than the idle limit, and still arrives.
    Store store(
        m_files.path(), {"--latency-ms", QString::number(3 * ShortLimitMs)},
        [](ServerOptions &options) { options.connectionLimits.idleTimeoutMs = ShortLimitMs; });
    QVERIFY(store.started());
    RawConnection connection(store.port());
    QVERIFY(connection.connected());
    connection.send(FrontPage);
    QVERIFY2(connection.receives("</html>"), connection.received().constData());
    QVERIFY(connection.received().startsWith("HTTP/1.1 200 "));
}

void TestHttpLayer::connectionsAreCapped()
{
    Store store(m_files.path(), {"--max-connections", "2"});
    QVERIFY(store.started());
    // Held by pointer so that it can be destroyed, and its place given up, before the test ends.
    auto first = std::make_unique<RawConnection>(store.port());
    RawConnection second(store.port());
    // Each connection completes a full exchange before the third is opened. Being connected alone
    // proves little, because the system can complete a connection before the server has accepted
    // and counted it.
    for (RawConnection *connection : {first.get(), &second}) {
        QVERIFY(connection->connected());
        connection->send(FrontPage);
        QVERIFY(connection->receives("</html>"));
    }
    RawConnection third(store.port());
    // Over the cap the connection itself still succeeds; the refusal arrives as an HTTP answer.
    QVERIFY(third.connected());
    third.send(FrontPage);
    QVERIFY2(third.receives("\r\n\r\n"), third.received().constData());
    QVERIFY2(third.received().startsWith("HTTP/1.1 503 "), third.received().constData());
    QVERIFY(third.closedByServer());
    // A place that comes free is taken again.
    first.reset();
    // The server learns of the closed connection only a little later, so a single immediate try
    // could still meet a 503.
    QVERIFY(servedSoon(store.port()));
}

void TestHttpLayer::halfSentHeadsFreeTheirPlaces()
{
    // Peers that never finish their heads fill every place, then lose them.
    constexpr int Places = 3;
    Store store(
        m_files.path(), {"--max-connections", QString::number(Places)},
        [](ServerOptions &options) { options.connectionLimits.headTimeoutMs = ShortLimitMs; });
    QVERIFY(store.started());
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < Places; ++i) {
        slow.push_back(std::make_unique<RawConnection>(store.port()));
        QVERIFY(slow.back()->connected());
        // No blank line follows, so the head never ends and the place is held until the head limit
        // runs out.
        slow.back()->send("GET / HTTP/1.1\r\nHost");
    }
    for (const auto &connection : slow)
        QVERIFY(connection->closedByServer());
    QVERIFY(servedSoon(store.port()));
}

void TestHttpLayer::linksUseThePublicUrl()
{
    const QString publicUrl = "https://store.example.org:8443";
    // The address is given with a slash at the end, yet the link expected below has a single one
    // before "ws": joining must not double it.
    Store store(m_files.path(), {"--public-url", publicUrl + "/"});
    QVERIFY(store.started());
    const QString token = store.signIn();
    const QByteArray document =
        servertest::requestDocument("WS_GenDownloadLink", {{"userid", "demo"},
                                                           {"appid", "13501"},
                                                           {"token", token},
                                                           {"os", "UnKnown"},
                                                           {"bits", "32-bit"}})
            .toLatin1();
    // Headers a client or proxy could forge change nothing.
    RawConnection connection(store.port());
    QVERIFY(connection.connected());
    connection.send("POST /ws/server.php HTTP/1.1\r\nHost: evil.example\r\n"
                    "X-Forwarded-Host: evil.example\r\nX-Forwarded-Proto: http\r\n"
                    "Forwarded: host=evil.example\r\nContent-Type: text/xml\r\n"
                    "Content-Length: " +
                    QByteArray::number(document.size()) + "\r\n\r\n" + document);
    // Waiting for the closing tag makes the reply complete; otherwise the checks for what it must
    // not contain could pass on half a document.
    QVERIFY(connection.receives("</methodResponse>"));
    const QByteArray reply = connection.received();
    QVERIFY2(reply.contains(publicUrl.toLatin1() + "/ws/download.php?ticket="), reply.constData());
    QVERIFY(!reply.contains("evil"));
    // The address the server really listens on must not show in the link either.
    QVERIFY(!reply.contains("127.0.0.1"));
}

void TestHttpLayer::hostHeaderChangesNothingServed_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::newRow("other host") << QByteArray("evil.example");
    // Names another existing icon, so a server that joined Host and path carelessly would send the
    // wrong picture rather than an error.
    QTest::newRow("host with a path") << QByteArray("evil.example/images/icons/13502.png");
    QTest::newRow("host with a query") << QByteArray("evil.example?x=1");
    QTest::newRow("user part") << QByteArray("user@evil.example:81");
    // The bracket is never closed, so no valid address can be made from this host; the request
    // must still be served by its path.
    QTest::newRow("not a host") << QByteArray("[::1");
    QTest::newRow("empty") << QByteArray();
}

void TestHttpLayer::hostHeaderChangesNothingServed()
{
    // The address a request asks for is its own path, whatever Host says.
    QFETCH(QByteArray, host);
    Store store(m_files.path());
    QVERIFY(store.started());
    RawConnection connection(store.port());
    QVERIFY(connection.connected());
    connection.send("GET /images/icons/13501.png HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    const QByteArray icon = readFile(m_files.filePath("images/icons/13501.png"));
    // An empty array is contained in any stream, so without this check the next one could pass on
    // nothing.
    QVERIFY(!icon.isEmpty());
    QVERIFY(connection.receives(icon));
    QVERIFY2(connection.received().startsWith("HTTP/1.1 200 "), connection.received().left(80));
}

void TestHttpLayer::listenOption()
{
    Store store(m_files.path(), {"--listen", "127.0.0.1:0"});
    QVERIFY(store.started());
    // Port 0 in the option asks for any free port. Both port() and baseUrl() must then give the
    // one really in use.
    QVERIFY(store.port() != 0);
    QCOMPARE(store.baseUrl(), "http://127.0.0.1:" + QString::number(store.port()));
    QCOMPARE(store.client().get("/").status, 200);
}

void TestHttpLayer::requestLog()
{
    QTemporaryDir dir;
    QVERIFY(QFile::copy(m_files.filePath("template.db"), dir.filePath("store.db")));
    QProcess server;
    // The only test that runs the server as a separate program, since the log is read from its
    // standard error and the address from its standard output.
    server.start(QStringLiteral(VEL_BIN_DIR "/velstore-server"),
                 {"--port", "0", "--db", dir.filePath("store.db"), "--files-dir", m_files.path()});
    QVERIFY(server.waitForStarted());
    // The first line appears once the server has its port, and holds the base address that all
    // following requests use.
    QVERIFY(QTest::qWaitFor([&] { return server.canReadLine(); }, WaitMs));
    const QString baseUrl = QString::fromLatin1(server.readLine()).trimmed();
    HttpClient client(baseUrl);
    const QString token =
        client.call("WS_Authenticate", {{"userid", "demo"}, {"password", "demo"}}).value("token");
    QVERIFY(!token.isEmpty());
    const QString link = client
                             .call("WS_GenDownloadLink", {{"userid", "demo"},
                                                          {"appid", "13501"},
                                                          {"token", token},
                                                          {"os", "UnKnown"},
                                                          {"bits", "32-bit"}})
                             .value("url");
    // Taken out of the link for two uses: to fetch the file directly, and to check later that it
    // doesn't appear in the log.
    const QString ticket = QUrlQuery(QUrl(link)).queryItemValue("ticket");
    QVERIFY(!ticket.isEmpty());
    QCOMPARE(client.get(link).status, 200);
    QCOMPARE(client.get("/ws/at.php?file=" + ticket).status, 200);
    QCOMPARE(client.get("/no/such/thing").status, 404);
    server.terminate();
    QVERIFY(server.waitForFinished(WaitMs));
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.exitCode(), 0);
    // Read after the process has ended, so no line can still be on its way.
    const QByteArray log = server.readAllStandardError();
    QList<QByteArray> lines;
    // Other messages (the platform's) may come between.
    for (const QByteArray &line : log.split('\n')) {
        // Log lines are told from others by the year at their start: four digits and a dash.
        if (QRegularExpression("^\\d{4}-").match(QString::fromLatin1(line)).hasMatch())
            lines << line;
    }
    // One line for each request above: two service calls, the download page, the file and the
    // unknown path.
    QVERIFY2(lines.size() == 5, log.constData());
    const QStringList shapes{"POST /ws/server.php 200 ", "POST /ws/server.php 200 ",
                             "GET /ws/download.php?ticket=* 200 ", "GET /ws/at.php?file=* 200 ",
                             "GET /no/such/thing 404 "};
    for (int i = 0; i < lines.size(); ++i) {
        // The shapes are escaped because "?", "*" and "." have a meaning in patterns. The star is
        // thus matched literally: it is what the log must show in place of a ticket.
        const QRegularExpression line("^\\d{4}-\\d\\d-\\d\\dT[0-9:.]+Z " +
                                      QRegularExpression::escape(shapes.at(i)) + "\\d+ \\d+ms$");
        QVERIFY2(line.match(QString::fromLatin1(lines.at(i))).hasMatch(), lines.at(i).constData());
    }
    // The token and the ticket travelled in a body and in addresses; neither may be left readable
    // in the log.
    QVERIFY(!log.contains(token.toLatin1()));
    QVERIFY(!log.contains(ticket.toLatin1()));
    QVERIFY(!log.contains("password"));
}

void TestHttpLayer::pipelinedAnswersKeepTheirOrder_data()
{
    // Requests sent one after another without waiting: "sign-in" is a
    // service call answered later by a worker, "package" a file streamed in
    // pieces, "icon" and "page" answers ready at once.
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("arguments");
    // The slow answer stands first, so the quick ones behind it would overtake it if answers went
    // out as soon as they were ready.
    QTest::newRow("service call first") << QStringList{"sign-in", "icon", "page"} << QStringList();
    // The extra file is offered as app 19999. At 3 MB it takes many writes, giving the answers
    // behind it a chance to slip in between its pieces.
    QTest::newRow("streamed file first")
        << QStringList{"package", "icon", "page"} << QStringList{"--extra-file", "big.bin:3M"};
    // All answers are delayed here, and repeated requests must each get their own answer.
    QTest::newRow("pictures, with latency")
        << QStringList{"icon", "shot", "icon", "page", "shot"} << QStringList{"--latency-ms", "50"};
}

void TestHttpLayer::pipelinedAnswersKeepTheirOrder()
{
    QFETCH(QStringList, requests);
    QFETCH(QStringList, arguments);
    Store store(m_files.path(), arguments);
    QVERIFY(store.started());
    // App 19999 exists only when the row passes --extra-file, so the address is fetched only for
    // that row.
    const QString package = requests.contains("package") ? store.fileAddress("19999") : QString();
    const QHash<QString, QByteArray> targets{
        {"icon", "/images/icons/13501.png"},
        {"shot", "/images/shots/13501-1.png"},
        {"page", "/"},
        {"package", QUrl(package).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toLatin1()}};
    QHash<QString, QByteArray> expected;
    QByteArray pipeline;
    // Builds the stream and, in the same pass, fetches each different target once on its own as
    // the reference. The package is thus read twice with one ticket, which must allow it.
    for (const QString &request : requests) {
        if (request == "sign-in") {
            pipeline += signInRequest();
            continue;
        }
        pipeline += getRequest(targets.value(request));
        if (!expected.contains(request)) {
            const HttpResult alone = store.get(store.baseUrl() + targets.value(request), {});
            QCOMPARE(alone.status, 200);
            expected.insert(request, alone.body);
        }
    }
    RawConnection connection(store.port());
    QVERIFY(connection.connected());
    // Everything goes out in one write, before any answer has been read.
    connection.send(pipeline);
    QVERIFY2(
        QTest::qWaitFor([&] { return answersIn(connection.received()).size() >= requests.size(); },
                        WaitMs),
        qPrintable(QString::number(answersIn(connection.received()).size())));
    const QList<RawAnswer> answers = answersIn(connection.received());
    // The wait ends at this number or more; this check rules out answers nobody asked for.
    QCOMPARE(answers.size(), requests.size());
    for (int i = 0; i < requests.size(); ++i) {
        QCOMPARE(answers.at(i).statusLine, QByteArray("HTTP/1.1 200 OK"));
        if (requests.at(i) == "sign-in") {
            QVERIFY(answers.at(i).contentType.startsWith("text/xml"));
            // A sign-in has no reference body to compare with, so its type and the presence of a
            // token identify it.
            QVERIFY2(answers.at(i).body.contains("token"), answers.at(i).body.constData());
        } else {
            // Equal bytes at the same position show both that the order was kept and that no other
            // answer was mixed into this one.
            QVERIFY2(answers.at(i).body == expected.value(requests.at(i)),
                     qPrintable(requests.at(i)));
        }
    }
}

QTEST_MAIN(TestHttpLayer)
#include "tst_httplayer.moc"
