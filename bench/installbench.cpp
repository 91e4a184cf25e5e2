// Benchmarks 1 and 2: one download through DownloadThread, and unpacking a
// ZIP archive with ZipUnpacker.

#include "benches.h"
#include "benchutil.h"

#include "install/downloadthread.h"
#include "install/zipunpacker.h"
#include "model/vellocalapp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace BenchUtil;

namespace {
constexpr int DownloadTimeoutMs = 600000;
constexpr int SampleIntervalUs = 1000;

// Highest RSS seen while it runs, sampled from another thread: the peak
// counter of the kernel cannot always be reset.
class RssSampler
{
public:
    RssSampler()
        : m_thread([this] {
              while (!m_stop) {
                  m_peak = std::max(m_peak.load(), rssKiB());
                  std::this_thread::sleep_for(std::chrono::microseconds(SampleIntervalUs));
              }
          })
    {}
    ~RssSampler() { stop(); }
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
    std::thread m_thread;
};
} // namespace

int Benches::download(const QStringList &args)
{
    const QString work = option(args, QStringLiteral("work"));
    const QString base = option(args, QStringLiteral("base"));
    const QString link = option(args, QStringLiteral("link"));
    if (work.isEmpty() || base.isEmpty() || link.isEmpty()) {
        note(QStringLiteral("download: --work, --base and --link are needed"));
        return 2;
    }
    QDir().mkpath(work);
    QDir::setCurrent(work);
    writeSettings(work, base, work + QStringLiteral("/apps"));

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
    waitFor([&] { return finished || failed; }, DownloadTimeoutMs);
    const double seconds = clock.nsecsElapsed() / 1e9;
    qint64 peak = sampler.stop();
    if (peakReset)
        peak = std::max(peak, peakRssKiB());
    delete download;
    QDir(work + QStringLiteral("/apps")).removeRecursively();
    if (!finished) {
        note(QStringLiteral("download: the download failed"));
        return 1;
    }
    result(QStringLiteral("download_s"), seconds);
    result(QStringLiteral("download_rss_before_kib"), before);
    result(QStringLiteral("download_rss_peak_kib"), peak);
    return 0;
}

int Benches::unpack(const QStringList &args)
{
    const QString zip = option(args, QStringLiteral("zip"));
    const QString target = option(args, QStringLiteral("target"));
    if (zip.isEmpty() || target.isEmpty()) {
        note(QStringLiteral("unpack: --zip and --target are needed"));
        return 2;
    }
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    QElapsedTimer clock;
    clock.start();
    const ZipUnpacker::Result outcome = ZipUnpacker::unpack(zip, target);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (outcome != ZipUnpacker::Result::Done) {
        note(QStringLiteral("unpack: ") + QLatin1String(ZipUnpacker::describe(outcome)));
        return 1;
    }
    result(QStringLiteral("unpack_s"), seconds);
    return 0;
}
