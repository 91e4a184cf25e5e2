#include "install/clientupdater.h"
#include "zipwriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int WaitMs = 15000;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeScript(const QString &path, const QByteArray &body)
{
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("#!/bin/sh\n" + body);
    file.close();
    return file.setPermissions(file.permissions() | QFile::ExeOwner);
}
} // namespace

class TestClientUpdater : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void seesARunningProgram();
    void updatesAfterTheClientEnded();
    void hostileReleaseChangesNothing();
    void withoutReleaseTheClientStillStarts();

private:
    QString clientFolder() const { return m_temp->filePath("client"); }
    QString workFolder() const { return m_temp->filePath("work"); }
    QString client() const { return clientFolder() + "/" + ClientUpdater::ClientProgramName; }
    // A real program file as the client, so that its process runs it.
    bool startFakeClient(QProcess &process);
    void startUpdater(QProcess &updater);

    std::unique_ptr<QTemporaryDir> m_temp;
};

void TestClientUpdater::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    QVERIFY(QDir().mkpath(clientFolder()));
    QVERIFY(QDir().mkpath(workFolder()));
    QVERIFY(QFile::copy(QStringLiteral(VEL_BIN_DIR) + "/VelUpdate.exe",
                        clientFolder() + "/VelUpdate.exe"));
}

void TestClientUpdater::cleanup()
{
    m_temp.reset();
}

bool TestClientUpdater::startFakeClient(QProcess &process)
{
    if (!QFile::copy("/bin/sleep", client()))
        return false;
    process.start(client(), {"60"});
    return process.waitForStarted(WaitMs);
}

void TestClientUpdater::startUpdater(QProcess &updater)
{
    updater.setWorkingDirectory(workFolder());
    updater.start(clientFolder() + "/VelUpdate.exe", QStringList());
    QVERIFY(updater.waitForStarted(WaitMs));
}

void TestClientUpdater::seesARunningProgram()
{
    QProcess fake;
    QVERIFY(startFakeClient(fake));
    QVERIFY(ClientUpdater::isRunning(client()));
    QVERIFY(!ClientUpdater::isRunning(clientFolder() + "/VelUpdate.exe"));
    QVERIFY(!ClientUpdater::isRunning(clientFolder() + "/missing"));
    int announced = 0;
    QVERIFY(!ClientUpdater::waitUntilEnded(client(), 300, [&] { ++announced; }));
    QCOMPARE(announced, 1);
    fake.kill();
    QVERIFY(fake.waitForFinished(WaitMs));
    QVERIFY(ClientUpdater::waitUntilEnded(client(), WaitMs));
}

void TestClientUpdater::updatesAfterTheClientEnded()
{
    QProcess fake;
    QVERIFY(startFakeClient(fake));
    ZipWriter release;
    release
        .file(ClientUpdater::ClientProgramName,
              "#!/bin/sh\necho \"restarted $# $PWD\" > restarted\n", 0755)
        .file("lib/new.txt", "new");
    QVERIFY(release.write(workFolder() + "/Release.zip"));

    QProcess updater;
    startUpdater(updater);
    QVERIFY(updater.waitForReadyRead(WaitMs));
    QCOMPARE(updater.readLine().trimmed(), QByteArray("Waiting for the client to end."));
    QVERIFY(!QFileInfo::exists(clientFolder() + "/lib/new.txt"));
    QVERIFY(QFileInfo::exists(workFolder() + "/Release.zip"));

    fake.kill();
    QVERIFY(fake.waitForFinished(WaitMs));
    QVERIFY(updater.waitForFinished(WaitMs));
    QCOMPARE(updater.exitCode(), 0);
    QCOMPARE(readAll(clientFolder() + "/lib/new.txt"), QByteArray("new"));
    QVERIFY(!QFileInfo::exists(workFolder() + "/Release.zip"));
    // The new client started, without arguments, in the working directory.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(workFolder() + "/restarted"), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(readAll(workFolder() + "/restarted"),
                              "restarted 0 " + QFile::encodeName(workFolder()) + "\n", WaitMs);
}

void TestClientUpdater::hostileReleaseChangesNothing()
{
    QVERIFY(writeScript(client(), "echo old > restarted\n"));
    ZipWriter release;
    release.file("good.txt", "good").file("../escape.txt", "evil").file("VelStore", "evil", 0755);
    QVERIFY(release.write(workFolder() + "/Release.zip"));
    QProcess updater;
    startUpdater(updater);
    QVERIFY(updater.waitForFinished(WaitMs));
    QCOMPARE(updater.exitCode(), 1);
    QCOMPARE(QDir(clientFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             (QStringList{ClientUpdater::ClientProgramName, "VelUpdate.exe"}));
    QVERIFY(!QFileInfo::exists(m_temp->filePath("escape.txt")));
    QVERIFY(!QFileInfo::exists(workFolder() + "/Release.zip"));
    QTRY_COMPARE_WITH_TIMEOUT(readAll(workFolder() + "/restarted"), QByteArray("old\n"), WaitMs);
}

void TestClientUpdater::withoutReleaseTheClientStillStarts()
{
    QVERIFY(writeScript(client(), "echo old > restarted\n"));
    QProcess updater;
    startUpdater(updater);
    QVERIFY(updater.waitForFinished(WaitMs));
    QCOMPARE(updater.exitCode(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(readAll(workFolder() + "/restarted"), QByteArray("old\n"), WaitMs);
}

QTEST_GUILESS_MAIN(TestClientUpdater)
#include "tst_clientupdater.moc"
