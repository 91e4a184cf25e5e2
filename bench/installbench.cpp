// Benchmark 1: one app package downloaded, verified and installed through
// DownloadThread. (Benchmark 2 is its own program, unpackbench.cpp.)

#include "benches.h"
#include "benchutil.h"

#include "install/downloadthread.h"
#include "model/vellocalapp.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace BenchUtil;

namespace {
constexpr int DownloadTimeoutMs = 600000;
// A rise and fall in memory that fits inside this 1 ms pause can go unseen by the sampler.
constexpr int SampleIntervalUs = 1000;

// Highest RSS seen while it runs, sampled from another thread: the peak
// counter of the kernel cannot always be reset.
class RssSampler
{
public:
    // Sampling begins on construction, so the object has to exist before the work it measures.
    RssSampler()
        : m_thread([this] {
              while (!m_stop) {
                  // Only this thread writes m_peak, so the separate load and store lose no update.
                  // An unreadable RSS (-1) leaves the peak as it was.
                  m_peak = std::max(m_peak.load(), rssKiB());
                  std::this_thread::sleep_for(std::chrono::microseconds(SampleIntervalUs));
              }
          })
    {}
    ~RssSampler() { stop(); }
    // May be called again: the destructor repeats it after an explicit call, and joinable() then
    // skips the second join.
    qint64 stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_peak;
    }

private:
    std::atomic_bool m_stop{false};
    std::atomic<qint64> m_peak{0};
    // Declared last because members are initialised in this order: the thread reads m_stop and
    // m_peak as soon as it starts.
    std::thread m_thread;
};
qint64 countFiles(const QString &folder)
{
    qint64 count = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}
} // namespace

int Benches::download(const QStringList &args)
{
    const QString work = option(args, QStringLiteral("work"));
    const QString base = option(args, QStringLiteral("base"));
    const QString link = option(args, QStringLiteral("link"));
    // The default of -1 turns off the check of the file count below.
    const qint64 files = option(args, QStringLiteral("files"), QStringLiteral("-1")).toLongLong();
    if (work.isEmpty() || base.isEmpty() || link.isEmpty()) {
        note(QStringLiteral("download: --work, --base and --link are needed"));
        return 2;
    }
    QDir().mkpath(work);
    QDir::setCurrent(work);
    writeSettings(work, base, work + QStringLiteral("/apps"));

    // The id is also the name of the folder whose files are counted below, so change both
    // together.
    VelLocalApp app(QStringLiteral("BENCH1"), QStringLiteral("Bench"), QString(), QString(),
                    QString(), QString(), QStringLiteral("1.0"), 0, true);
    trimHeap();
    const qint64 before = rssKiB();
    const bool peakReset = resetPeakRss();
    RssSampler sampler;
    bool finished = false;
    bool failed = false;
    QElapsedTimer clock;
    clock.start();
    auto *download = new DownloadThread(&app, link, nullptr);
    QObject::connect(download, &DownloadThread::downloadFinished, download,
                     [&](DownloadThread *) { finished = true; });
    QObject::connect(download, &DownloadThread::downloadFailed, download,
                     [&](DownloadThread *) { failed = true; });
    // DownloadThread checks the package against the Repr-Digest nginx
    // sends; a mismatch fails the download.
    waitFor([&] { return finished || failed; }, DownloadTimeoutMs);
    // Read before the sampler is stopped, so joining its thread adds nothing to the time.
    const double seconds = clock.nsecsElapsed() / 1e9;
    qint64 peak = sampler.stop();
    // Without a successful reset, the kernel's peak may stem from before the download, so the
    // sampled one stands alone. Otherwise the higher counts: 80000 sampled and 82500 from the
    // kernel give 82500.
    if (peakReset)
        peak = std::max(peak, peakRssKiB());
    delete download;
    const QString folder = work + QStringLiteral("/apps/BENCH1");
    const qint64 installed = countFiles(folder);
    // Removes the whole apps folder, after the count and before the checks, so failed runs leave
    // no files for the next count either.
    QDir(work + QStringLiteral("/apps")).removeRecursively();
    // Also true after a timeout, when neither signal has come.
    if (!finished) {
        note(QStringLiteral("download: the download failed"));
        return 1;
    }
    // Extra files pass: with --files 500, 498 installed fails and 501 does not.
    if (files >= 0 && installed < files) {
        note(QStringLiteral("download: %1 files installed of %2").arg(installed).arg(files));
        return 1;
    }
    result(QStringLiteral("download_s"), seconds);
    result(QStringLiteral("download_rss_before_kib"), before);
    result(QStringLiteral("download_rss_peak_kib"), peak);
    return 0;
}
