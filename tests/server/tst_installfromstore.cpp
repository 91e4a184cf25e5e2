// The demo packages installed by the client's own download code from the
// demo store: link, download page, file, unpacking and setup.exe.

#include "catalogbuilder.h"
#include "democatalogue.h"
#include "serveroptions.h"
#include "storeserver.h"

#include "install/downloadthread.h"
#include "model/velglobalapp.h"
#include "model/vellocalapp.h"
#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"

#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace velserver;

// The store runs inside the test process and the client's own classes talk to it. initTestCase()
// starts it and signs in once; every row then uses that token to get a link, read the app's record
// and download.
class TestInstallFromStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void installs_data();
    void installs();

private:
    // Declared before the server, so it is destroyed after it: the folder with the database
    // outlives the server that uses it.
    QTemporaryDir m_work;
    std::unique_ptr<StoreServer> m_server;
    QString m_previousDir;
    QString m_token;
};

void TestInstallFromStore::initTestCase()
{
    // Port 0 lets the system pick a free port, so the base URL may be read only after start().
    ParsedOptions parsed = parseServerOptions({"--port", "0", "--db", m_work.filePath("store.db")});
    QVERIFY(parsed.ok);
    m_server = std::make_unique<StoreServer>(parsed.options);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    m_previousDir = QDir::currentPath();
    // The settings file below has a relative name, so the working directory must change first, or
    // the file would land wherever the test was started.
    QVERIFY(QDir::setCurrent(m_work.path()));
    QSettings settings("VelStore.ini", QSettings::IniFormat);
    settings.setValue("store/baseUrl", m_server->baseUrl());
    settings.setValue("install/appsRoot", m_work.filePath("Apps"));
    settings.sync();
    // Starts at a value other than 0, so a parser that never sets the code fails the check.
    int code = 99;
    wsResponseParser::WS_Authenticate(wsRequestBuilder::WS_Authenticate("demo", "demo"), code,
                                      m_token);
    QCOMPARE(code, 0);
}

void TestInstallFromStore::cleanupTestCase()
{
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time it is removed.
    QDir::setCurrent(m_previousDir);
}

void TestInstallFromStore::installs_data()
{
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("exeName");
    QTest::addColumn<QString>("trace");
    QTest::newRow("zip with setup.exe") << "13501"
                                        << "Puzzle Box.exe"
                                        << "installed.txt";
    QTest::newRow("bought zip with setup.exe") << "13504"
                                               << "FocusTrainer.exe"
                                               << "installed.txt";
    QTest::newRow("zip") << "13505"
                         << "BrainPad.exe"
                         << "data/readme.txt";
    // An empty trace means that only the program itself is looked for.
    QTest::newRow("zip without folder entries") << "13509"
                                                << "BlinkKeyboard.exe"
                                                << "";
    QTest::newRow("plain program") << "13508"
                                   << "SignalScope.exe"
                                   << "";
}

void TestInstallFromStore::installs()
{
    QFETCH(QString, appId);
    QFETCH(QString, exeName);
    QFETCH(QString, trace);
    int code = 99;
    QString link;
    wsResponseParser::WS_GenDownloadLink(
        wsRequestBuilder::WS_GenDownloadLink("demo", appId, m_token, "UnKnown", "32-bit"), code,
        link);
    QCOMPARE(code, 0);
    VelGlobalApp *store = nullptr;
    wsResponseParser::WS_GetAppInfor(wsRequestBuilder::WS_GetAppInfor("demo", appId, m_token), code,
                                     store);
    // Takes ownership before the check, which returns from the function when it fails.
    std::unique_ptr<VelGlobalApp> storeRecord(store);
    QVERIFY(store);

    VelLocalApp app(appId, store->name(), store->iconPath(), QString(), store->exeName(),
                    store->description(), store->version(), VelLocalApp::NoPanel, true);
    DownloadThread download(&app, link, nullptr);
    QSignalSpy finished(&download, &DownloadThread::downloadFinished);
    QSignalSpy failed(&download, &DownloadThread::downloadFailed);
    // Waiting for either signal ends the wait at once on a failure instead of after 20 seconds;
    // the next check then tells which of the two came.
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() || !failed.isEmpty(), 20000);
    QCOMPARE(failed.size(), 0);
    const QDir folder(app.dirPath());
    // On failure the message lists what the folder does contain.
    QVERIFY2(folder.exists(exeName), qPrintable(folder.entryList().join(',')));
    if (!trace.isEmpty())
        QVERIFY2(folder.exists(trace), qPrintable(folder.entryList().join(',')));
}

QTEST_MAIN(TestInstallFromStore)
#include "tst_installfromstore.moc"
