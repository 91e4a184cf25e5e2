/*
 * Tests the launcher from two sides: as a child process, judged by its exit code and error output,
 * and as a Launcher object, judged by the paths it picks and the link it makes. The process tests
 * steer the child through its environment, pointing its data home at a temporary folder they have
 * prepared. The object tests build a small installation tree under a temporary root instead.
 */
#include "launcher.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int WaitMs = 30000;
// Must match the text the client prints. One test wants it absent, which an outdated copy here
// would satisfy without proving anything.
const QByteArray StartupFailed = "Velmor Engine start up failed.";

struct Outcome
{
    int exitCode = -1;
    QByteArray errors;
};

// The launcher of the build tree, with a home of its own.
Outcome runLauncher(const QString &dataHome)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lets the child run on a machine without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VEL_BIN_DIR "/velstore"), {});
    Outcome outcome;
    if (!process.waitForFinished(WaitMs)) {
        process.kill();
        // Waits for the killed child to end, so that its exit status and output are final when
        // read below.
        process.waitForFinished();
    }
    // An exit code means something only after a normal exit. A crashed or killed child gives -1,
    // which cannot pass for the 1 the tests expect.
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.errors = process.readAllStandardError();
    return outcome;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // The order matters: the parent folders must exist before the file can be opened.
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(data) == data.size();
}
} // namespace

class TestLauncher : public QObject
{
    Q_OBJECT

private slots:
    void runsTheClientInTheDataFolder();
    void dataFolderThatCannotBeMadeIsReported();
    void userGuideIsLinkedUnlessTheUserHasOne();
    void clientIsFoundBesideOrInstalled();
};

// The client starts in the data folder and reads its settings there: an
// engine setting that is refused stops it with its own message.
void TestLauncher::runsTheClientInTheDataFolder()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString data = home.filePath(QStringLiteral("VelStore"));
    QVERIFY(writeFile(data + "/VelStore.ini", "[engine]\ndeviceString=Refused Device\n"));

    const Outcome outcome = runLauncher(home.path());
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.errors.contains(StartupFailed), outcome.errors.constData());
    // A failed start must leave nothing new in the folder, hidden files included.
    QCOMPARE(QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("VelStore.ini")});
}

void TestLauncher::dataFolderThatCannotBeMadeIsReported()
{
    // A file where the folder's parent should be: no user may make it.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString blocked = home.filePath(QStringLiteral("share"));
    QVERIFY(writeFile(blocked, "a file"));

    const Outcome outcome = runLauncher(blocked);
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.errors.contains("cannot make its data folder"), outcome.errors.constData());
    // The error output is raw bytes, so the path is encoded the way file names are before it is
    // looked for.
    QVERIFY(outcome.errors.contains(QFile::encodeName(blocked + "/VelStore")));
    QVERIFY(!outcome.errors.contains(StartupFailed));
}

void TestLauncher::userGuideIsLinkedUnlessTheUserHasOne()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString guide = root.filePath("share/velstore/VelStore_UserGuide.pdf");
    QVERIFY(writeFile(guide, "%PDF installed"));
    const QString data = root.filePath("data");
    // The relative folders count from the first argument: "../share/velstore" seen from bin is
    // share/velstore under the root, where the guide was written.
    Launcher launcher(root.filePath("bin"), "../lib/velstore", "../share/velstore");
    QVERIFY(launcher.prepare(data));

    const QString link = data + "/VelStore_UserGuide.pdf";
    launcher.linkUserGuide(data);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), guide);
    // A second call, as on a later start, must keep the existing link.
    launcher.linkUserGuide(data);
    QVERIFY(QFileInfo(link).isSymLink());

    // The link has to go first; writing through it would overwrite the installed guide instead of
    // making a file of the user's own.
    QVERIFY(QFile::remove(link));
    QVERIFY(writeFile(link, "%PDF the user's own"));
    launcher.linkUserGuide(data);
    QVERIFY(!QFileInfo(link).isSymLink());
    QFile own(link);
    QVERIFY(own.open(QIODevice::ReadOnly));
    QCOMPARE(own.readAll(), QByteArray("%PDF the user's own"));
}

void TestLauncher::clientIsFoundBesideOrInstalled()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    Launcher launcher(root.filePath("bin"), "../lib/velstore", "../share/velstore");
    // No client exists in either place yet, and the installed path is the answer all the same.
    QCOMPARE(launcher.clientProgram(),
             root.filePath(QStringLiteral("lib/velstore/") + Launcher::ClientProgramName));
    // The same Launcher must now answer differently, so the choice has to be made on each call and
    // not remembered. A file beside the launcher wins over the installed path.
    QVERIFY(writeFile(root.filePath(QStringLiteral("bin/") + Launcher::ClientProgramName), "x"));
    QCOMPARE(launcher.clientProgram(),
             root.filePath(QStringLiteral("bin/") + Launcher::ClientProgramName));
}

QTEST_GUILESS_MAIN(TestLauncher)
#include "tst_launcher.moc"
