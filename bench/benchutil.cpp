/*
 * Reads clocks and the process's own figures from the kernel, prints the benchmark output and runs
 * the event loop for waits. Output is split by stream: lines for other programs go to stdout and
 * are flushed at once, while note() writes to stderr. Waits need an application object, since they
 * use timers and a nested QEventLoop.
 */
#include "benchutil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QTimer>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <cstdio>

namespace BenchUtil {

namespace {
constexpr qint64 NsPerSecond = 1000000000;
constexpr int CheckIntervalMs = 2;

qint64 statusField(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon ties the match to the whole field name. "VmRSS:   1234 kB" loses its key, is
    // trimmed to "1234 kB" and gives 1234.
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
} // namespace

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * NsPerSecond + now.tv_nsec;
}

qint64 rssKiB()
{
    return statusField("VmRSS");
}

qint64 peakRssKiB()
{
    return statusField("VmHWM");
}

bool resetPeakRss()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void trimHeap()
{
    malloc_trim(0);
}

void result(const QString &name, double value)
{
    std::printf("RESULT %s %.6f\n", qPrintable(name), value);
    std::fflush(stdout);
}

void note(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    // Sleeps in the event loop between checks, so the wait costs no CPU.
    QEventLoop loop;
    QTimer check;
    QDeadlineTimer deadline(timeoutMs);
    bool met = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        met = done();
        // done() is asked before the deadline, so a condition met on the last tick still counts as
        // met. Ticks come every 2 ms, so the wait may end about that much late.
        if (met || deadline.hasExpired())
            loop.quit();
    });
    check.start(CheckIntervalMs);
    loop.exec();
    return met;
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void reportFirstPaint()
{
    std::printf("FIRSTPAINT %lld\n", static_cast<long long>(monotonicNs()));
    std::fflush(stdout);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

bool writeSettings(const QString &dir, const QString &baseUrl, const QString &appsRoot)
{
    QSettings settings(QDir(dir).filePath(QStringLiteral("VelStore.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("store/baseUrl"), baseUrl);
    QString root = appsRoot;
    // The stored root ends in a slash: "/w/apps" becomes "/w/apps/", and "/w/apps/" stays as it
    // is.
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    settings.setValue(QStringLiteral("install/appsRoot"), root);
    // status() can report a failed write only after sync() has tried it.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString option(const QStringList &args, const QString &name, const QString &fallback)
{
    const int at = args.indexOf(QStringLiteral("--") + name);
    // A name that comes last has no value: {"--work"} gives the fallback for "work".
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
}

} // namespace BenchUtil
