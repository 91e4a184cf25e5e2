#include "app/fontwarmup.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QtTest>

class TestFontWarmUp : public QObject
{
    Q_OBJECT

private slots:
    void textWorksWhileTheDatabaseFills();
    void waitWithoutApplicationEnds();
};

// The GUI thread's first text meets the worker mid-way.
void TestFontWarmUp::textWorksWhileTheDatabaseFills()
{
    QLabel label(QStringLiteral("Velmor"));
    QVERIFY(QFontMetrics(label.font()).height() > 0);
    QVERIFY(!QFontDatabase::families().isEmpty());
}

// As when the engine refuses to start: the worker is not told of the
// application and ends without touching Qt; a hang here fails on the
// suite's timeout.
void TestFontWarmUp::waitWithoutApplicationEnds()
{
    FontWarmUp fonts;
    fonts.wait();
    fonts.wait();
    fonts.applicationReady();
}

// The warm-up starts before the application object, so this test makes its
// own, as start-up does.
int main(int argc, char *argv[])
{
    FontWarmUp fonts;
    QApplication app(argc, argv);
    fonts.applicationReady();
    TestFontWarmUp test;
    const int status = QTest::qExec(&test, argc, argv);
    fonts.wait();
    return status;
}

#include "tst_fontwarmup.moc"
