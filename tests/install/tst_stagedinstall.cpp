/*
 * Drives StagedInstall through its steps in a temporary folder and compares the whole folder tree
 * before and after. The order is prepare(), unpack(), carryOver(), swapIn(), and then commit() to
 * keep the result or rollBack() to return to the old state. Each test works on an app folder "7"
 * below root(), often filled by installOld(), and stops the chain where its case needs it.
 * describeTree() turns a tree into sorted text lines, so one comparison covers names, permissions
 * and contents.
 */
#include "install/stagedinstall.h"
#include "zipwriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Every path below folder with its content (files) or "/" (folders) and
// its permissions: two folders with equal trees are the same.
QStringList describeTree(const QString &folder)
{
    QStringList lines;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QFile file(info.filePath());
        const QByteArray content = info.isDir()
                                       ? QByteArray("/")
                                       : (file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
        // Permissions are printed as Qt's hex flags: 0644 reads 6044 and 0755 reads 7055. The User
        // bits are masked out because they describe whoever runs the test, not the file.
        lines << QString("%1 %2 %3")
                     .arg(QDir(folder).relativeFilePath(info.filePath()))
                     .arg(int(info.permissions() &
                              ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser)),
                          0, 16)
                     .arg(QString::fromUtf8(content));
    }
    // QDirIterator promises no order, so two equal trees could otherwise give different lists.
    lines.sort();
    return lines;
}

// Makes the parent folders first, so tests can name deep paths directly; a short write counts as a
// failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}
} // namespace

class TestStagedInstall : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void freshInstallIsSwappedIn();
    void updateCarriesTheAppsOwnFiles();
    void rollBackRestoresTheOldFolderExactly();
    void failedUnpackLeavesTheRootAsItWas();
    void folderLeftAsideIsNeverOverwritten();
    void staleStagingIsReplaced();
    void fileWhereTheFolderGoesIsKept();
    void packageOverTheAppsOwnFolderIsRefused();

private:
    QString root() const { return m_temp->filePath("Apps"); }
    // The archive lies beside root(), not in it, so listings of the root show only what the
    // install left there.
    QString archive() const { return m_temp->filePath("app.zip"); }
    void installOld();
    bool stageAndSwap(StagedInstall &install, const ZipWriter &zip);

    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_oldCurrent;
};

void TestStagedInstall::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    m_oldCurrent = QDir::currentPath();
    // Relative paths resolve inside the temporary folder for as long as the test runs.
    QVERIFY(QDir::setCurrent(m_temp->path()));
    QVERIFY(QDir().mkpath(root()));
}

void TestStagedInstall::cleanup()
{
    // Leave the folder before it is deleted: Windows does not remove a process's current folder.
    QDir::setCurrent(m_oldCurrent);
    m_temp.reset();
}

void TestStagedInstall::installOld()
{
    QVERIFY(writeFile(root() + "/7/app.exe", "old program"));
    QVERIFY(writeFile(root() + "/7/saves/game.sav", "level 12"));
    QVERIFY(writeFile(root() + "/7/readonly.cfg", "keep"));
    // Fixed modes make the expected lines independent of the umask: 6044 for the save, 7055 for
    // its folder and 4040 for readonly.cfg.
    const auto rw = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QVERIFY(QFile::setPermissions(root() + "/7/saves/game.sav", rw));
    QVERIFY(QFile::setPermissions(root() + "/7/saves",
                                  rw | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    QVERIFY(QFile::setPermissions(root() + "/7/readonly.cfg",
                                  QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup));
}

bool TestStagedInstall::stageAndSwap(StagedInstall &install, const ZipWriter &zip)
{
    // The first failing step ends the chain. Neither commit() nor rollBack() is called here, since
    // the caller picks one of them.
    return zip.write(archive()) && install.prepare() && install.unpack(archive(), {}) &&
           install.carryOver({}) && install.swapIn();
}

void TestStagedInstall::freshInstallIsSwappedIn()
{
    StagedInstall install(root(), "7", "app.zip");
    QVERIFY(install.prepare());
    QCOMPARE(StagedInstall::markedPackage(install.stagingPath()), QString("app.zip"));
    QVERIFY(ZipWriter().file("app.exe", "new").write(archive()));
    QVERIFY(install.unpack(archive(), {}) && install.carryOver({}) && install.swapIn());
    QVERIFY(StagedInstall::isMarked(root() + "/7")); // unfinished until the commit
    QVERIFY(install.commit());
    // Hidden entries are listed too, so a leftover staging or aside folder with a leading dot
    // would fail the comparison.
    QCOMPARE(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"7"});
    // The exact list also proves that commit() took the marker out of the folder.
    QCOMPARE(describeTree(root() + "/7"), QStringList{"app.exe 6044 new"});
}

void TestStagedInstall::updateCarriesTheAppsOwnFiles()
{
    installOld();
    StagedInstall install(root(), "7", "app.zip");
    QVERIFY(stageAndSwap(install, ZipWriter().file("app.exe", "new program", 0755)));
    QVERIFY(install.commit());
    QCOMPARE(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"7"});
    // Only app.exe comes from the package. The other three lines must match what installOld()
    // made, modes included.
    QCOMPARE(describeTree(root() + "/7"),
             (QStringList{"app.exe 7055 new program", "readonly.cfg 4040 keep", "saves 7055 /",
                          "saves/game.sav 6044 level 12"}));
}

void TestStagedInstall::rollBackRestoresTheOldFolderExactly()
{
    installOld();
    const QStringList before = describeTree(root() + "/7");
    StagedInstall install(root(), "7", "app.zip");
    // The package brings its own saves/game.sav, so the swapped-in folder really differs from the
    // old one and rollBack() has to bring "level 12" back.
    QVERIFY(stageAndSwap(install, ZipWriter().file("app.exe", "new").file("saves/game.sav", "0")));
    QVERIFY(QFileInfo::exists(install.asidePath()));
    install.rollBack();
    QCOMPARE(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"7"});
    QCOMPARE(describeTree(root() + "/7"), before);
}

void TestStagedInstall::failedUnpackLeavesTheRootAsItWas()
{
    installOld();
    const QStringList before = describeTree(root());
    StagedInstall install(root(), "7", "app.zip");
    // The good entry comes first, so the unpack fails on an archive that is not bad from its
    // start.
    QVERIFY(ZipWriter().file("a", "x").file("../escape", "x").write(archive()));
    QVERIFY(install.prepare());
    QVERIFY(!install.unpack(archive(), {}));
    QCOMPARE(install.failureCause(), QString("the package would write outside the app's folder"));
    install.rollBack();
    // The whole root is compared, not just "7", so a staging folder that outlived rollBack() would
    // show.
    QCOMPARE(describeTree(root()), before);
}

void TestStagedInstall::folderLeftAsideIsNeverOverwritten()
{
    installOld();
    // This is the name the old folder would be moved to. With it taken, swapIn() has to fail, and
    // rollBack() must leave both folders alone.
    QVERIFY(writeFile(root() + "/.previous-7/app.exe", "the only copy"));
    const QStringList before = describeTree(root());
    StagedInstall install(root(), "7", "app.zip");
    QVERIFY(ZipWriter().file("app.exe", "new").write(archive()));
    QVERIFY(install.prepare() && install.unpack(archive(), {}));
    QVERIFY(!install.swapIn());
    QCOMPARE(install.failureCause(), QString("the app's folder could not be replaced"));
    install.rollBack();
    QCOMPARE(describeTree(root()), before);
}

void TestStagedInstall::staleStagingIsReplaced()
{
    QVERIFY(writeFile(root() + "/.staging-7/stale/file", "from a killed run"));
    StagedInstall install(root(), "7", "app.zip");
    QVERIFY(install.prepare());
    // Nothing of the stale tree may remain; a new staging folder holds just the marker.
    QCOMPARE(QDir(install.stagingPath())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{StagedInstall::MarkerName});
}

void TestStagedInstall::fileWhereTheFolderGoesIsKept()
{
    QVERIFY(writeFile(root() + "/7", "the user's file"));
    QVERIFY(QFile::setPermissions(root() + "/7", QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ReadGroup | QFile::ReadOther));
    StagedInstall install(root(), "7", "app.zip");
    QVERIFY(!install.prepare());
    QCOMPARE(install.failureCause(), QString("the app's folder could not be prepared"));
    // No rollBack() comes before this check, so a failed prepare() must itself leave nothing
    // behind.
    QCOMPARE(describeTree(root()), QStringList{"7 6044 the user's file"});
}

// The old app keeps the user's saves in a folder; the new package puts a
// file there. Carrying the saves over cannot work, and dropping them would
// lose them.
void TestStagedInstall::packageOverTheAppsOwnFolderIsRefused()
{
    installOld();
    const QStringList before = describeTree(root());
    StagedInstall install(root(), "7", "app.zip");
    QVERIFY(ZipWriter().file("app.exe", "new").file("saves", "a file").write(archive()));
    // Unpacking works, as staging is a folder of its own; the clash between file and folder comes
    // up only in carryOver().
    QVERIFY(install.prepare() && install.unpack(archive(), {}));
    QVERIFY(!install.carryOver({}));
    QCOMPARE(install.failureCause(),
             QString("the app's own file \"saves/game.sav\" could not be kept"));
    install.rollBack();
    QCOMPARE(describeTree(root()), before);
}

QTEST_GUILESS_MAIN(TestStagedInstall)
#include "tst_stagedinstall.moc"
