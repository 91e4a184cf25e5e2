// Faults the sanitizer build of the suite found, kept as ordinary tests.
#include "headset/cqwidget.h"
#include "headset/velengine.h"
#include "simulatedheadset.h"

#include <QtTest>

class TestHeadsetSanitizerRegressions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void leavingThePageFreesItsHandles();
};

void TestHeadsetSanitizerRegressions::initTestCase()
{
    QString error;
    QVERIFY2(SimulatedHeadset::load(&error), qPrintable(error));
}

// Every visit of the status page left an event and a state handle behind.
void TestHeadsetSanitizerRegressions::leavingThePageFreesItsHandles()
{
    SimulatedHeadset::reset();
    SimulatedHeadset::setScripted(true);
    QCOMPARE(VelEngine::instance().engineConnect(QStringLiteral("Velmor Engine")), VE_OK);
    auto page = std::make_unique<CQWidget>(nullptr, nullptr, nullptr);
    page->findChild<QTimer *>()->stop(); // no polls in between
    const long before = SimulatedHeadset::callCount();
    page.reset();
    QCOMPARE(SimulatedHeadset::callCount() - before, 2L); // one free per handle
    QVERIFY(SimulatedHeadset::isConnected());
}

QTEST_MAIN(TestHeadsetSanitizerRegressions)
#include "tst_headsetsanitizerregressions.moc"
