/*
 * Runs DownloadThread from a store link to an installed app against local HTTP servers, and checks
 * the files, signals and messages that remain. init() makes a temporary folder the current
 * directory, with a VelStore.ini pointing the store address and the apps root at the test. A
 * download reads a page under /link/ and then fetches the file that page names; serve() sets up
 * both answers. start() creates the download and collects its reports, and waitForEnd() waits for
 * one. Many tests then compare folder listings, since a failed or cancelled download must leave
 * nothing of its own behind.
 */
#include "app/velmessagebox.h"
#include "install/downloadthread.h"
#include "install/stagedinstall.h"
#include "localhttpserver.h"
#include "messageboxanswerer.h"
#include "model/vellocalapp.h"
#include "packageserver.h"
#include "zipwriter.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPixmap>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int WaitMs = 10000;

QByteArray pngBytes()
{
    // QPixmap needs a GUI application object, one reason why this test ends in QTEST_MAIN.
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, "PNG");
    return bytes;
}

// ZipWriter writes to a path, so the archive takes a detour through a temporary folder. The result
// is empty if writing fails.
QByteArray zipBytes(const ZipWriter &zip)
{
    QTemporaryDir temp;
    const QString path = temp.filePath("a.zip");
    if (!zip.write(path))
        return QByteArray();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList listTree(const QString &folder)
{
    QStringList names;
    // Hidden and system entries are included so that leftover staging files cannot go unnoticed.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(folder).relativeFilePath(it.next()));
    // QDirIterator promises no order. This sort is by character code, so VelStore.ini comes before
    // Velmor in expected lists: capital S sorts before small m.
    names.sort();
    return names;
}

QByteArray disposition(const QByteArray &name)
{
    return "attachment; filename=\"" + name + "\"";
}

// Sends a fixed byte string as the answer to any request, then closes (or
// keeps the connection open) -- for answers the scripted server cannot give.
class RawHttpServer : public QObject
{
public:
    // The complete response with status line and headers. It is read when a request arrives, so it
    // can be set after listen().
    QByteArray answer;
    bool keepOpen = false;

    bool listen()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may cover several waiting connections, so they are taken until none is
            // left.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write(answer);
                    socket->flush();
                    // Pending data is still written before the socket closes. The close is what
                    // ends a response without a length, or breaks off one that announced more.
                    if (!keepOpen)
                        socket->disconnectFromHost();
                });
            }
        });
        // Port 0 lets the system pick a free port, so url() gives a usable address only after this
        // call.
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

private:
    QTcpServer m_server;
};
} // namespace

class TestDownloadThread : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void installsArchiveEndToEnd();
    void namesTheFile_data();
    void namesTheFile();
    void copiesAnExePackage();
    void runsSetup();
    void failingSetupRemovesEverything();
    void failedUpdateKeepsTheInstalledApp_data();
    void failedUpdateKeepsTheInstalledApp();
    void updateRunsSetupInTheAppsFolder();
    void oversizedArchiveIsRefused_data();
    void oversizedArchiveIsRefused();
    void setupDoesNotFreezeOtherDownloads();
    void hostileArchiveIsRefused_data();
    void hostileArchiveIsRefused();
    void errorStatusFails_data();
    void errorStatusFails();
    void unusableLinksFail_data();
    void unusableLinksFail();
    void droppedConnectionRemovesEverything();
    void unknownTotalStillInstalls();
    void unsafeNamesFail_data();
    void unsafeNamesFail();
    void escapingExecutableFails();
    void missingIconStillFinishes();
    void appsRootThatCannotBeMadeIsReported();
    void cancelWhileResolving();
    void cancelBeforeFirstBytes();
    void cancelWhileReceiving();
    void cancelDuringUnpacking();
    void cancelDuringSetup();
    void lateIconDoesNotHoldBackTheRecord_data();
    void lateIconDoesNotHoldBackTheRecord();
    void secureIconAddressIsFollowed();
    void wrongDigestInstallsNothing();
    void resumesAfterBreakAndInstalls();
    void tricklingPageFails();
    void deletedRecordCancels();
    void deletedDownloadCleansUp();

private:
    // Serves a download page for name and the file behind it.
    void serve(const QString &name, const LocalHttpServer::Response &file);
    void serveZip(const QString &name, const ZipWriter &zip);
    QString link(const QString &name) const { return m_server->baseUrl() + "/link/" + name; }
    // The record belongs to the test and is deleted in cleanup(). An empty exeName is allowed, see
    // installsArchiveEndToEnd().
    VelLocalApp *newApp(const QString &id, const QString &iconPath = QString(),
                        const QString &exeName = "app.exe");
    DownloadThread *start(VelLocalApp *app, const QString &link);
    // Waits for the one report; true for downloadFinished.
    bool waitForEnd(DownloadThread *download);
    QString appFolder(const QString &id) const { return m_temp->filePath("Velmor/Apps/" + id); }
    // Files lying directly in the working directory, hidden ones included, without VelStore.ini.
    // Folders such as Velmor are not listed.
    QStringList workingFiles() const;
    void installOld(const QString &id);
    void setMaxUnpackedMiB(int mib);

    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<LocalHttpServer> m_server;
    // The current directory from before the test, restored in cleanup().
    QString m_oldCurrent;
    // Records still to be deleted. A test that deletes one itself must take it out of this list
    // first.
    QList<VelLocalApp *> m_apps;
    // Parent of the downloads made by start(), so that deleting it ends them together.
    QObject *m_owner = nullptr;
    // Per download, its reports in order: true for downloadFinished.
    QHash<DownloadThread *, QList<bool>> m_reports;
};

void TestDownloadThread::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    m_oldCurrent = QDir::currentPath();
    // Relative names in the tests, the downloaded files and the files written by setup scripts all
    // end up in this folder.
    QVERIFY(QDir::setCurrent(m_temp->path()));
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listen());
    QFile ini(m_temp->filePath("VelStore.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The 5 second timeout is shorter than WaitMs, so a silent server makes a download fail before
    // the test stops waiting for it.
    ini.write("[store]\nbaseUrl=" + m_server->baseUrl().toLatin1() + "\n[install]\nappsRoot=" +
              m_temp->filePath("Velmor/Apps/").toUtf8() + "\n[ws]\ntimeoutSeconds=5\n");
    m_server->setResponse("/icons/app.png", LocalHttpServer::ok(pngBytes(), "image/png"));
    m_owner = new QObject;
}

void TestDownloadThread::cleanup()
{
    // The source set by oversizedArchiveIsRefused() is shared by the whole process and would
    // otherwise decide the free space in later tests.
    StagedInstall::setFreeSpaceSource(nullptr);
    // A download reports its end at most once, whatever the test did to it. A download that a test
    // left unfinished may have no report.
    for (auto it = m_reports.cbegin(); it != m_reports.cend(); ++it)
        QVERIFY2(it.value().size() <= 1, "more than one report");
    m_reports.clear();
    // Failure messages are not waited for; none may reach the next test.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<VelMessageBox *>(widget))
            delete widget;
    }
    delete m_owner; // the downloads first, then their records
    qDeleteAll(m_apps);
    m_apps.clear();
    m_server.reset();
    // The current directory must be left before m_temp removes it, as some systems refuse to
    // delete a folder in use.
    QDir::setCurrent(m_oldCurrent);
    m_temp.reset();
}

void TestDownloadThread::serve(const QString &name, const LocalHttpServer::Response &file)
{
    // The path has to stand between single quotes and not at the very start of the page;
    // unusableLinksFail() shows that no file is requested otherwise.
    m_server->setResponse("/link/" + name,
                          LocalHttpServer::ok("<html><a href='/ws/at.php?file=" + name.toUtf8() +
                                                  "'>download</a></html>",
                                              "text/html"));
    m_server->setResponse("/ws/at.php?file=" + name, file);
}

void TestDownloadThread::serveZip(const QString &name, const ZipWriter &zip)
{
    LocalHttpServer::Response file = LocalHttpServer::ok(zipBytes(zip), "application/zip");
    file.headers.append({"Content-Disposition", disposition(name.toUtf8())});
    serve(name, file);
}

VelLocalApp *TestDownloadThread::newApp(const QString &id, const QString &iconPath,
                                        const QString &exeName)
{
    auto *app =
        new VelLocalApp(id, "Puzzle Box", iconPath, QString(), exeName, "a puzzle", "1.0", 0, true);
    m_apps.append(app);
    return app;
}

DownloadThread *TestDownloadThread::start(VelLocalApp *app, const QString &link)
{
    // Creating the object is enough to set the download going. The signals are connected
    // afterwards, so a report sent from inside the constructor would be missed.
    auto *download = new DownloadThread(app, link, m_owner);
    // The empty list marks a download without a report, which waitForEnd() and cleanup() rely on.
    m_reports.insert(download, {});
    connect(
        download, &DownloadThread::downloadFinished, this,
        [this, download](DownloadThread *item) { m_reports[download].append(item == download); });
    // A failure is stored as false. The finished signal above also stores false if it names
    // another download, so true means the right signal with the right argument.
    connect(download, &DownloadThread::downloadFailed, this,
            [this, download](DownloadThread *item) {
                m_reports[download].append(false);
                QCOMPARE(item, download);
            });
    return download;
}

bool TestDownloadThread::waitForEnd(DownloadThread *download)
{
    const bool reported =
        QTest::qWaitFor([&] { return !m_reports.value(download).isEmpty(); }, WaitMs);
    // QVERIFY2 contains a return without a value, which does not compile in a function returning
    // bool. Inside the lambda it records the failure, and this function goes on to return false.
    [&] { QVERIFY2(reported, "no report"); }();
    // The list must be exactly one true, so a failure, a missing report and a second report all
    // give false.
    return m_reports.value(download) == QList<bool>{true};
}

QStringList TestDownloadThread::workingFiles() const
{
    QStringList names = QDir(m_temp->path()).entryList(QDir::Files | QDir::Hidden);
    names.removeAll("VelStore.ini");
    return names;
}

void TestDownloadThread::installsArchiveEndToEnd()
{
    ZipWriter zip;
    zip.folder("data/").file("data/level.txt", "one").file("app.exe", "#!/bin/sh\n", 0755);
    serveZip("app.zip", zip);
    // The record gets no program name here, so the install has to fill one in.
    VelLocalApp *app = newApp("13551", m_server->baseUrl() + "/icons/app.png", QString());
    QSignalSpy percentages(app, &VelLocalApp::changeDownloadedPercentage);
    DownloadThread *download = start(app, link("app.zip"));
    QVERIFY(waitForEnd(download));

    // The app reports its folder with symbolic links resolved. The expected path is resolved too,
    // as the temporary folder may lie behind a link.
    const QString folder = QFileInfo(appFolder("13551")).canonicalFilePath();
    QCOMPARE(download->state(), int(DownloadThread::Installed));
    QCOMPARE(app->dirPath(), folder);
    QCOMPARE(app->downloadedPercentage(), 100);
    QVERIFY(!app->isDownloading());
    // The name is made from the title of the app, not from the app.exe in the archive.
    QCOMPARE(app->exeName(), QString("Puzzle Box.exe"));
    // The icon keeps the last part of its address as its file name and is stored beside the app's
    // files, so the record no longer depends on the server.
    QCOMPARE(app->iconPath(), folder + "/app.png");
    QVERIFY(!QPixmap(app->iconPath()).isNull());
    QCOMPARE(listTree(folder), (QStringList{"app.exe", "app.png", "data", "data/level.txt"}));
    QCOMPARE(readAll(folder + "/data/level.txt"), QByteArray("one"));
    QCOMPARE(workingFiles(), QStringList()); // the downloaded archive is gone
    QVERIFY(!percentages.isEmpty());
    QVERIFY(percentages.last().first().toInt() <= 100);
}

void TestDownloadThread::namesTheFile_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("unpacked");
    QTest::newRow("from the header")
        << disposition("app.zip") << QStringList() << "app.zip" << true;
    // This header names no file, so the fallback temp.rar is used. Its extension is not one that
    // gets unpacked, hence the false, yet the install still counts as finished.
    QTest::newRow("filename= at position 0")
        << QByteArray("filename=\"app.zip\"") << QStringList() << "temp.rar" << false;
    QTest::newRow("existing app.zip")
        << disposition("app.zip") << QStringList{"app.zip"} << "0app.zip" << true;
    QTest::newRow("existing 0app.zip too")
        << disposition("app.zip") << QStringList{"app.zip", "0app.zip"} << "1app.zip" << true;
    // Only the part after the last slash is kept, so the file stays in the working directory.
    QTest::newRow("climbing name keeps its base")
        << disposition("../../app.zip") << QStringList() << "app.zip" << true;
}

void TestDownloadThread::namesTheFile()
{
    QFETCH(QByteArray, header);
    QFETCH(QStringList, existing);
    QFETCH(QString, fileName);
    QFETCH(bool, unpacked);
    for (const QString &name : existing) {
        QFile file(name);
        // These files were there before the download, which must pick another name and never
        // overwrite or remove them.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    ZipWriter zip;
    zip.file("inside.txt", "inside");
    LocalHttpServer::Response file = LocalHttpServer::ok(zipBytes(zip), "application/zip");
    file.headers.append({"Content-Disposition", header});
    serve("app.zip", file);
    DownloadThread *download = start(newApp("7"), link("app.zip"));
    QVERIFY(waitForEnd(download)); // temp.rar too: an empty app, as intended
    QCOMPARE(download->fileName(), fileName);
    QCOMPARE(QFileInfo::exists(appFolder("7") + "/inside.txt"), unpacked);
    // The listing comes back sorted, while the row holds app.zip before 0app.zip.
    existing.sort();
    QCOMPARE(workingFiles(), existing); // only the download is removed
    for (const QString &name : existing)
        QCOMPARE(readAll(name), QByteArray("keep me"));
    // The climbing name, taken as a path, would leave the temporary folder.
    QVERIFY(!QFileInfo::exists(m_temp->filePath("../app.zip")));
}

void TestDownloadThread::copiesAnExePackage()
{
    QFile taken("app.exe"); // makes the download 0app.exe
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    // 17 bytes beyond 3 MiB, so a copy made in blocks of a power of two ends with a short block
    // that must not be lost or padded.
    const QByteArray program(3 * 1024 * 1024 + 17, 'x');
    LocalHttpServer::Response file = LocalHttpServer::ok(program, "application/octet-stream");
    file.headers.append({"Content-Disposition", disposition("app.exe")});
    serve("app.exe", file);
    DownloadThread *download = start(newApp("8"), link("app.exe"));
    QVERIFY(waitForEnd(download));
    QCOMPARE(download->fileName(), QString("0app.exe"));
    // The app gets the file under the name its server gave it.
    QCOMPARE(listTree(appFolder("8")), QStringList{"app.exe"});
    QCOMPARE(readAll(appFolder("8") + "/app.exe"), program);
    // HTTP carries no permissions, so the install itself has to make the copied program
    // executable.
    QVERIFY(QFileInfo(appFolder("8") + "/app.exe").isExecutable());
    QCOMPARE(workingFiles(), QStringList{"app.exe"});
}

void TestDownloadThread::runsSetup()
{
    ZipWriter zip;
    // The script records its argument count and the last part of its working directory. Leaving
    // out the rest of the path makes links in front of the temporary folder irrelevant.
    zip.file("setup.exe", "#!/bin/sh\necho \"setup $# $(basename \"$PWD\")\" > setup-trace\n",
             0755);
    serveZip("app.zip", zip);
    DownloadThread *download = start(newApp("9"), link("app.zip"));
    QVERIFY(waitForEnd(download));
    // It ran without arguments in the client's working directory.
    QCOMPARE(readAll(m_temp->filePath("setup-trace")),
             "setup 0 " + QFileInfo(m_temp->path()).fileName().toUtf8() + "\n");
}

void TestDownloadThread::failingSetupRemovesEverything()
{
    ZipWriter zip;
    // The exit code 3 comes after app.exe was unpacked, so the failure has to take back files that
    // were already written.
    zip.file("app.exe", "x").file("setup.exe", "#!/bin/sh\nexit 3\n", 0755);
    serveZip("app.zip", zip);
    VelLocalApp *app = newApp("10");
    DownloadThread *download = start(app, link("app.zip"));
    QVERIFY(!waitForEnd(download));
    QVERIFY(!QFileInfo::exists(appFolder("10")));
    QCOMPARE(workingFiles(), QStringList());
    // A successful install clears this mark, as installsArchiveEndToEnd() checks. After a failure
    // it has to stay.
    QVERIFY(app->isDownloading());
}

void TestDownloadThread::installOld(const QString &id)
{
    // Lays out an app as an earlier install would have left it. The file data/saved.txt plays one
    // the app wrote itself.
    QVERIFY(QDir().mkpath(appFolder(id) + "/data"));
    for (const char *name : {"app.exe", "data/saved.txt"}) {
        QFile file(appFolder(id) + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each file holds its own name after the word old, so the tests can tell a kept file from
        // a replaced one by its content.
        file.write(QByteArray("old ") + name);
    }
}

void TestDownloadThread::setMaxUnpackedMiB(int mib)
{
    // Appending adds a second [install] section and keeps the appsRoot that init() wrote, which
    // truncating the file would lose.
    QFile ini("VelStore.ini");
    QVERIFY(ini.open(QIODevice::Append));
    ini.write("[install]\nmaxUnpackedMiB=" + QByteArray::number(mib) + "\n");
}

namespace {
// The one message of a failed install: the app, then the cause as a sentence.
QString installFailureText(const QString &cause)
{
    // For example, "the installer failed with code 3" becomes the sentence "The installer failed
    // with code 3."
    return "Puzzle Box could not be installed.\n" + cause.left(1).toUpper() + cause.mid(1) + ".";
}

// A ZIP whose first entry's data is damaged.
QByteArray damagedZip()
{
    QByteArray text;
    // The 2000 lines make 18,890 bytes of text, so that the entry is long enough to have a byte
    // damaged well inside its data.
    for (int i = 0; i < 2000; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    QByteArray bytes = zipBytes(ZipWriter().file("app.exe", text).file("other.txt", "other"));
    // The first match is the name in the entry's local header, which comes before its data. The
    // name appears again later, in the central directory.
    const qsizetype name = bytes.indexOf("app.exe");
    // Skips the 7 characters of the name and goes 200 bytes further. Inverting all bits changes
    // the byte whatever its value was.
    bytes[name + 7 + 200] = char(bytes.at(name + 7 + 200) ^ 0xff);
    return bytes;
}
} // namespace

void TestDownloadThread::failedUpdateKeepsTheInstalledApp_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QString>("cause");
    QTest::newRow("setup fails")
        << zipBytes(
               ZipWriter().file("app.exe", "new").file("setup.exe", "#!/bin/sh\nexit 3\n", 0755))
        << "the installer failed with code 3";
    QTest::newRow("damaged entry")
        << damagedZip() << "the package is damaged: \"app.exe\" cannot be read whole";
    // The entries ask for a folder and a file at the same path, and only one of them can exist
    // there.
    QTest::newRow("folder then file") << zipBytes(ZipWriter().folder("data/").file("data", "x"))
                                      << "the package names a file and a folder alike: \"data\"";
    // Common file systems allow 255 bytes for a name, so 300 letters cannot be created. The
    // message cuts the name to 79 characters and adds an ellipsis, 80 in all.
    QTest::newRow("name too long") << zipBytes(ZipWriter().file(QString(300, 'n'), "x"))
                                   << "a name in the package is too long for this computer: \"" +
                                          QString(79, 'n') + QChar(0x2026) + "\"";
}

void TestDownloadThread::failedUpdateKeepsTheInstalledApp()
{
    QFETCH(QByteArray, package);
    QFETCH(QString, cause);
    installOld("30");
    const QStringList before = listTree(appFolder("30"));
    LocalHttpServer::Response file = LocalHttpServer::ok(package, "application/zip");
    file.headers.append({"Content-Disposition", disposition("app.zip")});
    serve("app.zip", file);
    // Created before the download starts, so that it is ready when the failure message opens.
    MessageBoxAnswerer answer(VelMessageBox::Ok);
    DownloadThread *download = start(newApp("30"), link("app.zip"));
    QVERIFY(!waitForEnd(download));
    QCOMPARE(download->installFailureCause(), cause);
    QVERIFY(answer.wait());
    // The list has one entry, so a second message for the same failure would be noticed.
    QCOMPARE(answer.texts(), QStringList{installFailureText(cause)});
    QCOMPARE(listTree(appFolder("30")), before);
    QCOMPARE(readAll(appFolder("30") + "/app.exe"), QByteArray("old app.exe"));
    QCOMPARE(readAll(appFolder("30") + "/data/saved.txt"), QByteArray("old data/saved.txt"));
    // Expects the apps root to hold folder 30 with its old files and nothing beside it: a staging
    // or backup folder left over from the update would make the lists differ.
    QCOMPARE(listTree(m_temp->filePath("Velmor/Apps")), (QStringList{"30"} + [&] {
                 QStringList inside;
                 for (const QString &name : before)
                     inside << "30/" + name;
                 return inside;
             }()));
    QCOMPARE(workingFiles(), QStringList());
}

void TestDownloadThread::updateRunsSetupInTheAppsFolder()
{
    // An installer that writes beside itself and records where it lies; the
    // files the app wrote into its folder stay.
    installOld("32");
    // The script finds its folder from the path it was started by. The trace therefore shows
    // whether it ran in the final app folder or in a temporary one that is moved later.
    serveZip("app.zip", ZipWriter()
                            .file("app.exe", "new app.exe")
                            .file("setup.exe",
                                  "#!/bin/sh\nhere=$(dirname \"$0\")\ncd \"$here\" && pwd -P > "
                                  "installed-at\n",
                                  0755));
    DownloadThread *download = start(newApp("32"), link("app.zip"));
    QVERIFY(waitForEnd(download));
    // The script prints its folder with pwd -P, which resolves links, so the expected path must be
    // resolved as well.
    const QString folder = QFileInfo(appFolder("32")).canonicalFilePath();
    QCOMPARE(readAll(folder + "/installed-at"), folder.toUtf8() + "\n");
    // The package has no data folder. That data/saved.txt is still listed shows that an update
    // adds to the installed files and does not replace the folder wholesale.
    QCOMPARE(listTree(m_temp->filePath("Velmor/Apps")),
             (QStringList{"32", "32/app.exe", "32/data", "32/data/saved.txt", "32/installed-at",
                          "32/setup.exe"}));
    QCOMPARE(readAll(folder + "/app.exe"), QByteArray("new app.exe"));
    QCOMPARE(readAll(folder + "/data/saved.txt"), QByteArray("old data/saved.txt"));
}

void TestDownloadThread::oversizedArchiveIsRefused_data()
{
    QTest::addColumn<bool>("lying");
    QTest::addColumn<qint64>("freeBytes");
    QTest::addColumn<QString>("cause");
    // Two entries of 1500 KiB make about 2.93 MiB, which the message rounds up to 3.
    QTest::newRow("over the setting")
        << false << qint64(-1)
        << "the app is too large: it unpacks to 3 MiB, at most 1 MiB are allowed";
    // The declared sizes add up to a few bytes, so the limit can only be noticed while unpacking.
    // The full size is then unknown, and the message says "more than".
    QTest::newRow("over the setting, sizes lying")
        << true << qint64(-1)
        << "the app is too large: it unpacks to more than 1 MiB, at most 1 MiB are allowed";
    // The package itself needs about 3 MiB, so the 67 MiB asked for include a reserve. With 66 MiB
    // free the install is refused although the files alone would fit.
    QTest::newRow("over the free space")
        << false << qint64(66) * 1024 * 1024 << "not enough free space: needs 67 MiB, 66 MiB free";
}

void TestDownloadThread::oversizedArchiveIsRefused()
{
    QFETCH(bool, lying);
    QFETCH(qint64, freeBytes);
    QFETCH(QString, cause);
    // A negative value means that the row tests the setting. Otherwise the free space is faked, as
    // a really full disk cannot be arranged here.
    if (freeBytes >= 0)
        StagedInstall::setFreeSpaceSource([freeBytes](const QString &) { return freeBytes; });
    else
        setMaxUnpackedMiB(1);
    installOld("33");
    // The whole temporary folder is listed, so a file named ran, written by the setup script into
    // the working directory, would show up too.
    const QStringList before = listTree(m_temp->path());
    QByteArray bytes = zipBytes(ZipWriter()
                                    .file("a.bin", QByteArray(1500 * 1024, 'a'))
                                    .file("b.bin", QByteArray(1500 * 1024, 'b'))
                                    .file("setup.exe", "#!/bin/sh\n: > ran\n", 0755));
    if (lying) {
        // Every entry declares 10 bytes, in its local header and in the
        // central directory.
        for (const auto &[signature, offset] : {std::pair(QByteArray("PK\x01\x02", 4), 24),
                                                std::pair(QByteArray("PK\x03\x04", 4), 22)}) {
            // The unpacked size lies 24 bytes after the signature of a central directory entry and
            // 22 bytes after that of a local header. Each search goes on 4 bytes further, past the
            // signature just handled, so the loop moves forward and ends.
            for (qsizetype at = bytes.indexOf(signature); at >= 0;
                 at = bytes.indexOf(signature, at + 4)) {
                // The field is a 32-bit number with its lowest byte first, so 10 is stored as the
                // bytes 10, 0, 0, 0.
                bytes[at + offset] = 10;
                bytes[at + offset + 1] = bytes[at + offset + 2] = bytes[at + offset + 3] = 0;
            }
        }
    }
    LocalHttpServer::Response file = LocalHttpServer::ok(bytes, "application/zip");
    file.headers.append({"Content-Disposition", disposition("app.zip")});
    serve("app.zip", file);
    MessageBoxAnswerer answer(VelMessageBox::Ok);
    DownloadThread *download = start(newApp("33"), link("app.zip"));
    QVERIFY(!waitForEnd(download));
    QCOMPARE(download->installFailureCause(), cause);
    QVERIFY(answer.wait());
    QCOMPARE(answer.texts(), QStringList{installFailureText(cause)});
    QCOMPARE(listTree(m_temp->path()), before);
}

void TestDownloadThread::setupDoesNotFreezeOtherDownloads()
{
    ZipWriter slowSetup;
    // The script loops until a file named go appears in the working directory, which lets the test
    // decide how long the installer runs.
    slowSetup.file("setup.exe", "#!/bin/sh\nwhile [ ! -f go ]; do sleep 0.02; done\n", 0755);
    serveZip("slow.zip", slowSetup);
    ZipWriter other;
    other.file("other.txt", "other");
    LocalHttpServer::Response file = LocalHttpServer::ok(QByteArray(), "application/zip");
    const QByteArray bytes = zipBytes(other);
    // Four pieces with pauses between them give the second download time to report progress more
    // than once.
    file.chunks = {bytes.left(10), bytes.mid(10, 10), bytes.mid(20, 10), bytes.mid(30)};
    file.chunkDelayMs = 100; // the network layer reports progress at most every 20 ms
    file.headers.append({"Content-Disposition", disposition("other.zip")});
    serve("other.zip", file);

    DownloadThread *slow = start(newApp("11"), link("slow.zip"));
    QTRY_VERIFY_WITH_TIMEOUT(slow->isBusy(), WaitMs);
    QCOMPARE(slow->state(), int(DownloadThread::Installing));
    VelLocalApp *otherApp = newApp("12");
    QSignalSpy progress(otherApp, &VelLocalApp::changeDownloadedPercentage);
    DownloadThread *second = start(otherApp, link("other.zip"));
    QVERIFY(waitForEnd(second)); // all while the installer runs
    // Several progress signals during the wait show that the event loop kept running while the
    // installer was at work.
    QVERIFY(progress.count() >= 2);
    QVERIFY(slow->isBusy());

    QFile go("go");
    // Creating the file is the sign the waiting script looks for; it then ends with success.
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.close();
    QVERIFY(waitForEnd(slow));
    QVERIFY(!slow->isBusy());
}

void TestDownloadThread::hostileArchiveIsRefused_data()
{
    QTest::addColumn<QString>("hostileName");
    QTest::newRow("climbing") << "../../outside.txt";
    // The path of the temporary folder differs for each row and is made by init(), which runs
    // after this function. The test puts it in place of the marker.
    QTest::newRow("absolute") << "<temp>/outside.txt";
    QTest::newRow("drive letter") << "C:\\outside.txt";
}

void TestDownloadThread::hostileArchiveIsRefused()
{
    QFETCH(QString, hostileName);
    hostileName.replace("<temp>", m_temp->path());
    ZipWriter zip;
    // The bad name sits between a good entry and an installer. Neither may leave a trace: no
    // app.exe unpacked, no file named ran from the script.
    zip.file("app.exe", "x")
        .file(hostileName, "evil")
        .file("setup.exe", "#!/bin/sh\n: > ran\n", 0755);
    serveZip("app.zip", zip);
    DownloadThread *download = start(newApp("13"), link("app.zip"));
    QVERIFY(!waitForEnd(download));
    // The apps root itself may stay behind, but it must be empty.
    QCOMPARE(listTree(m_temp->path()), (QStringList{"VelStore.ini", "Velmor", "Velmor/Apps"}));
}

void TestDownloadThread::errorStatusFails_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("onPage");
    QTest::newRow("file 404") << 404 << false;
    QTest::newRow("file 500") << 500 << false;
    QTest::newRow("page 404") << 404 << true;
}

void TestDownloadThread::errorStatusFails()
{
    QFETCH(int, status);
    QFETCH(bool, onPage);
    LocalHttpServer::Response error = LocalHttpServer::status(status, "<html>no such file</html>");
    // The error answer carries a perfectly good file name, so nothing but the status can make the
    // download fail.
    error.headers.append({"Content-Disposition", disposition("app.zip")});
    serve("app.zip", error);
    if (onPage) {
        serveZip("app.zip", ZipWriter().file("a", "a"));
        // The error page names a path that leads to a real package. A download that ignored the
        // status of the page would succeed.
        m_server->setResponse("/link/app.zip",
                              LocalHttpServer::status(status, "'/ws/at.php?file=app.zip'"));
    }
    DownloadThread *download = start(newApp("14"), link("app.zip"));
    QVERIFY(!waitForEnd(download));
    QCOMPARE(workingFiles(), QStringList());
    QVERIFY(!QFileInfo::exists(appFolder("14")));
    // A failing page means that the file is never asked for. A failing file is asked for once and
    // not tried again.
    QCOMPARE(m_server->requestsFor("/ws/at.php").size(), onPage ? 0 : 1);
}

void TestDownloadThread::unusableLinksFail_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QByteArray>("page");
    // A null page leaves the normal one in place, since here the link itself is what cannot be
    // used.
    QTest::newRow("file link") << "file:///etc/passwd" << QByteArray();
    QTest::newRow("no scheme") << "/link/app.zip" << QByteArray();
    // The address of the server is known only after init(), which runs later than this function,
    // so the row holds a marker.
    QTest::newRow("no file path") << "<server>/link/app.zip" << QByteArray("<html></html>");
    // The path is complete and closed by a quote but stands at index 0, where it does not count as
    // found.
    QTest::newRow("path at position 0")
        << "<server>/link/app.zip" << QByteArray("/ws/at.php?file=app.zip'");
    QTest::newRow("no closing quote")
        << "<server>/link/app.zip" << QByteArray("<a href='/ws/at.php?file=app.zip");
}

void TestDownloadThread::unusableLinksFail()
{
    QFETCH(QString, link);
    QFETCH(QByteArray, page);
    // A working page and file exist in every row, so following a link wrongly would lead to a
    // finished install and not to a chance failure.
    serveZip("app.zip", ZipWriter().file("a", "a"));
    // Tests for null and not for empty, so that a row could also serve an empty page.
    if (!page.isNull())
        m_server->setResponse("/link/app.zip", LocalHttpServer::ok(page, "text/html"));
    link.replace("<server>", m_server->baseUrl());
    DownloadThread *download = start(newApp("15"), link);
    QVERIFY(!waitForEnd(download));
    QVERIFY(m_server->requestsFor("/ws/at.php").isEmpty());
    QCOMPARE(workingFiles(), QStringList());
}

void TestDownloadThread::droppedConnectionRemovesEverything()
{
    RawHttpServer raw;
    QVERIFY(raw.listen());
    // Announces 100,000 bytes, sends 5,000 and closes. Every further attempt gets the same cut
    // answer, so trying again cannot help.
    raw.answer = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nContent-Disposition: " +
                 disposition("app.zip") + "\r\n\r\n" + QByteArray(5000, 'z');
    m_server->setResponse("/link/app.zip",
                          LocalHttpServer::ok("<a href='/ws/at.php?file=app.zip'>", "text/html"));
    // The file comes from another host: the page names a path on the store,
    // so the store's address is switched to the dropping server once the
    // page is read.
    VelLocalApp *app = newApp("16", m_server->baseUrl() + "/icons/app.png");
    connect(m_server.get(), &LocalHttpServer::requestReceived, this,
            [&](const LocalHttpServer::Request &request) {
                if (request.path != "/link/app.zip")
                    return;
                QFile ini("VelStore.ini");
                // The new content replaces all of the file, so the apps root has to be written
                // again along with the address.
                QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
                ini.write("[store]\nbaseUrl=" + raw.url(QString()).toLatin1() +
                          "\n[install]\nappsRoot=" + m_temp->filePath("Velmor/Apps/").toUtf8() +
                          "\n");
            });
    DownloadThread *download = start(app, link("app.zip"));
    // The failure must remove both the partial file and the app folder that the icon may already
    // have created.
    QVERIFY(!waitForEnd(download));
    QCOMPARE(workingFiles(), QStringList());
    QVERIFY(!QFileInfo::exists(appFolder("16"))); // not even the early icon
}

void TestDownloadThread::unknownTotalStillInstalls()
{
    RawHttpServer raw;
    QVERIFY(raw.listen());
    const QByteArray bytes = zipBytes(ZipWriter().file("inside.txt", "inside"));
    // No length: the end of the connection ends the file.
    raw.answer =
        "HTTP/1.0 200 OK\r\nContent-Disposition: " + disposition("app.zip") + "\r\n\r\n" + bytes;
    m_server->setResponse("/link/app.zip",
                          LocalHttpServer::ok("<a href='/ws/at.php?file=app.zip'>", "text/html"));
    // Rewrites the settings on each request to the first server, always with the same content, so
    // that the file is then fetched from the raw one.
    connect(m_server.get(), &LocalHttpServer::requestReceived, this,
            [&](const LocalHttpServer::Request &) {
                QFile ini("VelStore.ini");
                QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
                ini.write("[store]\nbaseUrl=" + raw.url(QString()).toLatin1() +
                          "\n[install]\nappsRoot=" + m_temp->filePath("Velmor/Apps/").toUtf8() +
                          "\n");
            });
    VelLocalApp *app = newApp("17");
    QSignalSpy percentages(app, &VelLocalApp::changeDownloadedPercentage);
    DownloadThread *download = start(app, link("app.zip"));
    QVERIFY(waitForEnd(download));
    QCOMPARE(readAll(appFolder("17") + "/inside.txt"), QByteArray("inside"));
    // Nothing is made up before the end (where the network layer reports
    // the received size as the total).
    for (const QList<QVariant> &signal : percentages)
        QCOMPARE(signal.first().toInt(), 100);
    QCOMPARE(app->downloadedPercentage(), 100);
}

void TestDownloadThread::unsafeNamesFail_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("header");
    // The id becomes the name of a folder below the apps root. This one would lie beside Apps
    // instead.
    QTest::newRow("climbing id") << "../evil" << disposition("app.zip");
    // As a path this means the parent of the apps root, and the empty id below means the apps root
    // itself; removing such a folder after a failure would hit other apps.
    QTest::newRow("dot dot id") << ".." << disposition("app.zip");
    QTest::newRow("empty id") << "" << disposition("app.zip");
    QTest::newRow("id with colon") << "C:" << disposition("app.zip");
    QTest::newRow("file name dot dot") << "18" << disposition("..");
    QTest::newRow("file name empty") << "18" << disposition("");
    // Nothing is left after the last slash, so this name too is empty.
    QTest::newRow("file name a folder") << "18" << disposition("dir/");
}

void TestDownloadThread::unsafeNamesFail()
{
    QFETCH(QString, id);
    QFETCH(QByteArray, header);
    LocalHttpServer::Response file = LocalHttpServer::ok(zipBytes(ZipWriter().file("a", "a")), "x");
    file.headers.append({"Content-Disposition", header});
    serve("app.zip", file);
    DownloadThread *download = start(newApp(id), link("app.zip"));
    QVERIFY(!waitForEnd(download));
    // Not even the apps root has been made.
    QCOMPARE(listTree(m_temp->path()), QStringList{"VelStore.ini"});
    // The id is known from the start, so no request goes out for a bad one. A bad file name,
    // tested with id 18, is known only after the answer's headers.
    if (id != "18")
        QVERIFY(m_server->requests().isEmpty()); // refused before any work
}

void TestDownloadThread::escapingExecutableFails()
{
    serveZip("app.zip", ZipWriter().file("app.exe", "x"));
    // The package is sound; the program name in the record is what climbs out of the app folder,
    // and that alone must fail the install.
    DownloadThread *download = start(newApp("19", QString(), "../../../bin/sh"), link("app.zip"));
    QVERIFY(!waitForEnd(download));
    QVERIFY(!QFileInfo::exists(appFolder("19")));
}

void TestDownloadThread::missingIconStillFinishes()
{
    serveZip("app.zip", ZipWriter().file("app.exe", "x"));
    // No answer was set up for this icon. A lost icon is no reason to fail an install.
    VelLocalApp *app = newApp("20", m_server->baseUrl() + "/icons/missing.png");
    DownloadThread *download = start(app, link("app.zip"));
    QVERIFY(waitForEnd(download));
    // The icon is settled independently of the download's report, so its result is waited for
    // separately.
    QTRY_COMPARE_WITH_TIMEOUT(app->iconPath(), QString(""), WaitMs);
    QCOMPARE(listTree(appFolder("20")), QStringList{"app.exe"});
}

void TestDownloadThread::appsRootThatCannotBeMadeIsReported()
{
    // A plain file stands where the apps root needs a folder, so creating the root fails whatever
    // rights the test runs with.
    QFile blocker("blocker");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QFile ini("VelStore.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[store]\nbaseUrl=" + m_server->baseUrl().toLatin1() +
              "\n[install]\nappsRoot=" + m_temp->filePath("blocker/Apps/").toUtf8() + "\n");
    // The object lives until the end of the test. Without closing it here, the text could still
    // sit in its buffer when the download reads the settings.
    ini.close();
    serveZip("app.zip", ZipWriter().file("app.exe", "x"));
    MessageBoxAnswerer answer(VelMessageBox::Ok);
    DownloadThread *download = start(newApp("21"), link("app.zip"));
    QVERIFY(!waitForEnd(download));
    QVERIFY(answer.wait());
    QCOMPARE(answer.answered(), 1);
    QCOMPARE(answer.text(), QString("Can't install this application in your computer!\n"
                                    "Puzzle Box: The folder for the app could not be made."));
    QCOMPARE(workingFiles(), QStringList{"blocker"});
}

void TestDownloadThread::cancelWhileResolving()
{
    LocalHttpServer::Response never;
    never.neverAnswer = true;
    m_server->setResponse("/link/app.zip", never);
    DownloadThread *download = start(newApp("22"), link("app.zip"));
    // Waiting for the request makes sure that the cancel meets a page already asked for, and not a
    // download that has yet to begin.
    QTRY_COMPARE(m_server->requestsFor("/link/app.zip").size(), 1);
    QSignalSpy failed(download, &DownloadThread::downloadFailed);
    download->cancel();
    // No event loop runs between the cancel and this check, so the report has to come from within
    // cancel() itself.
    QCOMPARE(failed.count(), 1);
    download->cancel(); // a second cancel reports nothing more
    QVERIFY(!waitForEnd(download));
    QCOMPARE(listTree(m_temp->path()), QStringList{"VelStore.ini"});
}

void TestDownloadThread::cancelBeforeFirstBytes()
{
    LocalHttpServer::Response never;
    never.neverAnswer = true;
    serve("app.zip", never);
    DownloadThread *download = start(newApp("23"), link("app.zip"));
    QTRY_COMPARE(m_server->requestsFor("/ws/at.php").size(), 1);
    // The page has been read and the file requested, but no answer has come. No file or folder
    // exists yet, and the cancel must not leave one.
    QCOMPARE(download->state(), int(DownloadThread::Requesting));
    download->cancel();
    QVERIFY(!waitForEnd(download));
    QCOMPARE(listTree(m_temp->path()), QStringList{"VelStore.ini"});
}

void TestDownloadThread::cancelWhileReceiving()
{
    LocalHttpServer::Response file;
    // The second piece is due after a minute, so the download stays in the receiving state with
    // 1000 bytes for as long as the test needs.
    file.chunks = {QByteArray(1000, 'a'), QByteArray(1000, 'b')};
    file.chunkDelayMs = 60000;
    file.headers.append({"Content-Disposition", disposition("app.zip")});
    serve("app.zip", file);
    // An update: the installed folder is left as it was.
    QVERIFY(QDir().mkpath(appFolder("24")));
    QFile old(appFolder("24") + "/app.exe");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    VelLocalApp *app = newApp("24");
    DownloadThread *download = start(app, link("app.zip"));
    QTRY_COMPARE_WITH_TIMEOUT(download->state(), int(DownloadThread::Receiving), WaitMs);
    // While data arrives, the file carries the extra ending .part.
    QCOMPARE(workingFiles(), QStringList{"app.zip.part"});
    MessageBoxAnswerer answer(VelMessageBox::Ok);
    download->cancel();
    QVERIFY(!waitForEnd(download));
    QCOMPARE(workingFiles(), QStringList());
    QCOMPARE(listTree(appFolder("24")), QStringList{"app.exe"});
    QVERIFY(!answer.wait(200)); // the user's own cancel is not reported to them
}

void TestDownloadThread::cancelDuringUnpacking()
{
    // 128 MiB of zeros: a small archive that takes a while to unpack.
    const QByteArray zeros(2 * 1024 * 1024, '\0');
    ZipWriter zip;
    // 64 files of 2 MiB each.
    for (int i = 0; i < 64; ++i)
        zip.file(QString("data/%1.bin").arg(i), zeros);
    zip.file("setup.exe", "#!/bin/sh\n: > ran\n", 0755);
    serveZip("app.zip", zip);
    DownloadThread *download = start(newApp("29"), link("app.zip"));
    QVERIFY(QTest::qWaitFor([download] { return download->isBusy(); }, WaitMs));
    download->cancel();
    // Checked right after the call, without running the event loop: cancel() must return only when
    // the unpacking has stopped, so that nothing is written after the removal.
    QVERIFY(download->hasEnded());
    QVERIFY(!download->isBusy());
    QVERIFY(!waitForEnd(download));
    QVERIFY(!QFileInfo::exists(appFolder("29")));
    QCOMPARE(workingFiles(), QStringList());
}

void TestDownloadThread::cancelDuringSetup()
{
    ZipWriter zip;
    // The script never ends by itself, so the cancel has to stop the running process instead of
    // waiting for it.
    zip.file("app.exe", "x")
        .file("setup.exe", "#!/bin/sh\n: > started\nwhile :; do sleep 0.02; done\n", 0755);
    serveZip("app.zip", zip);
    DownloadThread *download = start(newApp("25"), link("app.zip"));
    // The file appears only once the script is running, which makes sure that the setup is
    // cancelled and not the unpacking before it.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists("started"), WaitMs);
    QVERIFY(download->isBusy());
    QCOMPARE(download->state(), int(DownloadThread::Installing));
    download->cancel();
    QVERIFY(download->hasEnded());
    QVERIFY(!download->isBusy());
    QVERIFY(!waitForEnd(download));
    QVERIFY(!QFileInfo::exists(appFolder("25")));
    // The trace stays because the script wrote it into the working directory, outside the app
    // folder that the cancel removes.
    QCOMPARE(workingFiles(), QStringList{"started"});
}

void TestDownloadThread::lateIconDoesNotHoldBackTheRecord_data()
{
    QTest::addColumn<bool>("arrives");
    QTest::newRow("arrives later") << true;
    QTest::newRow("never comes") << false;
}

void TestDownloadThread::lateIconDoesNotHoldBackTheRecord()
{
    QFETCH(bool, arrives);
    QFile ini("VelStore.ini");
    QVERIFY(ini.open(QIODevice::Append));
    // With a timeout of 2 seconds, an icon that takes 1.5 seconds still arrives, and one that
    // never comes is given up well within WaitMs.
    ini.write("[ws]\ntimeoutSeconds=2\n");
    ini.close();
    LocalHttpServer::Response slow = LocalHttpServer::ok(pngBytes(), "image/png");
    slow.delayMs = 1500;
    slow.neverAnswer = !arrives;
    m_server->setResponse("/icons/slow.png", slow);
    serveZip("app.zip", ZipWriter().file("app.exe", "x"));
    VelLocalApp *app = newApp("26", m_server->baseUrl() + "/icons/slow.png");
    QSignalSpy iconChanged(app, &VelLocalApp::installedIconChanged);
    DownloadThread *download = start(app, link("app.zip"));
    QVERIFY(waitForEnd(download));
    // Installed and reported while the icon is still on its way.
    QVERIFY(!app->isDownloading());
    // Until the icon is settled, the record keeps the address on the server.
    QCOMPARE(app->iconPath(), m_server->baseUrl() + "/icons/slow.png");
    QCOMPARE(iconChanged.count(), 0);
    download->cancel(); // too late: the app stays
    // The signal comes in both rows, because giving up on the icon changes the record as well.
    QVERIFY(iconChanged.wait(WaitMs));
    const QString folder = QFileInfo(appFolder("26")).canonicalFilePath();
    if (arrives) {
        QCOMPARE(app->iconPath(), folder + "/slow.png");
        QVERIFY(!QPixmap(app->iconPath()).isNull());
        QCOMPARE(listTree(folder), (QStringList{"app.exe", "slow.png"}));
    } else {
        QVERIFY(app->iconPath().isNull()); // the default icon
        QCOMPARE(listTree(folder), QStringList{"app.exe"});
    }
    // One signal per install, whether the icon arrived or was given up.
    QCOMPARE(iconChanged.count(), 1);
}

void TestDownloadThread::secureIconAddressIsFollowed()
{
    // Nothing answers TLS there: the icon cannot come, and the app is
    // still installed with the default icon instead of a dead address.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const QString address = QString("https://127.0.0.1:%1/icons/app.png").arg(closed.serverPort());
    // The port was free a moment ago and nobody listens on it now, so the connection is refused at
    // once.
    closed.close();
    serveZip("app.zip", ZipWriter().file("app.exe", "x"));
    VelLocalApp *app = newApp("30", address);
    QSignalSpy iconChanged(app, &VelLocalApp::installedIconChanged);
    DownloadThread *download = start(app, link("app.zip"));
    QVERIFY(waitForEnd(download));
    // The refusal can come before or after the install ends. Polling the count covers both, while
    // waiting for a new signal would miss an earlier one.
    QTRY_VERIFY_WITH_TIMEOUT(iconChanged.count() == 1, WaitMs);
    QVERIFY(app->iconPath().isNull());
}

void TestDownloadThread::wrongDigestInstallsNothing()
{
    ZipWriter zip;
    zip.file("app.exe", "x").file("setup.exe", "#!/bin/sh\n: > setup-ran\n", 0755);
    LocalHttpServer::Response file = LocalHttpServer::ok(zipBytes(zip), "application/zip");
    file.headers.append({"Content-Disposition", disposition("app.zip")});
    // The digest is well formed but belongs to other content, so the file arrives whole and only
    // the comparison can refuse it.
    file.headers.append({"Repr-Digest", PackageServer::reprDigestOf("another package")});
    serve("app.zip", file);
    MessageBoxAnswerer answer(VelMessageBox::Ok);
    VelLocalApp *app = newApp("31");
    DownloadThread *download = start(app, link("app.zip"));
    QVERIFY(!waitForEnd(download));
    // The cause sets this failure apart from a broken transfer, which would also end without an
    // installed app.
    QCOMPARE(download->failure().cause(), DownloadFailure::Cause::DigestMismatch);
    QVERIFY(answer.wait());
    QCOMPARE(answer.text(), QString("Puzzle Box could not be installed.\n"
                                    "The package did not match what the store announced."));
    QVERIFY(app->isDownloading()); // never finished, so never recorded
    QVERIFY(!QFileInfo::exists(appFolder("31")));
    QCOMPARE(workingFiles(), QStringList()); // no package, no .part, no setup trace
}

void TestDownloadThread::resumesAfterBreakAndInstalls()
{
    ZipWriter zip;
    zip.file("app.exe", QByteArray(20000, 'p')).file("data.txt", "data");
    PackageServer store(zipBytes(zip));
    QVERIFY(store.listen());
    // Attempts are counted from 0. The first answer breaks off after 300 bytes and later ones are
    // complete.
    store.setScript([&](int attempt, const PackageServer::Request &request) {
        PackageServer::Reply reply = store.standardReply(request);
        if (attempt == 0)
            reply.dropAfter = 300;
        return reply;
    });
    QFile ini("VelStore.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[store]\nbaseUrl=" + store.baseUrl().toLatin1() +
              "\n[install]\nappsRoot=" + m_temp->filePath("Velmor/Apps/").toUtf8() + "\n");
    ini.close();
    VelLocalApp *app = newApp("32");
    QList<int> percentages;
    connect(app, &VelLocalApp::changeDownloadedPercentage, this,
            [&](int pc) { percentages.append(pc); });
    DownloadThread *download = start(app, store.link());
    QVERIFY(waitForEnd(download));
    QCOMPARE(readAll(appFolder("32") + "/app.exe"), QByteArray(20000, 'p'));
    QCOMPARE(readAll(appFolder("32") + "/data.txt"), QByteArray("data"));
    QCOMPARE(store.packageRequests().size(), 2);
    // Positions count from 0, so the 300 bytes already received are 0 to 299 and the next one
    // needed is 300.
    QCOMPARE(store.packageRequests().at(1).headers.value("range"), QByteArray("bytes=300-"));
    // The progress must not fall back when the second request starts, so the bytes kept from the
    // first have to be counted.
    QVERIFY(std::is_sorted(percentages.cbegin(), percentages.cend()));
    QCOMPARE(workingFiles(), QStringList());
}

void TestDownloadThread::tricklingPageFails()
{
    QFile ini("VelStore.ini");
    QVERIFY(ini.open(QIODevice::Append));
    ini.write("[ws]\ntimeoutSeconds=1\n");
    ini.close();
    serveZip("app.zip", ZipWriter().file("app.exe", "x"));
    LocalHttpServer::Response page;
    // These are 78 bytes. One every 100 ms takes nearly 8 seconds, and the path is complete only
    // after about 7, far beyond the 1 second allowed.
    const QByteArray text = "<html>" + QByteArray(40, ' ') + "'/ws/at.php?file=app.zip'</html>";
    for (const char c : text)
        page.chunks.append(QByteArray(1, c));
    page.chunkDelayMs = 100; // a byte now and then: never silent, never done in time
    m_server->setResponse("/link/app.zip", page);
    MessageBoxAnswerer answer(VelMessageBox::Ok);
    DownloadThread *download = start(newApp("33"), link("app.zip"));
    QVERIFY(!waitForEnd(download));
    // Each pause is shorter than the timeout, so a limit on silence alone would never strike. The
    // page as a whole must have a time limit.
    QCOMPARE(download->failure().cause(), DownloadFailure::Cause::StoreSilent);
    QVERIFY(m_server->requestsFor("/ws/at.php").isEmpty());
    QVERIFY(answer.wait());
}

void TestDownloadThread::deletedRecordCancels()
{
    LocalHttpServer::Response file;
    file.chunks = {QByteArray(1000, 'a'), QByteArray(1000, 'b')};
    file.chunkDelayMs = 60000;
    file.headers.append({"Content-Disposition", disposition("app.zip")});
    serve("app.zip", file);
    VelLocalApp *app = newApp("27");
    DownloadThread *download = start(app, link("app.zip"));
    QTRY_COMPARE_WITH_TIMEOUT(download->state(), int(DownloadThread::Receiving), WaitMs);
    QSignalSpy failed(download, &DownloadThread::downloadFailed);
    // Taken out of the list first, or cleanup() would delete the record a second time.
    m_apps.removeOne(app);
    delete app;
    // The count is checked without running the event loop, so deleting the record has to cancel
    // the download at once.
    QCOMPARE(failed.count(), 1);
    // The download outlives its record and must not keep a pointer to the deleted object.
    QCOMPARE(download->app(), nullptr);
    QCOMPARE(workingFiles(), QStringList());
}

void TestDownloadThread::deletedDownloadCleansUp()
{
    LocalHttpServer::Response file;
    file.chunks = {QByteArray(1000, 'a'), QByteArray(1000, 'b')};
    file.chunkDelayMs = 60000;
    file.headers.append({"Content-Disposition", disposition("app.zip")});
    serve("app.zip", file);
    DownloadThread *download = start(newApp("28"), link("app.zip"));
    QTRY_COMPARE_WITH_TIMEOUT(download->state(), int(DownloadThread::Receiving), WaitMs);
    QCOMPARE(workingFiles(), QStringList{"app.zip.part"});
    delete download; // as when a new download of the app replaces it
    QCOMPARE(workingFiles(), QStringList());
    // Unlike cancel(), deleting the download removes its partial file without reporting a failure.
    QVERIFY(m_reports.value(download).isEmpty());
    // The key is now the address of a deleted object, so the entry is dropped.
    m_reports.remove(download);
}

// Message boxes are widgets and need the QApplication that this macro creates.
QTEST_MAIN(TestDownloadThread)
#include "tst_downloadthread.moc"
