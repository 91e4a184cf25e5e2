/*
 * Runs UpdateCheck against an HTTP server inside the test process, whose handler turns the app id
 * of a request into an XML answer, a delay or a failure. Before a test function, init makes a new
 * working directory and server and writes the server's base URL into the settings, so a check
 * built afterwards talks to that server. A test calls start, which returns before any result is
 * there, lets the event loop run until finished arrives, and then takes the records. What a
 * handler gathers in the test's locals is read only after that wait.
 */
#include "demoserver.h"
#include "localhttpserver.h"
#include "model/velglobalapp.h"
#include "view/updatecheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Used both as the delay of an answer and as the window in which a request counts as open; the
// count is right only while the two are the same value.
constexpr int AnswerDelayMs = 300;
constexpr int SlowDelayMs = 1500;

// The two-argument arg fills both places in one pass, so a percent sign in a value is not expanded
// again. Nothing is escaped for XML: values must not contain "<" or "&".
QString member(const QString &name, const QString &value)
{
    return QStringLiteral("<member><name>%1</name><value><string>%2</string></value></member>")
        .arg(name, value);
}

// The id is sent back as APPID, so a test can also answer with the record of an app that was not
// asked for.
QString appReply(const QString &id, const QString &version)
{
    return QStringLiteral("<methodResponse><params><param><value><struct>%1</struct></value>"
                          "</param></params></methodResponse>")
        .arg(member("error_code", "0") + member("error_msg", "") + member("APPID", id) +
             member("NAME", "App " + id) + member("VERSION", version));
}

// Carries the code alone, with no APPID or VERSION member.
QString errorReply(int code)
{
    return QStringLiteral("<methodResponse><params><param><value><struct>%1</struct></value>"
                          "</param></params></methodResponse>")
        .arg(member("error_code", QString::number(code)));
}

// Takes the text up to the next "<", allowing white space between the tags. A body without the
// appid member gives an empty string, which matches none of the handler's special cases.
QString requestedId(const QByteArray &body)
{
    static const QRegularExpression appid(
        QStringLiteral("<name>appid</name>\\s*<value>\\s*<string>([^<]*)</string>"));
    return appid.match(QString::fromLatin1(body)).captured(1);
}

} // namespace

// The version check against small stores: a few requests at a time, none
// waited for, a slow app holding up nobody and a failing one left out.
class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(m_dir->path()));
        m_server = std::make_unique<LocalHttpServer>();
        QVERIFY(m_server->listen());
        QVERIFY(DemoServer::writeSettings(m_server->baseUrl()));
    }

    // The process leaves the temporary directory before m_dir is reset, because that reset removes
    // the directory it would otherwise still be standing in.
    void cleanup()
    {
        m_server.reset();
        QDir::setCurrent(QDir::tempPath());
        m_dir.reset();
    }

    // Every answer waits, so the requests the check sends pile up at the
    // store: never more than four are open there at once.
    void atMostFourInFlight()
    {
        QElapsedTimer clock;
        clock.start();
        QList<qint64> arrivals;
        int mostOpen = 0;
        // The count includes the new request itself. With arrivals at 0, 10, 20 and 30 ms and a
        // fifth at 305, the first is 305 ms old and no longer counts, the other three do, so open
        // is 4.
        m_server->setHandler([&](const LocalHttpServer::Request &request) {
            const qint64 now = clock.elapsed();
            // Answers go AnswerDelayMs after their request; one still open
            // came in less than that ago.
            int open = 1;
            for (qint64 arrival : std::as_const(arrivals))
                open += now - arrival < AnswerDelayMs ? 1 : 0;
            mostOpen = std::max(mostOpen, open);
            arrivals.append(now);
            LocalHttpServer::Response response =
                LocalHttpServer::xml(appReply(requestedId(request.body), "2.0"));
            response.delayMs = AnswerDelayMs;
            return response;
        });
        QStringList ids;
        for (int i = 0; i < 10; ++i)
            ids.append(QString::number(13500 + i));

        UpdateCheck check;
        QSignalSpy done(&check, &UpdateCheck::finished);
        check.start(QStringLiteral("demo"), QStringLiteral("T"), ids);
        // Nothing was waited for.
        QVERIFY(check.isRunning());
        QCOMPARE(done.count(), 0);
        QVERIFY(done.wait(20000));
        QCOMPARE(m_server->requests().size(), 10);
        QVERIFY2(mostOpen <= 4, qPrintable(QString::number(mostOpen)));
        // Without this lower bound a check that sent its requests strictly one after another would
        // pass too.
        QVERIFY(mostOpen > 1);
        const UpdateCheck::Records records = check.takeRecords();
        QCOMPARE(int(records.size()), 10);
    }

    // A slow app does not hold up the others; a failing store answer, an
    // unknown app and a record of another app leave those apps out.
    void slowAndFailingApps()
    {
        QStringList answeredOrder;
        // "slow" is first in the list, so its answer is still outstanding while the others are
        // being handled.
        m_server->setHandler([&](const LocalHttpServer::Request &request) {
            const QString id = requestedId(request.body);
            answeredOrder.append(id);
            if (id == QLatin1String("slow")) {
                LocalHttpServer::Response response = LocalHttpServer::xml(appReply(id, "3.1"));
                response.delayMs = SlowDelayMs;
                return response;
            }
            if (id == QLatin1String("broken"))
                return LocalHttpServer::status(500);
            if (id == QLatin1String("unknown"))
                return LocalHttpServer::xml(errorReply(3));
            if (id == QLatin1String("other"))
                return LocalHttpServer::xml(appReply(QStringLiteral("elsewhere"), "9"));
            if (id == QLatin1String("closed")) {
                LocalHttpServer::Response response;
                response.closeWithoutAnswer = true;
                return response;
            }
            return LocalHttpServer::xml(appReply(id, "1." + id));
        });
        const QStringList ids{"slow", "a", "broken", "b", "unknown", "c", "other", "closed", "d"};

        UpdateCheck check;
        QSignalSpy done(&check, &UpdateCheck::finished);
        check.start(QStringLiteral("demo"), QStringLiteral("T"), ids);
        QVERIFY(done.wait(20000));
        QCOMPARE(done.count(), 1);
        QVERIFY(!check.isRunning());
        // Every app was asked (a dropped connection may be asked again).
        answeredOrder.removeDuplicates();
        // Requests overlap, so their order of arrival is not fixed; both lists are sorted to
        // compare only which apps were asked.
        answeredOrder.sort();
        QStringList sortedIds = ids;
        sortedIds.sort();
        QCOMPARE(answeredOrder, sortedIds);

        UpdateCheck::Records records = check.takeRecords();
        QStringList known;
        for (const auto &entry : records)
            known.append(entry.first);
        // The records come out in ascending order of id, which is why "slow" is last here although
        // it was asked for first. This comparison also guards the at calls below, which need their
        // keys to exist.
        QCOMPARE(known, (QStringList{"a", "b", "c", "d", "slow"}));
        QCOMPARE(records.at("slow")->version(), QStringLiteral("3.1"));
        QCOMPARE(records.at("c")->version(), QStringLiteral("1.c"));
    }

    // A new check drops the one running: only its own answers count.
    void restartDropsTheRunningCheck()
    {
        m_server->setHandler([](const LocalHttpServer::Request &request) {
            const QString id = requestedId(request.body);
            LocalHttpServer::Response response = LocalHttpServer::xml(appReply(id, "2"));
            response.delayMs = id == QLatin1String("old") ? SlowDelayMs : 0;
            return response;
        });
        UpdateCheck check;
        QSignalSpy done(&check, &UpdateCheck::finished);
        check.start(QStringLiteral("demo"), QStringLiteral("T"), {"old"});
        // The old request must have reached the server before the restart, or there would be no
        // late answer to drop.
        QTRY_COMPARE(m_server->requests().size(), 1);
        check.start(QStringLiteral("demo"), QStringLiteral("T"), {"new"});
        QVERIFY(done.wait(20000));
        const UpdateCheck::Records records = check.takeRecords();
        QCOMPARE(int(records.size()), 1);
        QCOMPARE(records.begin()->first, QStringLiteral("new"));
        // Keeps the event loop running for 2000 ms, longer than the 1500 ms delay of the old
        // answer, so a second finished caused by it would be caught.
        QVERIFY(!done.wait(SlowDelayMs + 500));
    }

    void nothingInstalledEndsAtOnce()
    {
        UpdateCheck check;
        QSignalSpy done(&check, &UpdateCheck::finished);
        check.start(QStringLiteral("demo"), QStringLiteral("T"), {});
        // Even with nothing to ask, finished must not be emitted from within start: a caller that
        // connects or sets its state right after the call still gets it.
        QCOMPARE(done.count(), 0);
        QVERIFY(done.wait());
        QVERIFY(m_server->requests().isEmpty());
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalHttpServer> m_server;
};

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
