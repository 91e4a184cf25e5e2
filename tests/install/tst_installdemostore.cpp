/*
 * Runs whole installs through a running store: init() writes a VelStore.ini that names the store
 * and signs in, recordFor() turns a store record into a VelLocalApp, and a DownloadThread fetches
 * and installs it under apps/. The tests then look at the record and at the files on disk. The
 * working directory is shared state, since the ini, the uninstall log and Release.zip are relative
 * paths, so it has to stay the temporary folder while tests run. One store serves the whole run,
 * except for the test that starts its own and rewrites the ini to point there.
 */
#include "demostore.h"
#include "install/appuninstaller.h"
#include "install/downloadthread.h"
#include "install/velupdate.h"
#include "model/velglobalapp.h"
#include "model/vellocalapp.h"
#include "view/velprocess.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Downloads, installs, starts, removes and self-updates against the
// project's demo store, as the main view will.
namespace {
constexpr int WaitMs = 20000;

// A file that cannot be opened reads as "<missing>", so a failed content check can be told from
// one on an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
} // namespace

class TestInstallDemoStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void installsWithSetupAndRemovesWithUninstall();
    void copiesPlainExecutable();
    void installsArchiveWithoutFolderEntries();
    void twoDownloadsSideBySide();
    void droppedTransferResumes();
    void downloadsClientRelease();

private:
    bool useStore(const DemoStore &store);
    // The link carries the token of the last useStore() call, so it has to be made after the store
    // is chosen.
    QString link(const QString &appId);
    // An installed-app record made from the store's record, as the main
    // view makes one for a new download.
    VelLocalApp *recordFor(const QString &appId);
    // True only when the download ended in time with exactly one downloadFinished and no
    // downloadFailed.
    bool download(VelLocalApp *app, QSignalSpy **progress = nullptr);
    // Names the same root that useStore() writes as appsRoot; the two have to stay in step.
    QString folder(const QString &id) const { return m_dir->filePath("apps/" + id); }

    std::unique_ptr<QTemporaryDir> m_dir;
    DemoStore m_store;
    QString m_token;
    // Records made by recordFor(), owned here until cleanup() deletes them.
    QList<VelLocalApp *> m_apps;
    // Parent of the DownloadThread objects, so resetting it ends the life of every download of a
    // test.
    std::unique_ptr<QObject> m_owner;
};

void TestInstallDemoStore::initTestCase()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    QVERIFY2(m_store.start(), qPrintable(m_store.error()));
}

void TestInstallDemoStore::init()
{
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // Writing the ini anew also brings back the shared store after a test has pointed the settings
    // at another one.
    QVERIFY(useStore(m_store));
    m_owner = std::make_unique<QObject>();
}

void TestInstallDemoStore::cleanup()
{
    // The downloads go first, because they were given pointers to the records deleted next.
    m_owner.reset();
    qDeleteAll(m_apps);
    m_apps.clear();
    QDir(m_dir->filePath("apps")).removeRecursively();
}

void TestInstallDemoStore::cleanupTestCase()
{
    m_store.server().stop();
    // Leaves the temporary folder before it is removed with m_dir; Windows does not remove a
    // current directory.
    QDir::setCurrent(QDir::tempPath());
}

// Settings that name only this store and the apps root, and the demo user
// signed in there.
bool TestInstallDemoStore::useStore(const DemoStore &store)
{
    QFile ini("VelStore.ini");
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    ini.write("[store]\nbaseUrl=" + store.baseUrl().toLatin1() +
              "\n[install]\nappsRoot=" + m_dir->filePath("apps/").toUtf8() + "\n");
    // Closed before signing in, so that the buffered text is on disk for whoever reads the
    // settings next.
    ini.close();
    m_token = DemoStore::signIn();
    return !m_token.isEmpty();
}

QString TestInstallDemoStore::link(const QString &appId)
{
    return DemoStore::downloadLink(appId, m_token);
}

VelLocalApp *TestInstallDemoStore::recordFor(const QString &appId)
{
    // The record from the store is needed only to fill the local one and is freed on return. A
    // null answer is passed on as null, which the tests check before they download.
    const std::unique_ptr<VelGlobalApp> store(DemoStore::appRecord(appId, m_token));
    if (!store)
        return nullptr;
    auto *app = new VelLocalApp(store->id(), store->name(), store->iconPath(), folder(store->id()),
                                store->exeName(), store->description(), store->version(), 0, true);
    m_apps.append(app);
    return app;
}

bool TestInstallDemoStore::download(VelLocalApp *app, QSignalSpy **progress)
{
    // The spies are attached before the event loop runs again, so an end reported from there
    // cannot be missed.
    auto *download = new DownloadThread(app, link(app->id()), m_owner.get());
    QSignalSpy finished(download, &DownloadThread::downloadFinished);
    QSignalSpy failed(download, &DownloadThread::downloadFailed);
    if (progress)
        *progress = new QSignalSpy(app, &VelLocalApp::changeDownloadedPercentage);
    // Either signal ends the wait, so a failed download shows at once and not after the full 20
    // seconds.
    const bool ended =
        QTest::qWaitFor([&] { return finished.count() + failed.count() > 0; }, WaitMs);
    return ended && finished.count() == 1 && failed.isEmpty();
}

void TestInstallDemoStore::installsWithSetupAndRemovesWithUninstall()
{
    VelLocalApp *app = recordFor("13501");
    QVERIFY(app);
    QVERIFY(download(app));
    // Taken after the download, as canonicalFilePath() is empty for a folder that does not exist.
    // Links in the temporary path are resolved because the record is compared as text.
    const QString dir = QFileInfo(folder("13501")).canonicalFilePath();
    QCOMPARE(app->dirPath(), dir);
    QCOMPARE(app->exeName(), QString("Puzzle Box.exe"));
    QCOMPARE(app->iconPath(), dir + "/13501.png");
    QVERIFY(QFileInfo(dir + "/data/readme.txt").isFile());
    QVERIFY(QFileInfo(dir + "/installed.txt").isFile()); // the installer's trace
    // QDir() is the working directory: no package may be left there once it is installed.
    QCOMPARE(QDir().entryList({"*.zip", "*.exe", "*.rar"}, QDir::Files), QStringList());

    // Started as the main view starts it.
    velProcess process(app->id());
    QSignalSpy ended(&process, &velProcess::finishResult);
    process.setWorkingDirectory(app->dirPath());
    process.setProgram(velProcess::commandFor(app->dirPath() + "/" + app->exeName()));
    process.start();
    QVERIFY(ended.wait(WaitMs));
    QCOMPARE(ended.first().at(1).toInt(), 0);
    QVERIFY(QFileInfo(dir + "/last-run.txt").isFile());

    AppUninstaller uninstaller;
    QSignalSpy removed(&uninstaller, &AppUninstaller::finished);
    uninstaller.uninstall(app->id(), app->dirPath());
    // wait() sees only signals that arrive while it runs, so uninstall() has to report from the
    // event loop.
    QVERIFY(removed.wait(WaitMs));
    QCOMPARE(removed.first().first().toBool(), true);
    QVERIFY(!QFileInfo::exists(dir));
    QVERIFY(readAll("velstore-uninstall.log").contains("uninstalled"));
}

void TestInstallDemoStore::copiesPlainExecutable()
{
    VelLocalApp *app = recordFor("13508");
    QVERIFY(app);
    QVERIFY(download(app));
    // The program has to lie directly in the install folder, under the name the record gives.
    QVERIFY(QFileInfo(app->dirPath() + "/SignalScope.exe").isFile());
    QCOMPARE(app->exeName(), QString("SignalScope.exe"));
}

void TestInstallDemoStore::installsArchiveWithoutFolderEntries()
{
    VelLocalApp *app = recordFor("13509");
    QVERIFY(app);
    QVERIFY(download(app));
    // The file sits in a subfolder, so finding it shows that layouts/ was made on the way.
    QVERIFY(readAll(app->dirPath() + "/layouts/qwerty.txt").startsWith("q w e r t y"));
    // On Unix a program unpacked without its execute bit could not be started.
    QVERIFY(QFileInfo(app->dirPath() + "/" + app->exeName()).isExecutable());
}

void TestInstallDemoStore::twoDownloadsSideBySide()
{
    VelLocalApp *first = recordFor("13501");
    VelLocalApp *second = recordFor("13509");
    QVERIFY(first && second);
    // Both downloads exist before the event loop runs, so their transfers can overlap.
    auto *one = new DownloadThread(first, link("13501"), m_owner.get());
    auto *two = new DownloadThread(second, link("13509"), m_owner.get());
    QSignalSpy oneDone(one, &DownloadThread::downloadFinished);
    QSignalSpy twoDone(two, &DownloadThread::downloadFinished);
    QSignalSpy oneFailed(one, &DownloadThread::downloadFailed);
    QSignalSpy twoFailed(two, &DownloadThread::downloadFailed);
    QTRY_VERIFY_WITH_TIMEOUT(oneDone.count() + oneFailed.count() == 1 &&
                                 twoDone.count() + twoFailed.count() == 1,
                             WaitMs);
    QCOMPARE(oneDone.count(), 1);
    QCOMPARE(twoDone.count(), 1);
    QCOMPARE(first->dirPath(), QFileInfo(folder("13501")).canonicalFilePath());
    QCOMPARE(second->dirPath(), QFileInfo(folder("13509")).canonicalFilePath());
    // One file from each package shows that neither download wrote into the other's folder.
    QVERIFY(QFileInfo(first->dirPath() + "/installed.txt").isFile());
    QVERIFY(QFileInfo(second->dirPath() + "/layouts/qwerty.txt").isFile());
}

// The store drops the package once; the download takes it up from where it
// broke off and installs it, leaving no partial file behind.
void TestInstallDemoStore::droppedTransferResumes()
{
    DemoStore dropping;
    QVERIFY2(dropping.start({"--drop-after-bytes", "200"}), qPrintable(dropping.error()));
    // Only the ini and the token change; m_store keeps running, and the next init() returns to it.
    QVERIFY(useStore(dropping));
    VelLocalApp *app = recordFor("13501");
    QVERIFY(app);
    QVERIFY(download(app));
    QVERIFY(QFileInfo(folder("13501") + "/installed.txt").isFile());
    QCOMPARE(QDir().entryList({"*.zip", "*.exe", "*.rar", "*.part"}, QDir::Files), QStringList());
}

void TestInstallDemoStore::downloadsClientRelease()
{
    VelUpdate dialog("Updating your version...", link("13784"), nullptr);
    QCOMPARE(dialog.exec(), int(VelUpdate::Downloaded));
    QVERIFY(QFileInfo("Release.zip").size() > 0);
    // cleanup() clears only apps/, and a package left here would show up in the checks for stray
    // *.zip files.
    QVERIFY(QFile::remove("Release.zip"));
}

// VelUpdate is a dialog, so the tests need more than a core application.
QTEST_MAIN(TestInstallDemoStore)
#include "tst_installdemostore.moc"
