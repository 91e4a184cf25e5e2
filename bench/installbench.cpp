// Benchmark 1: one app package downloaded, verified and installed through
// DownloadThread. (Benchmark 2 is its own program, unpackbench.cpp.)

#include "benches.h"
#include "benchutil.h"

#include "install/downloadthread.h"
#include "model/vellocalapp.h"

#include <QCryptographicHash>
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
constexpr int SampleIntervalUs = 1000;
constexpr qint64 HashChunkBytes = 64 * 1024;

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
// SHA-256 of the file, read in chunks on this thread as the client hashes
// what it receives; empty when unreadable.
QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk;
    while (!(chunk = file.read(HashChunkBytes)).isEmpty())
        hash.addData(chunk);
    return hash.result();
}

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
    // --verify FILE --sha256 HEX: the digest the server announces, and the
    // served file; its hash is charged to the client (see below).
    const QString verify = option(args, QStringLiteral("verify"));
    const QByteArray sha256 =
        QByteArray::fromHex(option(args, QStringLiteral("sha256")).toLatin1());
    const qint64 files = option(args, QStringLiteral("files"), QStringLiteral("-1")).toLongLong();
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
    // --verify adds a hash of the package on this thread, for a client that
    // does not check the digest itself; DownloadThread now checks the
    // Repr-Digest nginx sends, so run.sh no longer asks for it.
    const qint64 hashStart = clock.nsecsElapsed();
    const bool digestOk = verify.isEmpty() || sha256Of(verify) == sha256;
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double hashSeconds = (clock.nsecsElapsed() - hashStart) / 1e9;
    qint64 peak = sampler.stop();
    if (peakReset)
        peak = std::max(peak, peakRssKiB());
    delete download;
    const QString folder = work + QStringLiteral("/apps/BENCH1");
    const qint64 installed = countFiles(folder);
    QDir(work + QStringLiteral("/apps")).removeRecursively();
    if (!finished) {
        note(QStringLiteral("download: the download failed"));
        return 1;
    }
    if (!digestOk) {
        note(QStringLiteral("download: the package does not match its SHA-256"));
        return 1;
    }
    if (files >= 0 && installed < files) {
        note(QStringLiteral("download: %1 files installed of %2").arg(installed).arg(files));
        return 1;
    }
    result(QStringLiteral("download_s"), seconds);
    result(QStringLiteral("download_hash_s"), hashSeconds);
    result(QStringLiteral("download_rss_before_kib"), before);
    result(QStringLiteral("download_rss_peak_kib"), peak);
    return 0;
}
