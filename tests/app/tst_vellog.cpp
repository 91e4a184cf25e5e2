/*
 * Checks the program's log from three sides: how LogFile rotates its files, how LogRedaction masks
 * secrets, and what VelLog writes once installed as the message handler. The handler tests install
 * it, log some lines, uninstall it and then read the file back. Each test gets its own temporary
 * folder as working directory, and cleanup() undoes the process-wide logging state.
 */
#include "app/logcategories.h"
#include "app/logfile.h"
#include "app/logredaction.h"
#include "app/vellog.h"
#include "demostore.h"
#include "storesignin.h"
#include "view/loginpage.h"
#include "ws/wsrequestbuilder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A file that is missing or cannot be opened reads as empty. A check that some text is absent
// would then pass for nothing, so such tests also look for something that must be there.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestVelLog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around every data row too, so each row of
    // secretsAreMasked() starts with an empty folder.
    void init();
    void cleanup();
    void rotatesAtTheLimitKeepingThreeOldFiles();
    void lineWiderThanTheLimitStillGetsWritten();
    void secretsAreMasked_data();
    void secretsAreMasked();
    void categoriesFollowTheLoggingRules();
    void signInLeavesNoPasswordOrToken();

private:
    QString logPath() const { return m_dir->filePath(QLatin1String(VelLog::FileName)); }
    QByteArray logText() const { return readAll(logPath()); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestVelLog::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestVelLog::cleanup()
{
    // Needed even though the tests uninstall the handler themselves: a failed check returns early
    // and skips their call. It comes before the folder is removed, since the log lies in it.
    VelLog::uninstall();
    // Filter rules hold for the whole process and would carry over into the next test.
    QLoggingCategory::setFilterRules(QString());
    m_dir.reset();
}

void TestVelLog::rotatesAtTheLimitKeepingThreeOldFiles()
{
    constexpr qint64 Limit = 100;
    LogFile log(logPath(), Limit, 3);
    // Ten bytes a line: ten lines a file; 55 lines make six files' worth.
    for (int i = 0; i < 55; ++i)
        QVERIFY(log.append(QByteArray::number(i).rightJustified(9, '0') + '\n'));

    QCOMPARE(readAll(logPath()).size(), 50);
    QVERIFY(readAll(logPath()).startsWith("000000050\n"));
    QCOMPARE(readAll(LogFile::rotatedPath(logPath(), 1)).left(10), QByteArray("000000040\n"));
    QCOMPARE(readAll(LogFile::rotatedPath(logPath(), 2)).left(10), QByteArray("000000030\n"));
    QCOMPARE(readAll(LogFile::rotatedPath(logPath(), 3)).left(10), QByteArray("000000020\n"));
    // Exactly 100 bytes each: a line that just reaches the limit still goes into the file, and the
    // next one causes the rotation.
    for (int generation = 1; generation <= 3; ++generation)
        QCOMPARE(readAll(LogFile::rotatedPath(logPath(), generation)).size(), Limit);
    QVERIFY(!QFileInfo::exists(LogFile::rotatedPath(logPath(), 4)));
}

void TestVelLog::lineWiderThanTheLimitStillGetsWritten()
{
    // "first" with its line end takes 6 of the 8 bytes. The second line has 28, so it fits no
    // file; it must be written whole into a fresh one, not split, dropped or rotated for ever.
    LogFile log(logPath(), 8, 3);
    QVERIFY(log.append("first\n"));
    QVERIFY(log.append("a line wider than the limit\n"));
    QCOMPARE(readAll(logPath()), QByteArray("a line wider than the limit\n"));
    QCOMPARE(readAll(LogFile::rotatedPath(logPath(), 1)), QByteArray("first\n"));
}

void TestVelLog::secretsAreMasked_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("secret");

    QTest::newRow("authenticate document")
        << wsRequestBuilder::WS_Authenticate(QStringLiteral("alice"), QStringLiteral("s3cr3t!"))
        << "s3cr3t!";
    QTest::newRow("logout document")
        << wsRequestBuilder::WS_Logout(QStringLiteral("alice"), QStringLiteral("tok-123abc"))
        << "tok-123abc";
    // The secret is one query parameter among others, so masking has to work inside an address.
    QTest::newRow("address") << "GET http://127.0.0.1:8080/ws/at.php?file=a.zip&ticket=T0P5ECRET"
                             << "T0P5ECRET";
    QTest::newRow("token assignment") << "signed in, token=abcDEF123 user=demo"
                                      << "abcDEF123";
    QTest::newRow("quoted value") << "reply {\"token\": \"Zq9sEcret\"}"
                                  << "Zq9sEcret";
    QTest::newRow("password colon") << "Password: hunter22"
                                    << "hunter22";
}

void TestVelLog::secretsAreMasked()
{
    QFETCH(QString, line);
    QFETCH(QString, secret);

    // Checks the masking alone first, then the same line through the installed handler at two
    // levels.
    const QString masked = LogRedaction::redact(line);
    QVERIFY2(!masked.contains(secret), qPrintable(masked));
    QVERIFY(masked.contains(QLatin1String(LogRedaction::Mask)));

    VelLog::install(logPath());
    // Without noquote() the stream would escape the quotes inside the text, and the "quoted value"
    // row would test a different line.
    qCInfo(lcWs).noquote() << line;
    qCWarning(lcWs).noquote() << line;
    VelLog::uninstall();
    QVERIFY(!logText().contains(secret.toUtf8()));
    // The category name proves that the lines reached the file, so the secret is not missing
    // merely because nothing was logged.
    QVERIFY(logText().contains("velstore.ws"));
}

void TestVelLog::categoriesFollowTheLoggingRules()
{
    VelLog::install(logPath());
    // Logged before any rule is set: debug is expected to be off by default and info on. The rules
    // below then turn each the other way, for one category apiece.
    qCDebug(lcInstall) << "hidden detail";
    qCInfo(lcInstall) << "shown outcome";
    QLoggingCategory::setFilterRules(
        QStringLiteral("velstore.install.debug=true\nvelstore.ws.info=false"));
    qCDebug(lcInstall) << "wanted detail";
    qCInfo(lcWs) << "silenced";
    VelLog::uninstall();

    const QByteArray text = logText();
    QVERIFY(!text.contains("hidden detail"));
    QVERIFY(text.contains("info velstore.install: shown outcome"));
    QVERIFY(text.contains("debug velstore.install: wanted detail"));
    QVERIFY(!text.contains("silenced"));
}

// A real sign-in against the demo store, with every category of ours and of
// the network on, writes neither the password nor the session's token.
void TestVelLog::signInLeavesNoPasswordOrToken()
{
    DemoStore store;
    QVERIFY2(store.start(), qPrintable(store.error()));
    const QString password = QStringLiteral("wonderland");
    // Turns on even the debug output of the network classes, so that whatever they log during the
    // sign-in is searched too.
    QLoggingCategory::setFilterRules(QStringLiteral("velstore.*=true\nqt.network.*=true"));
    VelLog::install(logPath());

    QWidget host;
    auto *page = new LoginPage(nullptr, &host);
    host.show();
    // The spy is in place before the form is submitted, so the signal cannot be missed. Its second
    // argument is the session token, which is known only at run time.
    QSignalSpy success(page, &LoginPage::success);
    QVERIFY(StoreSignIn::submit(page, QStringLiteral("alice"), password));
    QTRY_COMPARE(success.count(), 1);
    const QString token = success.at(0).at(1).toString();
    QVERIFY(!token.isEmpty());

    // What a careless line would write.
    qCDebug(lcWs).noquote() << "posting"
                            << wsRequestBuilder::WS_Logout(QStringLiteral("alice"), token);
    qCDebug(lcWs).noquote() << "sign-in reply" << QStringLiteral("<token>%1</token>").arg(token);
    VelLog::uninstall();

    const QByteArray text = logText();
    // An empty log would pass the two checks below without showing anything.
    QVERIFY(!text.isEmpty());
    QVERIFY2(!text.contains(password.toUtf8()), text.constData());
    QVERIFY2(!text.contains(token.toUtf8()), text.constData());
}

QTEST_MAIN(TestVelLog)
#include "tst_vellog.moc"
