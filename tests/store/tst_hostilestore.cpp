// Store pages against a store that sends far more than it was asked for:
// a list reply of thousands of apps, screenshots by the dozen, pictures too
// large to decode.
#include "fakestorehost.h"
#include "localhttpserver.h"

#include "local/velpanel.h"
#include "model/imageservice.h"
#include "model/picturefetchqueue.h"
#include "model/velglobalapp.h"
#include "store/appinfopage.h"
#include "store/screenshotthumbbutton.h"
#include "store/toppagestorewidget.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Far more than OnlineStoreWidget::PageSize, so a page that made a tile or a record for each app
// in the reply would fail the counts in the test.
constexpr int ReplyApps = 3000;
constexpr int ScreenshotPaths = 40;
// Pictures of HugeSide must still decode and ones of ClaimedSide must be refused, so the decoder's
// limit has to lie between the two: 5700 x 5700 is 32,490,000 pixels, 9000 x 9000 is 81,000,000.
constexpr int HugeSide = 5700;
constexpr int ClaimedSide = 9000;

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table: it starts from all ones
// and is inverted at the end.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // The cast stops sign extension: where char is signed, a byte such as 0x89 would otherwise
        // become 0xFFFFFF89 and spoil the upper bits.
        crc ^= quint8(byte);
        // The mask 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Overwrites four bytes in place, highest first as PNG stores its numbers: 9000 (0x2328) becomes
// 00 00 23 28. The array must already reach at + 4 bytes.
void putBigEndian(QByteArray &bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
}

// A small PNG whose header claims a picture of side x side pixels.
QByteArray pngClaiming(int side)
{
    QImage tiny(1, 1, QImage::Format_RGB32);
    tiny.fill(Qt::red);
    QByteArray bytes = png(tiny);
    // Signature (8), chunk length (4), "IHDR" (4), then width and height.
    constexpr int Width = 16;
    constexpr int Height = 20;
    constexpr int TypeStart = 12;
    // The type (4) and the 13 data bytes of IHDR are what its checksum covers; the checksum itself
    // follows at 12 + 17 = 29.
    constexpr int TypeAndData = 17;
    putBigEndian(bytes, Width, quint32(side));
    putBigEndian(bytes, Height, quint32(side));
    // Must come after both sides are written. With a stale checksum the picture could be refused
    // as damaged, and the test would no longer show that its size is the reason.
    putBigEndian(bytes, TypeStart + TypeAndData, crc32(bytes.mid(TypeStart, TypeAndData)));
    return bytes;
}

// Both values go in as they are, without escaping, so callers must pass text that holds no XML
// markup.
QString member(const QString &name, const QString &value)
{
    return QStringLiteral("<member><name>%1</name><value>%2</value></member>").arg(name, value);
}

// Wraps the members in a method response that reports error code 0. Empty members still give a
// well-formed reply.
QByteArray reply(const QString &members)
{
    return (QStringLiteral(
                "<?xml version=\"1.0\"?><methodResponse><params><param><value><struct>") +
            member(QStringLiteral("error_code"), QStringLiteral("0")) + members +
            QStringLiteral("</struct></value></param></params></methodResponse>"))
        .toLatin1();
}

QByteArray appsReply(int count)
{
    QString apps;
    for (int i = 0; i < count; ++i) {
        const QString fields =
            member(QStringLiteral("NAME"), QStringLiteral("App %1").arg(i)) +
            member(QStringLiteral("ICON"), QStringLiteral("/icons/%1.png").arg(i)) +
            member(QStringLiteral("PRICE"), QStringLiteral("0"));
        // The ids run from 10000 to 12999, so each app has its own. The fields go in last, so no
        // later arg() call can replace anything inside them.
        apps += QStringLiteral("<member><name>%1</name><value><struct>%2</struct></value></member>")
                    .arg(10000 + i)
                    .arg(fields);
    }
    return reply(apps);
}

int tileCount(const OnlineStoreWidget &page)
{
    int tiles = 0;
    const VelPanel *panel = page.panel();
    for (int row = 0; row < panel->rowCount(); ++row) {
        for (int column = 0; column < panel->columnCount(); ++column)
            tiles += panel->tileAt(row, column) ? 1 : 0;
    }
    return tiles;
}

// Counts requests and not distinct paths, so a picture fetched twice counts twice.
int requestsUnder(const LocalHttpServer &server, const QByteArray &prefix)
{
    int count = 0;
    for (const LocalHttpServer::Request &request : server.requests())
        count += request.path.startsWith(prefix) ? 1 : 0;
    return count;
}
} // namespace

class TestHostileStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Registered so that signals carrying these pointers can be queued or recorded by a
        // QSignalSpy.
        qRegisterMetaType<ImageService *>();
        qRegisterMetaType<QPixmap *>();
        QVERIFY(m_dir.isValid());
        // Comes before the settings are written, because VelStore.ini is a relative name and has
        // to land in the temporary folder.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QVERIFY(m_server.listen());
        QSettings settings(QStringLiteral("VelStore.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("store/baseUrl"), m_server.baseUrl());
        settings.sync();

        QImage icon(64, 64, QImage::Format_RGB32);
        icon.fill(Qt::blue);
        QImage huge(HugeSide, HugeSide, QImage::Format_Grayscale8);
        huge.fill(200);
        m_iconBytes = png(icon);
        m_hugeBytes = png(huge);
        m_claimingBytes = pngClaiming(ClaimedSide);
        m_appsReply = appsReply(ReplyApps);
        // The handler answers from the byte arrays filled above, so they are built before it is
        // set.
        m_server.setHandler(
            [this](const LocalHttpServer::Request &request) { return answer(request); });
    }

    // Leaves the temporary folder before QTemporaryDir removes it; some platforms refuse to delete
    // the current directory.
    void cleanupTestCase() { QDir::setCurrent(QDir::tempPath()); }

    // Ten tiles of thousands of apps, and their icons over a few connections.
    void listPageTakesOnlyItsOwnPage()
    {
        m_server.clearRequests();
        FakeStoreHost host;
        TopPageStoreWidget page(nullptr, QStringLiteral("demo"), QStringLiteral("t"), &host,
                                nullptr, -1, 0);
        host.show();
        QCOMPARE(page.loadPage(), OnlineStoreWidget::StatusShown);
        QCOMPARE(tileCount(page), OnlineStoreWidget::PageSize);
        QCOMPARE(page.panel()->rowCount(), OnlineStoreWidget::Rows);
        // One record for each tile shows that the other apps of the reply are not kept as children
        // of the page.
        QCOMPARE(page.findChildren<VelGlobalApp *>().size(), OnlineStoreWidget::PageSize);

        const QList<VelGlobalApp *> records = page.findChildren<VelGlobalApp *>();
        const auto allIconsIn = [&records] {
            for (VelGlobalApp *record : records) {
                if (!record->rawIcon())
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(allIconsIn(), 20000);
        // An exact count: a higher one would mean icons fetched for apps without a tile, or the
        // same icon fetched again.
        QCOMPARE(requestsUnder(m_server, "/icons/"), OnlineStoreWidget::PageSize);
        QVERIFY2(m_server.maxOpenConnections() <= PictureFetchQueue::MaxConnections,
                 qPrintable(QString::number(m_server.maxOpenConnections())));
    }

    // Four screenshots of forty, each as large as it is shown; a picture
    // claiming more than the limit is not decoded.
    void detailPageKeepsWhatItShows()
    {
        m_server.clearRequests();
        FakeStoreHost host;
        VelGlobalApp app(QStringLiteral("1"), QStringLiteral("Big"), QString(), QStringLiteral("b"),
                         QStringLiteral("d"), QStringLiteral("1"));
        app.setPrice(0);
        // The picture that must be refused comes first, so it is among the few that are fetched;
        // 39 huge ones follow, which makes 40 paths.
        QStringList paths{QStringLiteral("/shots/claims.png")};
        for (int i = 1; i < ScreenshotPaths; ++i)
            paths << QStringLiteral("/shots/huge-%1.png").arg(i);
        app.setScreenshotPaths(paths.join(QStringLiteral("[]")));
        // Set up before the page is built, so that no arrival is missed.
        QSignalSpy arrived(&app, &VelGlobalApp::screenshotLoadedEvent);

        AppInfoPage page(nullptr, &app, QStringLiteral("demo"), QStringLiteral("t"), &host,
                         nullptr);
        QCOMPARE(page.thumbnails().size(), VelGlobalApp::MaxScreenshots);
        // The refused picture is counted too: its arrival is signalled like the others, and only
        // its pixmap stays null.
        QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), VelGlobalApp::MaxScreenshots, 30000);

        const QList<QPixmap *> shots = app.screenshots();
        QCOMPARE(shots.size(), VelGlobalApp::MaxScreenshots);
        QVERIFY(!shots.first());
        const QSize shown(VelGlobalApp::ScreenshotSide, VelGlobalApp::ScreenshotSide);
        for (int i = 1; i < shots.size(); ++i) {
            QVERIFY(shots.at(i));
            // The pictures are served at 5700 x 5700, so this size shows that they were scaled
            // down and not kept whole.
            QCOMPARE(shots.at(i)->size(), shown);
        }
        QCOMPARE(requestsUnder(m_server, "/shots/"), VelGlobalApp::MaxScreenshots);
    }

private:
    LocalHttpServer::Response answer(const LocalHttpServer::Request &request) const
    {
        if (request.path.startsWith("/icons/")) {
            LocalHttpServer::Response icon = LocalHttpServer::ok(m_iconBytes, "image/png");
            icon.delayMs = 100; // long enough for the fetches to overlap
            return icon;
        }
        // Must be tested before the general /shots/ prefix, which matches this path as well.
        if (request.path == "/shots/claims.png")
            return LocalHttpServer::ok(m_claimingBytes, "image/png");
        if (request.path.startsWith("/shots/"))
            return LocalHttpServer::ok(m_hugeBytes, "image/png");
        // Must be tested before WS_SearchApps, which is a part of this name; the other way round,
        // a count request would get the whole list.
        if (request.body.contains("WS_SearchAppsCount"))
            return LocalHttpServer::xml(
                reply(member(QStringLiteral("COUNT"), QString::number(ReplyApps))));
        if (request.body.contains("WS_SearchApps"))
            return LocalHttpServer::xml(m_appsReply);
        // Other calls get a success reply without data.
        return LocalHttpServer::xml(reply(QString()));
    }

    QTemporaryDir m_dir;
    LocalHttpServer m_server;
    QByteArray m_iconBytes;
    QByteArray m_hugeBytes;
    QByteArray m_claimingBytes;
    QByteArray m_appsReply;
};

QTEST_MAIN(TestHostileStore)
#include "tst_hostilestore.moc"
