/*
 * Feeds scripted headset events to a CQWidget page and checks the picture each dot ends up with.
 * Before each test the simulation is reset and the shared engine connected; the test then builds
 * its own page and queues events. It either calls getNextEngineEvent() itself, which handles one
 * event, or spins the event loop so that the page's timer does. Levels go in by engine channel
 * while pictures are read by dot, and the two numberings differ: dot 6 shows channel 0.
 */
#include "headset/cqwidget.h"
#include "headset/velengine.h"
#include "simulatedheadset.h"

#include <QLabel>
#include <QtTest>

namespace {

QList<int> allLevels(int level)
{
    return QList<int>(VelEngine::ChannelCount, level);
}

} // namespace

class TestCQWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // If loading fails here, Qt Test skips the remaining test functions.
        QString error;
        QVERIFY2(SimulatedHeadset::load(&error), qPrintable(error));
    }

    void init()
    {
        SimulatedHeadset::reset();
        // Has to follow reset(), which also puts the simulation back to unscripted.
        SimulatedHeadset::setScripted(true);
        QCOMPARE(VelEngine::instance().engineConnect(QStringLiteral("Velmor Engine")), VE_OK);
    }

    void freshPageShowsHeadAndBlackDots()
    {
        CQWidget page(nullptr, nullptr, nullptr);
        QCOMPARE(page.pictureOfDot(0), CQWidget::Head);
        QCOMPARE(page.dotLabel(0)->geometry(), QRect(150, 20, 200, 200));
        QCOMPARE(page.dotLabel(6)->geometry(), QRect(184, 147, 18, 18));
        QCOMPARE(CQWidget::channelOfDot(6), 0);
        QCOMPARE(CQWidget::channelOfDot(11), 1);
        QCOMPARE(CQWidget::channelOfDot(16), 16);
        expectAll(page, CQWidget::Black);
        QVERIFY(page.isPolling());
    }

    // The timer drives the page: a state update reaches the dots by itself.
    void stateUpdateColoursDotsByLevel()
    {
        CQWidget page(nullptr, nullptr, nullptr);
        QList<int> levels = allLevels(4);
        // The index is the channel and the value picks the colour: 1 red, 2 orange, 3 yellow, 4
        // green.
        levels[3] = 1;  // dot 1
        levels[16] = 3; // dot 16
        levels[0] = 2;  // dot 6
        queue(VelEngine::EventStateUpdate, 2, levels);
        // Spins the event loop until the timer has polled. One poll applies the whole update, so
        // the other dots can be compared at once.
        QTRY_COMPARE(page.pictureOfDot(1), CQWidget::Red);
        QCOMPARE(page.pictureOfDot(16), CQWidget::Yellow);
        QCOMPARE(page.pictureOfDot(6), CQWidget::Orange);
        QCOMPARE(page.pictureOfDot(2), CQWidget::Green);
        QCOMPARE(page.pictureOfDot(0), CQWidget::Head);
    }

    void noSignalGivesSixteenBlackDots()
    {
        CQWidget page(nullptr, nullptr, nullptr);
        queue(VelEngine::EventStateUpdate, 2, allLevels(4));
        page.getNextEngineEvent();
        expectAll(page, CQWidget::Green);
        // The levels stay at 4, so the black dots can come only from the signal of 0.
        queue(VelEngine::EventStateUpdate, 0, allLevels(4));
        page.getNextEngineEvent();
        expectAll(page, CQWidget::Black);
        QCOMPARE(page.pictureOfDot(0), CQWidget::Head);
    }

    void levelOutsideRangeLeavesDot_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("5") << 5;
        QTest::newRow("-1") << -1;
    }

    void levelOutsideRangeLeavesDot()
    {
        QFETCH(int, level);
        CQWidget page(nullptr, nullptr, nullptr);
        queue(VelEngine::EventStateUpdate, 2, allLevels(4));
        page.getNextEngineEvent();
        // Level 0 elsewhere turns dot 2 black, which proves that the second update was handled
        // while dot 1 kept its green.
        QList<int> levels = allLevels(0);
        levels[3] = level; // dot 1
        queue(VelEngine::EventStateUpdate, 2, levels);
        page.getNextEngineEvent();
        QCOMPARE(page.pictureOfDot(1), CQWidget::Green);
        QCOMPARE(page.pictureOfDot(2), CQWidget::Black);
    }

    // The reference event colours exactly the two reference dots and reads
    // no state: only the event and its type are asked for.
    void referenceLostTurnsDotsSixAndElevenRed()
    {
        CQWidget page(nullptr, nullptr, nullptr);
        queue(VelEngine::EventStateUpdate, 2, allLevels(4));
        page.getNextEngineEvent();
        // Were the page to read this event's state, the levels of 0 would turn the other dots
        // black.
        queue(VelEngine::EventReferenceLost, 2, allLevels(0));
        const long before = SimulatedHeadset::callCount();
        page.getNextEngineEvent();
        QCOMPARE(SimulatedHeadset::callCount() - before, 2L);
        for (int i = 1; i < CQWidget::DotCount; ++i) {
            const bool reference = i == CQWidget::ReferenceDotA || i == CQWidget::ReferenceDotB;
            QCOMPARE(page.pictureOfDot(i), reference ? CQWidget::Red : CQWidget::Green);
        }
    }

    void otherEventOrNoEventChangesNothing()
    {
        CQWidget page(nullptr, nullptr, nullptr);
        queue(VelEngine::EventStateUpdate, 2, allLevels(3));
        page.getNextEngineEvent();
        page.getNextEngineEvent(); // queue empty
        // A type the page does not handle; its levels of 1 would show as red if they were applied.
        queue(128, 2, allLevels(1));
        page.getNextEngineEvent();
        expectAll(page, CQWidget::Yellow);
    }

    // After the engine closed, the page releases everything and never calls
    // the engine again, timer or not.
    void engineClosedReleasesAndStopsCalling()
    {
        CQWidget page(nullptr, nullptr, nullptr);
        queue(VelEngine::EventStateUpdate, 2, allLevels(4));
        page.getNextEngineEvent();
        queue(VelEngine::EventEngineClosed, 0);
        page.getNextEngineEvent();
        expectAll(page, CQWidget::Black);
        QVERIFY(!page.isPolling());
        const long before = SimulatedHeadset::callCount();
        page.getNextEngineEvent();
        // Gives a timer that was still running the chance to fire and be counted.
        QCoreApplication::processEvents();
        QCOMPARE(SimulatedHeadset::callCount(), before);
    }

private:
    static void queue(int type, int signal, const QList<int> &levels = {})
    {
        SimulatedHeadset::queueEvent(type, signal, levels);
    }

    // Starts at dot 1 because dot 0 is the head. A failed QCOMPARE leaves only this helper, so the
    // calling test runs on, though it is marked as failed.
    static void expectAll(const CQWidget &page, CQWidget::Picture picture)
    {
        for (int i = 1; i < CQWidget::DotCount; ++i)
            QCOMPARE(page.pictureOfDot(i), picture);
    }
};

QTEST_MAIN(TestCQWidget)
#include "tst_cqwidget.moc"
