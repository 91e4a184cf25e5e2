#include "monotonicclock.h"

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

} // namespace velserver
