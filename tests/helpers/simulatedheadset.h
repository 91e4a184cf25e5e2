#pragma once

#include <QList>
#include <QString>

// Scripts the simulated headset inside the engine library that the client
// loaded (VelEngine), through the library's own VDK_Sim* functions. The
// client takes the same path as with a real engine.
//
//     QVERIFY(SimulatedHeadset::load());
//     SimulatedHeadset::reset();
//     SimulatedHeadset::setScripted(true);
//     SimulatedHeadset::queueEvent(64, 2, {4, 4, 3, ...});   // 17 levels
class SimulatedHeadset
{
public:
    // Loads VelEngine (if needed) and resolves the script functions.
    static bool load(QString *error = nullptr);

    // Disconnected, automatic events, empty queue, call count 0.
    static void reset();
    // Scripted: only queued events come out.
    static void setScripted(bool on);
    // levels: up to 17 contact levels by channel; missing ones are 0.
    static void queueEvent(int type, int wirelessSignal = 0, const QList<int> &levels = {});
    static void refuseNextConnect();
    // Number of engine calls (VE_*, VS_*) since the last reset.
    static long callCount();
    static bool isConnected();
};
