#include "app/velmessagebox.h"
#include "clientfolder.h"
#include "demostore.h"
#include "local/pagebuttons.h"
#include "local/thumbnailitem.h"
#include "local/upgradeappswidget.h"
#include "local/velfavpanel.h"
#include "local/velpanel.h"
#include "messageboxanswerer.h"
#include "model/storexml.h"
#include "model/velglobalapp.h"
#include "model/vellocalapp.h"
#include "simulatedheadset.h"
#include "storesignin.h"
#include "view/mainview.h"
#include "view/velcombobox.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Older than the demo store's 1.4.2: an update.
const QString BrainPad = QStringLiteral("13505");
// As in the store: none.
const QString BlinkKeyboard = QStringLiteral("13509");
// Older than the store's, but the demo user has not bought it: no link.
const QString ThoughtCanvas = QStringLiteral("13511");
// Unknown to the store: never marked.
const QString Unknown = QStringLiteral("99901");

} // namespace

// The Updates entry of the list selector and "Update all", against the demo
// store with a registry of installed apps older than the store's.
class TestMainViewUpdates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(SimulatedHeadset::load(&error), qPrintable(error));
    }

    void init()
    {
        m_folder = std::make_unique<ClientFolder>();
        QVERIFY(m_folder->isValid());
        m_appsRoot = m_folder->appsRoot();
    }

    void cleanup()
    {
        m_view.reset();
        m_store.reset();
        m_folder.reset();
    }

    // Found after sign-in, after the client's own version was asked for.
    void signInFindsUpdates()
    {
        start();
        QTRY_COMPARE(entryText(), QStringLiteral("Updates (2)"));
        QCOMPARE(m_view->updates()->count(), 2);
        const QList<RecordingProxy::Request> asked = m_store->proxy()->calls("WS_GetAppInfor");
        // One request for the client itself and four more, matching the four records of
        // usualApps(); the app unknown to the store is included in that count.
        QCOMPARE(asked.size(), 5);
        QCOMPARE(asked.first().parameter("appid"), QLatin1String(MainView::SelfUpdateAppId));

        // The badge sits on the Store tile, not on Home.
        QLabel *badge = m_view->findChild<QLabel *>(QStringLiteral("lbUpdatesBadge"));
        QVERIFY(badge);
        // Signing in leaves a store page open, and the badge stays hidden there. It shows once the
        // back button has led to the state without a current page.
        QVERIFY(badge->isHidden());
        QTest::mouseClick(m_view->backButton(), Qt::LeftButton);
        QTRY_VERIFY(!m_view->currentPage());
        QCOMPARE(m_view->favPanel()->appAt(0), m_view->storeApp());
        QVERIFY(badge->isVisible());
        QCOMPARE(badge->text(), QStringLiteral("2"));
    }

    // The page lists the two apps marked "UPDATE"; "Update all" updates
    // one and names the other with its reason, in one message.
    void updateAllWithOneFailure()
    {
        start();
        QTRY_COMPARE(entryText(), QStringLiteral("Updates (2)"));
        openUpdatesEntry();
        auto *page = qobject_cast<UpgradeAppsWidget *>(m_view->currentPage());
        QVERIFY(page);
        QCOMPARE(page->kind(), VelAppWidget::KindUpgrade);
        // Order matters in this comparison: the ids come in registry order. The extra parentheses
        // keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(shownIds(page), (QStringList{BrainPad, ThoughtCanvas}));
        QVERIFY(page->panel()->tileAt(0, 0)->updateLabel()->isVisible());
        QVERIFY(!m_view->listSelector()->isHidden());

        QToolButton *button = page->findChild<QToolButton *>(QStringLiteral("btUpdateAll"));
        QVERIFY(button);
        QVERIFY(button->isEnabled());
        // Set up before the click so that it is already in place when the message box opens.
        MessageBoxAnswerer answer(VelMessageBox::Ok);
        QTest::mouseClick(button, Qt::LeftButton);
        // The click returns while the update is still under way; the disabled button keeps a
        // second run from being started meanwhile.
        QVERIFY(!button->isEnabled());
        QVERIFY(answer.wait(30000));
        QCOMPARE(answer.answered(), 1);
        QCOMPARE(answer.text(), QStringLiteral("1 app was updated. Not updated: Thought Canvas: "
                                               "the store gave no download link."));

        VelLocalApp *brainPad = m_view->findLocalApp(BrainPad);
        QVERIFY(brainPad);
        QCOMPARE(brainPad->version(), QStringLiteral("1.4.2"));
        QVERIFY(!brainPad->isDownloading());
        QVERIFY(QFileInfo(QDir(m_appsRoot).filePath(BrainPad + "/BrainPad.exe")).exists());
        QCOMPARE(m_view->findLocalApp(ThoughtCanvas)->version(), QStringLiteral("2.3.3"));
        // Read back from the file, so this proves that the new version was saved and not just set
        // on the object in memory.
        QCOMPARE(registryVersions().value(BrainPad), QStringLiteral("1.4.2"));
        QCOMPARE(registryVersions().value(ThoughtCanvas), QStringLiteral("2.3.3"));
        QCOMPARE(entryText(), QStringLiteral("Updates (1)"));

        // The page shows what is left.
        QTRY_VERIFY(m_view->currentPage() != page);
        page = qobject_cast<UpgradeAppsWidget *>(m_view->currentPage());
        QVERIFY(page);
        QCOMPARE(shownIds(page), QStringList{ThoughtCanvas});
    }

    // A running app is asked about once; No keeps it and updates nothing of it.
    void runningAppKeptOnNo()
    {
        start();
        QTRY_COMPARE(entryText(), QStringLiteral("Updates (2)"));
        openUpdatesEntry();
        QVERIFY(m_view->findLocalApp(BrainPad));
        // Launches the script written by writeRegistry(), which sleeps for 30 seconds and so
        // counts as running during the update.
        QTest::mouseDClick(tileOf(BrainPad), Qt::LeftButton);
        QTRY_VERIFY(m_view->isRunning(BrainPad));

        // Answers are given in order: No to the question about running apps, then Ok to the
        // closing summary.
        MessageBoxAnswerer answers({VelMessageBox::No, VelMessageBox::Ok});
        QTest::mouseClick(
            m_view->currentPage()->findChild<QToolButton *>(QStringLiteral("btUpdateAll")),
            Qt::LeftButton);
        QVERIFY(answers.waitFor(2, 30000));
        QVERIFY(answers.texts().at(0).startsWith(QStringLiteral("Some of these apps are running")));
        QVERIFY(answers.texts().at(1).contains(QStringLiteral("BrainPad: it is still running")));
        QVERIFY(m_view->isRunning(BrainPad));
        QCOMPARE(m_view->findLocalApp(BrainPad)->version(), QStringLiteral("1.4.1"));
        // Ends the sleeping script, which would otherwise outlive the test and its directory.
        m_view->killAllApps();
    }

    // A download of a running app asks first: No keeps the app and starts
    // nothing, Yes stops it and starts the download.
    void downloadOfRunningApp_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("kept") << false;
        QTest::newRow("stopped") << true;
    }

    void downloadOfRunningApp()
    {
        QFETCH(bool, stop);
        start();
        QTRY_COMPARE(entryText(), QStringLiteral("Updates (2)"));
        openUpdatesEntry();
        QTest::mouseDClick(tileOf(BrainPad), Qt::LeftButton);
        QTRY_VERIFY(m_view->isRunning(BrainPad));
        const std::unique_ptr<VelGlobalApp> store(DemoStore::appRecord(BrainPad, m_view->token()));
        QVERIFY(store);

        MessageBoxAnswerer answer(stop ? VelMessageBox::Yes : VelMessageBox::No);
        m_view->downloadApp(nullptr, store.get(),
                            DemoStore::downloadLink(BrainPad, m_view->token()));
        QCOMPARE(answer.answered(), 1);
        QCOMPARE(answer.text(), QStringLiteral("This app is running. To update, you have to stop "
                                               "it. Do you want to update?"));
        QVERIFY(!m_view->currentPage());
        QCOMPARE(m_view->hasDownloads(), stop);
        QCOMPARE(m_view->findLocalApp(BrainPad)->isDownloading(), stop);
        if (stop)
            QTRY_VERIFY(!m_view->isRunning(BrainPad));
        else
            QVERIFY(m_view->isRunning(BrainPad));
        m_view->stopAllDownloads();
        m_view->killAllApps();
    }

    // The demo store raises two apps: both are found, updated by one click,
    // and the entry reads "Updates" again.
    void newerVersionsOfTheStoreUpdated()
    {
        // Both apps start level with the store, so the updates come from the option alone: it
        // lifts 1.4.2 to 1.4.3 and 1.1 to 1.2.
        start({{BrainPad, "BrainPad", "BrainPad.exe", "1.4.2"},
               {BlinkKeyboard, "Blink Keyboard", "BlinkKeyboard.exe", "1.1"}},
              {QStringLiteral("--newer-versions"), BrainPad + "," + BlinkKeyboard});
        QTRY_COMPARE(entryText(), QStringLiteral("Updates (2)"));
        openUpdatesEntry();
        auto *page = qobject_cast<UpgradeAppsWidget *>(m_view->currentPage());
        QCOMPARE(shownIds(page), (QStringList{BrainPad, BlinkKeyboard}));

        MessageBoxAnswerer answer(VelMessageBox::Ok);
        QTest::mouseClick(page->findChild<QToolButton *>(QStringLiteral("btUpdateAll")),
                          Qt::LeftButton);
        QVERIFY(answer.wait(30000));
        QCOMPARE(answer.text(), QStringLiteral("2 apps were updated."));
        QCOMPARE(entryText(), QStringLiteral("Updates"));
        QCOMPARE(registryVersions().value(BrainPad), QStringLiteral("1.4.3"));
        QCOMPARE(registryVersions().value(BlinkKeyboard), QStringLiteral("1.2"));
        QVERIFY(
            QFileInfo(QDir(m_appsRoot).filePath(BlinkKeyboard + "/BlinkKeyboard.exe")).exists());
        QTRY_VERIFY(m_view->currentPage() != page);
        page = qobject_cast<UpgradeAppsWidget *>(m_view->currentPage());
        // With nothing left to update the page is still an UpgradeAppsWidget, but it has no panel;
        // shownIds() and tileOf() allow for that.
        QVERIFY(page && !page->panel());
        QVERIFY(!page->findChild<QToolButton *>(QStringLiteral("btUpdateAll"))->isEnabled());
    }

    // Eleven apps with updates: two pages, and the page buttons switch.
    void pagingWithPageButtons()
    {
        QList<Installed> apps;
        // Ids run from 13501 to 13511. Versions such as 0.0.13501 are lower than the store's
        // because the leading zeros decide. Ten apps fill the first page, which leaves 13511 for
        // the second.
        for (int i = 0; i < 11; ++i) {
            const QString id = QString::number(13501 + i);
            apps.append({id, "App " + id, "app.exe", "0.0." + id});
        }
        start(apps);
        QTRY_COMPARE(entryText(), QStringLiteral("Updates (11)"));
        openUpdatesEntry();
        auto *first = qobject_cast<UpgradeAppsWidget *>(m_view->currentPage());
        QCOMPARE(first->pageCount(), 2);
        QCOMPARE(shownIds(first).size(), 10);
        QVERIFY(m_view->pageButtons()->isVisible());
        QCOMPARE(m_view->pageButtons()->buttonCount(), 2);

        QTest::mouseClick(m_view->pageButtons()->findChildren<QPushButton *>().at(1),
                          Qt::LeftButton);
        QTRY_VERIFY(m_view->currentPage() != first);
        auto *second = qobject_cast<UpgradeAppsWidget *>(m_view->currentPage());
        QVERIFY(second);
        // Page numbers count from zero, so 1 is the second page.
        QCOMPARE(second->currentPage(), 1);
        QCOMPARE(shownIds(second), QStringList{QStringLiteral("13511")});
        QVERIFY(second->panel()->tileAt(0, 0)->updateLabel()->isVisible());
        QVERIFY(second->findChild<QToolButton *>(QStringLiteral("btUpdateAll"))->isEnabled());

        QTest::mouseClick(m_view->backButton(), Qt::LeftButton);
        // Going back returns the same page object, not a rebuilt one, so the first page must stay
        // alive while the second is shown.
        QTRY_COMPARE(m_view->currentPage(), first);
    }

private:
    // One app to be written to the registry. The tests fill it by position, so the order of the
    // fields must not change.
    struct Installed
    {
        QString id;
        QString name;
        QString exe;
        QString version;
    };

    // One app for each case: an update that succeeds, none needed, an update the store refuses,
    // and an app the store does not know. Two of the four therefore count as updates.
    static QList<Installed> usualApps()
    {
        return {
            {BrainPad, "BrainPad", "BrainPad.exe", "1.4.1"},
            {BlinkKeyboard, "Blink Keyboard", "BlinkKeyboard.exe", "1.1"},
            {ThoughtCanvas, "Thought Canvas", "ThoughtCanvas.exe", "2.3.3"},
            {Unknown, "Homebrew", "Homebrew.exe", "0.1"},
        };
    }

    void start(const QList<Installed> &apps = usualApps(), const QStringList &storeOptions = {})
    {
        SimulatedHeadset::reset();
        writeRegistry(apps);
        m_store = std::make_unique<DemoStore>(DemoStore::Recorded);
        QVERIFY2(m_store->start(storeOptions), qPrintable(m_store->error()));
        m_view = std::make_unique<MainView>(nullptr);
        m_view->resize(MainView::ViewWidth, MainView::ViewHeight);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QCOMPARE(entryText(), QStringLiteral("Updates"));
        QVERIFY(StoreSignIn::signInAsDemo(m_view.get()));
    }

    void writeRegistry(const QList<Installed> &installed)
    {
        StoreXml xml;
        // Owns the records, since addApp() is given raw pointers; they must live until save().
        // Holding them by unique_ptr keeps their addresses stable while the vector grows.
        std::vector<std::unique_ptr<VelLocalApp>> records;
        for (const auto &app : installed) {
            const QString folder = QDir(m_appsRoot).filePath(app.id);
            QVERIFY(QDir().mkpath(folder));
            QFile exe(QDir(folder).filePath(app.exe));
            QVERIFY(exe.open(QIODevice::WriteOnly));
            exe.write("#!/bin/sh\nsleep 30\n");
            exe.close();
            // Without the execute permission the script could not be launched on Unix.
            exe.setPermissions(exe.permissions() | QFileDevice::ExeOwner);
            records.push_back(std::make_unique<VelLocalApp>(
                app.id, app.name, QString(), folder, app.exe, QString(), app.version, 0, false));
            xml.addApp(records.back().get());
        }
        QVERIFY(xml.save(QLatin1String(StoreXml::FileName)));
    }

    // Loads the registry anew from disk and maps app id to version. The loaded apps belong to the
    // caller, hence the qDeleteAll once their values are copied.
    QHash<QString, QString> registryVersions()
    {
        StoreXml xml;
        xml.load(QLatin1String(StoreXml::FileName));
        QHash<QString, QString> versions;
        for (VelLocalApp *app : xml.apps())
            versions.insert(app->id(), app->version());
        qDeleteAll(xml.apps());
        return versions;
    }

    QString entryText() const { return m_view->listSelector()->itemText(MainView::ListUpdates); }

    void openUpdatesEntry()
    {
        m_view->listSelector()->setCurrentIndex(MainView::ListUpdates);
        // Setting the index from code does not emit activated in a Qt combo box, so the signal of
        // a user's choice is sent by hand.
        emit m_view->listSelector()->activated(MainView::ListUpdates);
        QTRY_VERIFY(qobject_cast<UpgradeAppsWidget *>(m_view->currentPage()));
    }

    static QStringList shownIds(const UpgradeAppsWidget *page)
    {
        QStringList ids;
        // Places are numbered row by row with five to a row: place 7 is row 1, column 2. Empty
        // places are skipped, so the list can be shorter than PageSize.
        for (int i = 0; i < UpgradeAppsWidget::PageSize; ++i) {
            if (VelApp *app = page->panel() ? page->panel()->appAt(i / 5, i % 5) : nullptr)
                ids.append(app->id());
        }
        return ids;
    }

    // Searches the current page alone. Returns null when the app is not on it, when the page is of
    // another kind or when it has no panel.
    ThumbnailItem *tileOf(const QString &id) const
    {
        auto *page = qobject_cast<UpgradeAppsWidget *>(m_view->currentPage());
        for (int i = 0; page && page->panel() && i < UpgradeAppsWidget::PageSize; ++i) {
            ThumbnailItem *tile = page->panel()->tileAt(i / 5, i % 5);
            if (tile && tile->app() && tile->app()->id() == id)
                return tile;
        }
        return nullptr;
    }

    std::unique_ptr<ClientFolder> m_folder;
    std::unique_ptr<DemoStore> m_store;
    std::unique_ptr<MainView> m_view;
    QString m_appsRoot;
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestMainViewUpdates)
#include "tst_mainviewupdates.moc"
