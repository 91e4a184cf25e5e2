#include "app/velstyle.h"
#include "local/thumbnailitem.h"
#include "local/tiletitlepictures.h"
#include "model/vellocalapp.h"

#include <QLabel>
#include <QPixmapCache>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <memory>

namespace {

std::unique_ptr<VelLocalApp> localApp(const QString &name)
{
    return std::make_unique<VelLocalApp>("VEL100", name, ":/res/04.png", "C:/Velmor/Apps/VEL100/",
                                         "pad.exe", "", "1.0", 0, false);
}

// Sheets held as at start-up, and let go whatever the test's outcome.
struct HeldSheets
{
    HeldSheets() { VelStyle::holdSheets(); }
    ~HeldSheets() { VelStyle::applyWaitingSheets(); }
};

std::shared_future<QStringList> ready(const QStringList &names)
{
    std::promise<QStringList> promise;
    promise.set_value(names);
    return promise.get_future().share();
}

// The tile's widgets, bottom to top: what they are and where.
QStringList layers(const QWidget &tile)
{
    QStringList result;
    for (const QWidget *child : tile.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        QString text;
        QDebug(&text) << child->metaObject()->className() << child->geometry() << child->isHidden();
        result << text;
    }
    return result;
}

const QSize TileSize(96, 84);

// A glyph blended onto transparent pixels and then onto the tile may round
// an edge pixel one level off from a glyph blended onto the tile itself.
bool sameButRounding(const QImage &drawn, const QImage &expected)
{
    if (drawn.size() != expected.size())
        return false;
    const QImage a = drawn.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    int off = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (p == q)
                continue;
            const int most =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (most > 1)
                return false;
            ++off;
        }
    }
    // A handful of edge pixels of the name, no more.
    return off <= a.width();
}

} // namespace

class TestTileFirstFrame : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void looksAsWithLabels_data();
    void looksAsWithLabels();
    void markupNameHasLabelsAtOnce();
    void askingForALabelMakesThem();
    void picturesCachedUntilUninstalled();
};

void TestTileFirstFrame::cleanup()
{
    QVERIFY(!VelStyle::sheetsHeld());
}

void TestTileFirstFrame::looksAsWithLabels_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Pad Painter";
    QTest::newRow("cut to 13") << "A very long application name";
    QTest::newRow("ampersand") << "Tom & Jerry";
    QTest::newRow("no name") << "";
}

// A tile made while the sheets wait paints its picture and name itself, from
// the worker's picture of the name or without one, and makes its labels
// once the sheets apply: the same pixels throughout, the same widgets after.
void TestTileFirstFrame::looksAsWithLabels()
{
    QFETCH(QString, name);
    auto app = localApp(name);
    ThumbnailItem made(app.get(), 0, TileSize);
    const QImage withLabels = made.grab().toImage();

    HeldSheets held;
    ThumbnailItem first(app.get(), 0, TileSize);
    QCOMPARE(first.findChildren<QLabel *>().size(), made.findChildren<QLabel *>().size() - 3);
    QCOMPARE(first.grab().toImage(), withLabels);

    TileTitlePictures pictures;
    pictures.start(ready({name}), {});
    pictures.install();
    QPixmap drawn;
    QVERIFY(QPixmapCache::find(
        TileTitlePictures::cacheKey(ThumbnailItem::shortenedName(name), TileTitlePictures::box()),
        &drawn));
    QVERIFY(sameButRounding(first.grab().toImage(), withLabels));
    pictures.uninstall();

    VelStyle::applyWaitingSheets();
    QCOMPARE(layers(first), layers(made));
    QCOMPARE(first.titleLabel()->text(), made.titleLabel()->text());
    QCOMPARE(first.iconLabel()->pixmap().toImage(), made.iconLabel()->pixmap().toImage());
    QCOMPARE(first.grab().toImage(), withLabels);
}

// A label would show such a name as markup: that tile is made as before.
void TestTileFirstFrame::markupNameHasLabelsAtOnce()
{
    auto app = localApp(QStringLiteral("<b>Pad</b>"));
    ThumbnailItem made(app.get(), 0, TileSize);
    HeldSheets held;
    ThumbnailItem first(app.get(), 0, TileSize);
    QCOMPARE(layers(first), layers(made));
}

// What asks for a label (a focus change, a test) gets it, in its place.
void TestTileFirstFrame::askingForALabelMakesThem()
{
    auto app = localApp(QStringLiteral("Pad"));
    ThumbnailItem made(app.get(), 0, TileSize);
    HeldSheets held;
    ThumbnailItem first(app.get(), 0, TileSize);
    QVERIFY(first.titleLabel());
    QCOMPARE(layers(first), layers(made));
    QCOMPARE(first.titleLabel()->text(), QStringLiteral("Pad"));
}

// The worker draws each shortened name once; names a label would show as
// markup get none. Uninstalling takes them out of the cache.
void TestTileFirstFrame::picturesCachedUntilUninstalled()
{
    const QString cut =
        ThumbnailItem::shortenedName(QStringLiteral("A very long application name"));
    TileTitlePictures pictures;
    pictures.start(
        ready({QStringLiteral("A very long application name"), QStringLiteral("<b>B</b>")}),
        {QStringLiteral("Store")});
    pictures.install();
    const QSize box = TileTitlePictures::box();
    QCOMPARE(box, QSize(96, ThumbnailItem::TitleHeight));
    QPixmap drawn;
    QVERIFY(QPixmapCache::find(TileTitlePictures::cacheKey(QStringLiteral("Store"), box), &drawn));
    QCOMPARE(drawn.size(), box);
    QVERIFY(QPixmapCache::find(TileTitlePictures::cacheKey(cut, box), &drawn));
    QVERIFY(
        !QPixmapCache::find(TileTitlePictures::cacheKey(QStringLiteral("<b>B</b>"), box), &drawn));

    pictures.uninstall();
    QVERIFY(!QPixmapCache::find(TileTitlePictures::cacheKey(QStringLiteral("Store"), box), &drawn));
    QVERIFY(!QPixmapCache::find(TileTitlePictures::cacheKey(cut, box), &drawn));
}

QTEST_MAIN(TestTileFirstFrame)
#include "tst_tilefirstframe.moc"
