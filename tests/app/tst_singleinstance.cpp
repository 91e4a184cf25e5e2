/*
 * Checks that a folder has one running client at a time and that a later start either hands over
 * to it or explains why it cannot. The tests start the real program in a temporary folder while
 * this process plays the other side: the first client, a holder that stays silent, or the one that
 * takes over. The lock file tells who holds the folder, and a local socket named after the folder
 * carries the request to come to the front. Waiting on signals keeps this process's event loop
 * running, so that its own instance can answer.
 */
#include "app/singleinstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// An upper limit in milliseconds for slow machines; a wait ends as soon as its event arrives.
constexpr int WaitMs = 30000;

QString velStore()
{
    return QStringLiteral(VEL_BIN_DIR "/VelStore");
}

QStringList entries(const QDir &dir)
{
    // Includes hidden entries, so a stray dot file would be noticed, and sorts by name, so the
    // result can be compared with a fixed list.
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void secondStartBringsTheFirstToTheFront();
    void lockOfAKilledClientIsTakenOver();
    void silentHolderGetsAClearMessage_data();
    void silentHolderGetsAClearMessage();
    void updaterHoldingTheFolderIsNamed_data();
    void updaterHoldingTheFolderIsNamed();
    void unwritableFolderGetsAClearMessage();
    void foldersHaveTheirOwnNames();
    void socketIsTheUsersOnly_data();
    void socketIsTheUsersOnly();

private:
    QDir work() const { return QDir(m_dir->path()); }
    void writeIni();
    void startClient(QProcess &process);
    bool finish(QProcess &process);

    // Made anew for each test, so neither a lock nor a log carries over.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSingleInstance::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    writeIni();
}

void TestSingleInstance::cleanup()
{
    m_dir.reset();
}

// A started client reads these settings from its working folder, which keeps it away from a real
// store and from the user's own apps.
void TestSingleInstance::writeIni()
{
    QFile ini(work().filePath(QStringLiteral("VelStore.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Nothing listens on the discard port; apps stay inside the folder.
    ini.write("[store]\nbaseUrl=http://127.0.0.1:9\n[install]\nappsRoot=" +
              QFile::encodeName(work().filePath(QStringLiteral("Apps"))) + "/\n");
}

void TestSingleInstance::startClient(QProcess &process)
{
    process.setWorkingDirectory(work().path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The client then needs no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(velStore(), {});
    QVERIFY(process.waitForStarted(WaitMs));
}

// The state is asked first, because a process that has already ended sends no further signal.
// Waiting with the spy runs the event loop, where QProcess::waitForFinished() would block it and
// leave a second client without its answer.
bool TestSingleInstance::finish(QProcess &process)
{
    QSignalSpy finished(&process, &QProcess::finished);
    return process.state() == QProcess::NotRunning || finished.wait(WaitMs);
}

void TestSingleInstance::secondStartBringsTheFirstToTheFront()
{
    SingleInstance first(work().path());
    QCOMPARE(first.claim(), SingleInstance::Claim::Primary);
    QSignalSpy activation(&first, &SingleInstance::activationRequested);

    QProcess second;
    startClient(second);
    // The request of the second process is received and answered while this wait runs.
    QVERIFY(activation.wait(WaitMs));
    QVERIFY(finish(second));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The second start ran no client: no log, no registry.
    QCOMPARE(entries(work()), (QStringList{"VelStore.ini", "VelStore.lock"}));
}

void TestSingleInstance::lockOfAKilledClientIsTakenOver()
{
    QProcess client;
    startClient(client);
    // Running: a claim hands off to it.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(work().filePath("VelStore.log")), WaitMs);
    {
        // In a scope of its own, so that this instance is gone before the client is killed and the
        // lock is claimed again.
        SingleInstance later(work().path());
        QCOMPARE(later.claim(), SingleInstance::Claim::HandedOff);
    }
    // A killed process cannot clean up after itself, so its lock file stays behind, which is
    // checked next.
    client.kill();
    QVERIFY(finish(client));
    QVERIFY(QFileInfo::exists(work().filePath(QLatin1String(SingleInstance::LockFileName))));

    SingleInstance next(work().path());
    // The process named in the lock no longer runs, so the lock counts as stale and is taken over.
    QCOMPARE(next.claim(), SingleInstance::Claim::Primary);
    // And it answers in its turn.
    QSignalSpy activation(&next, &SingleInstance::activationRequested);
    QProcess second;
    startClient(second);
    QVERIFY(activation.wait(WaitMs));
    QVERIFY(finish(second));
    QCOMPARE(second.exitCode(), 0);
}

void TestSingleInstance::silentHolderGetsAClearMessage_data()
{
    QTest::addColumn<bool>("listening");

    QTest::newRow("no socket") << false;
    QTest::newRow("socket that never answers") << true;
}

// The holder is this test: alive, but it does not answer.
void TestSingleInstance::silentHolderGetsAClearMessage()
{
    QFETCH(bool, listening);

    QLockFile lock(work().filePath(QLatin1String(SingleInstance::LockFileName)));
    // Does not wait. The lock carries the process id of this living test, so the second client
    // cannot treat it as stale.
    QVERIFY(lock.tryLock(0));
    QLocalServer silent;
    if (listening) {
        // A socket file left behind under this name would make listen() fail.
        QLocalServer::removeServer(SingleInstance::serverName(work().path()));
        // The system accepts connections on the socket, but no code here reads from or replies to
        // them.
        QVERIFY(silent.listen(SingleInstance::serverName(work().path())));
    }

    QProcess second;
    startClient(second);
    QVERIFY(finish(second));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    const QByteArray errors = second.readAllStandardError();
    QVERIFY2(errors.contains("is already running in") && errors.contains("does not answer"),
             errors.constData());
    // The message has to name the process that holds the lock, which is this test.
    QVERIFY(errors.contains(QByteArray::number(QCoreApplication::applicationPid())));
    // No log appears, so the client gave up before its normal start.
    QCOMPARE(entries(work()), (QStringList{"VelStore.ini", "VelStore.lock"}));
}

void TestSingleInstance::updaterHoldingTheFolderIsNamed_data()
{
    QTest::addColumn<bool>("ahead");

    QTest::newRow("claimed at once") << false;
    // As the program starts: the first try runs while the application
    // object is made.
    QTest::newRow("lock tried ahead") << true;
}

void TestSingleInstance::updaterHoldingTheFolderIsNamed()
{
    QFETCH(bool, ahead);

    // A running program of the updater's name holds the lock.
    const QString updater = work().filePath(SingleInstance::updaterProgramName());
    // A copy of sleep under the updater's name gives a living process that the system lists by
    // that name. QFile::copy() keeps the execute permission.
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), updater));
    QProcess holder;
    holder.start(updater, {QStringLiteral("60")});
    QVERIFY(holder.waitForStarted(WaitMs));
    QFile lock(work().filePath(QLatin1String(SingleInstance::LockFileName)));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    // Written by hand in QLockFile's layout of process id, program name and host name, because the
    // holder itself knows nothing of locks. The id and the name must match the running process for
    // the lock to count as held.
    lock.write(QByteArray::number(holder.processId()) + "\n" +
               SingleInstance::updaterProgramName().toUtf8() + "\n" +
               QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();

    SingleInstance later(work().path());
    // The attempt made ahead must not change what claim() reports afterwards.
    if (ahead)
        later.tryLockAhead();
    QCOMPARE(later.claim(), SingleInstance::Claim::Updating);
    QVERIFY(later.describe(SingleInstance::Claim::Updating).contains("being updated"));
    holder.kill();
    QVERIFY(holder.waitForFinished(WaitMs));
}

void TestSingleInstance::unwritableFolderGetsAClearMessage()
{
    // Root writes anywhere: a folder where the lock file would go stands in
    // for a folder that refuses it.
    QVERIFY(work().mkdir(QLatin1String(SingleInstance::LockFileName)));
    QProcess client;
    startClient(client);
    QVERIFY(finish(client));
    QCOMPARE(client.exitCode(), 1);
    const QByteArray errors = client.readAllStandardError();
    QVERIFY2(errors.contains("VelStore cannot write in"), errors.constData());
    QVERIFY(errors.contains(QFile::encodeName(QDir::toNativeSeparators(work().path()))));
    // The lock entry listed here is the folder made above, and the client has left nothing else
    // behind.
    QCOMPARE(entries(work()), (QStringList{"VelStore.ini", "VelStore.lock"}));
}

void TestSingleInstance::foldersHaveTheirOwnNames()
{
    QTemporaryDir other;
    QVERIFY(other.isValid());
    QVERIFY(SingleInstance::serverName(work().path()) != SingleInstance::serverName(other.path()));
    // Another spelling of the same folder must give the same name, or two starts could miss each
    // other.
    QCOMPARE(SingleInstance::serverName(work().path()),
             SingleInstance::serverName(work().path() + "/."));
    // Both are held at the same time in one process, which works because the lock and the socket
    // belong to the folder.
    SingleInstance here(work().path());
    SingleInstance there(other.path());
    QCOMPARE(here.claim(), SingleInstance::Claim::Primary);
    QCOMPARE(there.claim(), SingleInstance::Claim::Primary);
}

void TestSingleInstance::socketIsTheUsersOnly_data()
{
    QTest::addColumn<QFile::Permissions>("runtimeFolder");

    const QFile::Permissions user = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QTest::newRow("private runtime folder") << user;
    // Together with the owner's rights this is mode 755.
    QTest::newRow("runtime folder others can enter")
        << (user | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

// In a folder only the user can enter the socket may keep the default mode;
// elsewhere it must be the user's alone.
void TestSingleInstance::socketIsTheUsersOnly()
{
    QFETCH(QFile::Permissions, runtimeFolder);

    const QString runtime = work().filePath(QStringLiteral("runtime"));
    QVERIFY(work().mkdir(QStringLiteral("runtime")));
    QVERIFY(QFile::setPermissions(runtime, runtimeFolder));
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // Kept apart from the value, since an empty variable and an unset one both read as empty.
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    // Set before the instance is made, because the socket's name depends on it.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // A failing check returns early, and the guard still puts the variable back for the tests that
    // follow.
    const auto restore = qScopeGuard([&] {
        if (hadRuntime)
            qputenv("XDG_RUNTIME_DIR", saved);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    });

    SingleInstance instance(work().path());
    QCOMPARE(instance.claim(), SingleInstance::Claim::Primary);
    const QString name = SingleInstance::serverName(work().path());
    QCOMPARE(QFileInfo(name).absolutePath(), runtime);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Applies to the row with mode 755, where the socket may have no right for group or others. In
    // the private folder the mode is left open.
    if (runtimeFolder & others)
        QCOMPARE(QFileInfo(name).permissions() & others, QFile::Permissions());
    QLocalSocket socket;
    // The restricted mode must still let the user's own processes connect.
    socket.connectToServer(name);
    QVERIFY(socket.waitForConnected(WaitMs));
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
