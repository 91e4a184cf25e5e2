/*
 * Provides two millisecond clocks as callables: one counts from its first use in the process, the
 * other gives system time since the epoch.
 */
#include "monotonicclock.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace velserver {

MonotonicClock systemMonotonicClock()
{
    return [] {
        static QElapsedTimer timer = [] {
            QElapsedTimer started;
            started.start();
            return started;
        }();
        return timer.elapsed();
    };
}

MonotonicClock systemWallClock()
{
    return [] { return QDateTime::currentMSecsSinceEpoch(); };
}

} // namespace velserver
