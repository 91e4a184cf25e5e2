/*
 * Holds the set of running app ids and signals only real changes, so repeated reports stay silent.
 */
#include "local/runningapps.h"

RunningApps *RunningApps::instance()
{
    static RunningApps apps;
    return &apps;
}

void RunningApps::setRunning(const QString &id, bool running)
{
    if (running == isRunning(id))
        return;
    if (running)
        m_running.insert(id);
    else
        m_running.remove(id);
    emit runningChanged(id, running);
}
