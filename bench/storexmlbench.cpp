// Benchmark 5: StoreXml load plus save, per record, for a large and a small
// registry in the same process.

#include "benches.h"
#include "benchutil.h"

#include "model/storexml.h"
#include "model/vellocalapp.h"

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

using namespace BenchUtil;

namespace {
constexpr int SmallRecords = 100;
constexpr int LargeRecords = 10000;
// Each timed sample handles about this many records, so that the small
// registry is timed over many rounds and the large one in one.
constexpr int RecordsPerSample = 5000;
constexpr int Samples = 5;

QList<VelLocalApp *> makeRecords(int count)
{
    QList<VelLocalApp *> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("A%1").arg(i, 6, 10, QLatin1Char('0'));
        records.append(new VelLocalApp(
            id, QStringLiteral("App number %1").arg(i),
            QStringLiteral("/home/user/Velmor/Apps/%1/icon.png").arg(id),
            QStringLiteral("/home/user/Velmor/Apps/%1").arg(id), QStringLiteral("app.exe"),
            QStringLiteral("Trains attention & calm with the headset, one<br />level a day."),
            QStringLiteral("1.%1.0").arg(i % 10), i % StoreXml::HomePageCount, false));
    }
    return records;
}

// Seconds for one save and one load of the records.
double saveAndLoad(const QList<VelLocalApp *> &records, const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    {
        StoreXml out;
        for (VelLocalApp *app : records)
            out.addApp(app);
        if (!out.save(path))
            return -1;
    }
    StoreXml in;
    if (!in.load(path) || in.apps().size() != records.size())
        return -1;
    const double seconds = clock.nsecsElapsed() / 1e9;
    qDeleteAll(in.apps());
    return seconds;
}

// Median over the samples of the cost of one record, in microseconds.
double costPerRecordUs(int count, const QString &path)
{
    const QList<VelLocalApp *> records = makeRecords(count);
    const int rounds = std::max(1, RecordsPerSample / count);
    std::vector<double> perRecord;
    saveAndLoad(records, path); // warm-up
    for (int s = 0; s < Samples; ++s) {
        double total = 0;
        for (int r = 0; r < rounds; ++r) {
            const double seconds = saveAndLoad(records, path);
            if (seconds < 0)
                return -1;
            total += seconds;
        }
        perRecord.push_back(total * 1e6 / (double(rounds) * count));
    }
    qDeleteAll(records);
    std::sort(perRecord.begin(), perRecord.end());
    return perRecord[perRecord.size() / 2];
}
} // namespace

int Benches::storeXml(const QStringList &args)
{
    const QString work = option(args, QStringLiteral("work"), QDir::tempPath());
    QDir().mkpath(work);
    const QString path = QDir(work).filePath(QStringLiteral("store.xml"));
    const double small = costPerRecordUs(SmallRecords, path);
    const double large = costPerRecordUs(LargeRecords, path);
    if (small <= 0 || large <= 0) {
        note(QStringLiteral("storexml: save or load failed"));
        return 1;
    }
    result(QStringLiteral("storexml_small_us"), small);
    result(QStringLiteral("storexml_large_us"), large);
    return 0;
}
