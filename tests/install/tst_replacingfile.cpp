/*
 * Checks the two ways ReplacingFile can be used: over a target that may exist, which keeps its old
 * content until commit(), and with Target::Free for a name where nothing should lie, where open()
 * fails if something does. Each test has its own temporary folder with app.exe as the target, and
 * entries() lists all that is in it, so a helper file left behind fails a test just as wrong
 * content does. Tests about unfinished files keep the object in an inner block, so that its
 * destructor has run before they look.
 */
#include "install/replacingfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// "<missing>" is also used as an expected value, so one comparison covers both an absent target
// and one with content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A short write counts as a failure. The file is closed on return, so the bytes are there for the
// next reader.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

class TestReplacingFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void commitPutsWholeFileInPlace_data();
    void commitPutsWholeFileInPlace();
    void discardLeavesTargetAsItWas_data();
    void discardLeavesTargetAsItWas();
    void linkAtTargetIsReplacedNotFollowed();
    void freeNameIsWrittenInPlace();
    void freeNameTakenAfterAllIsLeftAlone_data();
    void freeNameTakenAfterAllIsLeftAlone();
    void unfinishedFreeFileVanishes_data();
    void unfinishedFreeFileVanishes();

private:
    QString target() const { return m_dir->filePath("app.exe"); }
    // Hidden and System bring in dot files and, on Unix, broken links, which a plain listing would
    // leave out.
    QStringList entries() const
    {
        return QDir(m_dir->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestReplacingFile::init()
{
    // Assigning a new folder also removes the one of the test before.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestReplacingFile::commitPutsWholeFileInPlace_data()
{
    QTest::addColumn<bool>("existed");
    QTest::newRow("new file") << false;
    QTest::newRow("over an old file") << true;
}

void TestReplacingFile::commitPutsWholeFileInPlace()
{
    QFETCH(bool, existed);
    if (existed)
        QVERIFY(writeFile(target(), "old"));
    ReplacingFile file(target());
    QVERIFY(file.open());
    QVERIFY(file.write("new ", 4));
    // Follows on from the first write: 4 + 5 bytes make up "new bytes".
    QVERIFY(file.write("bytes", 5));
    // Until the commit a reader sees what was there before.
    QCOMPARE(readAll(target()), existed ? QByteArray("old") : QByteArray("<missing>"));
    QVERIFY(file.commit());
    QCOMPARE(readAll(target()), QByteArray("new bytes"));
    // Whatever held the bytes before the commit must be gone.
    QCOMPARE(entries(), QStringList{"app.exe"});
}

void TestReplacingFile::discardLeavesTargetAsItWas_data()
{
    // The same two cases apply: with an old file at the target and without one.
    commitPutsWholeFileInPlace_data();
}

void TestReplacingFile::discardLeavesTargetAsItWas()
{
    QFETCH(bool, existed);
    if (existed)
        QVERIFY(writeFile(target(), "old"));
    {
        ReplacingFile file(target());
        QVERIFY(file.open());
        QVERIFY(file.write("half", 4));
        file.discard();
        // A commit after discard() has to fail, or half a file would take the place of the target.
        QVERIFY(!file.commit());
    }
    QCOMPARE(readAll(target()), existed ? QByteArray("old") : QByteArray("<missing>"));
    QCOMPARE(entries(), existed ? QStringList{"app.exe"} : QStringList());
}

// A link lying where the file goes is replaced by the file; what it points
// to stays untouched.
void TestReplacingFile::linkAtTargetIsReplacedNotFollowed()
{
    const QString elsewhere = m_dir->filePath("elsewhere");
    // Nothing exists at the far end of the link. Writing through it would create that file, which
    // the last check would notice.
    QVERIFY(QFile::link(elsewhere, target()));
    ReplacingFile file(target());
    QVERIFY(file.open());
    QVERIFY(file.write("bytes", 5));
    QVERIFY(file.commit());
    QVERIFY(!QFileInfo(target()).isSymLink());
    QCOMPARE(readAll(target()), QByteArray("bytes"));
    QVERIFY(!QFileInfo::exists(elsewhere));
}

void TestReplacingFile::freeNameIsWrittenInPlace()
{
    ReplacingFile file(target(), ReplacingFile::Target::Free);
    QVERIFY(file.open());
    QVERIFY(file.write("new ", 4));
    QVERIFY(file.write("bytes", 5));
    // Set before the commit, so the file has its rights by the time it counts as finished.
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                QFile::ReadGroup));
    QVERIFY(file.commit());
    QCOMPARE(readAll(target()), QByteArray("new bytes"));
    // ReadOther is in the mask but not in the expected value: a right that was not asked for must
    // not appear. Owner read and write are left out of the comparison.
    QCOMPARE(QFile::permissions(target()) & (QFile::ExeOwner | QFile::ReadGroup | QFile::ReadOther),
             QFile::ExeOwner | QFile::ReadGroup);
    QCOMPARE(entries(), QStringList{"app.exe"});
}

void TestReplacingFile::freeNameTakenAfterAllIsLeftAlone_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("a file") << false;
    QTest::newRow("a link") << true;
}

// Whatever lies at a name said to be free is neither written over nor
// followed, and not removed either.
void TestReplacingFile::freeNameTakenAfterAllIsLeftAlone()
{
    QFETCH(bool, link);
    const QString elsewhere = m_dir->filePath("elsewhere");
    if (link)
        QVERIFY(QFile::link(elsewhere, target()));
    else
        QVERIFY(writeFile(target(), "old"));
    {
        ReplacingFile file(target(), ReplacingFile::Target::Free);
        // After the failed open() the object has no file of its own, so the calls below must
        // refuse or do nothing, and discard() must not delete what it did not make.
        QVERIFY(!file.open());
        QVERIFY(!file.write("new", 3));
        QVERIFY(!file.commit());
        file.discard();
    }
    QCOMPARE(QFileInfo(target()).isSymLink(), link);
    // A file here would mean that the link had been followed.
    QVERIFY(!QFileInfo::exists(elsewhere));
    if (!link)
        QCOMPARE(readAll(target()), QByteArray("old"));
}

void TestReplacingFile::unfinishedFreeFileVanishes_data()
{
    QTest::addColumn<bool>("discard");
    QTest::newRow("discarded") << true;
    // Without discard() the destructor alone has to remove the half-written file.
    QTest::newRow("dropped unfinished") << false;
}

void TestReplacingFile::unfinishedFreeFileVanishes()
{
    QFETCH(bool, discard);
    {
        ReplacingFile file(target(), ReplacingFile::Target::Free);
        QVERIFY(file.open());
        QVERIFY(file.write("half", 4));
        if (discard) {
            file.discard();
            QVERIFY(!file.commit());
        }
    }
    QCOMPARE(entries(), QStringList());
}

QTEST_MAIN(TestReplacingFile)
#include "tst_replacingfile.moc"
