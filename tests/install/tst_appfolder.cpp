/*
 * Checks how application folders are found, created and deleted below a configured root, and that
 * nothing outside that root is touched. Each test starts in a fresh temporary folder that is also
 * the working directory and holds a VelStore.ini naming the root. The root itself is not created
 * beforehand, so a test can tell from the missing "deep" folder that a call made nothing.
 */
#include "install/appfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
void touch(const QString &path, const QByteArray &data = "x")
{
    QFile file(path);
    // A failure here returns from this helper only; the calling test runs on, but is marked as
    // failed.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}
} // namespace

class TestAppFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reachCreatesFolderByFolder();
    void reachExistingOnly();
    void reachRefusesUnsafeIds_data();
    void reachRefusesUnsafeIds();
    void relativeRootCountsFromWorkingDirectory();
    void removeFolderDeletesEverything();
    void removeFolderLeavesLinkTargets();
    void removeFolderStaysInsideRoot();

private:
    void setRoot(const QString &root);
    QString root() const { return m_temp->filePath("deep/Velmor/Apps"); }

    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_oldCurrent;
};

void TestAppFolder::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    m_oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_temp->path()));
    // The trailing slash is deliberate input: rootPath() is expected to come back without it.
    setRoot(root() + "/");
}

void TestAppFolder::cleanup()
{
    // The working directory must leave the temporary folder before the next init() replaces and
    // deletes it.
    QDir::setCurrent(m_oldCurrent);
}

void TestAppFolder::setRoot(const QString &rootText)
{
    QFile ini(m_temp->filePath("VelStore.ini"));
    // Truncate lets a test call this again and replace the root that init() wrote.
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[install]\nappsRoot=" + rootText.toUtf8() + "\n");
}

void TestAppFolder::reachCreatesFolderByFolder()
{
    QCOMPARE(AppFolder::rootPath(), root());
    const QString folder = AppFolder::reach("13551", AppFolder::CreateMissing);
    QCOMPARE(folder, QFileInfo(root() + "/13551").canonicalFilePath());
    // canonicalFilePath() is empty for a missing path, so the comparison above would also pass if
    // both sides were empty; this rules that out.
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(AppFolder::reach("13551", AppFolder::CreateMissing), folder); // again: same
}

void TestAppFolder::reachExistingOnly()
{
    QVERIFY(AppFolder::reach("13551", AppFolder::ExistingOnly).isEmpty());
    QVERIFY(!QFileInfo::exists(m_temp->filePath("deep")));
    QVERIFY(QDir().mkpath(root() + "/13551"));
    QCOMPARE(AppFolder::reach("13551", AppFolder::ExistingOnly),
             QFileInfo(root() + "/13551").canonicalFilePath());
}

void TestAppFolder::reachRefusesUnsafeIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("empty") << "";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("climbing") << "../../escape";
    QTest::newRow("nested") << "a/b";
    // A backslash separates folders on Windows only, but the id is to be refused on other systems
    // too.
    QTest::newRow("backslash") << "..\\escape";
}

void TestAppFolder::reachRefusesUnsafeIds()
{
    QFETCH(QString, id);
    QVERIFY(AppFolder::reach(id, AppFolder::CreateMissing).isEmpty());
    // The root's first folder is still missing, so the id was refused before any part of the path
    // was created.
    QVERIFY(!QFileInfo::exists(m_temp->filePath("deep"))); // nothing was made on the way
    QVERIFY(!QFileInfo::exists(m_temp->filePath("escape")));
}

void TestAppFolder::relativeRootCountsFromWorkingDirectory()
{
    setRoot("apps");
    QCOMPARE(AppFolder::rootPath(), m_temp->filePath("apps"));
    const QString folder = AppFolder::reach("7", AppFolder::CreateMissing);
    QCOMPARE(folder, QFileInfo(m_temp->filePath("apps/7")).canonicalFilePath());
    QVERIFY(!folder.isEmpty());
}

void TestAppFolder::removeFolderDeletesEverything()
{
    const QString app = AppFolder::reach("42", AppFolder::CreateMissing);
    QVERIFY(QDir().mkpath(app + "/data/.hidden/deeper"));
    touch(app + "/app.exe");
    touch(app + "/.settings");
    touch(app + "/data/.hidden/deeper/file");
    // Without write permission on a folder its entries cannot be deleted on Unix, so the removal
    // has to restore it first.
    QVERIFY(QFile::setPermissions(app + "/data/.hidden", QFile::ReadOwner | QFile::ExeOwner));
    QVERIFY(AppFolder::removeFolder(app));
    QVERIFY(!QFileInfo::exists(app));
    QVERIFY(QFileInfo(root()).isDir());
    QVERIFY(AppFolder::removeFolder(app)); // gone already: nothing to do
}

void TestAppFolder::removeFolderLeavesLinkTargets()
{
    const QString app = AppFolder::reach("42", AppFolder::CreateMissing);
    const QString keep = m_temp->filePath("keep");
    QVERIFY(QDir().mkpath(keep));
    touch(keep + "/precious");
    // Links to a folder, to a file and to nothing: the removal must delete the links themselves.
    // Following the first would empty "keep".
    QVERIFY(QFile::link(keep, app + "/linked-folder"));
    QVERIFY(QFile::link(keep + "/precious", app + "/linked-file"));
    QVERIFY(QFile::link(m_temp->filePath("nowhere"), app + "/dangling"));
    QVERIFY(AppFolder::removeFolder(app));
    QVERIFY(!QFileInfo::exists(app));
    QCOMPARE(QDir(keep).entryList(QDir::Files), QStringList{"precious"});
}

void TestAppFolder::removeFolderStaysInsideRoot()
{
    const QString app = AppFolder::reach("42", AppFolder::CreateMissing);
    const QString outside = m_temp->filePath("outside");
    QVERIFY(QDir().mkpath(outside));
    touch(outside + "/file");
    QVERIFY(!AppFolder::removeFolder(outside));
    QVERIFY(!AppFolder::removeFolder(root()));
    // The text starts with the root, but the path climbs from 42 to Apps, to Velmor, into Apps
    // again, back to Velmor and ends at "deep", above the root.
    QVERIFY(!AppFolder::removeFolder(app + "/../../Apps/../.."));
    QVERIFY(!AppFolder::removeFolder(m_temp->path()));
    // A link inside the root that names a folder outside it.
    QVERIFY(QFile::link(outside, root() + "/linked"));
    QVERIFY(!AppFolder::removeFolder(root() + "/linked"));
    QVERIFY(QFileInfo::exists(outside + "/file"));
    // The refused calls must not have deleted anything on the way either.
    QVERIFY(QFileInfo::exists(app));
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestAppFolder)
#include "tst_appfolder.moc"
