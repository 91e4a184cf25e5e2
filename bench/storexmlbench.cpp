// Benchmark 5: StoreXml load plus save, per record, for a large and a small
// registry in the same process; the heap a loaded large registry holds per
// record; and load against the floor of the format.

#include "benches.h"
#include "benchutil.h"

#include "model/storexml.h"
#include "model/vellocalapp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QXmlStreamReader>

#include <malloc.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace BenchUtil;

namespace {
constexpr int SmallRecords = 100;
constexpr int LargeRecords = 10000;
// Each timed sample handles about this many records, so that the small
// registry is timed over many rounds and the large one in one.
constexpr int RecordsPerSample = 5000;
constexpr int Samples = 5;

QList<StoreXml::Record> makeRecords(int count)
{
    QList<StoreXml::Record> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        StoreXml::Record r;
        r.id = QStringLiteral("A%1").arg(i, 6, 10, QLatin1Char('0'));
        r.name = QStringLiteral("App number %1").arg(i);
        r.iconPath = QStringLiteral("/home/user/Velmor/Apps/%1/icon.png").arg(r.id);
        r.dirPath = QStringLiteral("/home/user/Velmor/Apps/%1").arg(r.id);
        r.exeName = QStringLiteral("app.exe");
        r.description =
            QStringLiteral("Trains attention & calm with the headset, one<br />level a day.");
        r.version = QStringLiteral("1.%1.0").arg(i % 10);
        r.panelIndex = i % StoreXml::HomePageCount;
        records.append(r);
    }
    return records;
}

bool writeRegistry(const QList<StoreXml::Record> &records, const QString &path)
{
    const QByteArray bytes = StoreXml::composeFile(records);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Seconds for one load and one save of the registry as the client does it:
// the apps the home screen shows are made, the rest kept aside, and the save
// writes both. -1 when a record went missing.
double loadAndSave(const QString &path, qsizetype count)
{
    QElapsedTimer clock;
    clock.start();
    StoreXml in;
    if (!in.load(path))
        return -1;
    const QList<VelLocalApp *> apps = in.apps();
    StoreXml out;
    for (VelLocalApp *app : apps)
        out.addApp(app);
    const bool saved = out.save(path);
    const double seconds = clock.nsecsElapsed() / 1e9;
    qDeleteAll(apps);
    QFile file(path);
    if (!saved || !file.open(QIODevice::ReadOnly) ||
        StoreXml::parse(file.readAll()).records.size() != count)
        return -1;
    return seconds;
}

// Median over the samples of the cost of one record, in microseconds.
double costPerRecordUs(int count, const QString &path)
{
    if (!writeRegistry(makeRecords(count), path))
        return -1;
    const int rounds = std::max(1, RecordsPerSample / count);
    std::vector<double> perRecord;
    loadAndSave(path, count); // warm-up
    for (int s = 0; s < Samples; ++s) {
        double total = 0;
        for (int r = 0; r < rounds; ++r) {
            const double seconds = loadAndSave(path, count);
            if (seconds < 0)
                return -1;
            total += seconds;
        }
        perRecord.push_back(total * 1e6 / (double(rounds) * count));
    }
    std::sort(perRecord.begin(), perRecord.end());
    return perRecord[perRecord.size() / 2];
}

qint64 heapInUse()
{
    malloc_trim(0);
    return qint64(mallinfo2().uordblks);
}

// Heap held by a loaded registry, apps and kept-aside records together, per
// record of the file.
double heapBytesPerRecord(int count, const QString &path)
{
    if (!writeRegistry(makeRecords(count), path))
        return -1;
    const qint64 before = heapInUse();
    StoreXml in;
    if (!in.load(path))
        return -1;
    const qint64 after = heapInUse();
    qDeleteAll(in.apps());
    return double(after - before) / count;
}
} // namespace

int Benches::storeXml(const QStringList &args)
{
    const QString work = option(args, QStringLiteral("work"), QDir::tempPath());
    QDir().mkpath(work);
    const QString path = QDir(work).filePath(QStringLiteral("store.xml"));
    const double small = costPerRecordUs(SmallRecords, path);
    const double large = costPerRecordUs(LargeRecords, path);
    // A file no load has seen yet: nothing of it is held before.
    const double heap =
        heapBytesPerRecord(LargeRecords, QDir(work).filePath(QStringLiteral("heap-store.xml")));
    if (small <= 0 || large <= 0 || heap <= 0) {
        note(QStringLiteral("storexml: save or load failed"));
        return 1;
    }
    result(QStringLiteral("storexml_small_us"), small);
    result(QStringLiteral("storexml_large_us"), large);
    result(QStringLiteral("storexml_heap_bytes_per_record"), heap);
    return 0;
}

// ---- the floor of the file format -------------------------------------------

namespace {
constexpr int FloorSamples = 7;

// What any reader of this format must do: read the file, decode each line's
// Base64 twice and read the XML through QXmlStreamReader, token by token. Returns the number
// of start elements, so that nothing is optimised away.
qint64 readFormatFloor(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    QByteArray xml;
    xml.reserve(bytes.size() / 2);
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        xml += QByteArray::fromBase64(QByteArray::fromBase64(bytes.mid(start, end - start)));
        xml += '\n';
        start = end + 1;
    }
    // Values hold a raw "&" and "<br />" (as the registry always wrote
    // them), which XML cannot carry: every reader of the format escapes them.
    xml.replace("&", "&amp;");
    xml.replace("<br />", "&lt;br /&gt;");
    QXmlStreamReader reader(xml);
    qint64 elements = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            ++elements;
    }
    return reader.hasError() ? -1 : elements;
}

double secondsOf(const std::function<bool()> &work)
{
    QElapsedTimer clock;
    clock.start();
    return work() ? clock.nsecsElapsed() / 1e9 : -1;
}

// A load as the client's: the apps the home screen shows are made, the
// other records kept aside.
bool loadRegistry(const QString &path)
{
    StoreXml in;
    const bool ok = in.load(path) && !in.lastLoadFailed() && !in.apps().isEmpty();
    qDeleteAll(in.apps());
    return ok;
}
} // namespace

// StoreXml::load of a 10,000-record registry against the floor of its format
// on the same file, interleaved, per record.
int Benches::storeXmlFloor(const QStringList &args)
{
    const QString work = option(args, QStringLiteral("work"), QDir::tempPath());
    QDir().mkpath(work);
    const QString path = QDir(work).filePath(QStringLiteral("store.xml"));
    if (!writeRegistry(makeRecords(LargeRecords), path)) {
        note(QStringLiteral("storexml-floor: cannot write %1").arg(path));
        return 1;
    }
    std::vector<double> loads;
    std::vector<double> floors;
    loadRegistry(path); // warm-up
    for (int s = 0; s < FloorSamples; ++s) {
        loads.push_back(secondsOf([&] { return loadRegistry(path); }));
        floors.push_back(secondsOf([&] { return readFormatFloor(path) > LargeRecords; }));
        if (loads.back() < 0 || floors.back() < 0) {
            note(QStringLiteral("storexml-floor: reading the registry failed"));
            return 1;
        }
    }
    std::sort(loads.begin(), loads.end());
    std::sort(floors.begin(), floors.end());
    result(QStringLiteral("storexml_load_us"), loads[loads.size() / 2] * 1e6 / LargeRecords);
    result(QStringLiteral("storexml_floor_us"), floors[floors.size() / 2] * 1e6 / LargeRecords);
    return 0;
}
