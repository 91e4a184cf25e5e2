// Two server instances on one PostgreSQL database behind nginx: a session
// opened on one instance is good on the other, an instance killed in the
// middle costs its users nothing, writes through both add up, and a database
// that goes away and comes back is found again. The cluster is private,
// in a temporary folder, run by an unprivileged user; everything listens on
// 127.0.0.1 only.

#include "serverclient.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using servertest::HttpClient;
using servertest::Params;
using servertest::ServiceReply;

namespace {

// Limits each single wait, not the test as a whole.
constexpr int WaitMs = 20000;
const QString PostgresBin = QStringLiteral("/usr/lib/postgresql/15/bin/");
const QString Nginx = QStringLiteral("/usr/sbin/nginx");
const QString DatabaseUser = QStringLiteral("velstore");
// Ratings, downloads and lookups all go to this one app, so its counters can be worked out
// exactly.
const QString RatedApp = QStringLiteral("13505");

// VEL_BIN_DIR has to expand to a string literal, because it is joined to the slash at compile
// time.
QString binary(const char *name)
{
    return QStringLiteral(VEL_BIN_DIR "/") + QLatin1String(name);
}

// Port 0 makes the system choose. The probe closes on return, which releases the port for the
// program started on it next.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

struct RunResult
{
    // Stays -1 when the program did not start, ran out of time or crashed, so a comparison with 0
    // covers those cases as well.
    int exitCode = -1;
    QByteArray output;
};

RunResult runToEnd(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    RunResult result;
    if (process.waitForFinished(WaitMs) && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    // Read whatever the outcome, so that the callers' error texts can quote what the program
    // printed; error output is merged in.
    result.output = process.readAll();
    return result;
}

// A PostgreSQL cluster of its own. The server refuses to run as root, so
// under root it runs as nobody, in a folder nobody owns.
class PostgresCluster
{
public:
    ~PostgresCluster() { stop(); }

    // Gives the first obstacle found, or an empty string when the cluster can run.
    QString skipReason() const
    {
        if (!QFileInfo(PostgresBin + "initdb").isExecutable())
            return "PostgreSQL 15 is not installed (Debian package postgresql-15)";
        if (!QSqlDatabase::isDriverAvailable("QPSQL"))
            return "Qt SQL's PostgreSQL driver is missing (Debian package libqt6sql6-psql)";
        if (geteuid() == 0 && QStandardPaths::findExecutable("setpriv").isEmpty())
            return "running as root without setpriv to drop to an unprivileged user";
        return {};
    }

    // The order is fixed: the folders change owner before initdb writes into them as that owner,
    // and createdb needs a running server. On failure the error text names the step.
    bool create(const QString &folder, QString *error)
    {
        m_data = folder + "/data";
        m_port = freePort();
        if (!QDir().mkpath(m_data) || !handOver(folder) || !handOver(m_data)) {
            *error = "cannot prepare " + m_data;
            return false;
        }
        // Trust authentication is why url() carries no password. Skipping the sync saves time on
        // data that is thrown away after the test.
        const RunResult init =
            asOwner(PostgresBin + "initdb", {"-D", m_data, "-U", DatabaseUser, "--auth=trust",
                                             "--no-sync", "--locale=C", "-E", "UTF8"});
        if (init.exitCode != 0) {
            *error = "initdb failed: " + QString::fromLocal8Bit(init.output);
            return false;
        }
        if (!start(error))
            return false;
        // createdb is only a client that connects over TCP, so it need not run as the cluster's
        // owner. The database gets the same name as the user, which url() relies on.
        const RunResult created =
            runToEnd(PostgresBin + "createdb", {"-h", "127.0.0.1", "-p", QString::number(m_port),
                                                "-U", DatabaseUser, DatabaseUser});
        if (created.exitCode != 0) {
            *error = "createdb failed: " + QString::fromLocal8Bit(created.output);
            return false;
        }
        return true;
    }

    // Also used to bring the cluster back after stop(). Port and data folder are kept, so the URL
    // already given to the instances stays valid.
    bool start(QString *error)
    {
        // The socket goes into the data folder, where the owner may write. fsync is off because
        // the data need not survive a crash of the machine.
        const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 "
                                               "-c fsync=off -c max_connections=60")
                                    .arg(m_port)
                                    .arg(m_data);
        // With -w, pg_ctl returns only when the server is ready or the start has failed, so
        // createdb can follow directly.
        const RunResult started =
            asOwner(PostgresBin + "pg_ctl",
                    {"-D", m_data, "-l", m_data + "/log", "-w", "-o", options, "start"});
        m_running = started.exitCode == 0;
        if (!m_running)
            *error = "pg_ctl start failed: " + QString::fromLocal8Bit(started.output);
        return m_running;
    }

    // Fast mode ends open sessions instead of waiting for clients to leave; the instances may
    // still be connected when the test stops the database. The flag turns a second call, such as
    // the one from the destructor, into no action.
    void stop()
    {
        if (m_running)
            asOwner(PostgresBin + "pg_ctl", {"-D", m_data, "-m", "fast", "-w", "stop"});
        m_running = false;
    }

    QString url() const
    {
        // The %1 appears twice and one arg() call fills both, as user and as database name.
        return QStringLiteral("postgresql://%1@127.0.0.1:%2/%1").arg(DatabaseUser).arg(m_port);
    }

private:
    // Without root the files already belong to the user who runs the programs, so there is nothing
    // to do. With root, a missing user or group counts as a failure.
    static bool handOver(const QString &path)
    {
        if (geteuid() != 0)
            return true;
        const passwd *nobody = getpwnam("nobody");
        const group *nogroup = getgrnam("nogroup");
        const QByteArray name = path.toLocal8Bit();
        return nobody && nogroup &&
               ::chown(name.constData(), nobody->pw_uid, nogroup->gr_gid) == 0 &&
               ::chmod(name.constData(), 0755) == 0;
    }

    static RunResult asOwner(const QString &program, const QStringList &arguments)
    {
        if (geteuid() != 0)
            return runToEnd(program, arguments);
        // The double dash ends setpriv's own options, so that -D and the like reach the program.
        // Clearing the groups drops root's supplementary ones.
        return runToEnd("setpriv", QStringList{"--reuid=nobody", "--regid=nogroup",
                                               "--clear-groups", "--", program} +
                                       arguments);
    }

    QString m_data;
    quint16 m_port = 0;
    bool m_running = false;
};

// One velstore-server process; the first line it prints is its address.
class Instance
{
public:
    // Returns without waiting, so that two instances can be starting at the same time. Error
    // output goes to the test's own; standard output is kept for the address line.
    void launch(const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(binary("velstore-server"), arguments);
    }
    bool waitForAddress()
    {
        if (!m_process.waitForStarted(WaitMs))
            return false;
        // Output may arrive in pieces, so it waits until a whole line is there. A process that
        // ends or stays silent for WaitMs gives false.
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(WaitMs))
                return false;
        }
        m_baseUrl = QString::fromLatin1(m_process.readLine()).trimmed();
        return m_baseUrl.startsWith("http://127.0.0.1:");
    }
    QString baseUrl() const { return m_baseUrl; }
    // On Unix this is SIGKILL, so the server gets no chance to finish its work or say goodbye.
    // Waiting afterwards makes sure it is gone before the next request.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(WaitMs);
    }
    ~Instance()
    {
        // An instance already killed by the test is skipped; a running one is asked to end first
        // and killed only if it does not.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(WaitMs))
                kill();
        }
    }

private:
    QProcess m_process;
    QString m_baseUrl;
};

// nginx with its own configuration and files, in front of the instances.
class Proxy
{
public:
    bool start(const QString &folder, const QStringList &upstreams, QString *error)
    {
        m_port = freePort();
        QString servers;
        for (const QString &upstream : upstreams)
            servers += "        server " + QUrl(upstream).authority() + ";\n";
        // With daemon off nginx stays a direct child, so terminate() reaches it. The temporary
        // paths point into the test's folder because the built-in ones may not be writable for an
        // ordinary user. The proxy_next_upstream line carries the failover part of the test: when
        // one instance refuses the connection, the request goes to the other.
        const QString config =
            QString(geteuid() == 0 ? "user nobody nogroup;\n" : "") +
            "daemon off;\nworker_processes 1;\npid " + folder + "/nginx.pid;\nerror_log " + folder +
            "/error.log;\nevents { worker_connections 256; }\nhttp {\n    access_log off;\n"
            "    client_body_temp_path " +
            folder + "/body;\n    proxy_temp_path " + folder + "/proxy;\n    fastcgi_temp_path " +
            folder + "/fastcgi;\n    uwsgi_temp_path " + folder + "/uwsgi;\n    scgi_temp_path " +
            folder + "/scgi;\n    upstream store {\n" + servers +
            "    }\n    server {\n        listen 127.0.0.1:" + QString::number(m_port) +
            ";\n        location / {\n            proxy_pass http://store;\n"
            "            proxy_next_upstream error timeout;\n"
            "            proxy_connect_timeout 2s;\n        }\n    }\n}\n";
        QFile file(folder + "/nginx.conf");
        if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) {
            *error = "cannot write the nginx configuration";
            return false;
        }
        // Closing writes out the buffered text before nginx reads the file.
        file.close();
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        // The log is given with -e as well, because nginx opens an error log before it has read
        // its configuration.
        m_process.start(Nginx,
                        {"-e", folder + "/error.log", "-p", folder, "-c", folder + "/nginx.conf"});
        if (!m_process.waitForStarted(WaitMs)) {
            *error = "nginx did not start";
            return false;
        }
        // True means that the process exists, not that it listens yet; the test therefore polls
        // the front page.
        return true;
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    ~Proxy()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(WaitMs))
            m_process.kill();
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

// Puts the user first and the token last around the call's own parameters: appInfo() sends userid,
// appid, token. download() writes its list out by hand because there the token stands before os
// and bits.
Params withToken(const QString &user, const QString &token, Params params)
{
    params.prepend({"userid", user});
    params.append({"token", token});
    return params;
}

// A refused sign-in shows as an empty token.
QString signIn(HttpClient &client, const QString &user, const QString &password)
{
    return client.call("WS_Authenticate", {{"userid", user}, {"password", password}})
        .value("token");
}

ServiceReply appInfo(HttpClient &client, const QString &user, const QString &token)
{
    return client.call("WS_GetAppInfor", withToken(user, token, {{"appid", RatedApp}}));
}

// The link's file, fetched the way the client does; true when it arrived.
bool download(HttpClient &client, const QString &user, const QString &token)
{
    const ServiceReply reply = client.call("WS_GenDownloadLink", {{"userid", user},
                                                                  {"appid", RatedApp},
                                                                  {"token", token},
                                                                  {"os", "UnKnown"},
                                                                  {"bits", "64-bit"}});
    const QString link = reply.value("url");
    if (link.isEmpty())
        qWarning() << "no download link:" << reply.errorCode() << reply.errorMessage();
    // The link leads to a page, not to the file. The file's address is cut out of that page, from
    // /ws/at.php?file= up to the next single quote.
    const QString page = QString::fromLatin1(client.get(link).body);
    const int start = page.indexOf("/ws/at.php?file=");
    if (link.isEmpty() || start < 0)
        return false;
    const servertest::HttpResult file =
        client.get(page.mid(start, page.indexOf('\'', start) - start));
    return file.status == 200 && !file.body.isEmpty();
}

} // namespace

// One long test instead of several, because each stage builds on the token, ratings and counters
// left by the one before.
class TestScaleOut : public QObject
{
    Q_OBJECT

private slots:
    void twoInstancesBehindAProxy();
};

void TestScaleOut::twoInstancesBehindAProxy()
{
    PostgresCluster cluster;
    const QString skip = cluster.skipReason();
    if (!skip.isEmpty())
        QSKIP(qPrintable("PostgreSQL cannot run here: " + skip));
    if (!QFileInfo(Nginx).isExecutable())
        QSKIP("nginx is not installed (Debian package nginx-light)");
    QTemporaryDir work;
    QVERIFY(work.isValid());
    // A temporary folder is open to its owner alone. Under root, the database and the nginx
    // workers run as nobody and must be able to pass through it.
    QVERIFY(QFile::setPermissions(work.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                   QFileDevice::ExeOther));
    QString error;
    QVERIFY2(cluster.create(work.filePath("pg"), &error), qPrintable(error));
    const QString files = work.filePath("files");
    // The files are made once, and both instances serve them from this same folder.
    QCOMPARE(runToEnd(binary("velstore-makecatalog"), {files}).exitCode, 0);

    // Both start on the empty database at once: one migrates and seeds, the
    // other waits for it.
    const QStringList arguments{"--port",      "0",   "--database",        cluster.url(),
                                "--files-dir", files, "--exit-with-parent"};
    Instance first;
    Instance second;
    first.launch(arguments);
    second.launch(arguments);
    // Waiting starts only after both launches; waiting for the first one in between would let it
    // set up the database alone.
    QVERIFY(first.waitForAddress());
    QVERIFY(second.waitForAddress());
    Proxy proxy;
    QVERIFY2(proxy.start(work.path(), {first.baseUrl(), second.baseUrl()}, &error),
             qPrintable(error));
    HttpClient one(first.baseUrl());
    HttpClient two(second.baseUrl());
    HttpClient front(proxy.baseUrl());
    QTRY_COMPARE_WITH_TIMEOUT(front.get("/").status, 200, WaitMs);

    // Signed in on one, served by the other.
    const QString token = signIn(one, "demo", "demo");
    QVERIFY(!token.isEmpty());
    const ServiceReply list = two.call(
        "WS_SearchApps",
        withToken("demo", token, {{"pattern", ""}, {"catid", ""}, {"from", "1"}, {"to", "10"}}));
    QCOMPARE(list.errorCode(), 0);
    QCOMPARE(list.data().size(), 10);
    // Read before the first download, so this one is among the four added up further down.
    const qint64 downloadsBefore =
        appInfo(two, "demo", token).value("NUM_OF_DOWNLOAD").toLongLong();
    QVERIFY(download(two, "demo", token));

    // Writes through both instances add up.
    const QString alice = signIn(two, "alice", "wonderland");
    const QString bob = signIn(one, "bob", "builder");
    auto rate = [](HttpClient &client, const QString &user, const QString &userToken, int value) {
        return client
            .call(
                "WS_UpdateRate",
                withToken(user, userToken, {{"appid", RatedApp}, {"rate", QString::number(value)}}))
            .errorCode();
    };
    // Taken before the first rating of the test, to check the starting average that the later sum
    // builds on.
    const double seeded = appInfo(one, "demo", token).value("RATE").toDouble();
    QCOMPARE(rate(one, "demo", token, 5), 0);
    QCOMPARE(rate(two, "alice", alice, 1), 0);
    QCOMPARE(rate(one, "bob", bob, 3), 0);
    // The same user rates again through the other instance, and this 2 must replace the earlier 5
    // instead of adding a vote.
    QCOMPARE(rate(two, "demo", token, 2), 0);
    QVERIFY(download(one, "alice", alice));
    QVERIFY(download(two, "bob", bob));
    QVERIFY(download(one, "demo", token));
    const ServiceReply rated = appInfo(two, "demo", token);
    // The four are demo twice, alice and bob, so a repeated download by the same user counts
    // again.
    QCOMPARE(rated.value("NUM_OF_DOWNLOAD").toLongLong(), downloadsBefore + 4);
    QCOMPARE(rated.value("USER_RATE"), QStringLiteral("2"));
    // 130 seeded votes averaging 4.0, then 2, 1 and 3.
    QCOMPARE(seeded, 4.0);
    // 520 + 6 = 526 over 133 votes gives 3.95. Had demo's first vote of 5 been kept as well, it
    // would be 531 over 134, or 3.96, so two decimals tell the cases apart.
    QCOMPARE(rated.value("RATE"), QString::number((4.0 * 130 + 6) / 133, 'f', 2));

    // The first instance dies in the middle of the session; the proxy sends
    // everything to the second, and the token still holds.
    first.kill();
    // nginx takes its upstreams in turn by default, so several calls give the dead instance's turn
    // a chance to come up.
    for (int call = 0; call < 4; ++call)
        QCOMPARE(appInfo(front, "demo", token).errorCode(), 0);
    QVERIFY(download(front, "demo", token));
    // One more than before: the download through the proxy was counted, and counted once.
    QCOMPARE(appInfo(front, "demo", token).value("NUM_OF_DOWNLOAD").toLongLong(),
             downloadsBefore + 5);

    // The database goes away: requests answer the service's database error;
    // once it is back, the instance reconnects by itself.
    cluster.stop();
    // Asked directly, not through the proxy, so the code is the instance's own answer.
    QCOMPARE(appInfo(two, "demo", token).errorCode(), 6);
    QVERIFY2(cluster.start(&error), qPrintable(error));
    // Each try sends a new request, which gives the instance time to find the database again.
    QTRY_COMPARE_WITH_TIMEOUT(appInfo(two, "demo", token).errorCode(), 0, WaitMs);
    // The rating written before the restart is still there, read through the proxy with the old
    // token.
    QCOMPARE(appInfo(front, "demo", token).value("USER_RATE"), QStringLiteral("2"));
}

QTEST_MAIN(TestScaleOut)
#include "tst_scaleout.moc"
