/*
 * Tests VelEngine against the simulated headset library: connecting, fetching events, reading
 * states and passing bad arguments. An event goes from queueEvent() through nextEvent() into an
 * event handle, eventState() moves its data on to a state handle, and wirelessSignal() and
 * contactQuality() read that. The engine is a single object shared by the tests, so each one
 * relies on init() to start disconnected, unscripted and with nothing queued.
 */
#include "headset/velengine.h"
#include "simulatedheadset.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

class TestVelEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void connect_data();
    void connect();
    void refuseNextConnectOnce();
    void secondConnectWhileOpen();
    void scriptedEventsComeOutInOrder();
    void noEventWhenDisconnected();
    void simulatedHeadsetSettles();
    void badChannelAndNullHandles();

private:
    VelEngine &engine = VelEngine::instance();
};

void TestVelEngine::initTestCase()
{
    QString error;
    QVERIFY2(SimulatedHeadset::load(&error), qPrintable(error));
    QVERIFY(engine.isLoaded());
    // The library has to come from the test's own folder, not from a copy installed elsewhere on
    // the machine.
    QVERIFY(engine.libraryPath().startsWith(QCoreApplication::applicationDirPath()));
}

// Qt Test runs this before each row of connect() too, so an accepted device cannot make the next
// row look connected.
void TestVelEngine::init()
{
    SimulatedHeadset::reset();
}

void TestVelEngine::connect_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("default device") << QStringLiteral("Velmor Engine") << true;
    QTest::newRow("systems device") << QStringLiteral("Velmor Systems-5") << true;
    QTest::newRow("other") << QStringLiteral("Velmor Systems-6") << false;
    QTest::newRow("empty") << QString() << false;
    // The start of an accepted name is not enough.
    QTest::newRow("prefix") << QStringLiteral("Velmor") << false;
}

void TestVelEngine::connect()
{
    QFETCH(QString, device);
    QFETCH(bool, accepted);

    QCOMPARE(engine.engineConnect(device) == VE_OK, accepted);
    QCOMPARE(SimulatedHeadset::isConnected(), accepted);
}

void TestVelEngine::refuseNextConnectOnce()
{
    SimulatedHeadset::refuseNextConnect();
    // The device name is a valid one, so the refusal comes from the simulation; the same call
    // succeeds right after.
    QVERIFY(engine.engineConnect(QStringLiteral("Velmor Engine")) != VE_OK);
    QVERIFY(!SimulatedHeadset::isConnected());
    QCOMPARE(engine.engineConnect(QStringLiteral("Velmor Engine")), VE_OK);
}

void TestVelEngine::secondConnectWhileOpen()
{
    QCOMPARE(engine.engineConnect(QStringLiteral("Velmor Engine")), VE_OK);
    QCOMPARE(engine.engineConnect(QStringLiteral("Velmor Systems-5")), VE_OK);
    // Connections are not counted: after two successful connects a single disconnect closes the
    // engine.
    QCOMPARE(engine.engineDisconnect(), VE_OK);
    QVERIFY(!SimulatedHeadset::isConnected());
}

void TestVelEngine::scriptedEventsComeOutInOrder()
{
    SimulatedHeadset::setScripted(true);
    QCOMPARE(engine.engineConnect(QStringLiteral("Velmor Engine")), VE_OK);
    QList<int> levels;
    // Stays within 0 to 4 and differs between neighbours (channel 4 gives 4, channel 5 gives 0),
    // so levels shifted by one channel would be noticed.
    for (int channel = 0; channel < VelEngine::ChannelCount; ++channel)
        levels.append(channel % 5);
    SimulatedHeadset::queueEvent(VelEngine::EventReferenceLost);
    SimulatedHeadset::queueEvent(VelEngine::EventStateUpdate, 2, levels);

    // One handle of each kind serves the whole test: nextEvent() refills the event handle, and the
    // caller frees both.
    VE_EventHandle event = engine.eventCreate();
    VE_StateHandle state = engine.stateCreate();
    QVERIFY(event && state);

    QCOMPARE(engine.nextEvent(event), VE_OK);
    QCOMPARE(engine.eventType(event), VelEngine::EventReferenceLost);
    QCOMPARE(engine.nextEvent(event), VE_OK);
    QCOMPARE(engine.eventType(event), VelEngine::EventStateUpdate);
    // The state handle has to be filled from the current event before the signal and levels are
    // read from it.
    QCOMPARE(engine.eventState(event, state), VE_OK);
    QCOMPARE(engine.wirelessSignal(state), 2);
    for (int channel = 0; channel < VelEngine::ChannelCount; ++channel)
        QCOMPARE(engine.contactQuality(state, channel), channel % 5);
    // Scripted: nothing more comes out once the queue is empty.
    QVERIFY(engine.nextEvent(event) != VE_OK);

    const long calls = SimulatedHeadset::callCount();
    engine.stateFree(state);
    engine.eventFree(event);
    // Each free has to reach the library as exactly one call.
    QCOMPARE(SimulatedHeadset::callCount(), calls + 2);
}

void TestVelEngine::noEventWhenDisconnected()
{
    SimulatedHeadset::setScripted(true);
    // Queued before connecting: the event is held back, not dropped, and comes out once the engine
    // is connected.
    SimulatedHeadset::queueEvent(VelEngine::EventStateUpdate, 1);
    VE_EventHandle event = engine.eventCreate();
    QVERIFY(engine.nextEvent(event) != VE_OK);
    QCOMPARE(engine.engineConnect(QStringLiteral("Velmor Engine")), VE_OK);
    QCOMPARE(engine.nextEvent(event), VE_OK);
    engine.eventFree(event);
}

// Unscripted, the headset reports state updates on its own; once the signal
// is there, every level is one the status page knows (0 to 4).
void TestVelEngine::simulatedHeadsetSettles()
{
    QCOMPARE(engine.engineConnect(QStringLiteral("Velmor Engine")), VE_OK);
    VE_EventHandle event = engine.eventCreate();
    VE_StateHandle state = engine.stateCreate();
    bool signal = false;
    const QDeadlineTimer deadline(15000);
    while (!signal && !deadline.hasExpired()) {
        if (engine.nextEvent(event) != VE_OK) {
            // No event is ready yet, so wait briefly instead of spinning; the deadline still ends
            // the loop if no signal ever comes.
            QTest::qWait(20);
            continue;
        }
        QCOMPARE(engine.eventType(event), VelEngine::EventStateUpdate);
        QCOMPARE(engine.eventState(event, state), VE_OK);
        signal = engine.wirelessSignal(state) != 0;
        // Levels are checked for every update fetched, including those that report no signal yet.
        for (int channel = 0; channel < VelEngine::ChannelCount; ++channel) {
            const int level = engine.contactQuality(state, channel);
            QVERIFY2(level >= 0 && level <= 4, qPrintable(QString::number(level)));
        }
    }
    QVERIFY(signal);
    engine.stateFree(state);
    engine.eventFree(event);
}

void TestVelEngine::badChannelAndNullHandles()
{
    VE_StateHandle state = engine.stateCreate();
    // A failed read gives -1, which no real level from 0 to 4 can be mistaken for. ChannelCount is
    // the first index past the end.
    QCOMPARE(engine.contactQuality(state, -1), -1);
    QCOMPARE(engine.contactQuality(state, VelEngine::ChannelCount), -1);
    QCOMPARE(engine.contactQuality(nullptr, 0), -1);
    // Without a state the signal reads as 0, the same as no signal.
    QCOMPARE(engine.wirelessSignal(nullptr), 0);
    QVERIFY(engine.nextEvent(nullptr) != VE_OK);
    engine.stateFree(state);
}

// No widgets are used, so a QCoreApplication is enough; applicationDirPath() and qWait() depend on
// it.
QTEST_GUILESS_MAIN(TestVelEngine)
#include "tst_velengine.moc"
