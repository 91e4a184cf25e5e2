/*
 * Runs the store's request and reply code over real sockets on this machine and checks what is
 * sent, what comes back and how failures are told apart. init() gives a test its own working
 * folder and a fresh server, and VelStore.ini in that folder carries the address and the time-out
 * to the code under test. A test then sets a prepared response and calls wsInteraction directly,
 * or a wsResponseParser method that sends the document and reads the reply. Settings and response
 * must therefore be in place before the call.
 */
#include "localhttpserver.h"
#include "ws/wsinteraction.h"
#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"

#include <QSettings>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {
// Takes effect in the current folder, so it must run after init() has changed to the temporary
// one. A timeoutSeconds of 0 writes no time-out, and a value already in the file stays.
void writeSettings(const QString &baseUrl, int timeoutSeconds = 0)
{
    QSettings settings(QDir::current().filePath("VelStore.ini"), QSettings::IniFormat);
    settings.setValue("store/baseUrl", baseUrl);
    if (timeoutSeconds > 0)
        settings.setValue("ws/timeoutSeconds", timeoutSeconds);
    settings.sync();
}

// A successful reply: error_code is 0 and count stands in COUNT, so a test can tell by the number
// which reply it got.
QString countReply(int count)
{
    return QStringLiteral("<methodResponse><params><param><value><struct>"
                          "<member><name>error_code</name><value>0</value></member>"
                          "<member><name>COUNT</name><value>%1</value></member>"
                          "</struct></value></param></params></methodResponse>")
        .arg(count);
}

// A port on 127.0.0.1 that nobody listens on.
quint16 closedPort()
{
    // Port 0 lets the system pick a free port. Closing the probe frees it again, so a later
    // connection is refused as long as no other process takes that port in between.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before close(), because a server that no longer listens reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
} // namespace

// Qt Test calls init() and cleanup() around every data row, not just around every test function,
// so rows cannot see each other's settings, responses or recorded requests.
class TestWsInteraction : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void postsDocumentAsIs();
    void nonLatin1BecomesQuestionMark();
    void chunkedReplyReadWholeOnce();
    void replyBytesAreLatin1();
    void callsShareNothing();
    void eventsRunDuringTheWait();
    void failures_data();
    void failures();
    void refusedConnection();
    void causeOfEachFailure_data();
    void causeOfEachFailure();
    void errorStatusWithDocumentIsRead();
    void tlsErrorIsFailure();
    void garbageBodyIsFailure();
    void unreachableStoreSignsNobodyIn();
    void secretsNeverInDebugOutput();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalHttpServer> m_server;
};

void TestWsInteraction::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The settings file is found through the current folder; without this step the tests would
    // write VelStore.ini wherever they were started.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listen());
    writeSettings(m_server->baseUrl());
}

void TestWsInteraction::cleanup()
{
    // Reverses init(): the process leaves the temporary folder before m_dir deletes it, since some
    // systems refuse to remove a folder that is in use as the current one.
    m_server.reset();
    QDir::setCurrent(QDir::tempPath());
    m_dir.reset();
}

void TestWsInteraction::postsDocumentAsIs()
{
    m_server->setResponse("/ws/server.php", LocalHttpServer::xml(countReply(1)));
    const QString document = wsRequestBuilder::WS_Logout("u", "t");
    wsInteraction interaction;
    QCOMPARE(interaction.sendRequest(document), countReply(1));
    QVERIFY(!interaction.failed());

    // Exactly one request may arrive: a retry or a probe ahead of the POST would show here.
    QCOMPARE(m_server->requests().size(), 1);
    const LocalHttpServer::Request request = m_server->requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/ws/server.php"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("text/xml"));
    QCOMPARE(request.body, document.toLatin1());
}

void TestWsInteraction::nonLatin1BecomesQuestionMark()
{
    m_server->setResponse("/ws/server.php", LocalHttpServer::xml(countReply(1)));
    const QString document = wsRequestBuilder::WS_SearchAppsCount(
        "u", QString::fromUtf8("caf\u00e9 \u0448 \U0001F600!"), "", "t");
    wsInteraction interaction;
    interaction.sendRequest(document);
    QCOMPARE(m_server->requests().size(), 1);
    const QByteArray body = m_server->requests().first().body;
    // The é has a Latin-1 byte, 0xE9, and is kept. The Cyrillic letter and the emoji have none,
    // and each becomes a single question mark.
    QVERIFY(body.contains("<string>caf\xe9 ? ?!</string>"));
    // QString counts UTF-16 units, so the emoji counts as 2 in the document but takes 1 byte in
    // the body; every other character is one unit and one byte.
    QCOMPARE(body.size(), document.size() - 1); // the surrogate pair is one "?"
}

void TestWsInteraction::chunkedReplyReadWholeOnce()
{
    LocalHttpServer::Response response = LocalHttpServer::xml(QByteArray());
    response.chunks = {"<methodResponse><params>", "<param><value><struct>",
                       "<member><name>COUNT</name><value>17</value></member>",
                       "</struct></value></param></params></methodResponse>"};
    // The pause makes the pieces arrive separately, so code that took the first piece for the
    // whole reply would return only "<methodResponse><params>".
    response.chunkDelayMs = 30;
    m_server->setResponse("/ws/server.php", response);

    wsInteraction interaction;
    const QString text = interaction.sendRequest("<x/>");
    QVERIFY(!interaction.failed());
    QCOMPARE(text, QString::fromLatin1(response.chunks.join()));

    // Starts at 5 so that the 0 below must have been written by the call. This reply has no
    // error_code member, which therefore counts as success.
    int code = 5;
    int count = 0;
    QVERIFY(wsResponseParser::WS_SearchAppsCount("<x/>", code, count));
    QCOMPARE(code, 0);
    QCOMPARE(count, 17);
}

void TestWsInteraction::replyBytesAreLatin1()
{
    // These two bytes are not valid UTF-8, so decoding the reply as UTF-8 would lose them; as
    // Latin-1 each byte becomes the character of the same number.
    m_server->setResponse("/ws/server.php", LocalHttpServer::xml(QByteArray("<r>\xe9\xff</r>")));
    wsInteraction interaction;
    QCOMPARE(interaction.sendRequest("<x/>"), QString::fromUtf8("<r>\u00e9\u00ff</r>"));
}

void TestWsInteraction::callsShareNothing()
{
    // Answers with the number of requests so far, which makes every reply different. Text kept
    // from an earlier call would show up as "12" where "2" is expected.
    m_server->setHandler([this](const LocalHttpServer::Request &) {
        return LocalHttpServer::xml(QByteArray::number(m_server->requests().size()));
    });
    wsInteraction first;
    QCOMPARE(first.sendRequest("<a/>"), QStringLiteral("1"));
    wsInteraction second;
    QCOMPARE(second.sendRequest("<b/>"), QStringLiteral("2"));
    // The same object is used a second time: its first reply must not be left over either.
    QCOMPARE(second.sendRequest("<c/>"), QStringLiteral("3"));
}

void TestWsInteraction::eventsRunDuringTheWait()
{
    LocalHttpServer::Response slow = LocalHttpServer::xml(countReply(3));
    // Long enough for the zero timer below to fire while the call is still waiting for its reply.
    slow.delayMs = 200;
    m_server->setResponse("/ws/server.php", slow);

    // Something deleted while the call waits (as a page may be) is gone
    // afterwards, and the call still completes.
    auto *victim = new QObject;
    // Turns null when the object is deleted, which the raw pointer could not tell.
    QPointer<QObject> guard(victim);
    QTimer::singleShot(0, victim, [victim] { delete victim; });
    int code = 9;
    int count = 0;
    QVERIFY(wsResponseParser::WS_BoughtAppsCount("<x/>", code, count));
    // Nothing else in this test runs an event loop after the timer is set, so a null guard shows
    // that the timer fired inside the call above.
    QVERIFY(!guard);
    QCOMPARE(count, 3);
}

void TestWsInteraction::failures_data()
{
    QTest::addColumn<LocalHttpServer::Response>("response");

    QTest::newRow("status 500") << LocalHttpServer::status(500, "<h1>Internal error</h1>");
    QTest::newRow("status 404") << LocalHttpServer::status(404, "Not found");
    LocalHttpServer::Response silent;
    silent.neverAnswer = true;
    QTest::newRow("never answers") << silent;
    LocalHttpServer::Response hangUp;
    hangUp.closeWithoutAnswer = true;
    QTest::newRow("closes without answer") << hangUp;
    // One byte above the limit, the smallest reply that must be turned down.
    LocalHttpServer::Response huge =
        LocalHttpServer::xml(QByteArray(wsInteraction::MaxReplyBytes + 1, 'x'));
    QTest::newRow("oversized reply") << huge;
}

void TestWsInteraction::failures()
{
    QFETCH(LocalHttpServer::Response, response);
    m_server->setResponse("/ws/server.php", response);
    // One second keeps the silent row short; it waits twice, once for each request below. If the
    // oversized reply ran into this time-out the row would still hold, because only the failure is
    // checked here and not its cause.
    writeSettings(m_server->baseUrl(), 1);

    wsInteraction interaction;
    interaction.sendRequest("<x/>");
    QVERIFY(interaction.failed());

    // Both start values are chosen to expose a mistake: a code left at 0 would pass for success,
    // and -5 must survive because a failed call leaves count alone.
    int code = 0;
    int count = -5;
    QVERIFY(!wsResponseParser::WS_SearchAppsCount("<x/>", code, count));
    QCOMPARE(code, wsResponseParser::TransportFailure);
    QCOMPARE(count, -5);
}

void TestWsInteraction::refusedConnection()
{
    writeSettings(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    wsInteraction interaction;
    QCOMPARE(interaction.sendRequest("<x/>"), QString());
    QVERIFY(interaction.failed());

    int code = 0;
    QList<VelGlobalApp *> apps;
    QVERIFY(!wsResponseParser::WS_SearchApps("<x/>", code, apps));
    QCOMPARE(code, wsResponseParser::TransportFailure);
    QVERIFY(apps.isEmpty());
}

void TestWsInteraction::causeOfEachFailure_data()
{
    // Qt Test builds the rows before init() has made a server, so the address is unknown here. A
    // %1 in the cause marks its place, and the test fills it in.
    QTest::addColumn<LocalHttpServer::Response>("response");
    // Sends the request to a closed port instead of the server; the row's response is then never
    // used.
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("cause");

    const LocalHttpServer::Response none;
    QTest::newRow("refused") << none << true << "The store did not answer (%1).";
    LocalHttpServer::Response silent;
    silent.neverAnswer = true;
    QTest::newRow("time-out") << silent << false << "The store did not answer (%1).";
    LocalHttpServer::Response hangUp;
    hangUp.closeWithoutAnswer = true;
    QTest::newRow("hang-up") << hangUp << false << "The store did not answer (%1).";
    QTest::newRow("status 503") << LocalHttpServer::status(503, "busy") << false
                                << "The store answered with HTTP status 503.";
    // Well-formed XML without a result struct does not count as a reply, so the HTTP status is
    // given as the cause. Compare errorStatusWithDocumentIsRead(), where the struct is there and
    // the status is ignored.
    QTest::newRow("status 500, empty struct path")
        << LocalHttpServer::status(500, "<methodResponse/>") << false
        << "The store answered with HTTP status 500.";
    QTest::newRow("not a document") << LocalHttpServer::ok("Welcome!", "text/plain") << false
                                    << "The store's reply was not understood.";
    QTest::newRow("oversized") << LocalHttpServer::xml(
                                      QByteArray(wsInteraction::MaxReplyBytes + 1, 'x'))
                               << false << "The store's reply was not understood.";
    QTest::newRow("success") << LocalHttpServer::xml(countReply(3)) << false << "";
}

void TestWsInteraction::causeOfEachFailure()
{
    QFETCH(LocalHttpServer::Response, response);
    QFETCH(bool, refused);
    QFETCH(QString, cause);
    const QString baseUrl =
        refused ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort()) : m_server->baseUrl();
    m_server->setResponse("/ws/server.php", response);
    // A short time-out only where the store falls silent: a slow build must
    // not time out the large reply.
    writeSettings(baseUrl, response.neverAnswer ? 1 : 0);
    // Plants an old failure first: the success row expects an empty cause, so a good call has to
    // clear what an earlier one left behind.
    ServiceFailure::record(ServiceFailure::notUnderstood());

    int code = 0;
    int count = -5;
    wsResponseParser::WS_SearchAppsCount("<x/>", code, count);
    // arg() is called only where there is a %1, since Qt warns about an argument without a place
    // marker.
    QCOMPARE(ServiceFailure::last().causeLine(), cause.contains("%1") ? cause.arg(baseUrl) : cause);
    QCOMPARE(code, cause.isEmpty() ? 0 : wsResponseParser::TransportFailure);
}

void TestWsInteraction::errorStatusWithDocumentIsRead()
{
    // A store that reports its errors with status 500 and a document.
    m_server->setResponse("/ws/server.php", LocalHttpServer::status(500, countReply(4).toLatin1()));
    int code = 0;
    int count = -5;
    QVERIFY(wsResponseParser::WS_SearchAppsCount("<x/>", code, count));
    QCOMPARE(code, 0);
    QCOMPARE(count, 4);

    // The root element is not methodResponse, and the code is still found.
    const QByteArray refusal = "<r><params><param><value><struct>"
                               "<member><name>error_code</name><value>5</value></member>"
                               "</struct></value></param></params></r>";
    m_server->setResponse("/ws/server.php", LocalHttpServer::status(500, refusal));
    QList<VelGlobalApp *> apps;
    // False with code 5 is the store's own refusal, kept apart from TransportFailure, which means
    // that no usable reply came.
    QVERIFY(!wsResponseParser::WS_SearchApps("<x/>", code, apps));
    QCOMPARE(code, 5);
    QVERIFY(apps.isEmpty());
}

void TestWsInteraction::tlsErrorIsFailure()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    // A plain HTTP answer behind an https address: the handshake fails, and
    // the reply's body is not taken as the store's reply.
    QTcpServer plain;
    QVERIFY(plain.listen(QHostAddress::LocalHost, 0));
    // Runs from the event loop in which sendRequest() waits. The plain text reaches the client
    // where it expects the server's part of the handshake.
    connect(&plain, &QTcpServer::newConnection, this, [&plain] {
        QTcpSocket *socket = plain.nextPendingConnection();
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n<r/>");
    });
    // With 20 seconds to spare, the failure has to come from the handshake; the last check makes
    // sure that it was not reported as a time-out.
    writeSettings(QStringLiteral("https://127.0.0.1:%1").arg(plain.serverPort()), 20);
    wsInteraction interaction;
    QCOMPARE(interaction.sendRequest("<x/>"), QString());
    QVERIFY(interaction.failed());
    QVERIFY2(!interaction.errorString().contains("time-out"),
             qPrintable(interaction.errorString()));
}

void TestWsInteraction::garbageBodyIsFailure()
{
    m_server->setResponse("/ws/server.php", LocalHttpServer::ok("Welcome to nginx!", "text/plain"));
    int code = 0;
    int count = -5;
    QVERIFY(!wsResponseParser::WS_BoughtAppsCount("<x/>", code, count));
    QCOMPARE(code, wsResponseParser::TransportFailure);

    // An empty body with a good status is no reply either, even for a call that expects nothing
    // but a code.
    m_server->setResponse("/ws/server.php", LocalHttpServer::xml(QByteArray()));
    QVERIFY(!wsResponseParser::WS_Logout("<x/>", code));
    QCOMPARE(code, wsResponseParser::TransportFailure);
}

void TestWsInteraction::unreachableStoreSignsNobodyIn()
{
    writeSettings(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    int code = 0; // a caller starting from "success"
    QString token;
    QVERIFY(!wsResponseParser::WS_Authenticate(wsRequestBuilder::WS_Authenticate("u", "p"), code,
                                               token));
    // Not just different from 0: the codes 1 and 2 are ruled out as well.
    QVERIFY(code > 2);
    QVERIFY(token.isEmpty());
}

namespace {
// At file level because a Qt message handler is a plain function pointer and cannot carry an
// object along.
QStringList capturedMessages;
// Does not pass messages on, so nothing is printed while it is installed.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedMessages.append(message);
}
} // namespace

void TestWsInteraction::secretsNeverInDebugOutput()
{
    const QString password = "pw-9f3k2";
    const QString token = "tok-7c1q8";
    capturedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

    int code = 0;
    QString gotToken;
    // The secrets are offered by several routes: here the error body itself is the token, next the
    // token is in the request, then in a reply cut off before its closing tags, and last the
    // connection is refused.
    m_server->setResponse("/ws/server.php", LocalHttpServer::status(500, token.toLatin1()));
    wsResponseParser::WS_Authenticate(wsRequestBuilder::WS_Authenticate("u", password), code,
                                      gotToken);
    wsResponseParser::WS_Logout(wsRequestBuilder::WS_Logout("u", token), code);
    m_server->setResponse("/ws/server.php", LocalHttpServer::xml("<r><struct><member><name>token"
                                                                 "</name><value>" +
                                                                 token + "</value></member>"));
    wsResponseParser::WS_Authenticate(wsRequestBuilder::WS_Authenticate("u", password), code,
                                      gotToken);
    writeSettings(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    wsResponseParser::WS_Authenticate(wsRequestBuilder::WS_Authenticate("u", password), code,
                                      gotToken);

    // Put back before the checks, because a failing QVERIFY leaves the function at once and the
    // handler would stay installed for later tests.
    qInstallMessageHandler(previous);
    // Without this an empty list would pass the loop below and prove nothing.
    QVERIFY(!capturedMessages.isEmpty()); // the failures were reported
    for (const QString &message : std::as_const(capturedMessages)) {
        QVERIFY2(!message.contains(password), qPrintable(message));
        QVERIFY2(!message.contains(token), qPrintable(message));
    }
}

// Starts a QCoreApplication, which supplies the event loop for sockets and timers without needing
// a display.
QTEST_GUILESS_MAIN(TestWsInteraction)
#include "tst_wsinteraction.moc"
