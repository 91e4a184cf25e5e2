// The built program: prints its base URL first, answers, stops cleanly on
// SIGTERM, refuses bad options; and the packages it makes are runnable.

#include "serverclient.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <archive.h>
#include <archive_entry.h>

using servertest::HttpClient;

namespace {

// Upper bound in milliseconds for process waits and polling loops. They return as soon as their
// condition holds, so a generous value only costs time when something hangs.
constexpr int WaitMs = 20000;

// VEL_BIN_DIR has to be a string literal defined by the build, because it is joined to "/" by
// literal concatenation before the program name is appended.
QString binary(const char *name)
{
    return QStringLiteral(VEL_BIN_DIR "/") + QLatin1String(name);
}

// One archive member held in memory. The mode carries permission bits alone; whether the member is
// a directory is kept apart in folder.
struct ArchiveEntry
{
    QString path;
    QByteArray content;
    bool folder = false;
    int mode = 0;
};

// Every entry of a ZIP, read with libarchive.
QList<ArchiveEntry> readZip(const QString &path)
{
    // A file that cannot be opened and an archive without entries both give an empty list, so
    // callers check for content before relying on the result.
    QList<ArchiveEntry> entries;
    archive *reader = archive_read_new();
    archive_read_support_format_zip(reader);
    const QByteArray file = path.toLocal8Bit();
    if (archive_read_open_filename(reader, file.constData(), 16384) != ARCHIVE_OK) {
        archive_read_free(reader);
        return entries;
    }
    archive_entry *header = nullptr;
    // Anything other than ARCHIVE_OK ends the loop, the normal end of the archive included.
    // Entries read up to that point are still returned.
    while (archive_read_next_header(reader, &header) == ARCHIVE_OK) {
        ArchiveEntry entry;
        entry.path = QString::fromUtf8(archive_entry_pathname(header));
        entry.folder = archive_entry_filetype(header) == AE_IFDIR;
        entry.mode = int(archive_entry_perm(header));
        char buffer[4096];
        la_ssize_t got = 0;
        // The data must be drained before the next header is read. A 10000-byte member arrives as
        // 4096, 4096 and 1808 bytes; then 0 ends the loop, as would a negative error code.
        while ((got = archive_read_data(reader, buffer, sizeof buffer)) > 0)
            entry.content.append(buffer, int(got));
        entries.append(entry);
    }
    archive_read_free(reader);
    return entries;
}

// The path must match exactly, case included, and the first of two equal paths wins. The pointer
// refers into the caller's list: with a temporary list it may only be tested within the same
// expression.
const ArchiveEntry *findEntry(const QList<ArchiveEntry> &entries, const QString &path)
{
    for (const ArchiveEntry &entry : entries) {
        if (entry.path == path)
            return &entry;
    }
    return nullptr;
}

bool writeExecutable(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    // Closing flushes the content and releases the write handle. Linux refuses to execute a file
    // that is still open for writing.
    file.close();
    return file.setPermissions(file.permissions() | QFile::ExeOwner);
}

// Returns the exit code, or -1 when the program cannot start, crashes or outlasts WaitMs. A
// comparison with 0 therefore covers all of these failures.
int runProgram(const QString &program, const QString &workingDir, const QStringList &arguments = {})
{
    QProcess process;
    process.setWorkingDirectory(workingDir);
    process.start(program, arguments);
    if (!process.waitForFinished(WaitMs) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

} // namespace

class TestServerProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void printsBaseUrlAndStopsOnTerm();
    void refusesBadOptions();
    void exitsWithItsParent();
    void packagesHoldRunnablePrograms_data();
    void packagesHoldRunnablePrograms();
    void archiveWithoutFolderEntries();
    void installerLeavesTraces();
    void releaseDirIsServedAsTheRelease();
    void missingReleaseDirStopsTheStart();

private:
    // Filled once by initTestCase, then used by the tests as the package source and as the
    // servers' --files-dir. Its contents must stay intact, since later tests read the same
    // packages.
    QTemporaryDir m_files;
};

// Qt Test runs this before the other slots and skips them if it fails, so they can count on a
// built server and a generated catalogue.
void TestServerProgram::initTestCase()
{
    QVERIFY2(QFile::exists(binary("velstore-server")), "build velstore-server first");
    QVERIFY(m_files.isValid());
    QCOMPARE(runProgram(binary("velstore-makecatalog"), m_files.path(), {m_files.path()}), 0);
}

void TestServerProgram::printsBaseUrlAndStopsOnTerm()
{
    QTemporaryDir dir;
    QProcess server;
    // Port 0 lets the system pick a free port, so the real address is known only from the first
    // output line. The database lives in a fresh folder, so no state carries over between runs.
    server.start(binary("velstore-server"),
                 {"--port", "0", "--db", dir.filePath("store.db"), "--files-dir", m_files.path()});
    QVERIFY(server.waitForStarted(WaitMs));
    // Waits for a complete line or for the process to end. Without the state check, a server that
    // dies at start would be waited on for the full timeout.
    QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine() || server.state() != QProcess::Running, WaitMs);
    const QString firstLine = QString::fromLatin1(server.readLine()).trimmed();
    QVERIFY2(QRegularExpression("^http://127\\.0\\.0\\.1:[0-9]+$").match(firstLine).hasMatch(),
             qPrintable(firstLine));

    HttpClient client(firstLine);
    const servertest::ServiceReply reply =
        client.call("WS_Authenticate", {{"userid", "demo"}, {"password", "demo"}});
    QCOMPARE(reply.errorCode(), 0);
    QVERIFY(!reply.value("token").isEmpty());

    // On Unix this sends SIGTERM. A process killed by an unhandled signal reports CrashExit, so
    // NormalExit with code 0 shows that the server caught it and shut down by itself.
    server.terminate();
    QVERIFY(server.waitForFinished(WaitMs));
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.exitCode(), 0);
}

void TestServerProgram::refusesBadOptions()
{
    QProcess server;
    server.start(binary("velstore-server"), {"--port", "0", "--force-error", "WS_Nothing=3"});
    QVERIFY(server.waitForFinished(WaitMs));
    // Code 2 stands for a refused option; a start that fails over a missing release folder gives 1
    // instead. Standard output stays empty, so a reader waiting for the URL never gets a false
    // one.
    QCOMPARE(server.exitCode(), 2);
    QVERIFY(server.readAllStandardOutput().isEmpty());
    QVERIFY(server.readAllStandardError().contains("WS_Nothing"));
}

void TestServerProgram::exitsWithItsParent()
{
    QTemporaryDir dir;
    // A shell starts the server and waits; killing the shell must stop it.
    QProcess shell;
    // With sh -c, the first argument after the script becomes $0, so the server path is $0 and the
    // database, files folder and output file are $1 to $3. The "&" and "wait" keep the shell alive
    // as the server's parent.
    shell.start("/bin/sh", {"-c",
                            "\"$0\" --exit-with-parent --port 0 --db \"$1\" "
                            "--files-dir \"$2\" > \"$3\" & wait",
                            binary("velstore-server"), dir.filePath("store.db"), m_files.path(),
                            dir.filePath("url.txt")});
    QVERIFY(shell.waitForStarted(WaitMs));
    // Reopens the file on each poll. The test waits for the trailing newline, because a line
    // caught halfway through writing could hold a cut-off port number.
    auto firstLine = [&] {
        QFile file(dir.filePath("url.txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readLine()) : QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(firstLine().endsWith('\n'), WaitMs);
    HttpClient client(firstLine().trimmed());
    QCOMPARE(client.get("/").status, 200);

    // SIGKILL cannot be caught, so the shell has no chance to pass anything on: the server has to
    // notice the loss of its parent itself.
    shell.kill();
    QVERIFY(shell.waitForFinished(WaitMs));
    // The server stops some time after the shell, so the request is repeated until the port no
    // longer accepts connections.
    QTRY_COMPARE_WITH_TIMEOUT(client.get("/").error, QNetworkReply::ConnectionRefusedError, WaitMs);
}

// The installer column tells whether the package must hold both setup.exe and uninstall.exe (true)
// or neither of them (false).
void TestServerProgram::packagesHoldRunnablePrograms_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("exeName");
    QTest::addColumn<bool>("installer");
    QTest::newRow("Puzzle Box") << "PuzzleBox-1.2.0.zip"
                                << "Puzzle Box.exe" << true;
    QTest::newRow("Focus Trainer") << "FocusTrainer-3.1.zip"
                                   << "FocusTrainer.exe" << true;
    QTest::newRow("Sleep Coach") << "SleepCoach-2.2.zip"
                                 << "SleepCoach.exe" << true;
    QTest::newRow("Mind Racer") << "MindRacer-2.0.1.zip"
                                << "MindRacer.exe" << false;
    QTest::newRow("BrainPad") << "BrainPad-1.4.2.zip"
                              << "BrainPad.exe" << false;
}

void TestServerProgram::packagesHoldRunnablePrograms()
{
    QFETCH(QString, package);
    QFETCH(QString, exeName);
    QFETCH(bool, installer);
    const QList<ArchiveEntry> entries = readZip(m_files.filePath("packages/" + package));
    QVERIFY(!entries.isEmpty());
    const ArchiveEntry *exe = findEntry(entries, exeName);
    QVERIFY(exe);
    // Octal 0100 is the owner's execute bit, which the archive itself must carry.
    QVERIFY(exe->mode & 0100);
    QVERIFY(exe->content.startsWith("#!/bin/sh\n"));
    QCOMPARE(findEntry(entries, "setup.exe") != nullptr, installer);
    QCOMPARE(findEntry(entries, "uninstall.exe") != nullptr, installer);
    // The client takes an entry of size 0 for a folder: no file is empty.
    for (const ArchiveEntry &entry : entries)
        QVERIFY2(entry.folder || !entry.content.isEmpty(), qPrintable(entry.path));

    // The program is run alone in an empty folder, so it must work without the rest of its
    // package. The last-run.txt it leaves proves that it really ran.
    QTemporaryDir app;
    QVERIFY(writeExecutable(app.filePath(exeName), exe->content));
    QCOMPARE(runProgram(app.filePath(exeName), app.path()), 0);
    QVERIFY(QFile::exists(app.filePath("last-run.txt")));
}

// This package has a file under layouts/ but no entry for that folder, so whoever unpacks it must
// create parent folders from the file paths.
void TestServerProgram::archiveWithoutFolderEntries()
{
    const QList<ArchiveEntry> entries = readZip(m_files.filePath("packages/BlinkKeyboard-1.1.zip"));
    QVERIFY(findEntry(entries, "BlinkKeyboard.exe"));
    QVERIFY(findEntry(entries, "layouts/qwerty.txt"));
    for (const ArchiveEntry &entry : entries)
        QVERIFY(!entry.folder);
    const QList<ArchiveEntry> release = readZip(m_files.filePath("packages/Release.zip"));
    QVERIFY(!release.isEmpty());
    QVERIFY(QFileInfo(m_files.filePath("packages/SignalScope.exe")).isExecutable());
}

void TestServerProgram::installerLeavesTraces()
{
    const QList<ArchiveEntry> entries = readZip(m_files.filePath("packages/PuzzleBox-1.2.0.zip"));
    QTemporaryDir app;
    // Kept apart from the programs' folder to tell the two locations apart: setup.exe writes
    // installed.txt beside itself, while uninstall.exe writes its log into the working directory.
    QTemporaryDir workingDir;
    for (const char *name : {"setup.exe", "uninstall.exe"})
        QVERIFY(writeExecutable(app.filePath(name), findEntry(entries, name)->content));
    // The client runs both from its own working directory.
    QCOMPARE(runProgram(app.filePath("setup.exe"), workingDir.path()), 0);
    QVERIFY(QFile::exists(app.filePath("installed.txt")));
    QCOMPARE(runProgram(app.filePath("uninstall.exe"), workingDir.path()), 0);
    QFile log(workingDir.filePath("velstore-uninstall.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("Puzzle Box"));
}

void TestServerProgram::releaseDirIsServedAsTheRelease()
{
    QTemporaryDir dir;
    QTemporaryDir release;
    QVERIFY(writeExecutable(release.filePath("VelStore"), "#!/bin/sh\necho new client\n"));
    QVERIFY(QDir(release.path()).mkpath("res"));
    QFile note(release.filePath("res/notes.txt"));
    QVERIFY(note.open(QIODevice::WriteOnly) && note.write("release notes\n") > 0);
    note.close();
    // A symbolic link on Unix. The served archive is expected to leave it out, as the path list
    // checked below shows.
    QVERIFY(QFile::link(release.filePath("VelStore"), release.filePath("link")));

    QProcess server;
    server.start(binary("velstore-server"),
                 {"--port", "0", "--db", dir.filePath("store.db"), "--files-dir", m_files.path(),
                  "--release-dir", release.path()});
    QVERIFY(server.waitForStarted(WaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine() || server.state() != QProcess::Running, WaitMs);
    HttpClient client(QString::fromLatin1(server.readLine()).trimmed());
    const QString token =
        client.call("WS_Authenticate", {{"userid", "demo"}, {"password", "demo"}}).value("token");
    const QString link = client
                             .call("WS_GenDownloadLink", {{"userid", "demo"},
                                                          {"appid", "13784"},
                                                          {"token", token},
                                                          {"os", "UnKnown"},
                                                          {"bits", "64-bit"}})
                             .value("url");
    // The link leads to an HTML page, not to the file. The real address sits there in single
    // quotes: if it starts at 40 and the closing quote is at 70, the 30 characters between are
    // requested.
    const QString page = QString::fromLatin1(client.get(link).body);
    const int start = page.indexOf("/ws/at.php?file=");
    QVERIFY(start > 0);
    const servertest::HttpResult file =
        client.get(page.mid(start, page.indexOf('\'', start) - start));
    QCOMPARE(file.header("Content-Disposition"),
             QByteArray("attachment; filename=\"Release.zip\""));
    // readZip takes a path, so the body goes to disk first, and the file is closed so that all
    // bytes are there to read.
    QFile saved(dir.filePath("Release.zip"));
    QVERIFY(saved.open(QIODevice::WriteOnly) && saved.write(file.body) == file.body.size());
    saved.close();

    const QList<ArchiveEntry> entries = readZip(saved.fileName());
    QStringList paths;
    for (const ArchiveEntry &entry : entries)
        paths << entry.path;
    // Order counts here, and there is no entry for the res folder itself.
    QCOMPARE(paths, QStringList({"VelStore", "res/notes.txt"}));
    QCOMPARE(entries.at(0).content, QByteArray("#!/bin/sh\necho new client\n"));
    QVERIFY(entries.at(0).mode & 0100);
    // Octal 0111 covers the execute bits of owner, group and others: a plain file must not become
    // executable by being packed.
    QCOMPARE(entries.at(1).mode & 0111, 0);
    // The shared files folder keeps the catalogue's own placeholder.
    QVERIFY(findEntry(readZip(m_files.filePath("packages/Release.zip")), "release.txt"));

    server.terminate();
    QVERIFY(server.waitForFinished(WaitMs));
    QCOMPARE(server.exitCode(), 0);
}

void TestServerProgram::missingReleaseDirStopsTheStart()
{
    QTemporaryDir dir;
    QProcess server;
    server.start(binary("velstore-server"),
                 {"--port", "0", "--db", dir.filePath("store.db"), "--files-dir", m_files.path(),
                  "--release-dir", dir.filePath("no-such-folder")});
    // The server must give up by itself, before printing a URL, and name the folder in its error
    // text.
    QVERIFY(server.waitForFinished(WaitMs));
    QCOMPARE(server.exitCode(), 1);
    QVERIFY(server.readAllStandardOutput().isEmpty());
    QVERIFY(server.readAllStandardError().contains("no-such-folder"));
}

// Runs with a QCoreApplication: processes and network requests get their event loop, and no
// display is needed.
QTEST_GUILESS_MAIN(TestServerProgram)
#include "tst_serverprogram.moc"
