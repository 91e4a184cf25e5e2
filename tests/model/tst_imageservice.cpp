#include "localhttpserver.h"
#include "model/imageservice.h"
#include "model/picturefetchqueue.h"

#include <QBuffer>
#include <QPixmap>
#include <QSettings>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
// Encodes in memory, so the server can send the result as a body; a buffer has no file name to
// derive the format from, hence the parameter.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage colourImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(qRgb(200, 40, 90));
    return image;
}

// Fetches the address and returns what finishPixFromURL handed over.
std::unique_ptr<QPixmap> fetched(const QString &address, int index = -1)
{
    ImageService service(nullptr, index);
    QSignalSpy spy(&service, &ImageService::finishPixFromURL);
    service.fetch(address);
    if (!spy.wait(10000) || spy.size() != 1)
        return nullptr;
    if (spy.first().at(0).value<ImageService *>() != &service)
        return nullptr;
    return std::unique_ptr<QPixmap>(spy.first().at(1).value<QPixmap *>());
}
// A picture that takes 200 ms to come: fetches pile up on the connections.
void serveSlowPicture(LocalHttpServer &server, const QImage &picture)
{
    LocalHttpServer::Response slowOk = LocalHttpServer::ok(encoded(picture, "PNG"), "image/png");
    slowOk.delayMs = 200;
    server.setResponse("/slow-ok.png", slowOk);
}

// Fetches started one after the other, each with a spy on its end.
struct FetchBatch
{
    std::vector<std::unique_ptr<ImageService>> services;
    std::vector<std::unique_ptr<QSignalSpy>> spies;

    void fetch(const QString &address)
    {
        services.push_back(std::make_unique<ImageService>(nullptr, int(services.size())));
        spies.push_back(
            std::make_unique<QSignalSpy>(services.back().get(), &ImageService::finishPixFromURL));
        services.back()->fetch(address);
    }
    bool allDone() const
    {
        return std::all_of(spies.cbegin(), spies.cend(),
                           [](const auto &spy) { return !spy->isEmpty(); });
    }
    // The pictures the ended fetches handed over, in order; null where one failed.
    std::vector<std::unique_ptr<QPixmap>> takePictures() const
    {
        std::vector<std::unique_ptr<QPixmap>> pictures;
        for (const auto &spy : spies)
            pictures.emplace_back(spy->first().at(1).value<QPixmap *>());
        return pictures;
    }
};
} // namespace

class TestImageService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void formatHint_data();
    void formatHint();
    void fetchLoadsWithTheHint_data();
    void fetchLoadsWithTheHint();
    void fetchFailures_data();
    void fetchFailures();
    void keepsIndex();
    void manyFetchesShareFewConnections();
    void fetchesFromTwoServersShareTheBound();
    void moreThanOnePerConnectionOnceTheServerAnswered();
    void greyCopyKeepsTransparentCorners();
    void greyCopyOfOpaquePicture();
    void savePixmap_data();
    void savePixmap();

private:
    QTemporaryDir m_dir;
    LocalHttpServer m_server;
};

void TestImageService::initTestCase()
{
    qRegisterMetaType<ImageService *>();
    qRegisterMetaType<QPixmap *>();
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QVERIFY(m_server.listen());
    QSettings settings("VelStore.ini", QSettings::IniFormat);
    settings.setValue("store/baseUrl", m_server.baseUrl());
    settings.setValue("ws/timeoutSeconds", 2);
    settings.sync();

    const QImage picture = colourImage(30, 20);
    m_server.setResponse("/shot.JPG", LocalHttpServer::ok(encoded(picture, "JPEG"), "image/jpeg"));
    m_server.setResponse("/a.png", LocalHttpServer::ok(encoded(picture, "PNG"), "image/png"));
    m_server.setResponse("/noext", LocalHttpServer::ok(encoded(picture, "PNG"), "image/png"));
    m_server.setResponse("/anim.gif", LocalHttpServer::ok(encoded(picture, "PNG"), "image/gif"));
    m_server.setResponse("/text.png", LocalHttpServer::ok("not a picture", "image/png"));
    m_server.setResponse("/missing.png", LocalHttpServer::status(404, "<html>gone</html>"));
    m_server.setResponse("/empty.png", LocalHttpServer::ok(QByteArray(), "image/png"));
    LocalHttpServer::Response silent;
    silent.neverAnswer = true;
    m_server.setResponse("/silent.png", silent);
    m_server.setResponse(
        "/wide.png",
        LocalHttpServer::ok(encoded(colourImage(ImageService::MaxPictureSide + 100, 1), "PNG"),
                            "image/png"));
    m_server.setResponse(
        "/tall.png",
        LocalHttpServer::ok(encoded(colourImage(1, ImageService::MaxPictureSide + 100), "PNG"),
                            "image/png"));
    // Two bytes a second: each arrives well within the silence limit, the
    // whole never within the deadline.
    LocalHttpServer::Response drip = LocalHttpServer::ok(QByteArray(), "image/png");
    const QByteArray dripped = encoded(picture, "PNG");
    for (const char byte : dripped)
        drip.chunks.append(QByteArray(1, byte));
    drip.chunkDelayMs = 500;
    m_server.setResponse("/drip.png", drip);
    serveSlowPicture(m_server, picture);
    m_server.setResponse(
        "/huge.png",
        LocalHttpServer::ok(QByteArray(ImageService::MaxPictureBytes + 1, 'x'), "image/png"));
}

void TestImageService::cleanupTestCase()
{
    // Leaves the temporary folder before m_dir deletes it; some systems refuse to remove a current
    // directory.
    QDir::setCurrent(QDir::tempPath());
}

void TestImageService::formatHint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    QTest::newRow("jpg") << "http://h/shot.jpg"
                         << "JPEG";
    QTest::newRow("JPG") << "http://h/shot.JPG"
                         << "JPEG";
    QTest::newRow("Png") << "http://h/a.Png"
                         << "PNG";
    QTest::newRow("gif") << "http://h/a.gif"
                         << "GIF";
    QTest::newRow("jpeg") << "c:/x/a.jpeg"
                          << "JPEG";
    QTest::newRow("no dot") << "icon"
                            << "PNG";
    QTest::newRow("leading dot only") << ".png"
                                      << "PNG";
    // The search for the last dot does not stop at a slash: here it finds the one before example,
    // and the rest of the address, in capitals, becomes the hint.
    QTest::newRow("dot in host only") << "http://store.example/icon"
                                      << "EXAMPLE/ICON";
    QTest::newRow("empty") << ""
                           << "PNG";
}

void TestImageService::formatHint()
{
    QFETCH(QString, text);
    QFETCH(QString, hint);
    QCOMPARE(ImageService::formatHint(text), hint);
}

void TestImageService::fetchLoadsWithTheHint_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("JPEG by .JPG") << "/shot.JPG";
    QTest::newRow("PNG") << "/a.png";
    QTest::newRow("PNG without extension") << "/noext";
}

void TestImageService::fetchLoadsWithTheHint()
{
    QFETCH(QString, path);
    const std::unique_ptr<QPixmap> pixmap = fetched(m_server.baseUrl() + path);
    QVERIFY(pixmap);
    QCOMPARE(pixmap->size(), QSize(30, 20)); // the size stored in the data
}

void TestImageService::fetchFailures_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("not a picture") << m_server.baseUrl() + "/text.png";
    QTest::newRow("PNG data under the GIF hint") << m_server.baseUrl() + "/anim.gif";
    QTest::newRow("error page") << m_server.baseUrl() + "/missing.png";
    QTest::newRow("empty reply") << m_server.baseUrl() + "/empty.png";
    QTest::newRow("never answers") << m_server.baseUrl() + "/silent.png";
    QTest::newRow("too large") << m_server.baseUrl() + "/huge.png";
    // Port 1 on the loopback address normally has no listener, so the connection fails without
    // leaving the machine.
    QTest::newRow("refused") << "http://127.0.0.1:1/a.png";
    QTest::newRow("wider than the limit") << m_server.baseUrl() + "/wide.png";
    QTest::newRow("higher than the limit") << m_server.baseUrl() + "/tall.png";
    QTest::newRow("drips past the deadline") << m_server.baseUrl() + "/drip.png";
}

void TestImageService::fetchFailures()
{
    QFETCH(QString, address);
    ImageService service(nullptr, -1);
    QSignalSpy spy(&service, &ImageService::finishPixFromURL);
    // Starting succeeds even for these addresses; the failure arrives later through the signal,
    // not through the return value.
    QVERIFY(service.fetch(address));
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().at(1).value<QPixmap *>(), nullptr);
}

void TestImageService::keepsIndex()
{
    ImageService service(nullptr, 3);
    QCOMPARE(service.index(), 3);
    QSignalSpy spy(&service, &ImageService::finishPixFromURL);
    service.fetch(m_server.baseUrl() + "/a.png");
    QCOMPARE(service.address(), m_server.baseUrl() + "/a.png");
    QVERIFY(spy.wait());
    delete spy.first().at(1).value<QPixmap *>();
}

void TestImageService::manyFetchesShareFewConnections()
{
    constexpr int Fetches = 20;
    FetchBatch batch;
    for (int i = 0; i < Fetches; ++i)
        batch.fetch(m_server.baseUrl() + "/slow-ok.png");
    QTRY_VERIFY_WITH_TIMEOUT(batch.allDone(), 20000);
    for (const auto &pixmap : batch.takePictures())
        QVERIFY(pixmap);
    QVERIFY2(m_server.maxOpenConnections() <= PictureFetchQueue::MaxConnections,
             qPrintable(QString::number(m_server.maxOpenConnections())));
}

void TestImageService::fetchesFromTwoServersShareTheBound()
{
    LocalHttpServer other;
    QVERIFY(other.listen());
    serveSlowPicture(other, colourImage(30, 20));
    int mostOpen = 0;
    const auto count = [&] {
        mostOpen = std::max(mostOpen, m_server.openConnections() + other.openConnections());
    };
    connect(&m_server, &LocalHttpServer::connectionOpened, this, count);
    connect(&other, &LocalHttpServer::connectionOpened, this, count);

    constexpr int Fetches = 24;
    FetchBatch batch;
    for (int i = 0; i < Fetches; ++i) {
        // Runs of each: the first server's may all be sent before the second's.
        const LocalHttpServer &server = (i / 8) % 2 == 0 ? m_server : other;
        batch.fetch(server.baseUrl() + "/slow-ok.png");
    }
    QTRY_VERIFY_WITH_TIMEOUT(batch.allDone(), 20000);
    m_server.disconnect(this);
    for (const auto &pixmap : batch.takePictures())
        QVERIFY(pixmap);
    QVERIFY(other.requests().size() == Fetches / 3);
    QVERIFY2(mostOpen > 0 && mostOpen <= PictureFetchQueue::MaxConnections,
             qPrintable(QString::number(mostOpen)));
}

void TestImageService::moreThanOnePerConnectionOnceTheServerAnswered()
{
    LocalHttpServer fresh;
    QVERIFY(fresh.listen());
    serveSlowPicture(fresh, colourImage(30, 20));
    constexpr int Fetches = 10;
    PictureFetchQueue *queue = PictureFetchQueue::instance();
    for (const int expectedRunning : {PictureFetchQueue::MaxConnections, Fetches}) {
        FetchBatch batch;
        for (int i = 0; i < Fetches; ++i)
            batch.fetch(fresh.baseUrl() + "/slow-ok.png");
        QCOMPARE(queue->runningCount(), expectedRunning);
        QCOMPARE(queue->waitingCount(), Fetches - expectedRunning);
        QTRY_VERIFY_WITH_TIMEOUT(batch.allDone(), 20000);
        batch.takePictures();
    }
}

void TestImageService::greyCopyKeepsTransparentCorners()
{
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(qRgba(200, 40, 90, 255));
    for (const QPoint corner : {QPoint(0, 0), QPoint(9, 0), QPoint(0, 9), QPoint(9, 9)})
        image.setPixel(corner, qRgba(0, 0, 0, 0));
    // Away from the corners, to show that partial alpha survives too. Only alpha is checked there,
    // as colour may be rounded when a pixmap stores it multiplied by alpha.
    image.setPixel(5, 5, qRgba(10, 250, 30, 128));

    const std::unique_ptr<QPixmap> grey(ImageService::toGray(QPixmap::fromImage(image)));
    QVERIFY(grey);
    const QImage result = grey->toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(result.size(), image.size());
    QCOMPARE(qAlpha(result.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(result.pixel(9, 9)), 0);
    // qGray weighs the channels 11, 16 and 5 out of 32: (2200 + 640 + 450) / 32 gives 102.
    const int g = qGray(qRgb(200, 40, 90));
    QCOMPARE(result.pixel(4, 4), qRgba(g, g, g, 255));
    QCOMPARE(qAlpha(result.pixel(5, 5)), 128);
}

void TestImageService::greyCopyOfOpaquePicture()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    const std::unique_ptr<QPixmap> grey(ImageService::toGray(QPixmap::fromImage(image)));
    const QImage result = grey->toImage();
    // Pure blue has the smallest weight: 255 * 5 / 32 gives 39.
    const int g = qGray(qRgb(0, 0, 255));
    QCOMPARE(result.pixel(3, 2), qRgba(g, g, g, 255));
}

void TestImageService::savePixmap_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("signature");
    // The first bytes of the file tell which encoder ran, whatever the name says; a name without a
    // dot must still give PNG.
    QTest::newRow("png") << "icon.png" << QByteArray("\x89PNG");
    QTest::newRow("no dot") << "icon" << QByteArray("\x89PNG");
    QTest::newRow("jpg") << "icon.jpg" << QByteArray("\xff\xd8");
}

void TestImageService::savePixmap()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, signature);
    const QString path = m_dir.filePath(name);
    QVERIFY(ImageService::savePixmap(QPixmap::fromImage(colourImage(8, 8)), path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(signature.size()) == signature);
    QVERIFY(!ImageService::savePixmap(QPixmap::fromImage(colourImage(8, 8)),
                                      m_dir.filePath("no/such/folder/x.png")));
}

// QPixmap needs a GUI application object, which this macro creates before the tests run.
QTEST_MAIN(TestImageService)
#include "tst_imageservice.moc"
