/*
 * Checks that the program gives up cleanly when its engine cannot start: it exits by itself with a
 * non-zero code, prints the failure text and leaves no new file in its folder. Each test prepares
 * a temporary working folder, runs the real program there through runIn() and judges the Outcome
 * it returns.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QByteArray StartupFailed = "Velmor Engine start up failed.";

QString velStore()
{
    return QStringLiteral(VEL_BIN_DIR "/VelStore");
}

void writeIni(const QDir &dir, const QByteArray &text)
{
    QFile ini(dir.filePath(QStringLiteral("VelStore.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(text);
}

struct Outcome
{
    // The defaults describe a failure, so an Outcome that was not filled in cannot pass for a good
    // run.
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QByteArray errors;
    bool finished = false;
};

Outcome runIn(const QDir &dir, const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Outcome outcome;
    // False for a timeout and also for a program that could not be started, so the tests check
    // finished before they look at the exit values.
    outcome.finished = process.waitForFinished(30000);
    if (!outcome.finished) {
        process.kill();
        // kill() only asks for the end; the wait makes sure the process is gone before its results
        // are read and its folder removed.
        process.waitForFinished();
    }
    outcome.exitCode = process.exitCode();
    outcome.exitStatus = process.exitStatus();
    outcome.errors = process.readAllStandardError();
    return outcome;
}

QStringList entries(const QDir &dir)
{
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void refusedEngineStopsStartUp_data();
    void refusedEngineStopsStartUp();
    void missingEngineLibraryStopsStartUp();
};

void TestStartup::refusedEngineStopsStartUp_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("no arguments") << QStringList();
    // The first argument holds the name of a device and the second looks like a switch; start-up
    // must fail just as it does without arguments.
    QTest::newRow("arguments are not options")
        << QStringList{QStringLiteral("--device=Velmor Engine"), QStringLiteral("-x")};
}

void TestStartup::refusedEngineStopsStartUp()
{
    QFETCH(QStringList, arguments);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir work(dir.path());
    writeIni(work, "[engine]\ndeviceString=Velmor Headset X\n");

    const Outcome outcome = runIn(work, velStore(), arguments);
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.exitStatus, QProcess::NormalExit);
    QVERIFY(outcome.exitCode != 0);
    QVERIFY2(outcome.errors.contains(StartupFailed), outcome.errors.constData());
    // The ini written by the test is the sole entry, so the program stopped before creating a log
    // or other data.
    QCOMPARE(entries(work), QStringList{QStringLiteral("VelStore.ini")});
}

// A copy of the program in a folder without the engine library cannot load it.
void TestStartup::missingEngineLibraryStopsStartUp()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir work(dir.path());
    const QString program = work.filePath(QStringLiteral("VelStore"));
    // No ini is written here, so the copied program is the one file expected at the end.
    QVERIFY(QFile::copy(velStore(), program));

    const Outcome outcome = runIn(work, program, {});
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.exitStatus, QProcess::NormalExit);
    QVERIFY(outcome.exitCode != 0);
    QVERIFY2(outcome.errors.contains(StartupFailed), outcome.errors.constData());
    QCOMPARE(entries(work), QStringList{QStringLiteral("VelStore")});
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
