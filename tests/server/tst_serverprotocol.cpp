// The server's pure pieces: reading request documents, checking calls,
// composing replies, selecting and paging apps, reading options.

#include "serverclient.h"

#include "catalogue.h"
#include "httpreply.h"
#include "replydocument.h"
#include "requestdocument.h"
#include "serveroptions.h"
#include "servicemethods.h"

#include <QDir>
#include <QtTest>

using namespace velserver;
using servertest::Params;
using servertest::requestDocument;

namespace {

// Puts the items into an otherwise well-formed WS_Logout call, so a test row can spoil one spot
// and leave the rest valid. The items go in unescaped, which lets rows inject markup.
QString wrapStruct(const QString &items)
{
    return QStringLiteral("<methodCall><methodName>WS_Logout</methodName><params><param><value>"
                          "<struct>%1</struct></value></param></params></methodCall>")
        .arg(items);
}

// Neither argument is escaped, so "&x;" reaches the parser as an entity reference. Passing both to
// one arg() call fills them in a single pass: a "%2" inside the name would stay as text.
QString item(const QString &name, const QString &value)
{
    return QStringLiteral("<item><name>%1</name><value><string>%2</string></value></item>")
        .arg(name, value);
}

// Builds a record with a single vote, so the rate given is also the average: a sum of 4.5 over a
// count of 1 is later printed as "4.50".
AppRecord app(const QString &id, const QString &name, const QString &category, double rate,
              qint64 downloads, const QString &created, const QString &description = {})
{
    AppRecord record;
    record.id = id;
    record.name = name;
    record.categoryId = category;
    record.rateSum = rate;
    record.rateCount = 1;
    record.downloads = downloads;
    record.created = QDateTime::fromString(created, Qt::ISODate);
    record.description = description;
    return record;
}

QStringList ids(const QList<AppRecord> &apps)
{
    QStringList list;
    for (const AppRecord &record : apps)
        list << record.id;
    return list;
}

// Built on first use and shared by the tests as a constant; a test that needs changes works on a
// copy. The expected ids in the selection, ranking and paging rows all depend on these four
// records.
const QList<AppRecord> &sampleApps()
{
    static const QList<AppRecord> apps = [] {
        // The values are chosen to collide: apps 2 and 3 tie on rate, 3 and 4 on downloads, and
        // the names mix upper and lower case. Changing one can alter the expected order in several
        // rows.
        QList<AppRecord> list{
            app("1", "Zeta", "7", 3.0, 50, "2013-01-01T00:00:00", "A <b>bold</b> game"),
            app("2", "alpha", "7", 4.5, 10, "2014-01-01T00:00:00", "Note taking"),
            app("3", "Beta Pad", "2", 4.5, 90, "2012-01-01T00:00:00", "Drums & more"),
            app("4", "Gamma", "2", 1.0, 90, "2013-06-01T00:00:00", "Hidden"),
        };
        // Index 3 is app "4". It matches patterns and categories like the others, so its absence
        // from a result can only come from this flag.
        list[3].listed = false;
        return list;
    }();
    return apps;
}

} // namespace

// These tests call the server's functions directly, without a process or a socket. Qt Test pairs
// each slot with the one of the same name ending in _data and runs it once per row.
class TestServerProtocol : public QObject
{
    Q_OBJECT

private slots:
    void readsTheClientsDocument_data();
    void readsTheClientsDocument();
    void refusesMalformedDocuments_data();
    void refusesMalformedDocuments();
    void checksCalls_data();
    void checksCalls();
    void flatReplyShape();
    void dataReplyShape();
    void replyTextIsAsciiAndExact();
    void appFieldsAreUpperCase();
    void selectsByPatternAndCategory_data();
    void selectsByPatternAndCategory();
    void ranks_data();
    void ranks();
    void pages_data();
    void pages();
    void readsOptions_data();
    void readsOptions();
    void refusesBadOptions_data();
    void refusesBadOptions();
    void contentDispositionQuotesSafely_data();
    void contentDispositionQuotesSafely();
};

// The rows cover what a round trip could lose: empty values, characters that need escaping in XML,
// and letters outside ASCII.
void TestServerProtocol::readsTheClientsDocument_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<Params>("params");
    QTest::newRow("logout") << "WS_Logout" << Params{{"userid", "u"}, {"token", "t"}};
    QTest::newRow("search, empty values")
        << "WS_SearchApps" << Params{{"userid", "demo"}, {"pattern", ""}, {"catid", ""},
                                     {"from", "11"},     {"to", "20"},    {"token", "abc"}};
    QTest::newRow("markup in a value")
        << "WS_SearchAppsCount"
        << Params{{"userid", "demo"}, {"pattern", "a&b<c>"}, {"catid", ""}, {"token", "t"}};
    // The bytes 0xE9 and 0xE4 are single characters in Latin-1 but not valid UTF-8 in this
    // position, so a reader that assumed UTF-8 would garble both values.
    QTest::newRow("latin-1 text") << "WS_Authenticate"
                                  << Params{{"userid", QString::fromLatin1("jos\xe9")},
                                            {"password", QString::fromLatin1("p\xe4ss")}};
}

void TestServerProtocol::readsTheClientsDocument()
{
    QFETCH(QString, method);
    QFETCH(Params, params);
    // The bytes as they go over the wire (Latin-1), read back as the server does.
    const QByteArray wire = requestDocument(method, params).toLatin1();
    const RequestParse parse = parseRequestDocument(QString::fromLatin1(wire));
    QVERIFY2(parse.ok, qPrintable(parse.error));
    QCOMPARE(parse.document.method, method);
    // Compares the complete parameter list, so names, values and their order must all survive.
    QCOMPARE(parse.document.params, params);
}

void TestServerProtocol::refusesMalformedDocuments_data()
{
    QTest::addColumn<QString>("text");
    // The items of a complete logout call. Rows built on them are sound except for the one defect
    // their label names.
    const QString logout = item("userid", "u") + item("token", "t");
    QTest::newRow("empty") << QString();
    QTest::newRow("not xml") << "hello";
    // Dropping the last five characters, "Call>", leaves the text ending in "</method", so the
    // root element is never closed.
    QTest::newRow("unclosed") << wrapStruct(logout).chopped(5);
    QTest::newRow("other root") << QStringLiteral("<call/>");
    // The document stays well-formed XML here; it is refused because the reader accepts no
    // attribute in this place.
    QTest::newRow("attribute") << wrapStruct(logout).replace("<struct>", "<struct a=\"1\">");
    QTest::newRow("stray text") << wrapStruct(logout).replace("<params>", "<params>x");
    QTest::newRow("value without string")
        << wrapStruct("<item><name>userid</name><value>u</value></item>");
    QTest::newRow("item without value") << wrapStruct("<item><name>userid</name></item>");
    QTest::newRow("element in a name")
        << wrapStruct("<item><name><b>userid</b></name><value><string>u</string></value></item>");
    // Only the closing tag of the single parameter is replaced: "</params>" does not contain
    // "</param>", since an "s" comes before its ">".
    QTest::newRow("two params") << wrapStruct(logout).replace("</param>",
                                                              "</param><param></param>");
    // The entity is declared but never used, so it is the DTD alone that makes the difference to
    // an acceptable call.
    QTest::newRow("dtd") << "<!DOCTYPE methodCall [<!ENTITY x \"y\">]>" + wrapStruct(logout);
    // XML predefines only five entities, such as &amp; and &lt;, so &x; has no meaning without a
    // declaration.
    QTest::newRow("undeclared entity") << wrapStruct(item("userid", "&x;") + item("token", "t"));
    QTest::newRow("content after the root") << wrapStruct(logout) + "<more/>";
}

// A refusal must come with a reason: a false ok together with an empty error would fail here.
void TestServerProtocol::refusesMalformedDocuments()
{
    QFETCH(QString, text);
    const RequestParse parse = parseRequestDocument(text);
    QVERIFY(!parse.ok);
    QVERIFY(!parse.error.isEmpty());
}

// Only the first row is acceptable. The document has already been parsed at this stage, so these
// rows are about the method name and its parameters, not about XML.
void TestServerProtocol::checksCalls_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<Params>("params");
    QTest::addColumn<bool>("accepted");
    // checksCalls() reads rate from accepted calls and expects 4, so a further accepted row would
    // need the same parameter and value.
    QTest::newRow("complete")
        << "WS_UpdateRate" << Params{{"userid", "u"}, {"appid", "1"}, {"rate", "4"}, {"token", "t"}}
        << true;
    QTest::newRow("unknown method") << "WS_Nothing" << Params{} << false;
    QTest::newRow("method name case")
        << "WS_GetCategories" << Params{{"userid", "u"}, {"token", "t"}} << false;
    QTest::newRow("missing parameter") << "WS_Logout" << Params{{"userid", "u"}} << false;
    QTest::newRow("extra parameter")
        << "WS_Logout" << Params{{"userid", "u"}, {"token", "t"}, {"more", "x"}} << false;
    // Both names are right and both are present; the order alone makes the call invalid.
    QTest::newRow("wrong order") << "WS_Logout" << Params{{"token", "t"}, {"userid", "u"}} << false;
    // Parameter names are checked, not just their number and position: the other ranked rows use
    // categoryid in this place.
    QTest::newRow("catid for a ranked list")
        << "WS_GetNewestApp"
        << Params{{"userid", "u"}, {"catid", ""}, {"from", "1"}, {"to", "10"}, {"token", "t"}}
        << false;
    // A leading sign is refused for an integer, so negative numbers cannot get in this way.
    QTest::newRow("integer with sign")
        << "WS_UpdateRate"
        << Params{{"userid", "u"}, {"appid", "1"}, {"rate", "-1"}, {"token", "t"}} << false;
    // An empty from is refused instead of being read as zero.
    QTest::newRow("integer empty")
        << "WS_GetTopRatedApp"
        << Params{{"userid", "u"}, {"categoryid", ""}, {"from", ""}, {"to", "10"}, {"token", "t"}}
        << false;
    // 99999999999 has eleven digits and exceeds 2147483647, the largest 32-bit signed value. It
    // must be refused, not wrapped into some other page limit.
    QTest::newRow("integer too long") << "WS_GetTopRatedApp"
                                      << Params{{"userid", "u"},
                                                {"categoryid", ""},
                                                {"from", "1"},
                                                {"to", "99999999999"},
                                                {"token", "t"}}
                                      << false;
}

void TestServerProtocol::checksCalls()
{
    QFETCH(QString, method);
    QFETCH(Params, params);
    QFETCH(bool, accepted);
    const CallCheck check = checkServiceCall({method, params});
    QCOMPARE(check.ok, accepted);
    // The error text is empty exactly when the call is accepted, so both fields always tell the
    // same story.
    QCOMPARE(check.error.isEmpty(), accepted);
    if (accepted)
        QCOMPARE(check.call.integer("rate"), 4);
}

// Composes a reply and reads it back with the test client's parser. The status has to come before
// COUNT, and the number travels as text.
void TestServerProtocol::flatReplyShape()
{
    const servertest::ServiceReply reply = servertest::parseReply(
        composeFlatReply(0, {}, {{QStringLiteral("COUNT"), QStringLiteral("25")}}));
    QVERIFY(reply.hasStruct);
    QVERIFY(reply.statusFirst());
    QCOMPARE(reply.errorCode(), 0);
    QCOMPARE(reply.value("COUNT"), QStringLiteral("25"));
}

void TestServerProtocol::dataReplyShape()
{
    // Each record becomes a member named by its id, here "12" and "15". The reader must see them
    // in the order given, since a ranked list would otherwise lose its ranking.
    const QByteArray text = composeDataReply(
        0, {},
        {DataMember::record("12", {{"NAME", "A"}}), DataMember::record("15", {{"NAME", "B"}})});
    const servertest::ServiceReply reply = servertest::parseReply(text);
    QVERIFY(reply.statusFirst());
    QCOMPARE(reply.dataNames(), QStringList({"12", "15"}));
    QCOMPARE(reply.data().at(1).fields.value("NAME"), QStringLiteral("B"));
}

void TestServerProtocol::replyTextIsAsciiAndExact()
{
    // Mixes an accented letter, a symbol outside Latin-1, text that looks like markup, and a
    // control character. The visible text must come back unchanged, so "&amp;" stays five
    // characters, while U+0001 is dropped because XML 1.0 cannot carry it.
    const QString name = QString::fromUtf8("Caf\u00e9 \u2603 <b>&amp;</b>\x01");
    const QByteArray text = composeFlatReply(0, name);
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // a plain comparison with 0x80.
    for (const char c : text)
        QVERIFY(uchar(c) < 0x80);
    // Read byte by byte as Latin-1, as the client does.
    QCOMPARE(servertest::parseReply(text).errorMessage(),
             QString::fromUtf8("Caf\u00e9 \u2603 <b>&amp;</b>"));
}

void TestServerProtocol::appFieldsAreUpperCase()
{
    // A copy of app "2", so setting the price leaves the shared samples untouched.
    AppRecord record = sampleApps().at(1);
    record.priceCents = 0;
    UserState user;
    // The user has a rating and nothing else: no purchase and no download is recorded.
    user.rates.insert(record.id, 3);
    const ReplyFields fields = appFields(record, user);
    QHash<QString, QString> byName;
    for (const auto &[name, value] : fields) {
        QCOMPARE(name, name.toUpper());
        byName.insert(name, value);
    }
    QCOMPARE(byName.value("PRICE"), QStringLiteral("0"));
    // The price of 0 is what makes this "Y", as the user state holds no purchase. HAS_DOWNLOAD
    // stays "N", so being free does not count as having been downloaded.
    QCOMPARE(byName.value("HAS_BOUGHT"), QStringLiteral("Y"));
    QCOMPARE(byName.value("HAS_DOWNLOAD"), QStringLiteral("N"));
    QCOMPARE(byName.value("USER_RATE"), QStringLiteral("3"));
    // 4.5 over one vote, written with two decimals. It is the app's average and independent of the
    // 3 this user gave.
    QCOMPARE(byName.value("RATE"), QStringLiteral("4.50"));
    // The client's own pattern reads the date back.
    const QDateTime read =
        QDateTime::fromString(byName.value("CREATED_DATE"), QString::fromLatin1(CreatedDateFormat));
    // Compares the date only; the time of day is not checked here.
    QCOMPARE(read.date(), QDate(2014, 1, 1));
}

// The expected ids stand in sample order, because selecting filters without sorting. An empty
// pattern or category sets no limit.
void TestServerProtocol::selectsByPatternAndCategory_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("everything listed") << ""
                                       << "" << QStringList{"1", "2", "3"};
    // "PAD" finds "Beta Pad", so letter case is ignored.
    QTest::newRow("name, any case") << "PAD"
                                    << "" << QStringList{"3"};
    QTest::newRow("description") << "note"
                                 << "" << QStringList{"2"};
    // Matches the plain "&" in "Drums & more": descriptions are searched as text, not in an
    // escaped form.
    QTest::newRow("ampersand") << "&"
                               << "" << QStringList{"3"};
    // App 1 is described as "A <b>bold</b> game". Tags are left out of the search, so "<b>" finds
    // nothing, while "bold" in the next row finds the app.
    QTest::newRow("markup is not text") << "<b>"
                                        << "" << QStringList{};
    QTest::newRow("text inside markup") << "bold"
                                        << "" << QStringList{"1"};
    QTest::newRow("category") << ""
                              << "7" << QStringList{"1", "2"};
    // All four names contain an "a", but category "2" leaves only apps 3 and 4, and 4 is unlisted.
    // Both conditions must hold together.
    QTest::newRow("pattern in category") << "a"
                                         << "2" << QStringList{"3"};
    // A category that does not exist gives an empty list; it does not fall back to all apps.
    QTest::newRow("unknown category") << ""
                                      << "99" << QStringList{};
    QTest::newRow("unlisted never shows") << "Hidden"
                                          << "" << QStringList{};
}

void TestServerProtocol::selectsByPatternAndCategory()
{
    QFETCH(QString, pattern);
    QFETCH(QString, category);
    QFETCH(QStringList, expected);
    QCOMPARE(ids(selectApps(sampleApps(), pattern, category)), expected);
}

// App 4 is filtered out before ranking. By name the order is alpha, Beta Pad, Zeta, which needs a
// comparison that ignores case: by character code, "alpha" would come last.
void TestServerProtocol::ranks_data()
{
    QTest::addColumn<int>("ranking");
    QTest::addColumn<QStringList>("expected");
    // Ties in rate go to downloads, then to the name.
    QTest::newRow("name") << int(Ranking::ByName) << QStringList{"2", "3", "1"};
    // Apps 3 and 2 both have 4.5, so 90 downloads against 10 put app 3 first; app 1 follows with
    // 3.0.
    QTest::newRow("rating") << int(Ranking::ByRating) << QStringList{"3", "2", "1"};
    QTest::newRow("downloads") << int(Ranking::ByDownloads) << QStringList{"3", "1", "2"};
    // Sorted by creation date, latest first: 2014, 2013, 2012.
    QTest::newRow("newest") << int(Ranking::Newest) << QStringList{"2", "1", "3"};
}

void TestServerProtocol::ranks()
{
    QFETCH(int, ranking);
    QFETCH(QStringList, expected);
    // selectApps returns a list of its own, which rankApps then sorts in place through the
    // pointer. The shared samples keep their order for later rows.
    QList<AppRecord> apps = selectApps(sampleApps(), {}, {});
    rankApps(&apps, Ranking(ranking));
    QCOMPARE(ids(apps), expected);
}

// Positions count from 1 and both ends are included. The three listed apps are paged in sample
// order, so position and id are the same number here.
void TestServerProtocol::pages_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("first") << 1 << 2 << QStringList{"1", "2"};
    QTest::newRow("inclusive single") << 2 << 2 << QStringList{"2"};
    // An end beyond the list is cut back: 3 to 10 gives only the third app.
    QTest::newRow("past the end") << 3 << 10 << QStringList{"3"};
    QTest::newRow("beyond") << 4 << 10 << QStringList{};
    // A start of 0 gives an empty page. It is not moved up to 1, which would have returned apps 1
    // and 2.
    QTest::newRow("zero-based is refused") << 0 << 2 << QStringList{};
    QTest::newRow("descending") << 3 << 1 << QStringList{};
}

void TestServerProtocol::pages()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, expected);
    QCOMPARE(ids(pageOf(selectApps(sampleApps(), {}, {}), from, to)), expected);
}

// The check column lists key=value facts separated by spaces. A row names only the facts it is
// about; the others are not looked at.
void TestServerProtocol::readsOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("check");
    QTest::newRow("defaults") << QStringList{} << "port=8080 idle=1800 version=1.0.0.10b parent=0";
    QTest::newRow("ephemeral port") << QStringList{"--port", "0"} << "port=0";
    // The option may be repeated and the codes add up. The expected text is in alphabetical order,
    // not in the order given, because readsOptions() sorts the entries.
    QTest::newRow("forced errors")
        << QStringList{"--force-error", "WS_SearchApps=4", "--force-error", "WS_Logout=2"}
        << "forced=WS_Logout:2,WS_SearchApps:4";
    // The suffix M counts in units of 1024 * 1024 bytes: 3 * 1048576 = 3145728.
    QTest::newRow("extra file") << QStringList{"--extra-file", "bench.bin:3M"}
                                << "extra=bench.bin:3145728";
    // Dropping after 0 bytes is a valid setting, whereas a rate of 0 is among the refused options.
    QTest::newRow("transfer") << QStringList{"--drop-after-bytes",   "0",
                                             "--rate-bytes-per-sec", "1000",
                                             "--latency-ms",         "5"}
                              << "drop=0 rate=1000 latency=5";
    QTest::newRow("exit with parent") << QStringList{"--exit-with-parent"} << "parent=1";
    // With no --files-dir given, the files folder is placed in the database file's own folder.
    QTest::newRow("files beside the database")
        << QStringList{"--db", "/tmp/x/store.db"} << "files=/tmp/x/velstore-files";
    QTest::newRow("sqlite address") << QStringList{"--database", "sqlite:/tmp/y/s.db"}
                                    << "database=sqlite:/tmp/y/s.db files=/tmp/y/velstore-files";
    // A PostgreSQL address names no local folder to sit beside, so the files folder falls back to
    // the current directory. The expected text is therefore put together at run time.
    QTest::newRow("postgresql address")
        << QStringList{"--database", "postgresql://store@127.0.0.1:5433/velstore"}
        << "database=postgresql://store@127.0.0.1:5433/velstore files=" +
               QDir::current().filePath("velstore-files");
    // No database option is given here, so the last fact also checks the default address.
    QTest::newRow("workers and newer versions")
        << QStringList{"--workers", "2", "--newer-versions", "13505,13509"}
        << "workers=2 newer=13505,13509 database=sqlite:velstore-server.db";
}

void TestServerProtocol::readsOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, check);
    const ParsedOptions parsed = parseServerOptions(arguments);
    QVERIFY2(parsed.ok, qPrintable(parsed.error));
    const ServerOptions &o = parsed.options;
    QStringList forced;
    for (auto it = o.forcedErrors.cbegin(); it != o.forcedErrors.cend(); ++it)
        forced << it.key() + ':' + QString::number(it.value());
    // Sorting makes the joined text independent of the order in which the container hands out its
    // entries.
    forced.sort();
    // Turns the options into text under the keys used by the check column. The effective files
    // folder and worker count are the values after defaults are applied, not the raw input.
    const QHash<QString, QString> facts{
        {"port", QString::number(o.port)},
        {"idle", QString::number(o.sessionIdleSeconds)},
        {"version", o.clientVersion},
        {"forced", forced.join(',')},
        {"extra", o.extraFileName + ':' + QString::number(o.extraFileSize)},
        {"drop", QString::number(o.dropAfterBytes)},
        {"rate", QString::number(o.rateBytesPerSecond)},
        {"latency", QString::number(o.latencyMs)},
        {"files", o.effectiveFilesDir()},
        {"parent", QString::number(o.exitWithParent)},
        {"database", o.database().describe()},
        {"workers", QString::number(o.effectiveWorkers())},
        {"newer", o.newerVersions.join(',')},
    };
    for (const QString &fact : check.split(' ')) {
        // Takes the part before the first "=", so "port=8080" gives "port". An unknown key looks
        // up an empty string and fails the comparison, so a misspelt fact cannot pass unnoticed.
        const QString key = fact.section('=', 0, 0);
        QCOMPARE(key + '=' + facts.value(key), fact);
    }
}

void TestServerProtocol::refusesBadOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Port numbers end at 65535.
    QTest::newRow("port too big") << QStringList{"--port", "70000"};
    QTest::newRow("port not a number") << QStringList{"--port", "x"};
    QTest::newRow("unknown option") << QStringList{"--colour"};
    QTest::newRow("stray argument") << QStringList{"serve"};
    QTest::newRow("forced error for an unknown method") << QStringList{"--force-error", "WS_X=4"};
    QTest::newRow("forced error without code") << QStringList{"--force-error", "WS_Logout"};
    // The extra file's name must be a plain file name. This row and the next refuse a parent
    // folder and a subfolder, which keeps the file from being placed elsewhere.
    QTest::newRow("extra file climbing") << QStringList{"--extra-file", "../x:10"};
    QTest::newRow("extra file with folder") << QStringList{"--extra-file", "a/b:10"};
    QTest::newRow("extra file size") << QStringList{"--extra-file", "a.bin:lots"};
    QTest::newRow("zero rate") << QStringList{"--rate-bytes-per-sec", "0"};
    QTest::newRow("negative drop") << QStringList{"--drop-after-bytes", "-1"};
    QTest::newRow("zero idle") << QStringList{"--session-idle-seconds", "0"};
    QTest::newRow("empty version") << QStringList{"--client-version", ""};
    // Either option is fine alone, but both choose the database, so giving them together is
    // refused instead of letting one win.
    QTest::newRow("two databases") << QStringList{"--db", "a.db", "--database", "sqlite:b.db"};
    QTest::newRow("unknown database") << QStringList{"--database", "mysql://u@h/d"};
    // The same kind of address is accepted without a password in readsOptions_data(). Command
    // lines can often be seen by other users of a machine.
    QTest::newRow("password in the address")
        << QStringList{"--database", "postgresql://u:secret@h/d"};
    QTest::newRow("no workers") << QStringList{"--workers", "0"};
    // The trailing comma leaves an empty last id, which makes the whole list invalid even though
    // 13505 is fine.
    QTest::newRow("newer version of no id") << QStringList{"--newer-versions", "13505,"};
    QTest::newRow("newer version of a word") << QStringList{"--newer-versions", "BrainPad"};
}

// Parsing reports failure through its result and does not end the process, so a caller can print
// the error and choose the exit code.
void TestServerProtocol::refusesBadOptions()
{
    QFETCH(QStringList, arguments);
    const ParsedOptions parsed = parseServerOptions(arguments);
    QVERIFY(!parsed.ok);
    QVERIFY(!parsed.error.isEmpty());
}

void TestServerProtocol::contentDispositionQuotesSafely_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("plain") << "PuzzleBox-1.2.0.zip"
                           << QByteArray("attachment; filename=\"PuzzleBox-1.2.0.zip\"");
    QTest::newRow("space kept") << "Puzzle Box.exe"
                                << QByteArray("attachment; filename=\"Puzzle Box.exe\"");
    // A quote would end the quoted file name early, and a slash would read as a path. Each is
    // replaced by one underscore: a"b/c.zip becomes a_b_c.zip.
    QTest::newRow("quote and slash")
        << "a\"b/c.zip" << QByteArray("attachment; filename=\"a_b_c.zip\"");
    // Carriage return and line feed are replaced one by one, hence two underscores. Left in, they
    // would end the header line and let the rest of the name pass as a new header.
    QTest::newRow("line break") << "a\r\nb" << QByteArray("attachment; filename=\"a__b\"");
}

void TestServerProtocol::contentDispositionQuotesSafely()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);
    QCOMPARE(contentDisposition(name), expected);
}

QTEST_GUILESS_MAIN(TestServerProtocol)
#include "tst_serverprotocol.moc"
