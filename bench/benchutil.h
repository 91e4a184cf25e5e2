#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Small helpers shared by the benchmark programs: clocks, the process's own
// memory and CPU figures, result lines for bench/run.sh, and waiting in the
// event loop.
namespace BenchUtil {

// CLOCK_MONOTONIC, the same clock in every process of the machine.
qint64 monotonicNs();
// VmRSS and VmHWM of this process, in KiB; -1 when unreadable.
qint64 rssKiB();
qint64 peakRssKiB();
// Starts a new peak (VmHWM) from the current RSS; false when the kernel
// does not allow it.
bool resetPeakRss();
// User plus system CPU time of this process, all threads, in seconds.
double cpuSeconds();
// Gives freed heap back to the system, so that RSS shows live memory.
void trimHeap();

// The "FIRSTPAINT <monotonic ns>" line on stdout that velbench-launch reads,
// written at once.
void reportFirstPaint();

// One "RESULT name value" line on stdout, read by run.sh.
void result(const QString &name, double value);
void note(const QString &text);

// Runs the event loop until done() is true or the time is up; true when done.
bool waitFor(const std::function<bool()> &done, int timeoutMs);
// Runs the event loop for the given time.
void spin(int ms);

// Writes VelStore.ini into dir.
bool writeSettings(const QString &dir, const QString &baseUrl, const QString &appsRoot);

// Replaces the file at path with bytes; false on any error.
bool writeFile(const QString &path, const QByteArray &bytes);

// The value after "--name" in args, or fallback.
QString option(const QStringList &args, const QString &name, const QString &fallback = QString());

} // namespace BenchUtil
