// The demo store over real sockets on 127.0.0.1: every method against the
// seeded catalogue, paging and search, sessions, malformed documents,
// download pages and files, pictures, the buy page and the transfer options.

#include "serverclient.h"

#include "catalogbuilder.h"
#include "democatalogue.h"
#include "downloadtickets.h"
#include "passwordhash.h"
#include "serveroptions.h"
#include "storedatabase.h"
#include "storeserver.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace velserver;
using servertest::HttpClient;
using servertest::HttpResult;
using servertest::Params;
using servertest::ServiceReply;

namespace {

// The data tables are built before a server exists, so they cannot hold a real token. Store::call
// swaps this mark for the token of the running server. The mark must be the whole value of a
// parameter, because the swap compares for equality and does not search inside the text.
const QString TokenMark = QStringLiteral("$TOKEN");
// The tables repeat this number by hand, as in COUNT=25 and the pages that start at item 25 and
// item 26, so a change to the demo catalogue has to touch those rows too.
constexpr int TotalApps = 25;
constexpr int TotalCategories = 12;

// One server on a fresh database, with a clock the test moves by hand.
class Store
{
public:
    // Starts from a copy of the seeded template database: seeding hashes the
    // demo passwords, which is slow on purpose.
    Store(const QString &filesDir, const QStringList &arguments = {})
    {
        // A failed QVERIFY only returns from this constructor, and the test function carries on.
        // That leaves m_started false and m_client possibly null, which is why tests check
        // started() before they use the store.
        QVERIFY(QFile::copy(filesDir + "/template.db", m_dir.filePath("store.db")));
        // Port 0 lets the system pick a free port, so test runs do not collide. The options of the
        // single test come after the fixed ones.
        ParsedOptions parsed =
            parseServerOptions(QStringList{"--port", "0", "--db", m_dir.filePath("store.db"),
                                           "--files-dir", filesDir} +
                               arguments);
        QVERIFY2(parsed.ok, qPrintable(parsed.error));
        // The clock lambda keeps a pointer to this object and reads m_now at each call, so a Store
        // has to stay where it was built. The value is in milliseconds.
        m_server = std::make_unique<StoreServer>(parsed.options, [this] { return m_now; });
        QString error;
        m_started = m_server->start(&error);
        QVERIFY2(m_started, qPrintable(error));
        // The client comes after start(), because with port 0 the real port is known only once the
        // server listens.
        m_client = std::make_unique<HttpClient>(m_server->baseUrl());
    }

    bool started() const { return m_started; }
    HttpClient &client() { return *m_client; }
    QString baseUrl() const { return m_server->baseUrl(); }
    // Only the value the clock returns changes, so the server notices when it next asks for the
    // time. The factor is widened before the multiplication: in plain int, anything above 2147483
    // seconds would overflow.
    void advanceSeconds(int seconds) { m_now += qint64(seconds) * 1000; }

    // Each call opens a new session, so signing in twice gives two tokens that live side by side.
    // Error code and message are dropped here, and tests of a refusal call the client directly.
    QString signIn(const QString &user = "demo", const QString &password = "demo")
    {
        return m_client->call("WS_Authenticate", {{"userid", user}, {"password", password}})
            .value("token");
    }

    // Params is taken by value, so the swap changes a copy. A test can therefore keep one constant
    // list with the mark in it and send it with several tokens, as logoutEndsTheToken does.
    ServiceReply call(const QString &method, Params params, const QString &token)
    {
        for (auto &[name, value] : params) {
            if (value == TokenMark)
                value = token;
        }
        return m_client->call(method, params);
    }

    // User and token are separate arguments so that a test can pair a token with the wrong user.
    ServiceReply appInfo(const QString &appId, const QString &token, const QString &user = "demo")
    {
        return m_client->call("WS_GetAppInfor",
                              {{"userid", user}, {"appid", appId}, {"token", token}});
    }

    // Asking for a link is not a mere query. It issues a new ticket, and for a free app it also
    // adds the app to the purchases of the user. A refused request shows up as an empty string.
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

    // The file address on the download page, found the way the client does.
    QString fileAddress(const QString &link)
    {
        const QString page = QString::fromLatin1(m_client->get(link).body);
        // A result of -1 means the page has no file address. A match at position 0 is turned down
        // too, since the address stands in single quotes and needs at least the opening one before
        // it.
        const int start = page.indexOf("/ws/at.php?file=");
        if (start <= 0)
            return {};
        // The search starts at the address, so earlier quotes on the page do not matter. From
        // '/ws/at.php?file=abc' the result is /ws/at.php?file=abc, without the host, and callers
        // put baseUrl() in front.
        const int quote = page.indexOf('\'', start);
        return quote < 0 ? QString() : page.mid(start, quote - start);
    }

private:
    // Members are destroyed in reverse order, so the directory with the database goes away only
    // after the client and the server are gone.
    QTemporaryDir m_dir;
    // Milliseconds, starting at zero and moved only by advanceSeconds. It stands before m_server
    // because the server's clock reads it and must not outlive it.
    qint64 m_now = 0;
    std::unique_ptr<StoreServer> m_server;
    std::unique_ptr<HttpClient> m_client;
    // Stays false when the constructor returns early or start() fails.
    bool m_started = false;
};

// The range is one-based and includes both ends, so 1 to 10 asks for ten apps. An empty pattern or
// an empty catid means no restriction.
Params searchParams(const QString &pattern, const QString &catid, int from, int to)
{
    return {{"userid", "demo"},
            {"pattern", pattern},
            {"catid", catid},
            {"from", QString::number(from)},
            {"to", QString::number(to)},
            {"token", TokenMark}};
}

// Shared by the top rated, top downloaded and newest lists, which take the category as categoryid
// where the search takes catid. An empty category ranks the whole catalogue.
Params ranked(const QString &category, int from, int to)
{
    return {{"userid", "demo"},
            {"categoryid", category},
            {"from", QString::number(from)},
            {"to", QString::number(to)},
            {"token", TokenMark}};
}

// "COUNT=25", "ids=a,b", "field:NAME=x", "fields:3", "url", "token" or "none".
QString mismatch(const ServiceReply &reply, const QString &expectation, const QString &baseUrl)
{
    const QString kind = expectation.section('=', 0, 0);
    const QString wanted = expectation.section('=', 1);
    if (expectation == "none")
        return reply.data().isEmpty() ? QString() : "unexpected data";
    // The token differs from run to run, so only its length can be checked.
    if (expectation == "token")
        return reply.value("token").size() >= 32 ? QString() : "short token";
    // The ticket cannot be known ahead and the port is picked at run time, so the test compares
    // the start of the address with the base address of the running server.
    if (expectation == "url")
        return reply.value("url").startsWith(baseUrl + "/ws/download.php?ticket=")
                   ? QString()
                   : "url " + reply.value("url");
    if (kind == "COUNT")
        return reply.value("COUNT") == wanted ? QString() : "COUNT " + reply.value("COUNT");
    // The ids are joined in the order of the reply, so a wrong sort order fails just as a missing
    // app does.
    if (kind == "ids")
        return reply.dataNames().join(',') == wanted ? QString()
                                                     : "ids " + reply.dataNames().join(',');
    // Compares how many data records came back, whatever their names are.
    if (kind == "records")
        return QString::number(reply.data().size()) == wanted ? QString() : "record count";
    if (kind.startsWith("field:")) {
        const QString field = kind.mid(6);
        return reply.value(field) == wanted ? QString() : field + " " + reply.value(field);
    }
    // A misspelled expectation must fail its row. An empty result here would let the row pass
    // without checking anything.
    return "bad expectation " + expectation;
}

// A file that cannot be opened reads as empty, so callers need a check of their own that real
// content was compared. One looks at the leading bytes, another at the size.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs each private slot as a test, once for every row of the matching _data slot. The
// database copy, the server and the clock are made anew inside the test functions, so ratings,
// purchases and sessions of one row do not reach the next. Only the files directory is shared.
class TestStoreServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void everyMethod_data();
    void everyMethod();
    void appFieldsFollowTheUser();
    void search_data();
    void search();
    void pages_data();
    void pages();
    void rateReplacesTheUsersRate();
    void sessionExpiresWhenIdle();
    void logoutEndsTheToken();
    void tokenBelongsToItsUser();
    void refusedSignIn_data();
    void refusedSignIn();
    void malformedRequests_data();
    void malformedRequests();
    void forcedError();
    void latencyStillAnswers();
    void downloadPageAndFile_data();
    void downloadPageAndFile();
    void downloadIsCountedOnce();
    void ticketsAreBoundedPerUserAndApp();
    void ticketsExpireAfterAnHour();
    void unknownUserCostsTheSameHash();
    void freeAppJoinsPurchases();
    void unknownAddressesAreNotServed_data();
    void unknownAddressesAreNotServed();
    void pictures_data();
    void pictures();
    void buyPage();
    void dropsAfterBytes();
    void throttledTransferIsComplete();
    void extraFileForThroughput();
    void clientVersionOption();
    void newerVersionsOption();
    void newerVersionOfAnUnknownApp();
    void catalogueShape();

private:
    // Holds the built packages and pictures together with template.db, and lives as long as the
    // test object, since every server here gets it as its files directory.
    QTemporaryDir m_files;
};

// Qt Test calls this once before the other tests and skips them when it fails. The files are built
// first, then the template database is seeded from the same catalogue, so that records and
// packages belong together.
void TestStoreServer::initTestCase()
{
    QVERIFY(m_files.isValid());
    QString error;
    QVERIFY2(CatalogBuilder(m_files.path()).build(demoCatalogue(), &error), qPrintable(error));
    // The database object is local, so it is gone before a Store copies the file.
    StoreDatabase database;
    QVERIFY2(database.open(m_files.filePath("template.db"), &error), qPrintable(error));
    QVERIFY2(database.seed(demoCatalogue()), qPrintable(database.lastError()));
}

void TestStoreServer::everyMethod_data()
{
    // QFETCH in everyMethod looks the columns up by name and type, and each row has to stream its
    // values in this order. Among the codes below, 0 is success, 3 a bad parameter, 4 an unknown
    // app and 5 an app the user does not own.
    QTest::addColumn<QString>("method");
    QTest::addColumn<Params>("params");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expectation");
    const Params demo{{"userid", "demo"}, {"token", TokenMark}};

    QTest::newRow("sign in") << "WS_Authenticate"
                             << Params{{"userid", "demo"}, {"password", "demo"}} << 0 << "token";
    QTest::newRow("count all") << "WS_SearchAppsCount"
                               << Params{{"userid", "demo"},
                                         {"pattern", ""},
                                         {"catid", ""},
                                         {"token", TokenMark}}
                               << 0 << "COUNT=25";
    QTest::newRow("front page")
        << "WS_SearchApps" << searchParams("", "", 1, 10) << 0
        << "ids=13517,13509,13551,13505,13503,13523,13515,13504,13510,13520";
    // Items 21 to 30 are asked for and the catalogue ends at 25, so five ids come back. A short
    // page is not an error.
    QTest::newRow("third page") << "WS_SearchApps" << searchParams("", "", 21, 30) << 0
                                << "ids=13519,13511,13784,13521,13516";
    QTest::newRow("categories") << "WS_Getcategories" << demo << 0
                                << "ids=1,2,3,4,5,6,7,8,9,10,11,12";
    QTest::newRow("top rated") << "WS_GetTopRatedApp" << ranked("", 1, 3) << 0
                               << "ids=13521,13502,13515";
    // Category 7 holds fewer apps than the ten asked for, so this row shows the filter and the
    // ranking together.
    QTest::newRow("top rated in Games")
        << "WS_GetTopRatedApp" << ranked("7", 1, 10) << 0 << "ids=13502,13514";
    QTest::newRow("top downloaded")
        << "WS_GetTopDownloadedApp" << ranked("", 1, 3) << 0 << "ids=13784,13502,13551";
    QTest::newRow("newest") << "WS_GetNewestApp" << ranked("", 1, 3) << 0
                            << "ids=13523,13521,13519";
    QTest::newRow("newest in Science")
        << "WS_GetNewestApp" << ranked("9", 1, 10) << 0 << "ids=13521,13508,13551";
    QTest::newRow("bought count") << "WS_BoughtAppsCount"
                                  << Params{{"userid", "demo"},
                                            {"pattern", ""},
                                            {"token", TokenMark}}
                                  << 0 << "COUNT=3";
    // The count row above says three, and this row pins which three they are and their order,
    // which is not the order of the ids.
    QTest::newRow("bought apps") << "WS_BoughtApps"
                                 << Params{{"userid", "demo"},
                                           {"pattern", ""},
                                           {"from", "1"},
                                           {"to", "10"},
                                           {"token", TokenMark}}
                                 << 0 << "ids=13504,13502,13507";
    // The pattern cuts the three purchases down to one.
    QTest::newRow("bought with pattern") << "WS_BoughtApps"
                                         << Params{{"userid", "demo"},
                                                   {"pattern", "SLEEP"},
                                                   {"from", "1"},
                                                   {"to", "10"},
                                                   {"token", TokenMark}}
                                         << 0 << "ids=13507";
    // The version carries a letter, so it has to travel as text and not as a number.
    QTest::newRow("app info of the client")
        << "WS_GetAppInfor" << Params{{"userid", "demo"}, {"appid", "13784"}, {"token", TokenMark}}
        << 0 << "field:VERSION=1.0.0.10b";
    QTest::newRow("app info id") << "WS_GetAppInfor"
                                 << Params{{"userid", "demo"},
                                           {"appid", "13551"},
                                           {"token", TokenMark}}
                                 << 0 << "field:APPID=13551";
    // An id that is not in the catalogue gives 4, which keeps it apart from 5 for an app that
    // exists but is not owned.
    QTest::newRow("app info unknown")
        << "WS_GetAppInfor" << Params{{"userid", "demo"}, {"appid", "1"}, {"token", TokenMark}} << 4
        << "none";
    const auto link = [](const QString &appId) {
        return Params{{"userid", "demo"},
                      {"appid", appId},
                      {"token", TokenMark},
                      {"os", "UnKnown"},
                      {"bits", "32-bit Operating SysTem"}};
    };
    // These four rows cover the cases of a link: a bought app and a free app get one, an existing
    // app that is neither gives 5, and an unknown id gives 4.
    QTest::newRow("link for a bought app") << "WS_GenDownloadLink" << link("13502") << 0 << "url";
    QTest::newRow("link for a free app") << "WS_GenDownloadLink" << link("13501") << 0 << "url";
    QTest::newRow("link for an app not bought")
        << "WS_GenDownloadLink" << link("13511") << 5 << "none";
    QTest::newRow("link for no app") << "WS_GenDownloadLink" << link("777") << 4 << "none";
    const auto rate = [](const QString &appId, const QString &value) {
        return Params{{"userid", "demo"}, {"appid", appId}, {"rate", value}, {"token", TokenMark}};
    };
    // A rate needs an app that is owned or free, and a value from 1 to 5. The rows with 6 and 0
    // use an owned app, so the code 3 can only come from the value.
    QTest::newRow("rate owned") << "WS_UpdateRate" << rate("13504", "5") << 0 << "none";
    QTest::newRow("rate free") << "WS_UpdateRate" << rate("13503", "1") << 0 << "none";
    QTest::newRow("rate not owned") << "WS_UpdateRate" << rate("13511", "5") << 5 << "none";
    QTest::newRow("rate above five") << "WS_UpdateRate" << rate("13504", "6") << 3 << "none";
    QTest::newRow("rate zero") << "WS_UpdateRate" << rate("13504", "0") << 3 << "none";
    QTest::newRow("logout") << "WS_Logout" << demo << 0 << "none";
}

void TestStoreServer::everyMethod()
{
    QFETCH(QString, method);
    QFETCH(Params, params);
    QFETCH(int, code);
    QFETCH(QString, expectation);
    Store store(m_files.path());
    QVERIFY(store.started());
    // Each row signs in first, even the sign-in row, whose parameters hold no mark and so ignore
    // the token.
    const ServiceReply reply = store.call(method, params, store.signIn());
    QVERIFY(reply.hasStruct);
    QVERIFY(reply.statusFirst());
    QCOMPARE(reply.errorCode(), code);
    // The message and the code must agree: the text is empty exactly when the code is 0.
    QCOMPARE(reply.errorMessage().isEmpty(), code == 0);
    // The base address is passed along because the url expectation depends on the port of this one
    // server.
    const QString problem = mismatch(reply, expectation, store.baseUrl());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestStoreServer::appFieldsFollowTheUser()
{
    Store store(m_files.path());
    QVERIFY(store.started());
    const QString demo = store.signIn();
    const QString bob = store.signIn("bob", "builder");
    // Reads the whole list, since 1 to 30 covers all 25 apps, and picks one record by its id. The
    // real token is passed in the list, so the swap in Store::call finds nothing to do.
    auto record = [&](const QString &user, const QString &token, const QString &id) {
        const ServiceReply reply = store.call("WS_SearchApps",
                                              {{"userid", user},
                                               {"pattern", ""},
                                               {"catid", ""},
                                               {"from", "1"},
                                               {"to", "30"},
                                               {"token", token}},
                                              token);
        for (const servertest::ReplyRecord &member : reply.data()) {
            if (member.name == id)
                return member.fields;
        }
        // An app that is not listed gives an empty hash, and the comparisons below then fail. The
        // type is spelled out because both returns of the lambda must have the same one.
        return QHash<QString, QString>();
    };
    const QHash<QString, QString> racer = record("demo", demo, "13502");
    QCOMPARE(racer.value("HAS_BOUGHT"), QStringLiteral("Y"));
    QCOMPARE(racer.value("HAS_DOWNLOAD"), QStringLiteral("Y"));
    QCOMPARE(racer.value("USER_RATE"), QStringLiteral("4"));
    QCOMPARE(racer.value("PRICE"), QStringLiteral("4.99"));
    // The same app seen by another user: purchase, download and rate belong to the user, and a
    // user who has not rated gets 0.
    const QHash<QString, QString> racerForBob = record("bob", bob, "13502");
    QCOMPARE(racerForBob.value("HAS_BOUGHT"), QStringLiteral("N"));
    QCOMPARE(racerForBob.value("HAS_DOWNLOAD"), QStringLiteral("N"));
    QCOMPARE(racerForBob.value("USER_RATE"), QStringLiteral("0"));
    const QHash<QString, QString> free = record("bob", bob, "13501");
    QCOMPARE(free.value("PRICE"), QStringLiteral("0"));
    // A free app counts as bought although bob has no purchases yet; freeAppJoinsPurchases starts
    // from a count of 0 for him.
    QCOMPARE(free.value("HAS_BOUGHT"), QStringLiteral("Y"));
    QCOMPARE(free.value("EXE_NAME"), QStringLiteral("Puzzle Box.exe"));
    // Markup in descriptions travels as text: the client receives the tags.
    QVERIFY(free.value("DESCRIPTION").contains("<b>40 boxes</b>"));
    // Pins the number of fields in a record, so a field that is added or dropped shows up here.
    QCOMPARE(free.size(), 14);
}

void TestStoreServer::search_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("catid");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Pad in a name") << "pad"
                                   << "" << QStringList{"13505"};
    QTest::newRow("name in capitals") << "PUZZLE"
                                      << "" << QStringList{"13501"};
    // The same word is used again below with category 5, where only 13519 of these three remains.
    // Pattern and category must both match.
    QTest::newRow("names and descriptions") << "focus"
                                            << "" << QStringList{"13504", "13513", "13519"};
    QTest::newRow("pattern within a category") << "focus"
                                               << "5" << QStringList{"13519"};
    // An empty pattern with a category lists the whole category. The order is that of the search
    // and differs from the newest-first order of the same three apps in everyMethod_data.
    QTest::newRow("category only") << ""
                                   << "9" << QStringList{"13551", "13508", "13521"};
    // A bare ampersand is not allowed in XML text, so this row needs the escaping on one side and
    // the decoding on the other to agree.
    QTest::newRow("ampersand") << "waves &"
                               << "" << QStringList{"13517"};
    QTest::newRow("nothing") << "zzzz"
                             << "" << QStringList{};
    // A category that does not exist gives an empty list with code 0, not an error.
    QTest::newRow("unknown category") << ""
                                      << "99" << QStringList{};
}

void TestStoreServer::search()
{
    QFETCH(QString, pattern);
    QFETCH(QString, catid);
    QFETCH(QStringList, expected);
    Store store(m_files.path());
    QVERIFY(store.started());
    const QString token = store.signIn();
    const ServiceReply count = store.call(
        "WS_SearchAppsCount",
        {{"userid", "demo"}, {"pattern", pattern}, {"catid", catid}, {"token", TokenMark}}, token);
    // Count and list get the same pattern and category and have to agree, since a client that
    // pages through the results relies on both.
    QCOMPARE(count.value("COUNT"), QString::number(expected.size()));
    // One page of ten is enough because the longest expected list has three ids. A row with more
    // than ten matches would need a wider range.
    const ServiceReply list =
        store.call("WS_SearchApps", searchParams(pattern, catid, 1, 10), token);
    QCOMPARE(list.errorCode(), 0);
    QCOMPARE(list.dataNames(), expected);
}

// Both ends are one-based and inclusive, so 11 to 13 gives 13 - 11 + 1 = 3 apps and 11 to 11 gives
// one.
void TestStoreServer::pages_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("single item") << 11 << 11 << 0 << QStringList{"13513"};
    QTest::newRow("second page starts after the first")
        << 11 << 13 << 0 << QStringList{"13513", "13502", "13512"};
    // The end may lie beyond the catalogue: 25 to 40 is cut to the one app that is left, and 26 to
    // 30 is an empty page with code 0.
    QTest::newRow("last item") << 25 << 40 << 0 << QStringList{"13516"};
    QTest::newRow("past the end") << 26 << 30 << 0 << QStringList{};
    // A start of 0 and an end before the start are refused with 3. They do not count as empty
    // pages.
    QTest::newRow("zero-based") << 0 << 9 << 3 << QStringList{};
    QTest::newRow("descending") << 10 << 9 << 3 << QStringList{};
}

void TestStoreServer::pages()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, code);
    QFETCH(QStringList, expected);
    Store store(m_files.path());
    QVERIFY(store.started());
    const ServiceReply reply =
        store.call("WS_SearchApps", searchParams("", "", from, to), store.signIn());
    QCOMPARE(reply.errorCode(), code);
    QCOMPARE(reply.dataNames(), expected);
}

void TestStoreServer::rateReplacesTheUsersRate()
{
    Store store(m_files.path());
    QVERIFY(store.started());
    const QString token = store.signIn();
    // Sends one rate for the same app and returns only the error code; the effect is read back
    // with appInfo.
    auto rate = [&](int value) {
        return store
            .call("WS_UpdateRate",
                  {{"userid", "demo"},
                   {"appid", "13504"},
                   {"rate", QString::number(value)},
                   {"token", TokenMark}},
                  token)
            .errorCode();
    };
    // The seeded average, sent as text with two decimals. The steps below depend on this starting
    // point.
    QCOMPARE(store.appInfo("13504", token).value("RATE"), QStringLiteral("3.80"));
    QCOMPARE(rate(5), 0);
    ServiceReply info = store.appInfo("13504", token);
    QCOMPARE(info.value("USER_RATE"), QStringLiteral("5"));
    QCOMPARE(info.value("RATE"), QStringLiteral("3.83"));
    QCOMPARE(rate(1), 0);
    info = store.appInfo("13504", token);
    QCOMPARE(info.value("USER_RATE"), QStringLiteral("1"));
    // The second rate takes the place of the first. USER_RATE is 1 and not a mix of 5 and 1, and
    // the average falls from 3.83 to 3.74, below the 3.80 it started from.
    QCOMPARE(info.value("RATE"), QStringLiteral("3.74"));
}

void TestStoreServer::sessionExpiresWhenIdle()
{
    // The short limit keeps the numbers readable. No real time passes, because the test moves the
    // clock itself.
    Store store(m_files.path(), {"--session-idle-seconds", "60"});
    QVERIFY(store.started());
    const QString token = store.signIn();
    auto count = [&] {
        return store
            .call("WS_BoughtAppsCount", {{"userid", "demo"}, {"pattern", ""}, {"token", TokenMark}},
                  token)
            .errorCode();
    };
    // One second below the limit the session still works. After the second step the token is 118
    // seconds old, well over 60, so the limit counts idle time and not age.
    store.advanceSeconds(59);
    QCOMPARE(count(), 0);
    // Each use restarts the idle time.
    store.advanceSeconds(59);
    QCOMPARE(count(), 0);
    // Now 61 seconds have passed since the last use, which is over the limit.
    store.advanceSeconds(61);
    QCOMPARE(count(), 2);
    // A refused call must not bring the session back, so the same request is sent again and has to
    // fail again.
    QCOMPARE(count(), 2);
    QCOMPARE(store.appInfo("13784", token).errorCode(), 2);
    // Only the old token is dead. The user can sign in again and go on.
    QCOMPARE(store.appInfo("13784", store.signIn()).errorCode(), 0);
}

void TestStoreServer::logoutEndsTheToken()
{
    Store store(m_files.path());
    QVERIFY(store.started());
    const QString first = store.signIn();
    const QString second = store.signIn();
    // Two sign-ins of one user must give different tokens, otherwise the checks below could not
    // tell the sessions apart.
    QVERIFY(first != second);
    const Params logout{{"userid", "demo"}, {"token", TokenMark}};
    QCOMPARE(store.call("WS_Logout", logout, first).errorCode(), 0);
    QCOMPARE(store.appInfo("13784", first).errorCode(), 2);
    // The token is already gone, so a second logout is refused with 2 like any other call that
    // uses it.
    QCOMPARE(store.call("WS_Logout", logout, first).errorCode(), 2);
    // Logging out ends one session, not all sessions of the user.
    QCOMPARE(store.appInfo("13784", second).errorCode(), 0);
}

void TestStoreServer::tokenBelongsToItsUser()
{
    Store store(m_files.path());
    QVERIFY(store.started());
    const QString demo = store.signIn();
    // The token is valid, but it was issued to demo. The server has to compare it with the userid
    // of the request and not just look it up.
    QCOMPARE(store.appInfo("13784", demo, "bob").errorCode(), 2);
    QCOMPARE(store.appInfo("13784", "0123456789abcdef").errorCode(), 2);
    QCOMPARE(store.appInfo("13784", QString()).errorCode(), 2);
}

void TestStoreServer::refusedSignIn_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("wrong password") << "demo"
                                    << "Demo";
    QTest::newRow("empty password") << "demo"
                                    << "";
    QTest::newRow("unknown user") << "carol"
                                  << "demo";
    // User ids are compared with their case, so "Demo" is not the seeded "demo".
    QTest::newRow("user id is exact") << "Demo"
                                      << "demo";
    // "builder" is the right password for bob, so this row fails if a password is checked without
    // regard to whose it is.
    QTest::newRow("another user's password") << "alice"
                                             << "builder";
}

void TestStoreServer::refusedSignIn()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    Store store(m_files.path());
    QVERIFY(store.started());
    const ServiceReply reply =
        store.client().call("WS_Authenticate", {{"userid", user}, {"password", password}});
    // Each row gets the same code, so the reply does not tell whether the user id or the password
    // was wrong.
    QCOMPARE(reply.value("error_code"), QStringLiteral("2"));
    QVERIFY(!reply.has("token"));
}

void TestStoreServer::malformedRequests_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("type");
    // The token "t" was never issued. If the server looked at the session first, the rows with
    // this token would end with code 2, so the expected 3 also pins the order: document and
    // parameters come before the session.
    const QByteArray good =
        servertest::requestDocument("WS_Getcategories", {{"userid", "demo"}, {"token", "t"}})
            .toLatin1();
    QTest::newRow("empty body") << QByteArray() << QByteArray("text/xml");
    QTest::newRow("not xml") << QByteArray("hello") << QByteArray("text/xml");
    QTest::newRow("cut short") << good.left(good.size() / 2) << QByteArray("text/xml");
    QTest::newRow("unknown method")
        << servertest::requestDocument("WS_Delete", {{"userid", "demo"}}).toLatin1()
        << QByteArray("text/xml");
    // A missing token parameter is a malformed request with code 3, unlike an empty token, which
    // tokenBelongsToItsUser expects to give 2.
    QTest::newRow("missing parameter")
        << servertest::requestDocument("WS_Getcategories", {{"userid", "demo"}}).toLatin1()
        << QByteArray("text/xml");
    QTest::newRow("integer not a number")
        << servertest::requestDocument("WS_GetNewestApp", {{"userid", "demo"},
                                                           {"categoryid", ""},
                                                           {"from", "one"},
                                                           {"to", "10"},
                                                           {"token", "t"}})
               .toLatin1()
        << QByteArray("text/xml");
    QTest::newRow("json") << QByteArray("{\"method\":\"WS_Logout\"}")
                          << QByteArray("application/json");
    // The body is the well-formed document from above, so only the content type can be the reason
    // for the refusal.
    QTest::newRow("right document, wrong type") << good << QByteArray("text/plain");
}

void TestStoreServer::malformedRequests()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, type);
    Store store(m_files.path());
    QVERIFY(store.started());
    const HttpResult result = store.client().post("/ws/server.php", body, type);
    // A refused document is still answered with HTTP status 200. The failure is told by the error
    // code inside the reply, so clients have to parse the body.
    QCOMPARE(result.status, 200);
    const ServiceReply reply = servertest::parseReply(result.body);
    QVERIFY(reply.statusFirst());
    QCOMPARE(reply.errorCode(), 3);
    QVERIFY(!reply.errorMessage().isEmpty());
    // The server is still there.
    QVERIFY(!store.signIn().isEmpty());
}

void TestStoreServer::forcedError()
{
    // The option takes a method name and a code. The code 7 does not occur among the other
    // expectations, so it cannot be mistaken for an ordinary refusal.
    Store store(m_files.path(), {"--force-error", "WS_SearchApps=7"});
    QVERIFY(store.started());
    const QString token = store.signIn();
    QCOMPARE(store.call("WS_SearchApps", searchParams("", "", 1, 10), token).errorCode(), 7);
    QCOMPARE(store.call("WS_SearchApps", searchParams("", "", 1, 10), token).dataNames(),
             QStringList());
    // Only the named method fails; its neighbour still counts the whole catalogue.
    QCOMPARE(store
                 .call("WS_SearchAppsCount",
                       {{"userid", "demo"}, {"pattern", ""}, {"catid", ""}, {"token", TokenMark}},
                       token)
                 .value("COUNT"),
             QString::number(TotalApps));
}

void TestStoreServer::latencyStillAnswers()
{
    Store store(m_files.path(), {"--latency-ms", "50"});
    QVERIFY(store.started());
    const QString token = store.signIn();
    QVERIFY(!token.isEmpty());
    // Sign-in, link, page and file each go through the server, so this chain shows that delayed
    // replies still arrive complete and in order.
    const QString address = store.fileAddress(store.downloadLink("13501", token));
    QCOMPARE(store.client().get(store.baseUrl() + address).error, QNetworkReply::NoError);
}

void TestStoreServer::downloadPageAndFile_data()
{
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("zip with installer") << "13501"
                                        << "PuzzleBox-1.2.0.zip" << QByteArray("application/zip");
    QTest::newRow("bought zip") << "13502"
                                << "MindRacer-2.0.1.zip" << QByteArray("application/zip");
    // A package need not be an archive: this one is a bare program and is sent with the general
    // binary type.
    QTest::newRow("plain program") << "13508"
                                   << "SignalScope.exe" << QByteArray("application/octet-stream");
    QTest::newRow("client release") << "13784"
                                    << "Release.zip" << QByteArray("application/zip");
}

void TestStoreServer::downloadPageAndFile()
{
    QFETCH(QString, appId);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, type);
    Store store(m_files.path());
    QVERIFY(store.started());
    const QString link = store.downloadLink(appId, store.signIn());
    QVERIFY(!link.isEmpty());
    const HttpResult page = store.client().get(link);
    QCOMPARE(page.status, 200);
    QVERIFY(page.header("Content-Type").startsWith("text/html"));
    // This loads the page a second time, so the link must stay usable after its first visit.
    const QString address = store.fileAddress(link);
    QVERIFY2(!address.isEmpty(), page.body.constData());

    const HttpResult file = store.client().get(store.baseUrl() + address);
    QCOMPARE(file.error, QNetworkReply::NoError);
    QCOMPARE(file.header("Content-Disposition"),
             QByteArray("attachment; filename=\"" + fileName.toLatin1() + "\""));
    QCOMPARE(file.header("Content-Type"), type);
    // The announced length must equal the bytes received, since the client can tell a cut transfer
    // only by comparing the two.
    QCOMPARE(file.header("Content-Length"), QByteArray::number(file.body.size()));
    QCOMPARE(file.body, readFile(CatalogBuilder(m_files.path()).packageFile(fileName)));
    // Checks the leading bytes: a zip archive starts with PK, 3, 4 and the plain program with a
    // script line. It also rules out that the comparison above passed because both sides were
    // empty.
    QVERIFY(file.body.startsWith(type == "application/zip" ? "PK\x03\x04" : "#!/bin/sh"));
}

void TestStoreServer::downloadIsCountedOnce()
{
    Store store(m_files.path());
    QVERIFY(store.started());
    const QString token = store.signIn("bob", "builder");
    // The counter is compared with its value before the download, so the seeded number does not
    // matter.
    const ServiceReply before = store.appInfo("13503", token, "bob");
    QCOMPARE(before.value("HAS_DOWNLOAD"), QStringLiteral("N"));
    const QString address = store.fileAddress(store.downloadLink("13503", token, "bob"));
    QCOMPARE(store.client().get(store.baseUrl() + address).error, QNetworkReply::NoError);
    // The same address is fetched twice on purpose. Both transfers succeed, but the counter may
    // rise by one only.
    QCOMPARE(store.client().get(store.baseUrl() + address).error, QNetworkReply::NoError);
    const ServiceReply after = store.appInfo("13503", token, "bob");
    QCOMPARE(after.value("HAS_DOWNLOAD"), QStringLiteral("Y"));
    QCOMPARE(after.value("NUM_OF_DOWNLOAD").toInt(), before.value("NUM_OF_DOWNLOAD").toInt() + 1);
}

void TestStoreServer::ticketsAreBoundedPerUserAndApp()
{
    Store store(m_files.path());
    QVERIFY(store.started());
    const QString token = store.signIn();
    QStringList links;
    for (int i = 0; i < 8; ++i) {
        links << store.downloadLink("13503", token);
        // Gives each ticket its own issue time, so it is clear which ones are oldest. The eight
        // seconds are far too short for a ticket to expire.
        store.advanceSeconds(1);
    }
    const QString otherApp = store.downloadLink("13501", token);
    for (int i = 0; i < links.size(); ++i) {
        // The newest links survive. With a limit of 3, for example, 8 - 3 = 5, so links 5, 6 and 7
        // would answer 200 and links 0 to 4 would answer 404. The test shows this only while the
        // limit is below eight.
        const bool kept = i >= links.size() - DownloadTickets::MaxPerUserAndApp;
        QCOMPARE(store.client().get(links.at(i)).status, kept ? 200 : 404);
    }
    // The limit counts per user and app, so the eight requests for 13503 must not push out the
    // ticket of 13501.
    QCOMPARE(store.client().get(otherApp).status, 200);
}

void TestStoreServer::ticketsExpireAfterAnHour()
{
    Store store(m_files.path());
    QVERIFY(store.started());
    const QString link = store.downloadLink("13503", store.signIn());
    // The address has to be read while the link still works, because the page that holds it is
    // gone after the expiry.
    const QString address = store.fileAddress(link);
    // Moves the clock exactly to the lifetime, where the ticket must still be valid. One second
    // more ends it.
    store.advanceSeconds(int(DownloadTickets::LifetimeMs / 1000));
    QCOMPARE(store.client().get(link).status, 200);
    store.advanceSeconds(1);
    QCOMPARE(store.client().get(link).status, 404);
    // The file address found earlier ends together with the link and does not outlive it.
    QCOMPARE(store.client().get(store.baseUrl() + address).status, 404);
}

void TestStoreServer::unknownUserCostsTheSameHash()
{
    Store store(m_files.path());
    QVERIFY(store.started());
    // Returns how many password derivations one refused sign-in costs, or -1 when the refusal did
    // not come with code 2. The server runs in this process, so the counter of PasswordHash can be
    // read before and after the call.
    auto derivationsOfSignIn = [&](const QString &user) {
        const qint64 before = PasswordHash::derivations();
        const ServiceReply reply =
            store.client().call("WS_Authenticate", {{"userid", user}, {"password", "wrong"}});
        return reply.errorCode() == 2 ? PasswordHash::derivations() - before : -1;
    };
    // The result is dropped. Work that is done only on the first sign-in happens here and does not
    // disturb the counts below.
    derivationsOfSignIn("warm-up");
    // Hashing is slow, so skipping it for an unknown user would make the time of the answer show
    // which ids exist.
    QCOMPARE(derivationsOfSignIn("nobody"), derivationsOfSignIn("demo"));
    // The comparison above would also hold for two equal wrong values, such as -1 and -1 or 0 and
    // 0. This pins the cost to one derivation.
    QCOMPARE(derivationsOfSignIn("nobody"), qint64(1));
}

void TestStoreServer::freeAppJoinsPurchases()
{
    Store store(m_files.path());
    QVERIFY(store.started());
    const QString token = store.signIn("bob", "builder");
    const Params count{{"userid", "bob"}, {"pattern", ""}, {"token", TokenMark}};
    QCOMPARE(store.call("WS_BoughtAppsCount", count, token).value("COUNT"), QStringLiteral("0"));
    // The link alone records the free app as a purchase. The file is not fetched here, and the
    // count still goes from 0 to 1.
    QVERIFY(!store.downloadLink("13501", token, "bob").isEmpty());
    QCOMPARE(store.call("WS_BoughtAppsCount", count, token).value("COUNT"), QStringLiteral("1"));
}

void TestStoreServer::unknownAddressesAreNotServed_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("climbing file") << "/ws/at.php?file=../catalogue.stamp";
    // The package exists under this name, but the file parameter takes the value from a download
    // page and not a file name.
    QTest::newRow("package by name") << "/ws/at.php?file=PuzzleBox-1.2.0.zip";
    QTest::newRow("packages folder") << "/ws/at.php?file=packages/Release.zip";
    QTest::newRow("empty file") << "/ws/at.php?file=";
    QTest::newRow("no file") << "/ws/at.php";
    QTest::newRow("unknown ticket") << "/ws/download.php?ticket=00112233445566778899aabbccddeeff";
    // The slashes are percent-encoded, so this path checks what the server does with them after
    // decoding.
    QTest::newRow("picture climbing") << "/images/icons/..%2F..%2Fcatalogue.stamp";
    QTest::newRow("unknown picture") << "/images/icons/1.png";
    QTest::newRow("packages are not pictures") << "/images/../packages/Release.zip";
    QTest::newRow("nothing") << "/ws/other.php";
}

void TestStoreServer::unknownAddressesAreNotServed()
{
    QFETCH(QString, path);
    Store store(m_files.path());
    QVERIFY(store.started());
    const HttpResult result = store.client().get(path);
    QCOMPARE(result.status, 404);
    // Besides the status, the body must carry neither the start of a zip archive nor the text of
    // the stamp file, in case content is sent along with a 404.
    QVERIFY(!result.body.startsWith("PK"));
    QVERIFY(!result.body.contains("velstore demo catalogue"));
}

void TestStoreServer::pictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QSize>("size");
    QTest::newRow("icon") << "/images/icons/13501.png" << QByteArray("image/png") << QSize(48, 48);
    QTest::newRow("png screenshot")
        << "/images/shots/13502-1.png" << QByteArray("image/png") << QSize(320, 240);
    QTest::newRow("jpeg screenshot")
        << "/images/shots/13502-2.jpg" << QByteArray("image/jpeg") << QSize(320, 240);
    QTest::newRow("category") << "/images/categories/7.png" << QByteArray("image/png")
                              << QSize(48, 48);
}

void TestStoreServer::pictures()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, type);
    QFETCH(QSize, size);
    Store store(m_files.path());
    QVERIFY(store.started());
    const HttpResult result = store.client().get(path);
    QCOMPARE(result.status, 200);
    QCOMPARE(result.header("Content-Type"), type);
    // A body that cannot be decoded gives a null image with size 0 by 0, which then fails the
    // comparison with the size in the row.
    const QImage image = QImage::fromData(result.body, type == "image/png" ? "PNG" : "JPEG");
    QCOMPARE(image.size(), size);
}

void TestStoreServer::buyPage()
{
    Store store(m_files.path());
    QVERIFY(store.started());
    // The address names the category as well as the app. The same app under category 8, or with
    // another action, is answered with 404.
    const QString buy = "/store/apps/applications/7/?action=BUY&id=13502";
    const HttpResult page = store.client().get(buy);
    QCOMPARE(page.status, 200);
    QVERIFY(page.header("Content-Type").startsWith("text/html"));
    QVERIFY(page.body.contains("Mind Racer"));
    QVERIFY(page.body.contains("<form"));
    QCOMPARE(store.client().get("/store/apps/applications/8/?action=BUY&id=13502").status, 404);
    QCOMPARE(store.client().get("/store/apps/applications/7/?action=SELL&id=13502").status, 404);

    // The session is opened before the purchase, so the last check shows that a running session
    // sees the new purchase without signing in again.
    const QString token = store.signIn("bob", "builder");
    const QByteArray form = "application/x-www-form-urlencoded";
    // The form carries the user id and password itself and does not use the session token. A wrong
    // password shows a message and must not record a purchase, which the next line checks through
    // the link.
    QVERIFY(store.client().post(buy, "userid=bob&password=wrong", form).body.contains("Invalid"));
    QCOMPARE(store.downloadLink("13502", token, "bob"), QString());
    QCOMPARE(store.client().post(buy, "userid=bob&password=builder", form).status, 200);
    QVERIFY(!store.downloadLink("13502", token, "bob").isEmpty());
}

void TestStoreServer::dropsAfterBytes()
{
    Store store(m_files.path(), {"--drop-after-bytes", "100"});
    QVERIFY(store.started());
    const QString address = store.fileAddress(store.downloadLink("13501", store.signIn()));
    const HttpResult result = store.client().get(store.baseUrl() + address);
    // The transfer has to end with an error. Without the first check, a client that is still
    // waiting could not be told apart from one that saw the cut.
    QVERIFY(result.finished);
    QVERIFY(result.error != QNetworkReply::NoError);
    const QByteArray whole =
        readFile(CatalogBuilder(m_files.path()).packageFile("PuzzleBox-1.2.0.zip"));
    // Guards the test itself: with a package of 100 bytes or less nothing would be cut off.
    QVERIFY(whole.size() > 100);
    // The client may have received less than the limit when the connection ends, so only the upper
    // bound is fixed. What did arrive must be the true beginning of the file.
    QVERIFY(result.body.size() <= 100);
    QVERIFY(whole.startsWith(result.body));
    // Pictures are not cut off.
    QCOMPARE(store.client().get("/images/shots/13502-1.png").error, QNetworkReply::NoError);
}

void TestStoreServer::throttledTransferIsComplete()
{
    // 300K is 307200 bytes, which takes about 0.8 seconds at 400000 bytes per second. The test
    // checks that the slowed transfer is complete, not how long it took.
    Store store(m_files.path(),
                {"--rate-bytes-per-sec", "400000", "--extra-file", "throttled.bin:300K"});
    QVERIFY(store.started());
    const QString address = store.fileAddress(store.downloadLink("19999", store.signIn()));
    const HttpResult result = store.client().get(store.baseUrl() + address);
    QCOMPARE(result.error, QNetworkReply::NoError);
    QCOMPARE(result.body.size(), 300 * 1024);
}

void TestStoreServer::extraFileForThroughput()
{
    // The extra file appears as app 19999, with its file name as EXE_NAME. The suffix M counts in
    // units of 1024 * 1024, so 3M is 3145728 bytes.
    Store store(m_files.path(), {"--extra-file", "bench.bin:3M"});
    QVERIFY(store.started());
    const QString token = store.signIn();
    QCOMPARE(store.appInfo("19999", token).value("EXE_NAME"), QStringLiteral("bench.bin"));
    // Reachable by id only: the catalogue stays as it is.
    QCOMPARE(store
                 .call("WS_SearchAppsCount",
                       {{"userid", "demo"}, {"pattern", ""}, {"catid", ""}, {"token", TokenMark}},
                       token)
                 .value("COUNT"),
             QString::number(TotalApps));
    const HttpResult file =
        store.client().get(store.baseUrl() + store.fileAddress(store.downloadLink("19999", token)));
    QCOMPARE(file.error, QNetworkReply::NoError);
    QCOMPARE(file.body.size(), 3 * 1024 * 1024);
    QCOMPARE(file.header("Content-Disposition"), QByteArray("attachment; filename=\"bench.bin\""));
}

void TestStoreServer::clientVersionOption()
{
    Store store(m_files.path(), {"--client-version", "1.0.0.11"});
    QVERIFY(store.started());
    QCOMPARE(store.appInfo("13784", store.signIn()).value("VERSION"), QStringLiteral("1.0.0.11"));
}

void TestStoreServer::newerVersionsOption()
{
    Store store(m_files.path(), {"--newer-versions", "13505,13509"});
    QVERIFY(store.started());
    const QString token = store.signIn();
    QCOMPARE(store.appInfo("13505", token).value("VERSION"), QStringLiteral("1.4.3"));
    QCOMPARE(store.appInfo("13509", token).value("VERSION"), QStringLiteral("1.2"));
    // An app that is not in the list keeps its catalogue version.
    QCOMPARE(store.appInfo("13501", token).value("VERSION"), QStringLiteral("1.2.0"));
}

void TestStoreServer::newerVersionOfAnUnknownApp()
{
    // This test sets the server up by hand, because the constructor of Store reports a failed
    // start as a test failure, and here the failure is wanted.
    QTemporaryDir dir;
    QVERIFY(QFile::copy(m_files.filePath("template.db"), dir.filePath("store.db")));
    const ParsedOptions parsed =
        parseServerOptions({"--port", "0", "--db", dir.filePath("store.db"), "--files-dir",
                            m_files.path(), "--newer-versions", "13505,99999"});
    // Parsing succeeds, since the list is well formed. Whether an app exists is found out only at
    // start.
    QVERIFY2(parsed.ok, qPrintable(parsed.error));
    StoreServer server(parsed.options);
    QString error;
    QVERIFY(!server.start(&error));
    // The message names the unknown id and leaves out 13505, which does exist.
    QCOMPARE(error, QStringLiteral("--newer-versions: there is no app 99999"));
}

void TestStoreServer::catalogueShape()
{
    Store store(m_files.path());
    QVERIFY(store.started());
    const QString token = store.signIn();
    // The range is wider than the catalogue, so an app too many would show up in the count.
    const ServiceReply apps = store.call("WS_SearchApps", searchParams("", "", 1, 100), token);
    QCOMPARE(apps.data().size(), TotalApps);
    const ServiceReply categories =
        store.call("WS_Getcategories", {{"userid", "demo"}, {"token", TokenMark}}, token);
    QCOMPARE(categories.data().size(), TotalCategories);
    QSet<QString> usedCategories;
    int free = 0;
    for (const servertest::ReplyRecord &app : apps.data()) {
        usedCategories.insert(app.fields.value("CATID"));
        free += app.fields.value("PRICE") == "0" ? 1 : 0;
        // The paths of the screenshots are joined by "[]": "a[]b" gives two entries. Empty parts
        // are skipped, so a separator at the end does not count as a picture.
        const QStringList shots = app.fields.value("SCREENSHOT").split("[]", Qt::SkipEmptyParts);
        QVERIFY2(shots.size() >= 1 && shots.size() <= 4, qPrintable(app.name));
        QVERIFY(app.fields.value("ICON").startsWith('/'));
        // Fetches the icon for real, so a record that points to a picture nobody built fails here.
        // For screenshots only the start of the path is checked.
        QCOMPARE(store.client().get(app.fields.value("ICON")).status, 200);
        for (const QString &shot : shots)
            QVERIFY(shot.startsWith("/images/shots/"));
    }
    for (const servertest::ReplyRecord &category : categories.data()) {
        // The name of a category record is its id, the same value apps carry in CATID. A category
        // without apps would be an empty page in the client.
        QVERIFY2(usedCategories.contains(category.name), qPrintable(category.name));
        QCOMPARE(store.client().get(category.fields.value("CAT_IMAGE")).status, 200);
    }
    // Tests above need free apps as well as priced ones, so the catalogue must contain both.
    QVERIFY(free > 0 && free < TotalApps);
}

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated moc
// code has to be included below, after the class.
QTEST_MAIN(TestStoreServer)
#include "tst_storeserver.moc"
