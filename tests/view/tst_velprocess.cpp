/*
 * Starts small shell scripts through velProcess and checks how it quotes a path, reports an end
 * and behaves when destroyed. commandFor wraps a path in quotes, setProgram takes that command,
 * and start runs it as one program without arguments. Both a normal exit and a failed start arrive
 * as finishResult, with the process, a code and a text. Every script lives in a temporary
 * directory of its own test.
 */
#include "view/velprocess.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <signal.h>

namespace {
// Returns an empty string if the file cannot be opened. The file is closed before it is made
// executable and run: that flushes the text, and Linux refuses to execute a file still open for
// writing.
QString writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("#!/bin/sh\n" + body);
    file.close();
    file.setPermissions(file.permissions() | QFile::ExeOwner);
    return path;
}
} // namespace

class TestVelProcess : public QObject
{
    Q_OBJECT

private slots:
    void commandQuotesThePath();
    void programOf_data();
    void programOf();
    void reportsItsEnd();
    void pathIsNeverSplit();
    void failedStartIsReportedAsItsEnd_data();
    void failedStartIsReportedAsItsEnd();
    void destroyedWhileRunningStopsTheProgram();
};

void TestVelProcess::commandQuotesThePath()
{
    QCOMPARE(velProcess::commandFor("/apps/13551/Puzzle Box.exe"),
             QString("\"/apps/13551/Puzzle Box.exe\""));
}

void TestVelProcess::programOf_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("program");
    QTest::newRow("quoted") << "\"/a b/c.exe\""
                            << "/a b/c.exe";
    QTest::newRow("plain") << "/a/c.exe"
                           << "/a/c.exe";
    // Only the outermost pair of quotes is removed and the inner ones stay part of the name, so
    // the whole text remains one program path.
    QTest::newRow("quote inside kept") << "\"/a/x\" -c \"evil\""
                                       << "/a/x\" -c \"evil";
    // One character cannot be both opening and closing quote, so it is returned as it is;
    // stripping needs at least two.
    QTest::newRow("lone quote") << "\""
                                << "\"";
}

void TestVelProcess::programOf()
{
    QFETCH(QString, command);
    QFETCH(QString, program);
    QCOMPARE(velProcess::programOf(command), program);
}

void TestVelProcess::reportsItsEnd()
{
    QTemporaryDir temp;
    // The script writes its directory only if it got no arguments. Had the blank in "Puzzle
    // Box.exe" split the path, the file "started" would be missing; the exit code 7 is an
    // arbitrary value to recognise later.
    const QString script =
        writeScript(temp.filePath("Puzzle Box.exe"), "[ $# -eq 0 ] && pwd > started\nexit 7\n");
    velProcess process("13551");
    QCOMPARE(process.appId(), QString("13551"));
    QSignalSpy ends(&process, &velProcess::finishResult);
    process.setWorkingDirectory(temp.path());
    process.setProgram(velProcess::commandFor(script));
    process.start();
    QVERIFY(ends.wait(10000));
    QCOMPARE(ends.first().at(0).value<velProcess *>(), &process);
    QCOMPARE(ends.first().at(1).toInt(), 7);
    QFile started(temp.filePath("started"));
    QVERIFY(started.open(QIODevice::ReadOnly));
    // The temporary path may contain symbolic links that pwd resolves, so the expected side is
    // made canonical; trimmed drops the line feed.
    QCOMPARE(QString::fromLocal8Bit(started.readAll()).trimmed(),
             QFileInfo(temp.path()).canonicalFilePath());
}

void TestVelProcess::pathIsNeverSplit()
{
    QTemporaryDir temp;
    // A name that a command-line split would turn into a shell call.
    const QString hostile = temp.filePath("x\" /bin/sh -c \"touch pwned");
    velProcess process("1");
    process.setWorkingDirectory(temp.path());
    process.setProgram(velProcess::commandFor(hostile));
    QSignalSpy errors(&process, &QProcess::errorOccurred);
    process.start();
    // The error can be emitted inside start, before wait begins to listen, so an entry already in
    // the spy counts as well.
    QVERIFY(errors.wait(10000) || !errors.isEmpty());
    QCOMPARE(errors.first().first().value<QProcess::ProcessError>(), QProcess::FailedToStart);
    // The file could only exist if the text after the inner quote had been run as a command.
    QVERIFY(!QFileInfo::exists(temp.filePath("pwned")));
}

void TestVelProcess::failedStartIsReportedAsItsEnd_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::newRow("missing program") << false;
    QTest::newRow("not executable") << true;
}

// Whoever tracks the process learns that it is not running.
void TestVelProcess::failedStartIsReportedAsItsEnd()
{
    QFETCH(bool, fileExists);
    QTemporaryDir temp;
    const QString program = temp.filePath("run.exe");
    if (fileExists) {
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is closed at the end of this block and never gets the execute permission, so
        // the start fails although the program exists.
        file.write("#!/bin/sh\n");
    }
    velProcess process("13551");
    QSignalSpy ends(&process, &velProcess::finishResult);
    process.setWorkingDirectory(temp.path());
    process.setProgram(velProcess::commandFor(program));
    process.start();
    // The report may already have come during start, so the spy is looked at before waiting.
    QVERIFY(!ends.isEmpty() || ends.wait(10000));
    // A failed start must lead to exactly one report, or whoever counts running programs would
    // remove this one twice.
    QCOMPARE(ends.size(), 1);
    QCOMPARE(ends.first().at(0).value<velProcess *>(), &process);
    QCOMPARE(ends.first().at(1).toInt(), velProcess::FailedToStartCode);
    QVERIFY(!ends.first().at(2).toString().isEmpty());
    QCOMPARE(process.state(), QProcess::NotRunning);
}

// Deleted while its program runs: the program is stopped, and no end is
// reported by an object that is half gone.
void TestVelProcess::destroyedWhileRunningStopsTheProgram()
{
    QTemporaryDir temp;
    // exec replaces the shell with sleep, so the process id read below belongs to the long-running
    // program itself and no child is left behind.
    const QString script = writeScript(temp.filePath("run.exe"), "exec sleep 30\n");
    QPointer<velProcess> process = new velProcess("13551");
    QSignalSpy ends(process.data(), &velProcess::finishResult);
    process->setWorkingDirectory(temp.path());
    process->setProgram(velProcess::commandFor(script));
    process->start();
    QVERIFY(process->waitForStarted(10000));
    // Read before the deletion, as the object cannot be asked afterwards.
    const qint64 pid = process->processId();
    QVERIFY(pid > 0);
    delete process.data();
    QCOMPARE(ends.size(), 0);
    // Signal 0 sends nothing and only tests whether the process exists. ESRCH means it is gone and
    // also reaped, since a zombie would still be found. errno belongs to this call, so no other
    // call should be put between the two checks.
    QCOMPARE(::kill(pid_t(pid), 0), -1);
    QCOMPARE(errno, ESRCH);
}

// Provides an event loop for the process signals without needing a display.
QTEST_GUILESS_MAIN(TestVelProcess)
#include "tst_velprocess.moc"
