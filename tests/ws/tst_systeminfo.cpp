#include "ws/systeminfo.h"

#include <QtTest>

class TestSystemInfo : public QObject
{
    Q_OBJECT
private slots:
    void startsUnknown();
    void table_data();
    void table();
    void releases_data();
    void releases();
    void runningSystem();
    void bitsAlwaysTheSame();
};

void TestSystemInfo::startsUnknown()
{
    const SystemInfo info;
    QCOMPARE(info.osName(), QStringLiteral("UnKnown"));
    QCOMPARE(info.osBits(), QStringLiteral("UnKnown"));
}

void TestSystemInfo::table_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("name");
    QTest::newRow("95") << 0x0002 << "Windows 95";
    QTest::newRow("7") << 0x0090
                       << "Windows 7, Windows Server 2008 R2 (operating system version 6.1),"
                          "Operating system version 6.1, corresponds to Windows 7 and Windows "
                          "Server 2008 R2";
    QTest::newRow("XP") << 0x0030
                        << "Windows XP (operating system version 5.1),Operating system version "
                           "5.1, corresponds to Windows XP";
    QTest::newRow("CE 6") << 0x0400 << "Windows CE 6.x";
    QTest::newRow("CE-based") << 0x0f00 << "CE-based version of Windows";
    QTest::newRow("unknown key") << 0x00a0 << "";
}

void TestSystemInfo::table()
{
    QFETCH(int, key);
    QFETCH(QString, name);
    QCOMPARE(SystemInfo::osNameForWindowsVersion(key), name);
}

void TestSystemInfo::releases_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("key");
    QTest::newRow("7") << 6 << 1 << 0x0090;
    QTest::newRow("Vista") << 6 << 0 << 0x0080;
    QTest::newRow("2000") << 5 << 0 << 0x0020;
    QTest::newRow("8 is newer than the table") << 6 << 2 << 0;
    QTest::newRow("10") << 10 << 0 << 0;
}

void TestSystemInfo::releases()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, key);
    QCOMPARE(SystemInfo::windowsVersionKey(major, minor), key);
}

void TestSystemInfo::runningSystem()
{
    SystemInfo info;
    const QString name = info.osVersion();
    QCOMPARE(info.osName(), name);
#ifndef Q_OS_WIN
    QCOMPARE(name, QStringLiteral("UnKnown"));
#endif
}

void TestSystemInfo::bitsAlwaysTheSame()
{
    SystemInfo info;
    QCOMPARE(info.bits(), QStringLiteral("32-bit Operating SysTem"));
    QCOMPARE(info.osBits(), QStringLiteral("32-bit Operating SysTem"));
}

QTEST_GUILESS_MAIN(TestSystemInfo)
#include "tst_systeminfo.moc"
