#include "localhttpserver.h"
#include "model/imageservice.h"
#include "model/velglobalapp.h"

#include <QBuffer>
#include <QPixmap>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {
QByteArray png(const QSize &size, QRgb colour)
{
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it must be filled. One flat colour also lets a test
    // check a single pixel after the picture has been scaled.
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

std::unique_ptr<VelGlobalApp> storeApp(const QString &iconPath = QString())
{
    // The default iconPath is a null QString, which the app treats differently from an empty one:
    // null means no icon was ever set.
    return std::make_unique<VelGlobalApp>("12", "Chess", iconPath, "chess.exe", "d", "1.0");
}

QImage imageOf(const QPixmap *pixmap)
{
    return pixmap ? pixmap->toImage().convertToFormat(QImage::Format_ARGB32) : QImage();
}

// The default icon as a pixmap holds it: a pixmap keeps premultiplied pixels,
// so a faint pixel may differ by one step from the file's own values.
QImage defaultIconImage()
{
    return QPixmap(QLatin1String(VelApp::DefaultIconPath))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}
} // namespace

class TestVelGlobalApp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void construction();
    void priceAndBought_data();
    void priceAndBought();
    void badges_data();
    void badges();
    void iconFromServer();
    void iconThatCannotBeFetched();
    void iconPathKinds_data();
    void iconPathKinds();
    void httpsIconIsFetched();
    void newIconPathDropsTheOldFetch();
    void screenshotSplitting_data();
    void screenshotSplitting();
    void screenshotsFromServer();
    void screenshotThatCannotBeFetched();
    void staleScreenshotIsDropped();
    void createdDate();

private:
    QTemporaryDir m_dir;
    LocalHttpServer m_server;
};

void TestVelGlobalApp::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The settings file is named by a relative path, so the folder has to change before QSettings
    // is created.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QVERIFY(m_server.listen());
    QSettings settings("VelStore.ini", QSettings::IniFormat);
    // Read after listen(), so that the stored address belongs to the running server. Screenshot
    // paths such as /a.png carry no host and depend on this value.
    settings.setValue("store/baseUrl", m_server.baseUrl());
    settings.sync();
    // The picture is deliberately not square: 100 by 60 must come out as 48 by 48, which shows
    // that the icon was resized.
    m_server.setResponse("/icons/12.png",
                         LocalHttpServer::ok(png({100, 60}, qRgb(0, 0, 255)), "image/png"));
    m_server.setResponse("/a.png",
                         LocalHttpServer::ok(png({30, 20}, qRgb(255, 0, 0)), "image/png"));
    m_server.setResponse("/b.png",
                         LocalHttpServer::ok(png({40, 25}, qRgb(0, 255, 0)), "image/png"));
    LocalHttpServer::Response slow = LocalHttpServer::ok(png({10, 10}, qRgb(9, 9, 9)), "image/png");
    // The delay of 300 ms leaves a test time to replace a path while the answer is still on its
    // way.
    slow.delayMs = 300;
    m_server.setResponse("/slow.png", slow);
    QVERIFY2(QFile::exists(VelApp::DefaultIconPath), "resources are linked");
}

void TestVelGlobalApp::init()
{
    // The server lives through all tests and /icons/12.png is fetched by more than one of them, so
    // the request counts are right only if the log starts empty.
    m_server.clearRequests();
}

void TestVelGlobalApp::cleanupTestCase()
{
    // Leaves the temporary folder before m_dir removes it, since some platforms refuse to delete a
    // process's current folder.
    QDir::setCurrent(QDir::tempPath());
}

void TestVelGlobalApp::construction()
{
    const auto app = storeApp(":/res/01.png");
    QCOMPARE(app->kind(), int(VelApp::GlobalKind));
    QCOMPARE(app->id(), QStringLiteral("12"));
    QCOMPARE(app->exeName(), QStringLiteral("chess.exe"));
    // A price of -1 stands for no price known, which is different from 0, a free app.
    QCOMPARE(app->price(), -1.0f);
    QCOMPARE(app->downloadCount(), 100);
    QCOMPARE(app->rate(), 0);
    QCOMPARE(app->userRate(), 0);
    QVERIFY(!app->isBought());
    QVERIFY(!app->parent());
}

void TestVelGlobalApp::priceAndBought_data()
{
    QTest::addColumn<float>("price");
    QTest::addColumn<bool>("given");
    QTest::addColumn<bool>("bought");
    // A price of 0 makes the app bought whatever setBought() was told: 0 with false still gives
    // true. With -1 or 4.99 the flag decides alone.
    QTest::newRow("free, told not bought") << 0.0f << false << true;
    QTest::newRow("free, told bought") << 0.0f << true << true;
    QTest::newRow("no price, not bought") << -1.0f << false << false;
    QTest::newRow("no price, bought") << -1.0f << true << true;
    QTest::newRow("priced, not bought") << 4.99f << false << false;
    QTest::newRow("priced, bought") << 4.99f << true << true;
}

void TestVelGlobalApp::priceAndBought()
{
    QFETCH(float, price);
    QFETCH(bool, given);
    QFETCH(bool, bought);
    const auto app = storeApp();
    app->setPrice(price);
    app->setBought(given);
    QCOMPARE(app->isBought(), bought);
    QCOMPARE(app->price(), price);
}

void TestVelGlobalApp::badges_data()
{
    QTest::addColumn<bool>("bought");
    QTest::addColumn<bool>("downloaded");
    QTest::addColumn<QString>("badge");
    QTest::newRow("not bought") << false << false << "";
    // Being downloaded shows no badge by itself; the app must be bought first, and downloaded then
    // picks between the two badge pictures.
    QTest::newRow("not bought, downloaded") << false << true << "";
    QTest::newRow("bought") << true << false << ":/res/down-1.png";
    QTest::newRow("bought and downloaded") << true << true << ":/res/down-2.png";
}

void TestVelGlobalApp::badges()
{
    QFETCH(bool, bought);
    QFETCH(bool, downloaded);
    QFETCH(QString, badge);

    const auto app = storeApp(); // never given an icon path: default icon
    app->setBought(bought);
    app->setDownloaded(downloaded);
    const QImage icon = imageOf(app->icon());
    const QImage plain = defaultIconImage();
    QCOMPARE(icon.size(), plain.size());

    const QRect badgeArea(VelGlobalApp::BadgeX, VelGlobalApp::BadgeY, VelGlobalApp::BadgeWidth,
                          VelGlobalApp::BadgeHeight);
    if (badge.isEmpty()) {
        QCOMPARE(icon, plain);
        return;
    }
    QCOMPARE(icon.copy(0, 0, 48, badgeArea.top()), plain.copy(0, 0, 48, badgeArea.top()));
    const QImage expected = QImage(badge)
                                .scaled(badgeArea.size(), Qt::IgnoreAspectRatio)
                                .convertToFormat(QImage::Format_ARGB32);
    // Where the badge is opaque it covers the icon.
    int opaque = 0;
    for (int x = 0; x < expected.width(); ++x) {
        for (int y = 0; y < expected.height(); ++y) {
            if (qAlpha(expected.pixel(x, y)) == 255) {
                ++opaque;
                QCOMPARE(icon.pixel(badgeArea.topLeft() + QPoint(x, y)), expected.pixel(x, y));
            }
        }
    }
    QVERIFY(opaque > 0);
}

void TestVelGlobalApp::iconFromServer()
{
    const auto app = storeApp(m_server.baseUrl() + "/icons/12.png");
    // The spy is attached before rawIcon() starts the fetch, so the signal cannot be missed.
    QSignalSpy loaded(app.get(), &VelApp::iconLoadedEvent);
    QVERIFY(!app->rawIcon()); // on its way
    QVERIFY(loaded.wait());
    QCOMPARE(loaded.size(), 1);
    QVERIFY(app->rawIcon());
    QCOMPARE(app->rawIcon()->size(), QSize(48, 48));
    QCOMPARE(imageOf(app->icon()).pixel(10, 10), qRgb(0, 0, 255));
    // rawIcon() and icon() were called several times, yet there is one request: the loaded picture
    // is kept.
    QCOMPARE(m_server.requestsFor("/icons/12.png").size(), 1);
}

void TestVelGlobalApp::iconThatCannotBeFetched()
{
    const auto app = storeApp(m_server.baseUrl() + "/icons/none.png");
    QSignalSpy loaded(app.get(), &VelApp::iconLoadedEvent);
    QVERIFY(!app->rawIcon());
    QTRY_VERIFY(app->findChildren<ImageService *>().isEmpty());
    QCOMPARE(loaded.size(), 0);
    QVERIFY(!app->rawIcon());
    QCOMPARE(imageOf(app->icon()), defaultIconImage());
}

void TestVelGlobalApp::iconPathKinds_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<bool>("emptyPicture");
    QTest::newRow("never set") << QString() << false << false;
    // An empty but non-null path counts as set. It yields a pixmap that exists but is null, just
    // like a missing file, whereas a path never set yields no pixmap at all.
    QTest::newRow("empty text") << QString("") << true << true;
    QTest::newRow("resource") << QString(":/res/01.png") << true << false;
    QTest::newRow("missing file") << QString("/no/such/icon.png") << true << true;
    // The check for a web address is case-sensitive, so this text is looked up as a file name and
    // starts no fetch.
    QTest::newRow("scheme in capitals is a file")
        << QString("HTTP://127.0.0.1:1/x.png") << true << true;
}

void TestVelGlobalApp::iconPathKinds()
{
    QFETCH(QString, path);
    QFETCH(bool, raw);
    QFETCH(bool, emptyPicture);
    const auto app = storeApp(path);
    QPixmap *loaded = app->rawIcon();
    QCOMPARE(loaded != nullptr, raw);
    if (loaded)
        QCOMPARE(loaded->isNull(), emptyPicture);
    QVERIFY(app->findChildren<ImageService *>().isEmpty()); // nothing fetched
    QVERIFY(app->icon());
    if (!raw)
        QCOMPARE(imageOf(app->icon()), defaultIconImage());
    if (emptyPicture)
        QVERIFY(app->icon()->isNull());
}

void TestVelGlobalApp::httpsIconIsFetched()
{
    const auto app = storeApp("https://127.0.0.1:1/icon.png");
    QVERIFY(!app->rawIcon());
    // Shows only that an https path starts a fetch; the outcome is not awaited, and the service
    // goes with its parent when app is destroyed.
    QCOMPARE(app->findChildren<ImageService *>().size(), 1);
}

void TestVelGlobalApp::newIconPathDropsTheOldFetch()
{
    const auto app = storeApp(m_server.baseUrl() + "/slow.png");
    QSignalSpy loaded(app.get(), &VelApp::iconLoadedEvent);
    QVERIFY(!app->rawIcon());
    // Changes the path while the slow answer is pending. That answer is grey, (9, 9, 9), so it
    // would show up against the blue icon if it were still accepted.
    app->setIcon(m_server.baseUrl() + "/icons/12.png");
    QVERIFY(!app->rawIcon());
    QVERIFY(loaded.wait());
    QCOMPARE(imageOf(app->rawIcon()).pixel(0, 0), qRgb(0, 0, 255));
    // Waiting until no service is left gives the old fetch its chance to interfere; the count and
    // colour are checked again only after that.
    QTRY_VERIFY(app->findChildren<ImageService *>().isEmpty());
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(imageOf(app->rawIcon()).pixel(0, 0), qRgb(0, 0, 255));
}

void TestVelGlobalApp::screenshotSplitting_data()
{
    QTest::addColumn<QString>("paths");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("two") << "/a.png[]/b.png" << QStringList{"/a.png", "/b.png"};
    // The separator is the pair []. This text splits into an empty part, /a.png and another empty
    // part, and only the middle one is kept.
    QTest::newRow("empty parts skipped") << "[]/a.png[]" << QStringList{"/a.png"};
    QTest::newRow("none") << "" << QStringList{};
    QTest::newRow("separators only") << "[][]" << QStringList{};
    QTest::newRow("single brackets kept") << "/a[1].png" << QStringList{"/a[1].png"};
}

void TestVelGlobalApp::screenshotSplitting()
{
    QFETCH(QString, paths);
    QFETCH(QStringList, parts);
    QCOMPARE(VelGlobalApp::splitScreenshotPaths(paths), parts);
}

void TestVelGlobalApp::screenshotsFromServer()
{
    const auto app = storeApp();
    app->setScreenshotPaths("/a.png[]/b.png");
    QSignalSpy arrived(app.get(), &VelGlobalApp::screenshotLoadedEvent);
    const QList<QPixmap *> first = app->screenshots();
    // The list has one entry per path from the start, with null for each picture that has not
    // arrived, so an index means the same path throughout.
    QCOMPARE(first, (QList<QPixmap *>{nullptr, nullptr}));
    QTRY_COMPARE(arrived.size(), 2);

    // The signal's first argument is the screenshot's index. The two answers may come in either
    // order, so the indexes are sorted before comparing.
    QList<int> indexes{arrived.at(0).at(0).toInt(), arrived.at(1).at(0).toInt()};
    std::sort(indexes.begin(), indexes.end());
    QCOMPARE(indexes, (QList<int>{0, 1}));
    const QList<QPixmap *> shots = app->screenshots();
    QCOMPARE(shots.size(), 2);
    QVERIFY(shots.at(0) && shots.at(1));
    // Decoded at the size the detail page shows them.
    const QSize shown(VelGlobalApp::ScreenshotSide, VelGlobalApp::ScreenshotSide);
    // The served pictures are 30 by 20 and 40 by 25, yet both must come out square.
    QCOMPARE(shots.at(0)->size(), shown);
    QCOMPARE(shots.at(1)->size(), shown);
    QCOMPARE(imageOf(shots.at(0)).pixel(5, 5), qRgb(255, 0, 0));
    QCOMPARE(imageOf(shots.at(1)).pixel(5, 5), qRgb(0, 255, 0));
    QCOMPARE(m_server.requestsFor("/a.png").size(), 1);
    QCOMPARE(m_server.requestsFor("/b.png").size(), 1);
    QCOMPARE(m_server.requests().size(), 2); // later calls fetch nothing
}

void TestVelGlobalApp::screenshotThatCannotBeFetched()
{
    const auto app = storeApp();
    app->setScreenshotPaths("/gone.png");
    QSignalSpy arrived(app.get(), &VelGlobalApp::screenshotLoadedEvent);
    app->screenshots();
    // Unlike an icon, a screenshot that fails still emits its signal, with its index, and its
    // entry in the list stays null.
    QVERIFY(arrived.wait());
    QCOMPARE(arrived.first().at(0).toInt(), 0);
    QCOMPARE(app->screenshots(), (QList<QPixmap *>{nullptr}));
}

void TestVelGlobalApp::staleScreenshotIsDropped()
{
    const auto app = storeApp();
    // The same slow path twice gives two fetches, with indexes 0 and 1, and both are still pending
    // when the paths are replaced.
    app->setScreenshotPaths("/slow.png[]/slow.png");
    app->screenshots();
    const QList<ImageService *> old = app->findChildren<ImageService *>();
    QCOMPARE(old.size(), 2);
    // Picked by index, so the order of the children does not matter. The QPointer becomes null
    // once the service is deleted, which the last line of the test relies on.
    QPointer<ImageService> oldSecond = old.at(1)->index() == 1 ? old.at(1) : old.at(0);

    app->setScreenshotPaths("/a.png");
    // The new list has one entry, so index 1 is now out of range, and this call starts the fetch
    // that owns index 0.
    QVERIFY(app->screenshots().size() == 1);
    QSignalSpy arrived(app.get(), &VelGlobalApp::screenshotLoadedEvent);

    // A picture for an index no longer in the list, and one for an index
    // that now belongs to another fetch, change nothing.
    QVERIFY(oldSecond);
    emit oldSecond->finishPixFromURL(oldSecond, new QPixmap(5, 5));
    ImageService foreign(nullptr, 0);
    app->screenshotLoaded(&foreign, new QPixmap(6, 6));
    // A picture that arrives without a service is ignored as well.
    app->screenshotLoaded(nullptr, new QPixmap(7, 7));
    QCOMPARE(arrived.size(), 0);
    QCOMPARE(app->screenshots(), (QList<QPixmap *>{nullptr}));

    // The genuine picture still arrives for index 0, so the rejected ones neither filled the entry
    // nor ended its fetch.
    QVERIFY(arrived.wait());
    QCOMPARE(arrived.size(), 1);
    QCOMPARE(imageOf(app->screenshots().at(0)).pixel(5, 5), qRgb(255, 0, 0));
    QTRY_VERIFY(!oldSecond); // the replaced fetches went with their paths
}

void TestVelGlobalApp::createdDate()
{
    const auto app = storeApp();
    app->setCreatedDate("not a date");
    // Text that is not a date leaves an invalid date, so callers can test isValid() before showing
    // it.
    QVERIFY(!app->createdDate().isValid());
}

QTEST_MAIN(TestVelGlobalApp)
#include "tst_velglobalapp.moc"
