#pragma once

#include <condition_variable>
#include <mutex>

// Where a start-up worker waits for the application object: the GUI thread
// opens the gate once the object exists, or tells the worker to stop waiting
// when the program ends first. Safe on any thread.
class ApplicationGate
{
public:
    struct State
    {
        bool applicationReady = false;
        bool stopping = false;
    };

    void open();
    void stopWaiting();
    // Blocks until the gate is open or the worker is told to stop; both may
    // have happened.
    State wait();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    State m_state;
};
