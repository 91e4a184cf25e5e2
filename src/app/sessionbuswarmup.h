#pragma once

#include <thread>

// Connects to the desktop's session bus on a worker while the program
// starts. The accessibility bridge connects on the first change a widget
// reports, and the GUI thread would wait for the bus there; it then finds
// the connection made.
class SessionBusWarmUp
{
public:
    SessionBusWarmUp() = default;
    ~SessionBusWarmUp();
    SessionBusWarmUp(const SessionBusWarmUp &) = delete;
    SessionBusWarmUp &operator=(const SessionBusWarmUp &) = delete;

    // Once the application object exists. Only where the platform has the
    // bridge: elsewhere nothing would use the bus.
    void start();
    // On the GUI thread, where it would otherwise wait: makes the bridge,
    // which waits for the connection and asks the bus about the desktop's
    // accessibility, instead of the first widget that reports a change.
    void startAccessibility();
    void wait();

    static bool platformUsesBus();

private:
    std::thread m_thread;
};
