/*
 * Drives the updater, as a real process or through ClientUpdater::waitForClient(), against a
 * throwaway client folder and work folder, and checks what is left on disk. init() gives each test
 * its own temporary folder with a copy of VelUpdate.exe. Shell scripts play the client: the
 * version that gets started writes a file named restarted into its working directory, which tells
 * the test which client ran. A test puts Release.zip into the work folder, starts the updater
 * there, then compares the exit code, the client folder and that trace.
 */
#include "app/singleinstance.h"
#include "install/clientupdater.h"
#include "zipwriter.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int WaitMs = 15000;

// An unreadable file gives the text <missing>, so that a failed comparison tells an absent file
// from an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeScript(const QString &path, const QByteArray &body)
{
    // The result is ignored because there is normally no file here yet.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("#!/bin/sh\n" + body);
    file.close();
    // Without the execute bit the updater could not start the script as the client.
    return file.setPermissions(file.permissions() | QFile::ExeOwner);
}
} // namespace

class TestClientUpdater : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void waitsForTheClientsLock();
    void updatesAfterTheClientEnded();
    void hostileReleaseChangesNothing();
    void interruptedSwapKeepsItsOldFiles();
    void releaseWithoutTheClientChangesNothing_data();
    void releaseWithoutTheClientChangesNothing();
    void withoutReleaseTheClientStillStarts();

private:
    QString clientFolder() const { return m_temp->filePath("client"); }
    QString workFolder() const { return m_temp->filePath("work"); }
    QString client() const { return clientFolder() + "/" + ClientUpdater::ClientProgramName; }
    // The name comes from SingleInstance, so the tests contend for the same lock file as a real
    // client would.
    QString lockPath() const
    {
        return workFolder() + "/" + QLatin1String(SingleInstance::LockFileName);
    }
    QStringList clientFiles() const
    {
        // Hidden entries are listed too, or leftover folders such as .update-kept would go
        // unnoticed. The default order of QDir is by name without regard to case, so lib comes
        // before VelUpdate.exe.
        return QDir(clientFolder())
            .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    void startUpdater(QProcess &updater);

    std::unique_ptr<QTemporaryDir> m_temp;
};

void TestClientUpdater::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    QVERIFY(QDir().mkpath(clientFolder()));
    QVERIFY(QDir().mkpath(workFolder()));
    // The updater is run from inside the client folder, so it needs a copy there. QFile::copy()
    // carries the permissions over and the copy stays executable.
    QVERIFY(QFile::copy(QStringLiteral(VEL_BIN_DIR) + "/VelUpdate.exe",
                        clientFolder() + "/VelUpdate.exe"));
}

void TestClientUpdater::cleanup()
{
    m_temp.reset();
}

void TestClientUpdater::startUpdater(QProcess &updater)
{
    updater.setWorkingDirectory(workFolder());
    updater.start(clientFolder() + "/VelUpdate.exe", QStringList());
    // A failure here leaves only this helper. The calling test goes on, and its next wait on the
    // process returns false.
    QVERIFY(updater.waitForStarted(WaitMs));
}

// The client holds the lock of its working directory while it runs.
void TestClientUpdater::waitsForTheClientsLock()
{
    QLockFile client(lockPath());
    QVERIFY(client.tryLock(0));
    int announced = 0;
    // The lock stays held for the whole 300 ms, so the wait has to give up with null, after
    // calling the callback a single time.
    QVERIFY(!ClientUpdater::waitForClient(workFolder(), 300, [&] { ++announced; }));
    QCOMPARE(announced, 1);
    client.unlock();
    std::unique_ptr<QLockFile> taken = ClientUpdater::waitForClient(workFolder(), WaitMs);
    QVERIFY(taken);
    // Held by the updater, the folder is not free for a client.
    QLockFile later(lockPath());
    QVERIFY(!later.tryLock(0));
}

void TestClientUpdater::updatesAfterTheClientEnded()
{
    QVERIFY(writeScript(client(), "echo old > restarted\n"));
    // The test itself holds the lock, which to the updater looks like a client still running in
    // the work folder.
    QLockFile running(lockPath());
    QVERIFY(running.tryLock(0));
    ZipWriter release;
    release
        .file(ClientUpdater::ClientProgramName,
              "#!/bin/sh\necho \"restarted $# $PWD\" > restarted\n", 0755)
        .file("lib/new.txt", "new");
    QVERIFY(release.write(workFolder() + "/Release.zip"));

    QProcess updater;
    startUpdater(updater);
    // The first line of output proves that the updater has reached its wait. Checking for
    // untouched files before that would prove nothing.
    QVERIFY(updater.waitForReadyRead(WaitMs));
    QCOMPARE(updater.readLine().trimmed(), QByteArray("Waiting for the client to end."));
    QVERIFY(!QFileInfo::exists(clientFolder() + "/lib/new.txt"));
    QVERIFY(QFileInfo::exists(workFolder() + "/Release.zip"));

    running.unlock();
    QVERIFY(updater.waitForFinished(WaitMs));
    QCOMPARE(updater.exitCode(), 0);
    QCOMPARE(readAll(clientFolder() + "/lib/new.txt"), QByteArray("new"));
    QVERIFY(!QFileInfo::exists(workFolder() + "/Release.zip"));
    // No staging or kept files are left beside the client.
    QCOMPARE(clientFiles(),
             (QStringList{"lib", ClientUpdater::ClientProgramName, "VelUpdate.exe"}));
    // The new client started, without arguments, in the working directory.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(workFolder() + "/restarted"), WaitMs);
    // The shell creates the file before echo has filled it, so the content is polled as well as
    // the existence.
    QTRY_COMPARE_WITH_TIMEOUT(readAll(workFolder() + "/restarted"),
                              "restarted 0 " + QFile::encodeName(workFolder()) + "\n", WaitMs);
    QVERIFY(readAll(workFolder() + "/VelStore.log").contains("velstore.update: Update: updated"));
}

void TestClientUpdater::hostileReleaseChangesNothing()
{
    QVERIFY(writeScript(client(), "echo old > restarted\n"));
    ZipWriter release;
    // The climbing entry comes second, so unpacking entry by entry straight into the client folder
    // would already have left good.txt there.
    release.file("good.txt", "good").file("../escape.txt", "evil").file("VelStore", "evil", 0755);
    QVERIFY(release.write(workFolder() + "/Release.zip"));
    QProcess updater;
    startUpdater(updater);
    QVERIFY(updater.waitForFinished(WaitMs));
    QCOMPARE(updater.exitCode(), 1);
    QCOMPARE(QDir(clientFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             (QStringList{ClientUpdater::ClientProgramName, "VelUpdate.exe"}));
    // Resolved against the client folder, ../escape.txt lands here. Resolved against a folder
    // inside it, the file would show in the listing above.
    QVERIFY(!QFileInfo::exists(m_temp->filePath("escape.txt")));
    QVERIFY(!QFileInfo::exists(workFolder() + "/Release.zip"));
    QTRY_COMPARE_WITH_TIMEOUT(readAll(workFolder() + "/restarted"), QByteArray("old\n"), WaitMs);
}

// A swap killed midway left old files aside; the next update goes ahead
// and keeps them.
void TestClientUpdater::interruptedSwapKeepsItsOldFiles()
{
    QVERIFY(writeScript(client(), "echo old > restarted\n"));
    QVERIFY(QDir().mkpath(clientFolder() + "/.update-kept"));
    QVERIFY(writeScript(clientFolder() + "/.update-kept/VelStore", "echo older\n"));
    ZipWriter release;
    release.file(ClientUpdater::ClientProgramName, "#!/bin/sh\necho new > restarted\n", 0755);
    QVERIFY(release.write(workFolder() + "/Release.zip"));

    QProcess updater;
    startUpdater(updater);
    QVERIFY(updater.waitForFinished(WaitMs));
    QCOMPARE(updater.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(readAll(workFolder() + "/restarted"), QByteArray("new\n"), WaitMs);
    // The pattern ends in a dash, so the plain .update-kept does not match: the old files must
    // have been moved to a name with a suffix.
    const QStringList kept =
        QDir(clientFolder()).entryList({".update-kept-*"}, QDir::Dirs | QDir::Hidden);
    // Checked before first() is called, which must not be used on an empty list.
    QCOMPARE(kept.size(), 1);
    QCOMPARE(readAll(clientFolder() + "/" + kept.first() + "/VelStore"),
             QByteArray("#!/bin/sh\necho older\n"));
}

void TestClientUpdater::releaseWithoutTheClientChangesNothing_data()
{
    QTest::addColumn<QByteArray>("archive");

    // An empty array makes the test build a readable ZIP that lacks the client program.
    QTest::newRow("no client program") << QByteArray();
    // It begins with the signature of a ZIP entry, so looking at the first four bytes is not
    // enough to refuse it.
    QTest::newRow("not a ZIP archive") << QByteArray("PK\x03\x04 this is not a zip");
}

void TestClientUpdater::releaseWithoutTheClientChangesNothing()
{
    QFETCH(QByteArray, archive);

    QVERIFY(writeScript(client(), "echo old > restarted\n"));
    const QByteArray oldClient = readAll(client());
    if (archive.isEmpty()) {
        ZipWriter release;
        release.file("libvdk.so", "new engine").file("VelUpdate.exe", "new updater", 0755);
        QVERIFY(release.write(workFolder() + "/Release.zip"));
    } else {
        // The file object ends with this block, which writes and closes the archive before the
        // updater starts.
        QFile file(workFolder() + "/Release.zip");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(archive);
    }
    QProcess updater;
    startUpdater(updater);
    QVERIFY(updater.waitForFinished(WaitMs));
    QCOMPARE(updater.exitCode(), 1);
    QCOMPARE(clientFiles(), (QStringList{ClientUpdater::ClientProgramName, "VelUpdate.exe"}));
    QCOMPARE(readAll(client()), oldClient);
    // The release offered a new updater as well, so a partial update would show here.
    QCOMPARE(readAll(clientFolder() + "/VelUpdate.exe"),
             readAll(QStringLiteral(VEL_BIN_DIR) + "/VelUpdate.exe"));
    QTRY_COMPARE_WITH_TIMEOUT(readAll(workFolder() + "/restarted"), QByteArray("old\n"), WaitMs);
}

void TestClientUpdater::withoutReleaseTheClientStillStarts()
{
    QVERIFY(writeScript(client(), "echo old > restarted\n"));
    QProcess updater;
    startUpdater(updater);
    QVERIFY(updater.waitForFinished(WaitMs));
    // Having nothing to install counts as a failure in the exit code, yet the old client is
    // started all the same.
    QCOMPARE(updater.exitCode(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(readAll(workFolder() + "/restarted"), QByteArray("old\n"), WaitMs);
}

QTEST_GUILESS_MAIN(TestClientUpdater)
#include "tst_clientupdater.moc"
