#include "ws/storeurls.h"

#include <QSettings>
#include <QUrl>
#include <QtTest>

class TestStoreUrls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void fromTheSetting();
    void buyPage_data();
    void buyPage();
    void fileAddressFromPage_data();
    void fileAddressFromPage();
    void isWebAddress_data();
    void isWebAddress();

private:
    QTemporaryDir m_dir;
};

void TestStoreUrls::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QSettings settings("VelStore.ini", QSettings::IniFormat);
    settings.setValue("store/baseUrl", "https://store.test:8443/");
    settings.sync();
}

void TestStoreUrls::cleanupTestCase()
{
    QDir::setCurrent(QDir::tempPath());
}

void TestStoreUrls::fromTheSetting()
{
    QCOMPARE(StoreUrls::baseUrl(), QStringLiteral("https://store.test:8443"));
    QCOMPARE(StoreUrls::serviceUrl(), QStringLiteral("https://store.test:8443/ws/server.php"));
    QCOMPARE(StoreUrls::imageUrl("/a.png"), QStringLiteral("https://store.test:8443/a.png"));
    QCOMPARE(StoreUrls::fileAddressFromPage("<a href='/ws/at.php?file=7'>"),
             QStringLiteral("https://store.test:8443/ws/at.php?file=7"));
}

void TestStoreUrls::buyPage_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("address");
    QTest::newRow("plain") << "3"
                           << "12"
                           << "https://store.test:8443/store/apps/applications/3/?action=BUY&id=12";
    QTest::newRow("empty category") << ""
                                    << "12"
                                    << "https://store.test:8443/store/apps/applications//"
                                       "?action=BUY&id=12";
    QTest::newRow("ids cannot leave the path")
        << "@evil.test/x?#"
        << "1&action=x"
        << "https://store.test:8443/store/apps/applications/%40evil.test%2Fx%3F%23/"
           "?action=BUY&id=1%26action%3Dx";
}

void TestStoreUrls::buyPage()
{
    QFETCH(QString, category);
    QFETCH(QString, app);
    QFETCH(QString, address);
    const QString text = StoreUrls::buyPageUrl(category, app);
    QCOMPARE(text, address);
    const QUrl url(text);
    QCOMPARE(url.scheme(), QStringLiteral("https"));
    QCOMPARE(url.host(), QStringLiteral("store.test"));
    QCOMPARE(url.port(), 8443);
}

void TestStoreUrls::fileAddressFromPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("address");
    const QString base = "http://h:1";
    QTest::newRow("in a link") << "<a href='/ws/at.php?file=abc.zip&k=1'>get</a>"
                               << base + "/ws/at.php?file=abc.zip&k=1";
    QTest::newRow("first of two") << "x'/ws/at.php?file=one' '/ws/at.php?file=two'"
                                  << base + "/ws/at.php?file=one";
    QTest::newRow("at position 0") << "/ws/at.php?file=abc'"
                                   << "";
    QTest::newRow("no closing quote") << "<a href='/ws/at.php?file=abc"
                                      << "";
    QTest::newRow("double quotes only") << "<a href=\"/ws/at.php?file=abc\">"
                                        << "";
    QTest::newRow("absent") << "<html>sorry</html>"
                            << "";
    QTest::newRow("empty page") << ""
                                << "";
}

void TestStoreUrls::fileAddressFromPage()
{
    QFETCH(QString, page);
    QFETCH(QString, address);
    QCOMPARE(StoreUrls::fileAddressFromPage(page, "http://h:1"), address);
}

void TestStoreUrls::isWebAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("web");
    QTest::newRow("http") << "http://h/a.png" << true;
    QTest::newRow("https") << "https://h/a.png" << true;
    QTest::newRow("capitals") << "HTTP://h/a.png" << false;
    QTest::newRow("mixed") << "Https://h/a.png" << false;
    QTest::newRow("resource") << ":/res/01.png" << false;
    QTest::newRow("file") << "C:/Velmor/Apps/12/icon.png" << false;
    QTest::newRow("ftp") << "ftp://h/a" << false;
    QTest::newRow("empty") << "" << false;
}

void TestStoreUrls::isWebAddress()
{
    QFETCH(QString, text);
    QFETCH(bool, web);
    QCOMPARE(StoreUrls::isWebAddress(text), web);
}

QTEST_GUILESS_MAIN(TestStoreUrls)
#include "tst_storeurls.moc"
