/*
 * Checks that uninstalling runs an application's own uninstall.exe first and then deletes its
 * folder, with shell scripts standing in for the uninstallers. The scripts use relative paths, so
 * their marker files land in the temporary working directory, where they outlive the deleted
 * folder. The tests follow the asynchronous run through these files and the finished signal, whose
 * first argument tells success.
 */
#include "install/appuninstaller.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
void writeFile(const QString &path, const QByteArray &data, bool executable = false)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
    // Closed before it is made executable and started, since Linux does not run a file that is
    // still open for writing.
    file.close();
    if (executable)
        QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
}
} // namespace

class TestAppUninstaller : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void runsUninstallerThenDeletes();
    void deletesWithoutUninstaller();
    void failingUninstallerStillDeletes();
    void uninstallerDoesNotBlock();
    void endingWaitsForUninstaller();
    void nothingWithoutAppsRoot();
    void neverDeletesOutsideAppsRoot();

private:
    QString appFolder(const QString &id) const { return m_temp->filePath("Velmor/Apps/" + id); }
    bool uninstall(const QString &id, const QString &dirPath);

    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_oldCurrent;
};

void TestAppUninstaller::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    m_oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_temp->path()));
    QFile ini("VelStore.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Only the setting is written; the root folder is left for the tests to create.
    ini.write("[install]\nappsRoot=" + m_temp->filePath("Velmor/Apps/").toUtf8() + "\n");
}

void TestAppUninstaller::cleanup()
{
    // Left before the reset, which deletes the folder.
    QDir::setCurrent(m_oldCurrent);
    m_temp.reset();
}

bool TestAppUninstaller::uninstall(const QString &id, const QString &dirPath)
{
    AppUninstaller uninstaller;
    QSignalSpy finished(&uninstaller, &AppUninstaller::finished);
    uninstaller.uninstall(id, dirPath);
    // QVERIFY returns without a value, so in a function returning bool it needs a lambda of its
    // own. wait() counts only signals that arrive while it waits, so refusals too must be reported
    // through the event loop and not inside uninstall().
    [&] { QVERIFY(finished.wait(10000)); }();
    return !finished.isEmpty() && finished.first().first().toBool();
}

void TestAppUninstaller::runsUninstallerThenDeletes()
{
    QVERIFY(QDir().mkpath(appFolder("5") + "/data"));
    writeFile(appFolder("5") + "/data/save", "x");
    writeFile(appFolder("5") + "/uninstall.exe",
              "#!/bin/sh\necho \"uninstalled $#\" > uninstall-trace\n", true);
    QVERIFY(uninstall("5", appFolder("5")));
    QFile trace(m_temp->filePath("uninstall-trace"));
    QVERIFY(trace.open(QIODevice::ReadOnly));
    // "$#" is the number of arguments, so this proves a start without any. The trace also shows
    // that the script ran before its folder was deleted.
    QCOMPARE(trace.readAll(), QByteArray("uninstalled 0\n"));
    QVERIFY(!QFileInfo::exists(appFolder("5")));
    QVERIFY(QFileInfo(m_temp->filePath("Velmor/Apps")).isDir());
}

void TestAppUninstaller::deletesWithoutUninstaller()
{
    QVERIFY(QDir().mkpath(appFolder("6")));
    writeFile(appFolder("6") + "/app.exe", "x");
    QVERIFY(uninstall("6", appFolder("6")));
    QVERIFY(!QFileInfo::exists(appFolder("6")));
}

void TestAppUninstaller::failingUninstallerStillDeletes()
{
    QVERIFY(QDir().mkpath(appFolder("7")));
    // Exit code 9 stands for an uninstaller that reports failure; the result is still expected to
    // be true.
    writeFile(appFolder("7") + "/uninstall.exe", "#!/bin/sh\nexit 9\n", true);
    QVERIFY(uninstall("7", appFolder("7")));
    QVERIFY(!QFileInfo::exists(appFolder("7")));
    // One that cannot even start (not executable) does not stop it either.
    QVERIFY(QDir().mkpath(appFolder("8")));
    writeFile(appFolder("8") + "/uninstall.exe", "not a program");
    QVERIFY(uninstall("8", appFolder("8")));
    QVERIFY(!QFileInfo::exists(appFolder("8")));
}

void TestAppUninstaller::uninstallerDoesNotBlock()
{
    QVERIFY(QDir().mkpath(appFolder("9")));
    // The script creates "waiting" and then polls for "go" every 20 ms, so the test decides when
    // it ends.
    writeFile(appFolder("9") + "/uninstall.exe",
              "#!/bin/sh\n: > waiting\nwhile [ ! -f go ]; do sleep 0.02; done\n", true);
    AppUninstaller uninstaller;
    QSignalSpy finished(&uninstaller, &AppUninstaller::finished);
    uninstaller.uninstall("9", appFolder("9"));
    // The event loop runs while it waits: this test's own waiting proves it.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists("waiting"), 10000);
    // While the script is held, nothing may be reported or deleted yet.
    QVERIFY(uninstaller.isRunning());
    QVERIFY(finished.isEmpty());
    QVERIFY(QFileInfo::exists(appFolder("9")));
    writeFile("go", "");
    QVERIFY(finished.wait(10000));
    QVERIFY(!QFileInfo::exists(appFolder("9")));
}

void TestAppUninstaller::endingWaitsForUninstaller()
{
    QVERIFY(QDir().mkpath(appFolder("10")));
    // "done" appears 0.3 seconds after "waiting", so the uninstaller is still busy when the block
    // below ends.
    writeFile(appFolder("10") + "/uninstall.exe", "#!/bin/sh\n: > waiting\nsleep 0.3\n: > done\n",
              true);
    {
        AppUninstaller uninstaller;
        uninstaller.uninstall("10", appFolder("10"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists("waiting"), 10000);
    } // the program closes meanwhile
    // No event loop has run since the block ended, so the destructor itself must have waited for
    // the script and deleted the folder.
    QVERIFY(QFileInfo::exists("done"));
    QVERIFY(!QFileInfo::exists(appFolder("10")));
}

void TestAppUninstaller::nothingWithoutAppsRoot()
{
    QVERIFY(QDir().mkpath(m_temp->filePath("elsewhere/5")));
    // The folder's name matches the id, but it lies outside the configured root, which does not
    // even exist here.
    QVERIFY(!uninstall("5", m_temp->filePath("elsewhere/5")));
    QVERIFY(QFileInfo::exists(m_temp->filePath("elsewhere/5")));
    QVERIFY(!QFileInfo::exists(m_temp->filePath("Velmor"))); // nothing made on the way
}

void TestAppUninstaller::neverDeletesOutsideAppsRoot()
{
    QVERIFY(QDir().mkpath(appFolder("5")));
    QVERIFY(QDir().mkpath(m_temp->filePath("precious")));
    writeFile(m_temp->filePath("precious/file"), "keep");
    // A registry that names a folder outside the root for the app.
    QVERIFY(!uninstall("5", m_temp->filePath("precious")));
    QVERIFY(QFileInfo::exists(m_temp->filePath("precious/file")));
    // The root itself is no application folder; accepting it would delete every installed
    // application.
    QVERIFY(!uninstall("5", m_temp->filePath("Velmor/Apps")));
    QVERIFY(QFileInfo::exists(appFolder("5")));
    // From Velmor/Apps, "../.." leads to the temporary folder, so id and path agree with each
    // other and must still be refused.
    QVERIFY(!uninstall("../..", m_temp->path()));
    QVERIFY(QFileInfo::exists(m_temp->filePath("precious/file")));
}

QTEST_GUILESS_MAIN(TestAppUninstaller)
#include "tst_appuninstaller.moc"
