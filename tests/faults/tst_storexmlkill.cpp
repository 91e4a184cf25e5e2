/*
 * Runs a separate saver program many times in one temporary folder, kills it a few random
 * milliseconds after it announces a save, and reads back the registry file it leaves. The file
 * carries over between rounds, so each round starts from what the previous kill left behind. The
 * expected sets pass through save() and read() first, so a comparison is between records that have
 * both been through a file. The rounds need the saver binary in VEL_BIN_DIR.
 */
#include "model/storexml.h"
#include "storexmlsets.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

// The client killed (SIGKILL) while it saves "store.xml", a few hundred
// times at random moments: the registry is always readable and holds either
// the set of apps before the save or the set after it, never less.
namespace {
constexpr int Rounds = 300;
// Inclusive: the timer gets bounded(LatestKillMs + 1), so the delay is 0 to 12 ms.
constexpr int LatestKillMs = 12;
constexpr int WaitMs = 10000;
// A fixed seed repeats the same delays on each run, though where a kill lands in the save still
// depends on scheduling.
constexpr quint32 Seed = 20140301;

QList<StoreXml::Record> read(const QString &path, bool *failed)
{
    StoreXml xml;
    QList<StoreXml::Record> records;
    *failed = !xml.load(path) || xml.lastLoadFailed();
    for (VelLocalApp *app : xml.apps())
        records << StoreXml::recordOf(*app);
    // The records are taken out before this point, because the apps they come from are deleted
    // here.
    const QList<VelLocalApp *> apps = xml.apps();
    qDeleteAll(apps);
    return records;
}

bool save(const QList<StoreXml::Record> &records, const QString &path)
{
    StoreXml xml;
    // These own the apps that xml holds by raw pointer, so they must live until save() has
    // returned.
    std::vector<std::unique_ptr<VelLocalApp>> apps;
    for (const StoreXml::Record &record : records) {
        apps.emplace_back(StoreXml::newApp(record));
        xml.addApp(apps.back().get());
    }
    return xml.save(path);
}
} // namespace

class TestStoreXmlKill : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileSaving()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QLatin1String(StoreXml::FileName));
        // What each set reads back as, from a file written in peace.
        QList<StoreXml::Record> expected[storexmlsets::SetCount];
        for (int set = 0; set < storexmlsets::SetCount; ++set) {
            const QString scratch = dir.filePath(QStringLiteral("scratch.xml"));
            QVERIFY(save(storexmlsets::recordSet(set), scratch));
            bool failed = true;
            expected[set] = read(scratch, &failed);
            QVERIFY(!failed);
            // A load that dropped records would otherwise become the expected result, and the
            // rounds below would accept the loss.
            QCOMPARE(expected[set].size(), storexmlsets::recordSet(set).size());
            QVERIFY(QFile::remove(scratch));
        }
        // A saver killed before its first save is complete must still leave something readable, so
        // the first round starts from set 0.
        QVERIFY(save(storexmlsets::recordSet(0), path));

        QRandomGenerator random(Seed);
        int found[storexmlsets::SetCount] = {};
        for (int round = 0; round < Rounds; ++round) {
            QProcess saver;
            saver.setProgram(QStringLiteral(VEL_BIN_DIR) +
                             QStringLiteral("/velstore-storexml-saver"));
            saver.setWorkingDirectory(dir.path());
            QSignalSpy ended(&saver, &QProcess::finished);
            saver.start(QIODevice::ReadOnly);
            QVERIFY2(saver.waitForStarted(WaitMs), qPrintable(saver.errorString()));
            // Also stops when the saver ends early, so that case fails at the line comparison
            // below instead of using up the whole timeout.
            QTRY_VERIFY_WITH_TIMEOUT(saver.canReadLine() || saver.state() != QProcess::Running,
                                     WaitMs);
            QCOMPARE(saver.readLine(), QByteArray("saving\n"));
            // The delay counts from the announcement, not from process start. With the saver as
            // context, a timer still pending is dropped when the round's process object is
            // destroyed.
            QTimer::singleShot(int(random.bounded(LatestKillMs + 1)), &saver, &QProcess::kill);
            QVERIFY(ended.wait(WaitMs));
            // QProcess reports death by signal as CrashExit, so a normal exit means the kill did
            // not end the saver.
            QVERIFY2(saver.exitStatus() == QProcess::CrashExit,
                     "the saver ended by itself: a save failed");

            bool failed = true;
            const QList<StoreXml::Record> records = read(path, &failed);
            QVERIFY2(!failed, qPrintable(QStringLiteral("unreadable after round %1").arg(round)));
            int set = 0;
            // Stops at the matching set, or at SetCount when there is none: records equal to
            // expected[1] leave set at 1 and raise found[1].
            while (set < storexmlsets::SetCount && records != expected[set])
                ++set;
            QVERIFY2(set < storexmlsets::SetCount,
                     qPrintable(QStringLiteral("round %1: %2 records, neither set")
                                    .arg(round)
                                    .arg(records.size())));
            ++found[set];
        }
        // The kills fell before and after saves: both sets were seen.
        qInfo("old set %d times, new set %d times", found[0], found[1]);
        QVERIFY(found[0] > 0 && found[1] > 0);
    }
};

QTEST_GUILESS_MAIN(TestStoreXmlKill)
#include "tst_storexmlkill.moc"
