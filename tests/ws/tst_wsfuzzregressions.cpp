// Inputs the fuzz targets found faults with, kept as ordinary tests.
#include "ws/wsinteraction.h"
#include "ws/wsrequestbuilder.h"

#include <QDomDocument>
#include <QtTest>

class TestWsFuzzRegressions : public QObject
{
    Q_OBJECT
private slots:
    void controlCharactersKeepTheDocumentWellFormed_data();
    void controlCharactersKeepTheDocumentWellFormed();
};

void TestWsFuzzRegressions::controlCharactersKeepTheDocumentWellFormed_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("readBack");

    QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << "a?b";
    QTest::newRow("escape and bell") << QStringLiteral("\x1b[1m\a") << "?[1m?";
    QTest::newRow("carriage return") << QStringLiteral("a\r\nb\rc") << "a\r\nb\rc";
    QTest::newRow("tab and line feed") << QStringLiteral("a\tb\nc") << "a\tb\nc";
}

// A control character in a value made the whole request unreadable, and a
// carriage return came back as a line feed.
void TestWsFuzzRegressions::controlCharactersKeepTheDocumentWellFormed()
{
    QFETCH(QString, value);
    QFETCH(QString, readBack);

    const QString document = wsRequestBuilder::WS_Authenticate(QStringLiteral("u"), value);
    const QString wire = QString::fromLatin1(wsInteraction::toLatin1Body(document));
    QDomDocument dom;
    QString error;
    QVERIFY2(dom.setContent(wire, &error), qPrintable(error));
    const QDomNodeList strings = dom.elementsByTagName(QStringLiteral("string"));
    QCOMPARE(strings.size(), 2);
    QCOMPARE(strings.at(1).toElement().text(), readBack);
}

QTEST_GUILESS_MAIN(TestWsFuzzRegressions)
#include "tst_wsfuzzregressions.moc"
