#include "ws/servicefailure.h"

#include <QtTest>

// Declared before any use, or an optimised build sees the type first undeclared.
Q_DECLARE_METATYPE(ServiceFailure)

class TestServiceFailure : public QObject
{
    Q_OBJECT
private slots:
    void causeLines_data()
    {
        QTest::addColumn<ServiceFailure>("failure");
        QTest::addColumn<QString>("message");
        const QString sentence = QStringLiteral("Error! Problem occurs when requesting data!");
        QTest::newRow("none") << ServiceFailure::none() << sentence;
        QTest::newRow("no answer")
            << ServiceFailure::noAnswer(QStringLiteral("http://127.0.0.1:8080"))
            << sentence + "\nThe store did not answer (http://127.0.0.1:8080).";
        QTest::newRow("status") << ServiceFailure::httpStatus(503)
                                << sentence + "\nThe store answered with HTTP status 503.";
        QTest::newRow("not understood") << ServiceFailure::notUnderstood()
                                        << sentence + "\nThe store's reply was not understood.";
    }

    void causeLines()
    {
        QFETCH(ServiceFailure, failure);
        QFETCH(QString, message);
        QCOMPARE(
            failure.messageUnder(QStringLiteral("Error! Problem occurs when requesting data!")),
            message);
    }

    void shownAddressKeepsNoSecret_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "http://store.test:81"
                               << "http://store.test:81";
        QTest::newRow("user and password") << "https://user:secret@store.test/base?token=abc"
                                           << "https://store.test";
        QTest::newRow("no host") << "not an address"
                                 << "";
    }

    void shownAddressKeepsNoSecret()
    {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        QCOMPARE(ServiceFailure::shownAddress(url), shown);
        const QString line = ServiceFailure::noAnswer(url).causeLine();
        QVERIFY(!line.contains(QLatin1String("secret")));
        QVERIFY(!line.contains(QLatin1String("abc")));
    }

    void lastIsWhatWasRecorded()
    {
        ServiceFailure::record(ServiceFailure::httpStatus(404));
        QCOMPARE(ServiceFailure::last().kind(), ServiceFailure::Kind::HttpStatus);
        QCOMPARE(ServiceFailure::lastMessage("A."), "A.\nThe store answered with HTTP status 404.");
        ServiceFailure::record(ServiceFailure::none());
        QCOMPARE(ServiceFailure::lastMessage("A."), "A.");
    }
};

QTEST_GUILESS_MAIN(TestServiceFailure)
#include "tst_servicefailure.moc"
