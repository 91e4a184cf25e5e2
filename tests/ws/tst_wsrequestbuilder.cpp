/*
 * Checks the text that the request builder produces, without sending anything. A data table pairs
 * each built document with its method name and the names and values it should contain; the
 * expected text is then assembled here independently and compared as a whole. Another test fixes a
 * few lines as literals, so the layout is not judged by the helper alone. The last one puts markup
 * into a value and reads the document back with an XML parser to show that the value stays plain
 * text.
 */
#include "ws/wsrequestbuilder.h"

#include <QDomDocument>
#include <QtTest>

namespace {
// The expected document, written out line by line.
QString expectedDocument(const QString &method, const QStringList &names, const QStringList &values)
{
    QString text = QStringLiteral("<methodCall>\n"
                                  "    <methodName>%1</methodName>\n"
                                  "    <params>\n"
                                  "        <param>\n"
                                  "            <value>\n"
                                  "                <struct>\n")
                       .arg(method);
    // values is indexed by the position in names, so both lists must have the same length. Values
    // go in unescaped, so this helper suits only rows without markup characters.
    for (int i = 0; i < names.size(); ++i) {
        text += QStringLiteral("                    <item>\n"
                               "                        <name>%1</name>\n"
                               "                        <value>\n"
                               "                            <string>%2</string>\n"
                               "                        </value>\n"
                               "                    </item>\n")
                    .arg(names.at(i), values.at(i));
    }
    text += QStringLiteral("                </struct>\n"
                           "            </value>\n"
                           "        </param>\n"
                           "    </params>\n"
                           "</methodCall>");
    return text;
}
} // namespace

class TestWsRequestBuilder : public QObject
{
    Q_OBJECT
private slots:
    void documents_data();
    void documents();
    void logoutLiteral();
    void markupInValuesStaysCharacterData_data();
    void markupInValuesStaysCharacterData();
};

void TestWsRequestBuilder::documents_data()
{
    // QFETCH finds columns by name and type, and a row must stream its cells in the order declared
    // here.
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("values");

    using B = wsRequestBuilder;
    QTest::newRow("WS_Authenticate")
        << B::WS_Authenticate("alice", "s3cret") << "WS_Authenticate"
        << QStringList{"userid", "password"} << QStringList{"alice", "s3cret"};
    QTest::newRow("WS_Logout") << B::WS_Logout("u", "t") << "WS_Logout"
                               << QStringList{"userid", "token"} << QStringList{"u", "t"};
    // An empty pattern is still written as an item with an empty string, not left out.
    QTest::newRow("WS_BoughtAppsCount")
        << B::WS_BoughtAppsCount("u", "", "tok") << "WS_BoughtAppsCount"
        << QStringList{"userid", "pattern", "token"} << QStringList{"u", "", "tok"};
    QTest::newRow("WS_BoughtApps") << B::WS_BoughtApps("u", "p", 21, 30, "tok") << "WS_BoughtApps"
                                   << QStringList{"userid", "pattern", "from", "to", "token"}
                                   << QStringList{"u", "p", "21", "30", "tok"};
    // Here token stands before os and bits, while the other documents that carry one end with it.
    QTest::newRow("WS_GenDownloadLink")
        << B::WS_GenDownloadLink("u", "42", "tok", "Windows 95", "32-bit Operating SysTem")
        << "WS_GenDownloadLink" << QStringList{"userid", "appid", "token", "os", "bits"}
        << QStringList{"u", "42", "tok", "Windows 95", "32-bit Operating SysTem"};
    // The two search operations name the category catid; the top-rated, top-downloaded and newest
    // lists below name it categoryid.
    QTest::newRow("WS_SearchAppsCount")
        << B::WS_SearchAppsCount("u", "chess", "7", "tok") << "WS_SearchAppsCount"
        << QStringList{"userid", "pattern", "catid", "token"}
        << QStringList{"u", "chess", "7", "tok"};
    QTest::newRow("WS_SearchApps")
        << B::WS_SearchApps("u", "", "", 11, 20, "tok") << "WS_SearchApps"
        << QStringList{"userid", "pattern", "catid", "from", "to", "token"}
        << QStringList{"u", "", "", "11", "20", "tok"};
    QTest::newRow("WS_Getcategories") << B::WS_Getcategories("u", "tok") << "WS_Getcategories"
                                      << QStringList{"userid", "token"} << QStringList{"u", "tok"};
    QTest::newRow("WS_GetTopRatedApp")
        << B::WS_GetTopRatedApp("u", "3", 1, 10, "tok") << "WS_GetTopRatedApp"
        << QStringList{"userid", "categoryid", "from", "to", "token"}
        << QStringList{"u", "3", "1", "10", "tok"};
    QTest::newRow("WS_GetTopDownloadedApp")
        << B::WS_GetTopDownloadedApp("u", "", 1, 10, "tok") << "WS_GetTopDownloadedApp"
        << QStringList{"userid", "categoryid", "from", "to", "token"}
        << QStringList{"u", "", "1", "10", "tok"};
    QTest::newRow("WS_GetNewestApp")
        << B::WS_GetNewestApp("u", "9", 101, 110, "tok") << "WS_GetNewestApp"
        << QStringList{"userid", "categoryid", "from", "to", "token"}
        << QStringList{"u", "9", "101", "110", "tok"};
    QTest::newRow("WS_GetAppInfor")
        << B::WS_GetAppInfor("u", "13784", "tok") << "WS_GetAppInfor"
        << QStringList{"userid", "appid", "token"} << QStringList{"u", "13784", "tok"};
    QTest::newRow("WS_UpdateRate")
        << B::WS_UpdateRate("u", "42", 4, "tok") << "WS_UpdateRate"
        << QStringList{"userid", "appid", "rate", "token"} << QStringList{"u", "42", "4", "tok"};
    // The sign must be kept: -1 is written as it stands.
    QTest::newRow("negative number")
        << B::WS_UpdateRate("u", "42", -1, "tok") << "WS_UpdateRate"
        << QStringList{"userid", "appid", "rate", "token"} << QStringList{"u", "42", "-1", "tok"};
}

void TestWsRequestBuilder::documents()
{
    QFETCH(QString, document);
    QFETCH(QString, method);
    QFETCH(QStringList, names);
    QFETCH(QStringList, values);

    QCOMPARE(document, expectedDocument(method, names, values));
    // Six lines open the document, five close it and each member takes six, so two members give 11
    // + 6 * 2 = 23 lines.
    QCOMPARE(document.split(QLatin1Char('\n')).size(), 11 + 6 * names.size());
    QVERIFY(!document.endsWith(QLatin1Char('\n')));
    QVERIFY(!document.startsWith(QLatin1String("<?xml")));
}

void TestWsRequestBuilder::logoutLiteral()
{
    const QString document = wsRequestBuilder::WS_Logout("u", "t");
    const QStringList lines = document.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 23);
    // Indexes 0 to 5 open the document and the first item fills 6 to 11, so its name is at 7 and
    // its string at 9. The second item starts at 12, which puts its string at 15.
    QCOMPARE(lines.at(7), QString(24, ' ') + "<name>userid</name>");
    QCOMPARE(lines.at(9), QString(28, ' ') + "<string>u</string>");
    QCOMPARE(lines.at(15), QString(28, ' ') + "<string>t</string>");
    QCOMPARE(lines.last(), QStringLiteral("</methodCall>"));
}

void TestWsRequestBuilder::markupInValuesStaysCharacterData_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("written");
    QTest::newRow("ampersand") << "rock & roll"
                               << "rock &amp; roll";
    QTest::newRow("less-than") << "a<b"
                               << "a&lt;b";
    QTest::newRow("greater-than") << "a>b"
                                  << "a&gt;b";
    // Written raw, these tags would close the item early and break the structure of the document.
    QTest::newRow("closing tags") << "</string></value></item><item>"
                                  << "&lt;/string&gt;&lt;/value&gt;&lt;/item&gt;&lt;item&gt;";
    // Text that already looks like an entity is escaped once more, so the reader gets back the
    // same five characters.
    QTest::newRow("entity text") << "&amp;"
                                 << "&amp;amp;";
    // XML forbids this sequence in character data; escaping the greater-than sign avoids it.
    QTest::newRow("cdata end") << "]]>"
                               << "]]&gt;";
    QTest::newRow("quotes unchanged") << "\"it's\""
                                      << "\"it's\"";
    // The builder returns a QString, so Cyrillic letters must still be intact at this point.
    QTest::newRow("non-Latin-1 unchanged")
        << QString::fromUtf8("шахматы") << QString::fromUtf8("шахматы");
}

void TestWsRequestBuilder::markupInValuesStaysCharacterData()
{
    QFETCH(QString, pattern);
    QFETCH(QString, written);

    const QString document = wsRequestBuilder::WS_BoughtAppsCount("u", pattern, "t");
    // pattern is the second member, so its string is at index 15, as in the logout document.
    QCOMPARE(document.split('\n').at(15), QString(28, ' ') + "<string>" + written + "</string>");

    QDomDocument dom;
    QVERIFY(dom.setContent(document));
    const QDomNodeList items = dom.elementsByTagName("item");
    // The three are userid, pattern and token; a value that broke out of its element would upset
    // this count or the parsing before it.
    QCOMPARE(items.size(), 3);
    QCOMPARE(items.at(1).firstChildElement("value").firstChildElement("string").text(), pattern);
    QCOMPARE(dom.elementsByTagName("param").size(), 1);
}

// QTEST_GUILESS_MAIN runs the tests with a QCoreApplication, so no display is needed. The moc file
// is included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestWsRequestBuilder)
#include "tst_wsrequestbuilder.moc"
