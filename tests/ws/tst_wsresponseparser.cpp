/*
 * Feeds reply texts straight to the parse functions, with no server, and pins down how they treat
 * status codes, data and broken input. Small helpers build well-formed replies from members, and
 * the tests vary them. Results come back through reference parameters, which many tests fill with
 * marker values first, to tell a value that was read from one left alone. The kinds of reply
 * differ: a list fails on a code that authentication reads past, and a single app treats a missing
 * user rate in its own way. Apps and categories handed back belong to the caller.
 */
#include "model/velcategory.h"
#include "model/velglobalapp.h"
#include "ws/wsresponseparser.h"

#include <QtTest>

#include <memory>

namespace {
// No slash at the end, because the icon paths in the replies begin with one.
const QString Base = QStringLiteral("http://store.test:8080");

QString member(const QString &name, const QString &value)
{
    // Values go in raw, so rows can place entities such as an escaped ampersand, or an undeclared
    // one, in the reply.
    return QStringLiteral("<member><name>%1</name><value><string>%2</string></value></member>")
        .arg(name, value);
}

QString nested(const QString &name, const QString &members)
{
    return QStringLiteral("<member><name>%1</name><value><struct>%2</struct></value></member>")
        .arg(name, members);
}

QString reply(const QString &members)
{
    // The struct lies under params, param and value, each the first child of its parent; that is
    // the path on which the parser finds it.
    return QStringLiteral("<methodResponse>\n  <params>\n    <param>\n      <value>\n"
                          "        <struct>\n%1\n        </struct>\n      </value>\n"
                          "    </param>\n  </params>\n</methodResponse>\n")
        .arg(members);
}

QString okStatus()
{
    // Three status members that come ahead of the data and must not turn into apps themselves.
    return member("error_code", "0") + member("error_msg", "") + member("token", "T");
}

struct AppList
{
    QList<VelGlobalApp *> apps;
    // QVERIFY and QCOMPARE return from the test on failure, so freeing in the destructor covers
    // those exits too. A copy would free the same apps twice, so use this only as a local object.
    ~AppList() { qDeleteAll(apps); }
};

// Turns a property name from a data row into a getter call, so one test body can check different
// fields. The variant takes the getter's type, so the expected value must match it: 4.99f, not
// 4.99, for the price.
QVariant property(const VelGlobalApp &app, const QString &name)
{
    if (name == "id")
        return app.id();
    if (name == "name")
        return app.name();
    if (name == "iconPath")
        return app.iconPath();
    if (name == "exeName")
        return app.exeName();
    if (name == "screenshotPaths")
        return app.screenshotPaths();
    if (name == "price")
        return app.price();
    if (name == "description")
        return app.description();
    if (name == "version")
        return app.version();
    if (name == "rate")
        return app.rate();
    if (name == "userRate")
        return app.userRate();
    if (name == "createdDateValid")
        return app.createdDate().isValid();
    if (name == "categoryId")
        return app.categoryId();
    if (name == "downloadCount")
        return app.downloadCount();
    if (name == "bought")
        return app.isBought();
    if (name == "downloaded")
        return app.isDownloaded();
    return QVariant();
}
} // namespace

class TestWsResponseParser : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a test slot with the one of the same name ending in _data and runs the test
    // once for each row.
    void authenticate_data();
    void authenticate();
    void flatReplies_data();
    void flatReplies();
    void appListOrderAndStatus();
    void statusMemberAfterDataIsAnApp();
    void listErrorStopsBeforeData();
    void listWithoutData_data();
    void listWithoutData();
    void appFields_data();
    void appFields();
    void absentFields_data();
    void absentFields();
    void dataMemberWithoutNestedStruct();
    void appInforUserRateRule_data();
    void appInforUserRateRule();
    void appInforWithOnlyStatus();
    void laterFieldWins();
    void anyEnvelopeName();
    void categories();
    void unusableReplies_data();
    void unusableReplies();
};

void TestWsResponseParser::authenticate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("startCode");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("token");

    // startCode is what the caller's variable holds before the call, which shows whether the
    // parser wrote to it: here 7 becomes 0.
    QTest::newRow("token") << reply(member("error_code", "0") + member("token", "abc")) << 7 << true
                           << 0 << "abc";
    QTest::newRow("no error_code keeps caller's code")
        << reply(member("token", "abc")) << 7 << true << 7 << "abc";
    // Code 2 ends the reading, so the token behind it is not taken.
    QTest::newRow("refused stops at once")
        << reply(member("error_code", "2") + member("token", "abc")) << 0 << false << 2 << "";
    // Code 3 is passed on but does not make the result false. True alone therefore does not mean
    // the login worked; a caller must look at the code as well.
    QTest::newRow("other failure reads on")
        << reply(member("error_code", "3") + member("token", "abc")) << 0 << true << 3 << "abc";
    // Members are read in order: the token is stored before code 2 is met and is not taken back.
    QTest::newRow("token before refusal")
        << reply(member("token", "abc") + member("error_code", "2")) << 0 << false << 2 << "abc";
    // Well-formed XML with no struct is treated as an empty reply, not as a failure.
    QTest::newRow("no struct") << "<methodResponse/>" << 7 << true << 7 << "";
}

void TestWsResponseParser::authenticate()
{
    QFETCH(QString, text);
    QFETCH(int, startCode);
    QFETCH(bool, result);
    QFETCH(int, code);
    QFETCH(QString, token);

    int errorCode = startCode;
    QString gotToken;
    QCOMPARE(wsResponseParser::parseAuthenticate(text, errorCode, gotToken), result);
    QCOMPARE(errorCode, code);
    QCOMPARE(gotToken, token);
}

void TestWsResponseParser::flatReplies_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("value");

    QTest::newRow("count") << "count" << reply(member("COUNT", "42") + member("error_code", "0"))
                           << true << 0 << "42";
    // The -5 and the word keep in this table are the starting values set in flatReplies(), so they
    // mean that nothing was written.
    QTest::newRow("count expired")
        << "count" << reply(member("error_code", "2") + member("COUNT", "42")) << false << 2
        << "-5";
    QTest::newRow("count absent keeps")
        << "count" << reply(member("error_code", "1")) << true << 1 << "-5";
    // A code that is not a number reads as 0, and the count after it is still used.
    QTest::newRow("count abc code")
        << "count" << reply(member("error_code", "abc") + member("COUNT", "3")) << true << 0 << "3";
    QTest::newRow("link") << "link"
                          << reply(member("error_code", "0") + member("url", "http://x/y")) << true
                          << 0 << "http://x/y";
    QTest::newRow("link refused") << "link"
                                  << reply(member("error_code", "2") + member("url", "http://x"))
                                  << false << 2 << "keep";
    QTest::newRow("link failure reads on")
        << "link" << reply(member("error_code", "5") + member("url", "u")) << true << 5 << "u";
    // A status reply passes with 1 but fails with 5, whereas a link reply with 5 still returns
    // true.
    QTest::newRow("status") << "status" << reply(member("error_code", "1")) << true << 1 << "";
    QTest::newRow("status failure")
        << "status" << reply(member("error_code", "5")) << false << 5 << "";
    // Here a missing error_code gives 0, not the 77 the caller started with.
    QTest::newRow("status without code") << "status" << reply(member("x", "y")) << true << 0 << "";
}

void TestWsResponseParser::flatReplies()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(bool, result);
    QFETCH(int, code);
    QFETCH(QString, value);

    int errorCode = 77;
    if (kind == "count") {
        int count = -5;
        QCOMPARE(wsResponseParser::parseCount(text, errorCode, count), result);
        QCOMPARE(QString::number(count), value);
    } else if (kind == "link") {
        QString link = "keep";
        QCOMPARE(wsResponseParser::parseDownloadLink(text, errorCode, link), result);
        QCOMPARE(link, value);
    } else {
        QCOMPARE(wsResponseParser::parseStatus(text, errorCode), result);
    }
    QCOMPARE(errorCode, code);
}

void TestWsResponseParser::appListOrderAndStatus()
{
    AppList list;
    int code = 9;
    // Three status members and two data members must give two apps, in the order of the reply.
    const QString text = reply(okStatus() + nested("12", member("NAME", "Twelve")) +
                               nested("15", member("NAME", "Fifteen")));
    QVERIFY(wsResponseParser::parseAppList(text, Base, code, list.apps));
    QCOMPARE(code, 0);
    QCOMPARE(list.apps.size(), 2);
    QCOMPARE(list.apps.at(0)->id(), QStringLiteral("12"));
    QCOMPARE(list.apps.at(0)->name(), QStringLiteral("Twelve"));
    QCOMPARE(list.apps.at(1)->id(), QStringLiteral("15"));
    QCOMPARE(list.apps.at(1)->kind(), int(VelApp::GlobalKind));
    // Without a parent no other object deletes the app, so the caller must.
    QVERIFY(!list.apps.at(0)->parent());
}

void TestWsResponseParser::statusMemberAfterDataIsAnApp()
{
    AppList list;
    int code = 0;
    // Status names count only ahead of the first data member. After app 12 the name error_code is
    // just another id, and its 3 does not reach code.
    const QString text = reply(nested("12", "") + member("error_code", "3"));
    QVERIFY(wsResponseParser::parseAppList(text, Base, code, list.apps));
    QCOMPARE(code, 0);
    QCOMPARE(list.apps.size(), 2);
    QCOMPARE(list.apps.at(1)->id(), QStringLiteral("error_code"));
}

void TestWsResponseParser::listErrorStopsBeforeData()
{
    AppList list;
    int code = 0;
    // A list gives up on code 3, where authentication with the same code reads on.
    const QString text = reply(member("error_code", "3") + nested("12", member("NAME", "x")));
    QVERIFY(!wsResponseParser::parseAppList(text, Base, code, list.apps));
    QCOMPARE(code, 3);
    QVERIFY(list.apps.isEmpty());
}

void TestWsResponseParser::listWithoutData_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::newRow("empty struct") << reply("") << 0;
    QTest::newRow("status only") << reply(okStatus()) << 0;
    QTest::newRow("no struct") << "<methodResponse><params><param/></params></methodResponse>" << 0;
    // The first child of the root is the empty element a, so the search goes down there and does
    // not reach the struct. The reply counts as one without data.
    QTest::newRow("struct not on first-child path")
        << "<r><a/><params><param><value><struct>" + nested("1", "") +
               "</struct></value></param>"
               "</params></r>"
        << 0;
    QTest::newRow("abc reads as success") << reply(member("error_code", "abc")) << 0;
}

void TestWsResponseParser::listWithoutData()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    AppList list;
    // The rows expect 0, so the parser must overwrite this 5 even when the reply has no
    // error_code.
    int errorCode = 5;
    QVERIFY(wsResponseParser::parseAppList(text, Base, errorCode, list.apps));
    QCOMPARE(errorCode, code);
    QVERIFY(list.apps.isEmpty());
}

void TestWsResponseParser::appFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("NAME") << "NAME"
                          << "Chess"
                          << "name" << QVariant("Chess");
    QTest::newRow("ICON prefixed") << "ICON"
                                   << "/images/a.png"
                                   << "iconPath" << QVariant(Base + "/images/a.png");
    QTest::newRow("EXE_NAME") << "EXE_NAME"
                              << "chess.exe"
                              << "exeName" << QVariant("chess.exe");
    // The whole text is kept as one string, and unlike ICON it gets no base in front.
    QTest::newRow("SCREENSHOT unchanged") << "SCREENSHOT"
                                          << "/a.png[]/b.png"
                                          << "screenshotPaths" << QVariant("/a.png[]/b.png");
    QTest::newRow("PRICE") << "PRICE"
                           << "4.99"
                           << "price" << QVariant(4.99f);
    // A price of 0 marks the app as bought, even with no HAS_BOUGHT field.
    QTest::newRow("PRICE 0 bought") << "PRICE"
                                    << "0"
                                    << "bought" << QVariant(true);
    QTest::newRow("PRICE unreadable") << "PRICE"
                                      << "free"
                                      << "price" << QVariant(0.0f);
    // 1e300 fits a double but not a float, so it ends up like unreadable text and gives 0.
    QTest::newRow("PRICE out of range") << "PRICE"
                                        << "1e300"
                                        << "price" << QVariant(0.0f);
    QTest::newRow("DESCRIPTION") << "DESCRIPTION"
                                 << "A &amp; B &lt;3"
                                 << "description" << QVariant("A & B <3");
    QTest::newRow("VERSION") << "VERSION"
                             << "1.2"
                             << "version" << QVariant("1.2");
    QTest::newRow("RATE 3.5") << "RATE"
                              << "3.5"
                              << "rate" << QVariant(4);
    // The rate is rounded to the nearest whole number: 3.49 gives 3, while 3.5 above gives 4.
    QTest::newRow("RATE 3.49") << "RATE"
                               << "3.49"
                               << "rate" << QVariant(3);
    // 1e300 and nan have no int value, and converting them directly would be undefined in C++, so
    // both must give 0.
    QTest::newRow("RATE huge") << "RATE"
                               << "1e300"
                               << "rate" << QVariant(0);
    QTest::newRow("RATE nan") << "RATE"
                              << "nan"
                              << "rate" << QVariant(0);
    QTest::newRow("USER_RATE") << "USER_RATE"
                               << "2"
                               << "userRate" << QVariant(2);
    QTest::newRow("CATID") << "CATID"
                           << "7"
                           << "categoryId" << QVariant("7");
    QTest::newRow("NUM_OF_DOWNLOAD") << "NUM_OF_DOWNLOAD"
                                     << "1234"
                                     << "downloadCount" << QVariant(1234);
    QTest::newRow("HAS_BOUGHT Y") << "HAS_BOUGHT"
                                  << "Y"
                                  << "bought" << QVariant(true);
    // The flag is case-sensitive: a small y does not count as bought.
    QTest::newRow("HAS_BOUGHT y") << "HAS_BOUGHT"
                                  << "y"
                                  << "bought" << QVariant(false);
    QTest::newRow("HAS_DOWNLOAD Y") << "HAS_DOWNLOAD"
                                    << "Y"
                                    << "downloaded" << QVariant(true);
    QTest::newRow("HAS_DOWNLOAD N") << "HAS_DOWNLOAD"
                                    << "N"
                                    << "downloaded" << QVariant(false);
    QTest::newRow("lower-case name ignored") << "name"
                                             << "x"
                                             << "name" << QVariant(QString());
    // In a list the id comes from the outer member name, so 12 stays and the 99 is dropped.
    QTest::newRow("APPID ignored in lists") << "APPID"
                                            << "99"
                                            << "id" << QVariant("12");
}

void TestWsResponseParser::appFields()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);

    AppList list;
    int code = 0;
    QVERIFY(wsResponseParser::parseAppList(reply(okStatus() + nested("12", member(field, text))),
                                           Base, code, list.apps));
    QCOMPARE(list.apps.size(), 1);
    // The leading colons pick the helper above; a plain property here would be the fetched string.
    QCOMPARE(::property(*list.apps.at(0), property), expected);
}

void TestWsResponseParser::absentFields_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("name") << "name" << QVariant(QString());
    QTest::newRow("icon without base") << "iconPath" << QVariant(QString());
    QTest::newRow("exe") << "exeName" << QVariant(QString());
    QTest::newRow("screenshots") << "screenshotPaths" << QVariant(QString());
    // -1 means that no price was given. It keeps a missing price apart from a free app, since 0
    // would make bought true.
    QTest::newRow("price") << "price" << QVariant(-1.0f);
    QTest::newRow("rate") << "rate" << QVariant(0);
    QTest::newRow("user rate") << "userRate" << QVariant(-1);
    QTest::newRow("date") << "createdDateValid" << QVariant(false);
    QTest::newRow("category") << "categoryId" << QVariant(QString());
    QTest::newRow("downloads") << "downloadCount" << QVariant(0);
    QTest::newRow("bought") << "bought" << QVariant(false);
    QTest::newRow("downloaded") << "downloaded" << QVariant(false);
}

void TestWsResponseParser::absentFields()
{
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    AppList list;
    int code = 0;
    QVERIFY(wsResponseParser::parseAppList(reply(nested("12", member("OTHER", "x"))), Base, code,
                                           list.apps));
    QCOMPARE(list.apps.size(), 1);
    QCOMPARE(::property(*list.apps.at(0), property), expected);
    // An absent icon path stays null: the tile shows the default icon.
    QVERIFY(list.apps.at(0)->iconPath().isNull());
}

void TestWsResponseParser::dataMemberWithoutNestedStruct()
{
    AppList list;
    int code = 0;
    // Each member after the status makes an app, even with plain text or an empty value; then only
    // the id is known and the rest keeps its defaults.
    const QString text =
        reply(okStatus() + member("33", "just text") + "<member><name>34</name><value/></member>");
    QVERIFY(wsResponseParser::parseAppList(text, Base, code, list.apps));
    QCOMPARE(list.apps.size(), 2);
    QCOMPARE(list.apps.at(0)->id(), QStringLiteral("33"));
    QCOMPARE(list.apps.at(0)->name(), QString());
    QCOMPARE(list.apps.at(0)->price(), -1.0f);
    QCOMPARE(list.apps.at(1)->id(), QStringLiteral("34"));
}

void TestWsResponseParser::appInforUserRateRule_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("userRate");
    // For a single app, a missing user rate or -1 is replaced by the rounded rate, 3.5 giving 4; a
    // real rating such as 2 stays.
    QTest::newRow("absent gives rate") << member("RATE", "3.5") << 4;
    QTest::newRow("-1 gives rate") << member("RATE", "3.5") + member("USER_RATE", "-1") << 4;
    QTest::newRow("own rating") << member("RATE", "3.5") + member("USER_RATE", "2") << 2;
}

void TestWsResponseParser::appInforUserRateRule()
{
    QFETCH(QString, fields);
    QFETCH(int, userRate);

    int code = 0;
    VelGlobalApp *raw = nullptr;
    // The fields lie directly in the outer struct here, beside the status, and the id comes from
    // APPID.
    QVERIFY(wsResponseParser::parseAppInfor(
        reply(okStatus() + member("APPID", "13784") + member("VERSION", "2.0") + fields), Base,
        code, raw));
    std::unique_ptr<VelGlobalApp> app(raw);
    QVERIFY(app);
    QCOMPARE(app->id(), QStringLiteral("13784"));
    QCOMPARE(app->version(), QStringLiteral("2.0"));
    QCOMPARE(app->rate(), 4);
    QCOMPARE(app->userRate(), userRate);

    // The same fields in a list give -1 when USER_RATE is absent.
    if (!fields.contains("USER_RATE")) {
        AppList list;
        QVERIFY(wsResponseParser::parseAppList(reply(nested("1", fields)), Base, code, list.apps));
        QCOMPARE(list.apps.at(0)->userRate(), -1);
    }
}

void TestWsResponseParser::appInforWithOnlyStatus()
{
    int code = 0;
    VelGlobalApp *raw = nullptr;
    // A lone error_code is enough to create an app, with its version left empty.
    QVERIFY(wsResponseParser::parseAppInfor(reply(member("error_code", "0")), Base, code, raw));
    std::unique_ptr<VelGlobalApp> app(raw);
    QVERIFY(app);
    QCOMPARE(app->version(), QString());

    // The app above belongs to the unique_ptr, so the pointer is cleared before reuse; otherwise
    // the next check would see the old address.
    raw = nullptr;
    // An empty struct returns true but creates no app, so a caller has to test the pointer as well
    // as the result.
    QVERIFY(wsResponseParser::parseAppInfor(reply(""), Base, code, raw));
    QVERIFY(!raw);
    QVERIFY(!wsResponseParser::parseAppInfor(
        reply(member("error_code", "2") + member("VERSION", "9")), Base, code, raw));
    QCOMPARE(code, 2);
    QVERIFY(!raw);
}

void TestWsResponseParser::laterFieldWins()
{
    AppList list;
    int code = 0;
    // A repeated field is not an error; the last value replaces the earlier one.
    QVERIFY(wsResponseParser::parseAppList(
        reply(nested("1", member("NAME", "first") + member("NAME", "second"))), Base, code,
        list.apps));
    QCOMPARE(list.apps.at(0)->name(), QStringLiteral("second"));
}

void TestWsResponseParser::anyEnvelopeName()
{
    int code = 0;
    int count = 0;
    // The names of the elements on the way to the struct do not matter; each one here is the first
    // child of its parent, and that is enough.
    const QString text = "<?xml version=\"1.0\"?><anything><a><b><c><struct>" +
                         member("COUNT", "8") + "</struct></c></b></a></anything>";
    QVERIFY(wsResponseParser::parseCount(text, code, count));
    QCOMPARE(count, 8);
}

void TestWsResponseParser::categories()
{
    QList<VelCategory *> list;
    int code = 0;
    const QString text = reply(
        okStatus() + nested("3", member("CAT_NAME", "Games") + member("CAT_IMAGE", "/cat/3.png")) +
        nested("4", member("CAT_NAME", "Tools")));
    QVERIFY(wsResponseParser::parseCategories(text, Base, code, list));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0)->id(), QStringLiteral("3"));
    QCOMPARE(list.at(0)->name(), QStringLiteral("Games"));
    QCOMPARE(list.at(0)->iconPath(), Base + "/cat/3.png");
    QCOMPARE(list.at(0)->kind(), int(VelApp::CategoryKind));
    // With no CAT_IMAGE the path is null, not the bare base.
    QVERIFY(list.at(1)->iconPath().isNull());
    qDeleteAll(list);
}

void TestWsResponseParser::unusableReplies_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QString();
    QTest::newRow("garbage") << "<html><body>Bad gateway";
    QTest::newRow("plain text") << "Service unavailable";
    // COUNT is complete here but the document does not end, so the 1 must not be handed out.
    QTest::newRow("unclosed struct") << "<r><params><param><value><struct>" + member("COUNT", "1");
    // Well formed, yet 200000 levels deep; the parser must refuse it and return normally.
    QTest::newRow("deep nesting") << QString("<a>").repeated(200000) +
                                         QString("</a>").repeated(200000);
    QTest::newRow("deep without end") << QString("<value>").repeated(500000);
    // Each entity after the first repeats the one before ten times: a is 10 characters, b 100, c
    // 1000, d 10000 and e 100000, so the four in the value would grow to 400000.
    QTest::newRow("entity expansion")
        << "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">"
           "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
           "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
           "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e "
           "\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
           "<r><struct><member><name>COUNT</name><value>&e;&e;&e;&e;</value></member></struct></r>";
    // The entity points to a file instead of holding text; the reply is refused as a whole.
    QTest::newRow("external entity")
        << "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
           "<r><struct><member><name>COUNT</name><value>&x;</value></member></struct></r>";
    QTest::newRow("undeclared entity")
        << "<r><struct>" + member("COUNT", "&nope;") + "</struct></r>";
    // The value is 17 * 1024 * 1024 = 17825792 characters long, and the reply must be refused
    // although it is well formed.
    QTest::newRow("too large") << "<r><struct>" + member("COUNT", QString(17 * 1024 * 1024, 'x')) +
                                      "</struct></r>";
}

void TestWsResponseParser::unusableReplies()
{
    QFETCH(QString, text);

    // A failed parse must set code and leave count alone, so the two start at 0 and -5.
    int code = 0;
    int count = -5;
    QVERIFY(!wsResponseParser::parseCount(text, code, count));
    QCOMPARE(code, wsResponseParser::TransportFailure);
    QCOMPARE(count, -5);

    // Back to 0, so that TransportFailure must come from this call and not from the one before.
    code = 0;
    QString token = "keep";
    QVERIFY(!wsResponseParser::parseAuthenticate(text, code, token));
    QCOMPARE(code, wsResponseParser::TransportFailure);
    QCOMPARE(token, QStringLiteral("keep"));

    AppList list;
    QVERIFY(!wsResponseParser::parseAppList(text, Base, code, list.apps));
    QCOMPARE(code, wsResponseParser::TransportFailure);
    QVERIFY(list.apps.isEmpty());

    VelGlobalApp *app = nullptr;
    QVERIFY(!wsResponseParser::parseAppInfor(text, Base, code, app));
    QVERIFY(!app);
}

QTEST_GUILESS_MAIN(TestWsResponseParser)
#include "tst_wsresponseparser.moc"
