#include "app/velmessagebox.h"
#include "demostore.h"
#include "faultfixtures.h"
#include "install/velupdate.h"
#include "local/thumbnailitem.h"
#include "local/velfavpanel.h"
#include "messageboxanswerer.h"
#include "storesignin.h"
#include "view/mainview.h"
#include "view/velappwidget.h"
#include "ws/storeurls.h"

#include <QApplication>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

// The release of a newer client breaks off on its way. A connection the
// store drops once is taken up again: the release arrives and the updater
// starts. A killed store fails it: the failure is shown, the updater is not
// started, the client stays, and the sign-in goes on as far as the store
// allows.
namespace {
constexpr int WaitMs = 30000;
// The texts are compared in full with what the dialogs showed, so a change of wording in the
// client has to be repeated here.
constexpr const char *UpdateQuestion = "There is a new version of VelStore. Do you want to update?";
constexpr const char *UpdateFailedText = "Error when downloading update version!";
// A relative name, so the script and the checks agree only while both use the temporary directory
// as their working directory.
const QString UpdaterMark = QStringLiteral("updater-ran");
} // namespace

class TestFaultSelfUpdate : public QObject
{
    Q_OBJECT

private slots:
    // The drop comes after 100 bytes. For the kill the transfer is slowed to 40 bytes a second,
    // which leaves time to act between the first byte and the last.
    void releaseBreaksOff_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("kill");
        QTest::newRow("dropped once, resumed")
            << QStringList{QStringLiteral("--drop-after-bytes"), QStringLiteral("100")} << false;
        QTest::newRow("store killed")
            << QStringList{QStringLiteral("--rate-bytes-per-sec"), QStringLiteral("40")} << true;
    }

    void releaseBreaksOff()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, kill);
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        // An updater that leaves a mark if it is ever started.
        QFile updater(QStringLiteral("VelUpdate.exe"));
        QVERIFY(updater.open(QIODevice::WriteOnly));
        updater.write("#!/bin/sh\ntouch " + UpdaterMark.toLatin1() + "\n");
        updater.close();
        QVERIFY(updater.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        faults::KillableServer server;
        QVERIFY2(server.start(options + QStringList{QStringLiteral("--client-version"),
                                                    QStringLiteral("2.0")}),
                 qPrintable(server.error()));
        QVERIFY(faults::writeSetting(QStringLiteral("store/baseUrl"), server.baseUrl()));
        auto view = std::make_unique<MainView>(nullptr);
        view->resize(MainView::ViewWidth, MainView::ViewHeight);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QApplication::setActiveWindow(view.get());
        QSignalSpy closing(view.get(), &MainView::closeProgram);

        // Kills the store once the release has begun to arrive.
        bool killed = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<VelUpdate *>(widget);
                if (kill && !killed && dialog && dialog->receivedBytes() > 0) {
                    killed = true;
                    server.kill();
                }
            }
        });
        watch.start(10);

        QList<int> answers{VelMessageBox::Yes};
        if (kill) {
            answers << VelMessageBox::Ok  // the failure
                    << VelMessageBox::Ok; // the front page cannot load either
        }
        MessageBoxAnswerer answer(answers);
        QVERIFY(StoreSignIn::openPage(view.get()));
        VelAppWidget *login = view->currentPage();
        QVERIFY(StoreSignIn::submit(view.get(), QLatin1String(DemoStore::UserId),
                                    QLatin1String(DemoStore::Password)));
        QVERIFY(answer.waitFor(int(answers.size()), WaitMs));
        if (!kill) {
            QTRY_COMPARE_WITH_TIMEOUT(closing.count(), 1, WaitMs);
            QCOMPARE(answer.texts(), QStringList{QLatin1String(UpdateQuestion)});
            QVERIFY(QFileInfo(QStringLiteral("Release.zip")).size() > 0);
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(UpdaterMark), WaitMs);
            view.reset();
            QDir::setCurrent(QDir::tempPath());
            return;
        }
        QTRY_VERIFY(!view->isNavigationLocked());
        QVERIFY(killed);

        // The fixed text, then why.
        QCOMPARE(
            answer.texts(),
            (QStringList{
                QLatin1String(UpdateQuestion),
                QLatin1String(UpdateFailedText) + QLatin1String("\nThe store stopped answering."),
                QLatin1String(MainView::RequestFailedText) +
                    QStringLiteral("\nThe store did not answer (%1).").arg(StoreUrls::baseUrl())}));
        QCOMPARE(view->currentPage(), login);
        QCOMPARE(closing.count(), 0);
        QVERIFY(!QFileInfo::exists(UpdaterMark));
        QVERIFY(view->isVisible());

        // Home still returns to the grid.
        ThumbnailItem *home = view->favPanel()->tileAt(0);
        QCOMPARE(home->app(), view->homeApp());
        QTRY_VERIFY(!home->isExecutePending());
        QTest::mouseClick(home, Qt::LeftButton);
        QVERIFY(!view->currentPage());
        view.reset();
        QDir::setCurrent(QDir::tempPath());
    }
};

QTEST_MAIN(TestFaultSelfUpdate)
#include "tst_faultselfupdate.moc"
