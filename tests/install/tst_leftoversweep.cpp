/*
 * Builds by hand what an interrupted installation can leave behind, runs the sweep over it and
 * compares what remains with exact lists. One test gets its leftovers for real: the program starts
 * itself with a special argument, the child installs into the shared temporary folder, and the
 * parent kills its process group after a random delay, then sweeps. Parent and child share only
 * that folder and the child's standard output, on which "ready" and later "done" or "failed"
 * appear. init() and cleanup() give each test a fresh folder, and the kill test also calls them
 * itself, once per round.
 */
#include "install/leftoversweep.h"
#include "install/stagedinstall.h"
#include "simulatedheadset.h"
#include "view/mainview.h"
#include "zipwriter.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>

#include <signal.h>
#include <unistd.h>

// What a killed client leaves in the apps root and the working directory,
// and the start-up sweep that removes it. The kill test runs this program
// as a child that installs (an update of app 40, a new app 41) and ends it
// with SIGKILL at random moments.
namespace {
constexpr int WaitMs = 20000;
constexpr int KillRounds = 40;
// The fixed seed repeats the sequence of random numbers, but the delays are scaled by the measured
// installation time, so two runs need not kill at the same points.
constexpr quint32 Seed = 20141024;
const char *const ChildOption = "--install-child";

// Gives relative paths of files and folders, hidden ones included. They are sorted because
// QDirIterator promises no order and callers compare whole lists; a missing folder gives an empty
// list.
QStringList listTree(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(folder).relativeFilePath(it.next()));
    names.sort();
    return names;
}

// The placeholder keeps a missing file apart from an empty one, and shows up in the message of a
// failed comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

// Makes a folder look like an unfinished installation. The marker file holds the name of the
// package being installed, or nothing when the test doesn't care about the package.
bool makeMarked(const QString &folder, const QByteArray &package = QByteArray())
{
    return writeFile(folder + "/" + StagedInstall::MarkerName, package) &&
           writeFile(folder + "/app.exe", "unfinished");
}

// The kill test counts the installed tree, so a change to the 150 files here must be made there
// too. "setup.exe" is a shell script that creates installed.txt beside itself, which later proves
// that it ran; it gets mode 0755 because it is started directly as a program.
ZipWriter newPackage(const QString &id)
{
    ZipWriter zip;
    for (int i = 0; i < 150; ++i)
        zip.file(QString("data/%1.txt").arg(i), QByteArray(2000, 'a' + i % 26));
    zip.file("app.exe", "new " + id.toUtf8())
        .file("setup.exe", "#!/bin/sh\n: > \"$(dirname \"$0\")/installed.txt\"\n", 0755);
    return zip;
}

// The child: installs as the client does, printing each step.
bool installInChild(const QString &root, const QString &id)
{
    // The package is written under its ".part" name and renamed when complete, so a kill during
    // the writing leaves only the ".part" file and app<id>.zip is never half a package.
    const QString package = "app" + id + ".zip";
    QFile::remove(package + ".part");
    if (!newPackage(id).write(package + ".part") || !QFile::rename(package + ".part", package))
        return false;
    StagedInstall install(root, id, package);
    // The chain stops at the first step that fails. Setup runs from the final path, hence only
    // after swapIn(), so a kill during setup finds the new folder in place but not yet committed.
    const bool staged = install.prepare() && install.unpack(package, {}) && install.carryOver({}) &&
                        install.swapIn();
    const bool setUp =
        staged && QProcess::execute(install.finalPath() + "/setup.exe", QStringList()) == 0;
    if (!setUp) {
        install.rollBack();
        return false;
    }
    // The package goes before the commit. The other way round, a kill between the two could leave
    // app40.zip beside a finished new folder, which the parent's check on remaining packages
    // rejects.
    QFile::remove(package);
    return install.commit();
}

int installChild(const QString &workingDir)
{
    // The kill takes the installer it runs with it: a sweep racing a live
    // "setup.exe" is not what a later start meets.
    ::setpgid(0, 0);
    // Package names are relative, so the current directory must be set before anything is
    // installed.
    QDir::setCurrent(workingDir);
    const QString root = QDir(workingDir).filePath("Apps");
    std::puts("ready");
    // Standard output is a pipe here and therefore buffered; without the flush the parent would
    // wait for "ready" in vain.
    std::fflush(stdout);
    const bool ok = installInChild(root, "40") && installInChild(root, "41");
    std::puts(ok ? "done" : "failed");
    std::fflush(stdout);
    // The child never ends by itself. Even when the installation finishes before the kill, the
    // parent still has a live process to end and always expects a crash exit.
    for (;;)
        QThread::sleep(1);
}
} // namespace

class TestLeftoverSweep : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls these two around each test row. As killedInstallsLeaveNothing() calls them as
    // well, cleanup() must stand being run twice in a row, which resetting an empty pointer does.
    void init();
    void cleanup();
    void removesPartFiles();
    void removesStagingFoldersAndTheirPackages();
    void removesMarkedFoldersNoRecordNames();
    void settlesFoldersSetAside_data();
    void settlesFoldersSetAside();
    void killedInstallsLeaveNothing();
    void startUpSweeps();

private:
    QString root() const { return m_temp->filePath("Apps"); }
    QString work() const { return m_temp->path(); }
    void sweep(const QStringList &recorded) { LeftoverSweep::sweep(root(), work(), recorded); }
    void installOld(const QString &id);

    std::unique_ptr<QTemporaryDir> m_temp;
};

void TestLeftoverSweep::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    QVERIFY(QDir().mkpath(root()));
}

void TestLeftoverSweep::cleanup()
{
    m_temp.reset();
}

// An installed app without a marker. saved.txt is in no package, so finding it later shows that
// the old folder survived or that its files were carried over.
void TestLeftoverSweep::installOld(const QString &id)
{
    QVERIFY(writeFile(root() + "/" + id + "/app.exe", "old " + id.toUtf8()));
    QVERIFY(writeFile(root() + "/" + id + "/saved.txt", "saved"));
}

void TestLeftoverSweep::removesPartFiles()
{
    // Only names that end in ".part" go, so "app.zip.partial" stays.
    for (const char *name :
         {"app.zip.part", "Release.zip.part", "store.xml", "app.zip.partial", "target.txt"})
        QVERIFY(writeFile(work() + "/" + name, "x"));
    // A symbolic link stays although its name ends in ".part", and so does the file it points to.
    QVERIFY(QFile::link(work() + "/target.txt", work() + "/link.part"));
    sweep({});
    QCOMPARE(QDir(work()).entryList(QDir::Files | QDir::System),
             (QStringList{"app.zip.partial", "link.part", "store.xml", "target.txt"}));
}

void TestLeftoverSweep::removesStagingFoldersAndTheirPackages()
{
    // The marker names app.zip, so that package goes along with the staging folder, while
    // other.zip, named by no marker, stays.
    QVERIFY(makeMarked(root() + "/.staging-40", "app.zip"));
    QVERIFY(writeFile(work() + "/app.zip", "package"));
    QVERIFY(writeFile(work() + "/other.zip", "another package"));
    QVERIFY(QDir().mkdir(root() + "/.staging-41"));                     // killed before its marker
    QVERIFY(writeFile(root() + "/.staging-42/mine.txt", "the user's")); // no marker
    sweep({});
    QCOMPARE(listTree(root()), (QStringList{".staging-42", ".staging-42/mine.txt"}));
    QVERIFY(!QFileInfo::exists(work() + "/app.zip"));
    QVERIFY(QFileInfo::exists(work() + "/other.zip"));
}

void TestLeftoverSweep::removesMarkedFoldersNoRecordNames()
{
    QVERIFY(makeMarked(root() + "/40")); // unfinished, no record: goes
    QVERIFY(makeMarked(root() + "/41")); // unfinished, but recorded: stays
    installOld("42");                    // installed, no record: not ours to judge
    QVERIFY(writeFile(root() + "/mine/notes.txt", "the user's"));
    sweep({"41"});
    QCOMPARE(QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{"41", "42", "mine"}));
    QVERIFY(QFileInfo::exists(root() + "/mine/notes.txt"));
}

void TestLeftoverSweep::settlesFoldersSetAside_data()
{
    QTest::addColumn<QString>("newFolder");   // what is at Apps/40
    QTest::addColumn<QByteArray>("expected"); // Apps/40/app.exe afterwards
    QTest::newRow("killed between the renames") << "none" << QByteArray("old 40");
    QTest::newRow("killed during setup") << "marked" << QByteArray("old 40");
    QTest::newRow("killed after the commit") << "committed" << QByteArray("new 40");
}

// App 40 is recorded in each row. Unlike the marked folder 41 above, a marked 40 does not stay,
// because here an older version is waiting to be put back.
void TestLeftoverSweep::settlesFoldersSetAside()
{
    QFETCH(QString, newFolder);
    QFETCH(QByteArray, expected);
    installOld("40");
    QVERIFY(QFile::rename(root() + "/40", root() + "/.previous-40"));
    if (newFolder == "marked")
        QVERIFY(makeMarked(root() + "/40"));
    else if (newFolder == "committed")
        QVERIFY(writeFile(root() + "/40/app.exe", "new 40"));
    sweep({"40"});
    QCOMPARE(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"40"});
    QCOMPARE(readAll(root() + "/40/app.exe"), expected);
    // The "committed" folder was made without saved.txt, so its absence shows that the old folder
    // was deleted and not merged into the new one.
    QCOMPARE(QFileInfo::exists(root() + "/40/saved.txt"), expected.startsWith("old"));
}

namespace {
// Starts the child on the working directory; false when it did not report.
bool startChild(QProcess &child, const QString &work)
{
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({ChildOption, work});
    child.start(QIODevice::ReadOnly);
    if (!child.waitForStarted(WaitMs))
        return false;
    QDeadlineTimer deadline(WaitMs);
    // Ends on a full line, on the child's exit or at the deadline. In the last two cases
    // readLine() does not return "ready" and the caller gets false.
    while (!child.canReadLine() && child.state() == QProcess::Running && !deadline.hasExpired())
        child.waitForReadyRead(100);
    return child.readLine() == "ready\n";
}

// A negative process id addresses the whole group, so a running "setup.exe" dies with the child.
// The group exists only after the child's setpgid() call, which comes before "ready"; call this
// only after startChild() has succeeded.
void killGroup(QProcess &child)
{
    ::kill(-pid_t(child.processId()), SIGKILL);
}
} // namespace

void TestLeftoverSweep::killedInstallsLeaveNothing()
{
    // How long the whole installation takes here: the kills fall within.
    qint64 spanMs = 0;
    {
        installOld("40");
        QProcess child;
        QVERIFY(startChild(child, work()));
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine(), WaitMs);
        // bounded() excludes its limit, so the limit must be at least 1: a measured 0 ms gives
        // bounded(1), a delay of 0.
        spanMs = clock.elapsed() + 1;
        QCOMPARE(child.readLine(), QByteArray("done\n"));
        killGroup(child);
        QVERIFY(child.waitForFinished(WaitMs));
        cleanup();
    }
    QRandomGenerator random(Seed);
    int updated = 0;
    int swept = 0;
    for (int round = 0; round < KillRounds; ++round) {
        init();
        installOld("40");
        QProcess child;
        // Created before the start, so that an early end of the child is not missed.
        QSignalSpy ended(&child, &QProcess::finished);
        QVERIFY2(startChild(child, work()), qPrintable(child.errorString()));
        // The delay counts from "ready", as the measured span did. With the child as context the
        // timer is dropped if a failed check destroys the child first.
        QTimer::singleShot(int(random.bounded(spanMs)), &child, [&child] { killGroup(child); });
        QVERIFY(ended.wait(WaitMs));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // "done" is allowed here, since a late kill may find the installation complete.
        QVERIFY(!child.readAll().contains("failed"));

        const QStringList before = listTree(root());
        // Counts a round at most once, when a top-level dot folder or a nested name beginning with
        // ".velstore" was there before the sweep.
        swept += before.filter(QRegularExpression("^\\.|/\\.velstore")).isEmpty() ? 0 : 1;
        sweep({"40"});
        const QString why = QString("round %1, before the sweep: %2")
                                .arg(round)
                                .arg(before.filter(QRegularExpression("^[^/]*$")).join(' '));
        // Only the apps, each either as it was or installed whole.
        const QStringList top =
            QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY2(top == QStringList{"40"} || top == (QStringList{"40", "41"}),
                 qPrintable(why + ", after: " + top.join(' ')));
        const QStringList tree = listTree(root() + "/40");
        if (readAll(root() + "/40/app.exe") == "old 40") {
            QVERIFY2(tree == (QStringList{"app.exe", "saved.txt"}), qPrintable(why));
            // The child installs 40 before 41, so with the old 40 still in place there can be no
            // 41.
            QVERIFY2(!QFileInfo::exists(root() + "/41"), qPrintable(why));
        } else {
            ++updated;
            QCOMPARE(readAll(root() + "/40/app.exe"), QByteArray("new 40"));
            QCOMPARE(tree.size(), 150 + 5); // data, its files, app.exe, setup, its mark, saved
            // Neither file is in the package: the first came from the old folder, the second from
            // the setup script, so both steps must have been completed.
            QVERIFY(tree.contains("saved.txt"));
            QVERIFY(tree.contains("installed.txt"));
        }
        if (QFileInfo::exists(root() + "/41")) {
            QVERIFY2(!StagedInstall::isMarked(root() + "/41"), qPrintable(why));
            QVERIFY(QFileInfo::exists(root() + "/41/installed.txt"));
        }
        const QStringList files = QDir(work()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(files.filter(".part").isEmpty(), qPrintable(files.join(' ')));
        // A package is left only when it was downloaded but its install had
        // not begun.
        if (files.contains("app40.zip"))
            QCOMPARE(readAll(root() + "/40/app.exe"), QByteArray("old 40"));
        if (files.contains("app41.zip"))
            QVERIFY(!QFileInfo::exists(root() + "/41"));
        cleanup();
    }
    qInfo("updated %d of %d times, leftovers swept %d times, kills within %lld ms", updated,
          KillRounds, swept, spanMs);
    // If all kills, or none, had come before the update was through, the rounds would have tried
    // only one of the two outcomes.
    QVERIFY(updated > 0 && updated < KillRounds);
    QVERIFY(swept > 0);
}

void TestLeftoverSweep::startUpSweeps()
{
    QString error;
    QVERIFY2(SimulatedHeadset::load(&error), qPrintable(error));
    const QString old = QDir::currentPath();
    // The settings and the partial download are written under relative names, so they land in the
    // test's folder.
    QVERIFY(QDir::setCurrent(work()));
    QVERIFY(writeFile("VelStore.ini", "[install]\nappsRoot=" + root().toUtf8() + "\n"));
    QVERIFY(writeFile("app.zip.part", "half a download"));
    QVERIFY(makeMarked(root() + "/50"));
    QVERIFY(makeMarked(root() + "/.staging-51"));
    installOld("52");
    {
        // Nothing here calls the sweep; creating the view must start it. The wait keeps the checks
        // from running ahead of it.
        MainView view(nullptr);
        LeftoverSweep::waitUntilDone();
    }
    // Goes back before the checks, because a failing one leaves the function at once.
    QDir::setCurrent(old);
    QVERIFY(!QFileInfo::exists(work() + "/app.zip.part"));
    QCOMPARE(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"52"});
}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // The child must branch off before Qt Test sees the arguments, as it does not know this
    // option. installChild() never returns.
    if (argc >= 3 && qstrcmp(argv[1], ChildOption) == 0)
        return installChild(QString::fromLocal8Bit(argv[2]));
    TestLeftoverSweep test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_leftoversweep.moc"
