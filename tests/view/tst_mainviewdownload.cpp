/*
 * Follows downloads from the store into the apps root and checks the tile, the record and the
 * saved registry they leave. Each test calls start itself, because the server options differ: it
 * launches the demo store, shows the view and signs in. A helper then picks a bought app from the
 * store's front page and notes its id in m_appId, which the download link and the later lookups
 * are built from.
 */
#include "clientfolder.h"
#include "demostore.h"
#include "install/downloadthread.h"
#include "local/thumbnailitem.h"
#include "local/velfavpanel.h"
#include "local/velpanel.h"
#include "messageboxanswerer.h"
#include "model/storexml.h"
#include "model/velglobalapp.h"
#include "model/vellocalapp.h"
#include "simulatedheadset.h"
#include "store/appinfopage.h"
#include "store/toppagestorewidget.h"
#include "storesignin.h"
#include "view/mainview.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QtTest>

#include <memory>

// Downloads started from the store's detail page, carried out against the
// demo store into a temporary apps root.
class TestMainViewDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(SimulatedHeadset::load(&error), qPrintable(error));
    }

    // Prepares only the folder; the server and the view come from start in the test itself.
    void init()
    {
        m_folder = std::make_unique<ClientFolder>();
        QVERIFY(m_folder->isValid());
        m_appsRoot = m_folder->appsRoot();
    }

    void cleanup()
    {
        // The view goes first, while the server it downloads from and the folder it writes to
        // still exist.
        m_view.reset();
        m_server.reset();
        m_folder.reset();
    }

    void downloadFromDetailPageCompletes()
    {
        start();
        openOwnedDetailPage();
        auto *detail = qobject_cast<AppInfoPage *>(m_view->currentPage());
        // The guarded pointer turns null when the page is deleted, which shows that the view
        // really disposes of it and does not just hide it.
        QPointer<AppInfoPage> page = detail;
        QTest::mouseClick(detail->findChild<QPushButton *>(QStringLiteral("actionButton")),
                          Qt::LeftButton);
        // No current page means that the view is back at the home grid, as the next checks
        // confirm.
        QTRY_VERIFY(!m_view->currentPage());
        QTRY_VERIFY(page.isNull());
        QVERIFY(!m_view->gridPage(0)->isHidden());
        QCOMPARE(m_view->favPanel()->appAt(0), m_view->storeApp());

        // The record exists as soon as the download is under way, already with its page and its
        // target folder; completion is waited for further down.
        VelLocalApp *record = m_view->findLocalApp(m_appId);
        QVERIFY(record);
        QCOMPARE(record->panelIndex(), 0);
        QCOMPARE(record->dirPath(), m_appsRoot + QLatin1Char('/') + m_appId);
        QCOMPARE(m_view->downloads().size(), 1);
        QVERIFY(m_view->hasDownloads());
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->hasDownloads(), 30000);
        QVERIFY(!record->isDownloading());
        QCOMPARE(record->downloadedPercentage(), 100);
        QVERIFY(QDir(record->dirPath()).exists());

        StoreXml xml;
        QVERIFY(xml.load(QLatin1String(StoreXml::FileName)));
        QCOMPARE(xml.apps().size(), 1);
        QCOMPARE(xml.apps().at(0)->id(), m_appId);
        // Loading created these records and the test frees them. They are separate objects from
        // the record the view holds.
        qDeleteAll(xml.apps());
    }

    // A second download of an app under way starts again on the same tile.
    void repeatedDownloadReusesTile()
    {
        // Slow enough that the first download cannot end while the store
        // page opens on a loaded machine: an ended one would be an update.
        start({QStringLiteral("--rate-bytes-per-sec"), QStringLiteral("60")});
        // Picked before the download call because this also sets m_appId, which link() reads.
        VelGlobalApp *app = ownedStoreApp();
        QPointer<VelGlobalApp> store(app);
        m_view->downloadApp(nullptr, app, link());
        VelLocalApp *record = m_view->findLocalApp(m_appId);
        QVERIFY(record);
        int row = -1;
        int column = -1;
        // Fills in row and column, which later show that the second download kept the same place.
        QVERIFY(m_view->gridPage(0)->findApp(m_appId, row, column));
        ThumbnailItem *tile = m_view->gridPage(0)->tileAt(row, column);
        DownloadThread *first = m_view->downloads().at(0);
        QPointer<DownloadThread> firstGuard(first);
        QTRY_VERIFY(record->downloadedPercentage() > 0);

        // The list the record came from went with the return home.
        QVERIFY(store.isNull());
        QTest::mouseClick(m_view->favPanel()->tileAt(0), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<TopPageStoreWidget *>(m_view->currentPage()));
        m_view->downloadApp(nullptr, ownedStoreApp(), link());
        QCOMPARE(m_view->findLocalApp(m_appId), record);
        QCOMPARE(m_view->gridPage(0)->tileAt(row, column), tile);
        // The second download replaces the first and does not run beside it: the list still has
        // one entry and the guard on the old thread is null.
        QCOMPARE(m_view->downloads().size(), 1);
        QVERIFY(firstGuard.isNull());
        QVERIFY(record->isDownloading());
        QVERIFY(record->downloadedPercentage() < 100);

        // Stopping it takes the tile away and records nothing.
        m_view->stopAllDownloads();
        QVERIFY(!m_view->hasDownloads());
        // The download list is empty at once, but the tile may go a little later, so its removal
        // is polled.
        QTRY_VERIFY(!m_view->findLocalApp(m_appId));
        m_view->saveStoreXml();
        StoreXml xml;
        QVERIFY(xml.load(QLatin1String(StoreXml::FileName)));
        QVERIFY(xml.apps().isEmpty());
    }

    void newAppGoesToFirstPageWithRoom()
    {
        // Page 0 full: the new tile goes to page 1, which becomes current.
        start({QStringLiteral("--rate-bytes-per-sec"), QStringLiteral("2000")});
        // Owns the filler apps; the grid page only gets plain pointers to them.
        std::vector<std::unique_ptr<VelLocalApp>> fillers;
        for (int i = 0; i < MainView::GridRows * MainView::GridColumns; ++i) {
            fillers.push_back(std::make_unique<VelLocalApp>(
                QStringLiteral("f%1").arg(i), QStringLiteral("F"), QString(), QString(), QString(),
                QString(), QString(), 0, false));
            m_view->gridPage(0)->addApp(fillers.back().get());
        }
        m_view->downloadApp(nullptr, ownedStoreApp(), link());
        VelLocalApp *record = m_view->findLocalApp(m_appId);
        QVERIFY(record);
        // Page 0 has no free place left, so the record must name page 1.
        QCOMPARE(record->panelIndex(), 1);
        QCOMPARE(m_view->currentGridPage(), 1);
        QVERIFY(!m_view->gridPage(1)->isHidden());
        QVERIFY(m_view->gridPage(0)->isHidden());
        // The limited rate keeps the download unfinished up to here, so that stopping it takes its
        // tile away.
        m_view->stopAllDownloads();
        QTRY_VERIFY(!m_view->findLocalApp(m_appId));
        // The fillers die with this function while the view lives until cleanup, so their tiles
        // have to be discarded first. With five columns, i = 7 is row 1, column 2.
        for (int i = 0; i < MainView::GridRows * MainView::GridColumns; ++i)
            m_view->gridPage(0)->discardAt(i / MainView::GridColumns, i % MainView::GridColumns);
    }

private:
    // The order matters: the server must be running and the view must exist before the sign-in can
    // succeed.
    void start(const QStringList &options = {})
    {
        SimulatedHeadset::reset();
        m_server = std::make_unique<DemoStore>();
        QVERIFY2(m_server->start(options), qPrintable(m_server->error()));
        m_view = std::make_unique<MainView>(nullptr);
        m_view->resize(MainView::ViewWidth, MainView::ViewHeight);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QVERIFY(StoreSignIn::signInAsDemo(m_view.get()));
    }

    // Returns the first bought app's tile on the store's front page, passing over the client's own
    // update entry. The result is null when another page is current or nothing fits, so callers
    // have to check it.
    ThumbnailItem *ownedTile()
    {
        auto *front = qobject_cast<OnlineStoreWidget *>(m_view->currentPage());
        if (!front)
            return nullptr;
        for (int i = 0; i < OnlineStoreWidget::PageSize; ++i) {
            ThumbnailItem *tile = front->panel()->tileAt(i / 5, i % 5);
            // The cast relies on the store's panel holding only store apps.
            auto *app = tile ? static_cast<VelGlobalApp *>(tile->app()) : nullptr;
            if (app && app->isBought() && app->id() != QLatin1String(MainView::SelfUpdateAppId))
                return tile;
        }
        return nullptr;
    }

    // Besides returning the app it remembers its id. The app belongs to the store's list and may
    // vanish when that page is left.
    VelGlobalApp *ownedStoreApp()
    {
        ThumbnailItem *tile = ownedTile();
        if (!tile)
            return nullptr;
        m_appId = tile->app()->id();
        return static_cast<VelGlobalApp *>(tile->app());
    }

    void openOwnedDetailPage()
    {
        ThumbnailItem *tile = ownedTile();
        QVERIFY(tile);
        // The id is copied before the double click, since the tile may not outlive the change of
        // page.
        m_appId = tile->app()->id();
        QTest::mouseDClick(tile, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<AppInfoPage *>(m_view->currentPage()));
    }

    // Needs a signed-in view for the token and an m_appId set by one of the helpers above.
    QString link() const { return DemoStore::downloadLink(m_appId, m_view->token()); }

    // Destruction runs in reverse order of declaration, matching cleanup: view, server, folder.
    std::unique_ptr<ClientFolder> m_folder;
    std::unique_ptr<DemoStore> m_server;
    std::unique_ptr<MainView> m_view;
    QString m_appsRoot;
    QString m_appId;
};

QTEST_MAIN(TestMainViewDownload)
#include "tst_mainviewdownload.moc"
