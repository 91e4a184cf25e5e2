#pragma once

#include <functional>

#include <QtGlobal>

namespace velserver {

// Milliseconds on a clock that never goes back; tests pass their own.
using MonotonicClock = std::function<qint64()>;

MonotonicClock systemMonotonicClock();
// Milliseconds since the epoch: the times kept in a database that several
// instances, perhaps on several machines, share.
MonotonicClock systemWallClock();

} // namespace velserver
