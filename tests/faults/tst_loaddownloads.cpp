#include "demostore.h"
#include "faultfixtures.h"
#include "local/thumbnailitem.h"
#include "local/velpanel.h"
#include "model/velglobalapp.h"
#include "model/vellocalapp.h"
#include "view/mainview.h"
#include "ws/systeminfo.h"
#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Ten downloads side by side through the main view, from a demo store that
// sends packages slowly: all run at once, every tile's progress moves, and
// all ten end installed and registered.
namespace {
using B = wsRequestBuilder;
using P = wsResponseParser;

constexpr int WaitMs = 60000;
// The packages are about 700 bytes: a few seconds each at this rate.
const QStringList SlowTransfer{QStringLiteral("--rate-bytes-per-sec"), QStringLiteral("250")};
// Free apps of the demo catalogue whose packages take a few seconds at the
// slow rate (the 140-byte plain program 13508 may arrive in one piece).
const QStringList Apps{"13501", "13503", "13505", "13509", "13512",
                       "13515", "13516", "13517", "13522", "13523"};
} // namespace

class TestLoadDownloads : public QObject
{
    Q_OBJECT

private slots:
    void tenDownloadsSideBySide()
    {
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        DemoStore server;
        QVERIFY2(server.start(SlowTransfer), qPrintable(server.error()));
        const QString root = dir.filePath(QStringLiteral("Apps/"));
        QVERIFY(faults::writeSetting(QStringLiteral("install/appsRoot"), root));
        const QString token = DemoStore::signIn();
        QVERIFY(!token.isEmpty());

        std::vector<std::unique_ptr<VelGlobalApp>> store;
        QStringList links;
        SystemInfo system;
        for (const QString &id : Apps) {
            int code = P::TransportFailure;
            VelGlobalApp *app = nullptr;
            P::WS_GetAppInfor(B::WS_GetAppInfor(QStringLiteral("demo"), id, token), code, app);
            QVERIFY(app && code <= 1);
            store.emplace_back(app);
            QString link;
            P::WS_GenDownloadLink(B::WS_GenDownloadLink(QStringLiteral("demo"), id, token,
                                                        system.osVersion(), system.bits()),
                                  code, link);
            QVERIFY(!link.isEmpty() && code <= 1);
            links << link;
        }

        auto view = std::make_unique<MainView>(nullptr);
        view->resize(MainView::ViewWidth, MainView::ViewHeight);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));

        QList<QPointer<VelLocalApp>> records;
        QList<QSet<int>> seen(Apps.size()); // percentages shown on a visible strip
        for (int i = 0; i < Apps.size(); ++i) {
            view->downloadApp(nullptr, store[i].get(), links[i]);
            VelLocalApp *record = view->findLocalApp(Apps[i]);
            QVERIFY(record);
            records << record;
            ThumbnailItem *tile = view->gridPage(0)->tileAt(i / 5, i % 5);
            QVERIFY(tile && tile->app() == record);
            connect(record, &VelLocalApp::changeDownloadedPercentage, this,
                    [&seen, i, tile](int pc) {
                        if (tile->progressLabel()->isVisible())
                            seen[i] << pc;
                    });
        }
        QCOMPARE(view->downloads().size(), Apps.size());

        // All ten run side by side (the list above); each tile's strip must
        // move through values between 0 and 100 on its own (checked below).
        // Whether all ten sit mid-way at one instant depends on how the
        // machine schedules the transfers, so it is not asked.
        QTRY_VERIFY_WITH_TIMEOUT(view->downloads().isEmpty(), WaitMs);
        for (int i = 0; i < Apps.size(); ++i) {
            VelLocalApp *record = records[i];
            QVERIFY2(record, qPrintable(Apps[i]));
            QCOMPARE(record->downloadedPercentage(), 100);
            QVERIFY(!record->isDownloading());
            QVERIFY(QFileInfo(record->dirPath() + QLatin1Char('/') + record->exeName()).isFile());
            int between = 0;
            for (int pc : std::as_const(seen[i]))
                between += pc > 0 && pc < 100;
            QVERIFY2(between >= 2, qPrintable(Apps[i]));
        }
        QStringList registered = faults::registeredIds();
        registered.sort();
        QCOMPARE(registered, Apps);
        QCOMPARE(faults::strayFiles(dir.path()), QStringList());
        view.reset();
        QDir::setCurrent(QDir::tempPath());
    }
};

QTEST_MAIN(TestLoadDownloads)
#include "tst_loaddownloads.moc"
