#pragma once

#include <functional>

#include <QtGlobal>

namespace velserver {

// Milliseconds on a clock that never goes back; tests pass their own.
using MonotonicClock = std::function<qint64()>;

MonotonicClock systemMonotonicClock();

} // namespace velserver
