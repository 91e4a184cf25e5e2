// Inputs the fuzz targets found faults with, kept as ordinary tests.
#include "install/safename.h"
#include "install/zipunpacker.h"
#include "zipwriter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestInstallFuzzRegressions : public QObject
{
    Q_OBJECT
private slots:
    void driveLetterBehindDotIsRefused_data();
    void driveLetterBehindDotIsRefused();
    void archiveWithDriveLetterBehindDotIsRefused();
};

void TestInstallFuzzRegressions::driveLetterBehindDotIsRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("backslash") << QStringLiteral(".\\C:.");
    QTest::newRow("slash") << QStringLiteral("./C:/Windows/x.dll");
    QTest::newRow("doubled") << QStringLiteral("././/D:x");
}

// Once "." was dropped the path began with a drive letter, which on Windows
// leads out of any folder it is joined to.
void TestInstallFuzzRegressions::driveLetterBehindDotIsRefused()
{
    QFETCH(QString, path);
    QVERIFY(SafeName::isEscaping(path));
    QVERIFY(SafeName::insidePath(path).isNull());
}

void TestInstallFuzzRegressions::archiveWithDriveLetterBehindDotIsRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString archive = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(ZipWriter()
                .file(QStringLiteral("setup.exe"), "MZ")
                .file(QStringLiteral("./C:/Windows/x.dll"), "x")
                .write(archive));
    const QString target = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(target));
    QCOMPARE(ZipUnpacker::unpack(archive, target), ZipUnpacker::Result::Refused);
    QVERIFY(QDir(target).isEmpty());
}

QTEST_GUILESS_MAIN(TestInstallFuzzRegressions)
#include "tst_installfuzzregressions.moc"
