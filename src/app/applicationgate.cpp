/*
 * Sets one-way flags under a mutex and wakes all waiters; a wait that begins after either flag was
 * set returns at once.
 */
#include "applicationgate.h"

void ApplicationGate::open()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_state.applicationReady = true;
    m_changed.notify_all();
}

void ApplicationGate::stopWaiting()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_state.stopping = true;
    m_changed.notify_all();
}

ApplicationGate::State ApplicationGate::wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_state.applicationReady || m_state.stopping; });
    return m_state;
}
