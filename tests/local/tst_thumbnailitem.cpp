/*
 * Tests the tile that shows an app or a category with icon, name and extras, plus the item that
 * stands for a tile during a drag. The tiles are built from model records, and the tests then
 * either send mouse and key events to a tile or change its record and look at what the tile
 * displays. Spies and recording slots catch the signals by which a tile asks to run its app,
 * passes keys on, reports a drag or says it may be discarded. Running an app starts a pause, and
 * several cases turn on what happens before and after that pause ends.
 */
#include "app/velstyle.h"
#include "local/dragitem.h"
#include "local/thumbnailitem.h"
#include "model/velcategory.h"
#include "model/velglobalapp.h"
#include "model/vellocalapp.h"
#include "store/ratingbar.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The caller owns the record; the tile is handed the bare pointer. Passing true for downloading
// gives a record in the middle of a download, which the progress tests need.
std::unique_ptr<VelLocalApp> localApp(const QString &name = QStringLiteral("Pad Painter"),
                                      bool downloading = false)
{
    return std::make_unique<VelLocalApp>("VEL100", name, ":/res/04.png", "C:/Velmor/Apps/VEL100/",
                                         "pad.exe", "", "1.0", 0, downloading);
}

// Pixel totals of a progress strip by exact colour. A pixel lands in one field, so the four add up
// to the strip's area, 48 * 3 = 144 for the tiles tested here.
struct StripCount
{
    int grey = 0;
    int green = 0;
    int red = 0;
    int other = 0;
};

StripCount countStrip(const QLabel *label)
{
    // One known format without alpha lets the colours below be compared for exact equality.
    const QImage img = label->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    StripCount n;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c == QColor(Qt::gray))
                ++n.grey;
            else if (c == QColor(Qt::green))
                ++n.green;
            else if (c == QColor(Qt::red))
                ++n.red;
            else
                ++n.other;
        }
    }
    return n;
}

} // namespace

class TestThumbnailItem : public QObject
{
    Q_OBJECT

private slots:
    void shortenedName_data();
    void shortenedName();
    void hoverText_data();
    void hoverText();
    void layoutOfAnInstalledApp();
    void storeAppShowsRatingAndUpdate();
    void categoryHasNeitherRatingNorProgress();
    void oneExecutePerSecond();
    void returnRunsOtherKeysGoToThePanel();
    void notExecutable();
    void singleClickExecute();
    void dragGesture();
    void noDragWithoutDragEnabled();
    void discardIdleTile();
    void discardDuringPause();
    void progressStrip_data();
    void progressStrip();
    void progressNotRepaintedWithoutChange();
    void pictureComposedOnce();
    void focusLook();
    void categoryNameInsideShortTile();
    void focusedTilePaintsGrey();
    void dragItem();
};

void TestThumbnailItem::shortenedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short") << "Pad"
                           << "Pad";
    QTest::newRow("13") << "ABCDEFGHIJKLM"
                        << "ABCDEFGHIJKLM";
    // Thirteen characters is the longest name shown whole. From 14 on, the first 10 are kept and
    // three dots added, which again makes 13.
    QTest::newRow("14") << "ABCDEFGHIJKLMN"
                        << "ABCDEFGHIJ...";
    QTest::newRow("long") << "A very long application name"
                          << "A very lon...";
    QTest::newRow("empty") << ""
                           << "";
}

void TestThumbnailItem::shortenedName()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(ThumbnailItem::shortenedName(name), shown);
    // The same names go through a real tile, to show that the label uses the shortened form.
    auto app = localApp(name);
    ThumbnailItem tile(app.get(), 0, QSize(96, 84), nullptr);
    QCOMPARE(tile.titleLabel()->text(), shown);
}

void TestThumbnailItem::hoverText_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("text");
    // With neither version nor description there must be no line break left over after the name.
    QTest::newRow("name only") << ""
                               << ""
                               << "<font color=#222222>Pad</font>";
    // The version follows the name after one break; a description is set off by two, whether or
    // not a version comes before it.
    QTest::newRow("version") << "1.0"
                             << ""
                             << "<font color=#222222>Pad</font><br /><font "
                                "color=#333333>1.0</font>";
    // The description arrives with its markup escaped and is unescaped exactly once: &lt;b&gt;
    // becomes a working bold tag, while &amp;amp; becomes &amp;, which rich text then shows as a
    // plain ampersand.
    QTest::newRow("escaped markup")
        << ""
        << "&lt;b&gt;bold&lt;/b&gt; &amp;amp;"
        << "<font color=#222222>Pad</font><br /><br /><font color=#333333><b>bold</b> "
           "&amp;</font>";
    QTest::newRow("registry line break")
        << "2"
        << "one&lt;br /&gt;two"
        << "<font color=#222222>Pad</font><br /><font color=#333333>2</font><br /><br /><font "
           "color=#333333>one<br />two</font>";
}

void TestThumbnailItem::hoverText()
{
    QFETCH(QString, version);
    QFETCH(QString, description);
    QFETCH(QString, text);
    VelLocalApp app("VEL1", "Pad", "", "", "", description, version, 0, false);
    ThumbnailItem tile(&app, 0, QSize(96, 84), nullptr);
    QCOMPARE(tile.toolTip(), text);
}

void TestThumbnailItem::layoutOfAnInstalledApp()
{
    auto app = localApp();
    ThumbnailItem tile(app.get(), 7, QSize(96, 84), nullptr);
    QCOMPARE(tile.size(), QSize(96, 84));
    QCOMPARE(tile.index(), 7);
    QCOMPARE(tile.app(), app.get());
    QCOMPARE(tile.iconLabel()->geometry(), QRect(0, 0, 96, 52));
    QCOMPARE(tile.iconLabel()->alignment(), Qt::AlignCenter);
    QCOMPARE(tile.iconLabel()->pixmap().size(), QSize(48, 48));
    QCOMPARE(tile.titleLabel()->geometry(), QRect(0, 56, 96, 24));
    QCOMPARE(tile.titleLabel()->font().family(), QStringLiteral("Arial"));
    QCOMPARE(tile.titleLabel()->font().pointSize(), 10);
    QCOMPARE(tile.titleLabel()->font().weight(), QFont::Thin);
    QCOMPARE(tile.focusPolicy(), Qt::WheelFocus);
    QVERIFY(!tile.isDragEnabled());
    QVERIFY(tile.isExecutable());
    QVERIFY(!tile.isSingleClickExecute());
    QVERIFY(tile.progressLabel());
    // The strip is half the tile's width and centred: (96 - 48) / 2 = 24 on either side.
    QCOMPARE(tile.progressLabel()->geometry(), QRect(24, 54, 48, 3));
    // An installed app has the strip but keeps it hidden. isHidden() is asked because the tile
    // itself was not shown, so isVisible() would be false in any case.
    QVERIFY(tile.progressLabel()->isHidden());
    QVERIFY(!tile.ratingBar());
    QVERIFY(!tile.updateLabel());
}

void TestThumbnailItem::storeAppShowsRatingAndUpdate()
{
    VelGlobalApp app("G1", "Store app", "", "", "", "2.0");
    app.setRate(4);
    app.setUpdateAvailable(true);
    ThumbnailItem tile(&app, 0, QSize(96, 102), nullptr);
    QVERIFY(tile.ratingBar());
    QCOMPARE(tile.ratingBar()->rate(), 4);
    QVERIFY(!tile.ratingBar()->isEditable());
    QCOMPARE(tile.ratingBar()->geometry(), QRect(5, 80, 96, 16));
    QVERIFY(tile.updateLabel());
    QCOMPARE(tile.updateLabel()->text(), QStringLiteral("UPDATE"));
    QCOMPARE(tile.updateLabel()->geometry(), QRect(23, 47, 40, 10));
    QVERIFY(!tile.progressLabel());

    // A second store app without the update flag shows that the label depends on the flag and not
    // on the kind of record.
    VelGlobalApp current("G2", "Current", "", "", "", "2.0");
    ThumbnailItem plain(&current, 1, QSize(96, 102), nullptr);
    QVERIFY(plain.ratingBar());
    QVERIFY(!plain.updateLabel());
}

void TestThumbnailItem::categoryHasNeitherRatingNorProgress()
{
    VelCategory cat("C1", "Games", "");
    ThumbnailItem tile(&cat, 0, QSize(96, 84), nullptr);
    QVERIFY(!tile.ratingBar());
    QVERIFY(!tile.progressLabel());
    QVERIFY(!tile.updateLabel());
}

// The first double click runs the app and starts a pause; the two further double clicks and the
// Return key fall within it and must be swallowed.
void TestThumbnailItem::oneExecutePerSecond()
{
    auto app = localApp();
    ThumbnailItem tile(app.get(), 0, QSize(96, 84), nullptr);
    tile.show();
    QSignalSpy executed(&tile, &ThumbnailItem::execute);
    for (int i = 0; i < 3; ++i)
        QTest::mouseDClick(&tile, Qt::LeftButton);
    QTest::keyClick(&tile, Qt::Key_Return);
    QCOMPARE(executed.count(), 1);
    // The signal carries the record as a pointer to its base type, so the value is read back as
    // VelApp.
    QCOMPARE(executed.first().first().value<VelApp *>(), app.get());
    QVERIFY(tile.isExecutePending());
    // The pause ends with the 1000 ms timer.
    QTRY_VERIFY_WITH_TIMEOUT(!tile.isExecutePending(), 3000);
    QTest::mouseDClick(&tile, Qt::LeftButton);
    QCOMPARE(executed.count(), 2);
    // Other buttons never run the app.
    QTRY_VERIFY_WITH_TIMEOUT(!tile.isExecutePending(), 3000);
    // The pause was waited out first, so that a missing signal here can be put down to the button
    // and not to the pause.
    QTest::mouseDClick(&tile, Qt::RightButton);
    QCOMPARE(executed.count(), 2);
}

void TestThumbnailItem::returnRunsOtherKeysGoToThePanel()
{
    auto app = localApp();
    ThumbnailItem tile(app.get(), 3, QSize(96, 84), nullptr);
    tile.show();
    QSignalSpy executed(&tile, &ThumbnailItem::execute);
    QSignalSpy keys(&tile, &ThumbnailItem::itemKeyPress);
    QTest::keyClick(&tile, Qt::Key_Enter); // the keypad's Enter is not Return
    QCOMPARE(executed.count(), 0);
    QCOMPARE(keys.count(), 1);
    QTest::keyClick(&tile, Qt::Key_Return);
    QCOMPARE(executed.count(), 1);
    QTest::keyClick(&tile, Qt::Key_Return); // pending: passed on
    QTest::keyClick(&tile, Qt::Key_Right);
    QCOMPARE(executed.count(), 1);
    // Enter, the second Return and Right were passed on. The Return that ran the app was used up
    // by the tile and is not counted.
    QCOMPARE(keys.count(), 3);
    // The first argument is the index given to the constructor, by which a receiver can tell which
    // tile had the key.
    QCOMPARE(keys.last().first().toInt(), 3);
}

void TestThumbnailItem::notExecutable()
{
    auto app = localApp();
    ThumbnailItem tile(app.get(), 2, QSize(96, 84), nullptr);
    tile.show();
    // Switching execution off blocks the mouse and the key alike, and Return is then passed on
    // like other keys, which is the one key event counted at the end.
    tile.setExecutable(false);
    QSignalSpy executed(&tile, &ThumbnailItem::execute);
    QSignalSpy keys(&tile, &ThumbnailItem::itemKeyPress);
    QTest::mouseDClick(&tile, Qt::LeftButton);
    QTest::keyClick(&tile, Qt::Key_Return);
    // Single click mode must not override the ban on executing.
    tile.setSingleClickExecute(true);
    QTest::mouseClick(&tile, Qt::LeftButton);
    QCOMPARE(executed.count(), 0);
    QCOMPARE(keys.count(), 1);
    QCOMPARE(keys.first().first().toInt(), 2);
}

void TestThumbnailItem::singleClickExecute()
{
    auto app = localApp();
    ThumbnailItem tile(app.get(), 0, QSize(96, 76), nullptr);
    tile.show();
    tile.setSingleClickExecute(true);
    QSignalSpy executed(&tile, &ThumbnailItem::execute);
    QTest::mouseClick(&tile, Qt::RightButton);
    QCOMPARE(executed.count(), 0);
    QTest::mouseClick(&tile, Qt::LeftButton);
    // This second click comes during the pause started by the first one, so the limit holds for
    // single clicks too.
    QTest::mouseClick(&tile, Qt::LeftButton);
    QCOMPARE(executed.count(), 1);
}

void TestThumbnailItem::dragGesture()
{
    auto app = localApp();
    ThumbnailItem tile(app.get(), 0, QSize(96, 84), nullptr);
    tile.show();
    tile.setDragEnabled(true);
    QStringList events;
    QList<QPoint> offsets;
    // Builds one slot per signal that stores its name and offset in shared lists. The order across
    // the three signals can then be compared, which three separate spies would not show.
    auto record = [&](const char *name) {
        return [&, name](ThumbnailItem *item, QPoint offset, QMouseEvent *ev) {
            QCOMPARE(item, &tile);
            QVERIFY(ev);
            events << name;
            offsets << offset;
        };
    };
    connect(&tile, &ThumbnailItem::startDragEvent, this, record("start"));
    connect(&tile, &ThumbnailItem::moveDragEvent, this, record("move"));
    connect(&tile, &ThumbnailItem::finishDragEvent, this, record("finish"));

    const QPoint press(10, 12);
    QTest::mousePress(&tile, Qt::LeftButton, {}, press);
    // One pixel of movement is enough to start the drag; no minimum distance is waited for. This
    // first move yields only the start signal, and the next one yields the move signal.
    QTest::mouseMove(&tile, press + QPoint(1, 0));
    // The tile hides itself when the drag starts, and it still receives the later move and release
    // sent to it. After the finish signal it stays hidden; it does not show itself again.
    QVERIFY(tile.isHidden());
    QTest::mouseMove(&tile, press + QPoint(30, 20));
    QTest::mouseRelease(&tile, Qt::LeftButton, {}, press + QPoint(30, 20));
    QCOMPARE(events, (QStringList{"start", "move", "finish"}));
    // The offset is the point inside the tile where the button went down, the same in all three
    // signals. It is not the current cursor position, though the cursor has moved by (30, 20) by
    // then.
    QCOMPARE(offsets, (QList<QPoint>{press, press, press}));
    QVERIFY(tile.isHidden());
}

void TestThumbnailItem::noDragWithoutDragEnabled()
{
    auto app = localApp();
    ThumbnailItem tile(app.get(), 0, QSize(96, 84), nullptr);
    tile.show();
    QSignalSpy started(&tile, &ThumbnailItem::startDragEvent);
    QSignalSpy finished(&tile, &ThumbnailItem::finishDragEvent);
    QTest::mousePress(&tile, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(&tile, QPoint(40, 40));
    QTest::mouseRelease(&tile, Qt::LeftButton, {}, QPoint(40, 40));
    QCOMPARE(started.count(), 0);
    QCOMPARE(finished.count(), 0);
    // Without dragging enabled a press and move must leave the tile in view, since hiding is part
    // of starting a drag.
    QVERIFY(!tile.isHidden());

    // Dragging needs the left button.
    tile.setDragEnabled(true);
    QTest::mousePress(&tile, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseMove(&tile, QPoint(40, 40));
    QTest::mouseRelease(&tile, Qt::RightButton, {}, QPoint(40, 40));
    QCOMPARE(started.count(), 0);
}

void TestThumbnailItem::discardIdleTile()
{
    auto app = localApp();
    ThumbnailItem tile(app.get(), 0, QSize(96, 84), nullptr);
    QSignalSpy discarded(&tile, &ThumbnailItem::finishDiscard);
    // With no pause running, the signal comes before discard() returns, so the count can be
    // checked without waiting.
    tile.discard();
    QCOMPARE(discarded.count(), 1);
    QCOMPARE(discarded.first().first().value<ThumbnailItem *>(), &tile);
    tile.discard(); // once is enough
    QCOMPARE(discarded.count(), 1);
}

// Discarding a tile while its pause runs is put off: the signal comes once the pause is over, and
// input is ignored from the call to discard() onwards.
void TestThumbnailItem::discardDuringPause()
{
    auto app = localApp();
    ThumbnailItem tile(app.get(), 0, QSize(96, 84), nullptr);
    tile.show();
    QSignalSpy executed(&tile, &ThumbnailItem::execute);
    QSignalSpy discarded(&tile, &ThumbnailItem::finishDiscard);
    QSignalSpy keys(&tile, &ThumbnailItem::itemKeyPress);
    QTest::mouseDClick(&tile, Qt::LeftButton);
    QCOMPARE(executed.count(), 1);
    tile.discard();
    QCOMPARE(discarded.count(), 0);
    // A discarded tile ignores keys and clicks.
    QTest::keyClick(&tile, Qt::Key_Left);
    QCOMPARE(keys.count(), 0);
    // Runs the event loop until the pause timer has let the postponed discard through.
    QVERIFY(discarded.wait(3000));
    QCOMPARE(discarded.count(), 1);
    // The pause is over by now, so it is the discarded state that must keep the app from running
    // again.
    QTest::mouseDClick(&tile, Qt::LeftButton);
    QTest::keyClick(&tile, Qt::Key_Return);
    QCOMPARE(executed.count(), 1);
}

void TestThumbnailItem::progressStrip_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("stillDownloading");
    QTest::addColumn<int>("coloured");
    // The coloured width is the percentage of 48 pixels, rounded down: 48 * 40 / 100 = 19.2 gives
    // 19, and 48 * 99 / 100 = 47.52 gives 47, so an unfinished download does not fill the strip.
    QTest::newRow("40 stopped") << 40 << false << 19;
    QTest::newRow("40 running") << 40 << true << 19;
    QTest::newRow("0 running") << 0 << true << 0;
    QTest::newRow("99 running") << 99 << true << 47;
    QTest::newRow("99 stopped") << 99 << false << 47;
}

void TestThumbnailItem::progressStrip()
{
    QFETCH(int, percent);
    QFETCH(bool, stillDownloading);
    QFETCH(int, coloured);
    auto app = localApp("Pad", true);
    ThumbnailItem tile(app.get(), 0, QSize(96, 84), nullptr);
    // A tile made for a record already downloading shows its strip from the start, without waiting
    // for the first progress change.
    QVERIFY(!tile.progressLabel()->isHidden());
    app->setDownloadedPercentage(percent);
    // The percentage is set first and the download stopped after it, so the strip has to keep its
    // width and change only its colour from green to red.
    if (!stillDownloading)
        app->setDownloading(false);
    QVERIFY(!tile.progressLabel()->isHidden());
    const StripCount n = countStrip(tile.progressLabel());
    QCOMPARE(n.other, 0);
    // Totals cover the whole strip, which is 3 rows high: 19 coloured columns make 57 pixels and
    // leave 29 * 3 = 87 grey ones.
    QCOMPARE(stillDownloading ? n.green : n.red, coloured * 3);
    QCOMPARE(stillDownloading ? n.red : n.green, 0);
    QCOMPARE(n.grey, (48 - coloured) * 3);
    // Each row: the coloured part from the left.
    const QImage img = tile.progressLabel()->pixmap().toImage();
    // At 0 percent there is no coloured column, and coloured - 1 would lie outside the picture.
    if (coloured > 0)
        QVERIFY(img.pixelColor(coloured - 1, 1) != QColor(Qt::gray));
    // The first column after the coloured part. The widest row has 47, so the index stays inside
    // the 48 columns.
    QCOMPARE(img.pixelColor(coloured, 1), QColor(Qt::gray));
}

void TestThumbnailItem::progressNotRepaintedWithoutChange()
{
    auto app = localApp("Pad", true);
    ThumbnailItem tile(app.get(), 0, QSize(96, 84), nullptr);
    app->setDownloadedPercentage(40);
    // A pixmap's cache key changes when its contents are replaced or painted on, so an equal key
    // means that the strip was left alone.
    const qint64 shown = tile.progressLabel()->pixmap().cacheKey();
    // 48 * 41 / 100 = 19.68, still 19 whole pixels, whereas 43 percent gives 20.64 and so 20.
    app->setDownloadedPercentage(41); // still 19 of 48 pixels
    QCOMPARE(tile.progressLabel()->pixmap().cacheKey(), shown);
    app->setDownloadedPercentage(43); // 20 pixels
    QVERIFY(tile.progressLabel()->pixmap().cacheKey() != shown);

    // Completed: the strip goes.
    app->finishDownload("C:/Velmor/Apps/VEL100/");
    QVERIFY(tile.progressLabel()->isHidden());
    // Equal keys mean that the label shares the record's pixmap instead of holding a scaled or
    // repainted copy.
    QCOMPARE(tile.iconLabel()->pixmap().cacheKey(), app->icon()->cacheKey());
}

void TestThumbnailItem::pictureComposedOnce()
{
    auto app = localApp();
    const QPixmap *picture = app->icon();
    ThumbnailItem a(app.get(), 0, QSize(96, 84), nullptr);
    ThumbnailItem b(app.get(), 1, QSize(96, 76), nullptr);
    // Two tiles of different heights were built, and the record must still hand out the same
    // pixmap object instead of composing another.
    QCOMPARE(app->icon(), picture);
    // A late icon arrival shows the new picture.
    app->setIcon(":/res/01.png");
    app->refreshIcon();
    emit app->iconLoadedEvent();
    // The expected picture uses the same plain stretch to 48 by 48 as the tile; smooth scaling
    // would give other pixels and fail the exact comparison.
    const QImage expected =
        app->icon()->scaled(48, 48, Qt::IgnoreAspectRatio, Qt::FastTransformation).toImage();
    QCOMPARE(a.iconLabel()->pixmap().toImage(), expected);
    // A discarded tile no longer follows the record.
    b.discard();
    // Tile b was idle, so the discard took effect at once. The record changes its icon again, and
    // the unchanged key shows that b no longer reacts.
    const qint64 before = b.iconLabel()->pixmap().cacheKey();
    app->setIcon(":/res/04.png");
    app->refreshIcon();
    emit app->iconLoadedEvent();
    QCOMPARE(b.iconLabel()->pixmap().cacheKey(), before);
}

void TestThumbnailItem::focusLook()
{
    QWidget window;
    auto app = localApp();
    auto *tile = new ThumbnailItem(app.get(), 0, QSize(96, 84), &window);
    auto *other = new QWidget(&window);
    // Gives the focus a place to go, since the test has to see the tile lose it as well.
    other->setFocusPolicy(Qt::StrongFocus);
    other->move(100, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    tile->setFocus();
    QTRY_VERIFY(tile->hasFocus());
    QVERIFY(tile->titleLabel()->styleSheet().contains("khung-rating.png"));
    QVERIFY(tile->titleLabel()->styleSheet().contains("#f1592a"));
    other->setFocus();
    QTRY_VERIFY(!tile->hasFocus());
    QCOMPARE(tile->titleLabel()->styleSheet(),
             QStringLiteral("background-color:transparent;color:black"));
    QCOMPARE(tile->styleSheet(),
             QStringLiteral("background:none; QToolTip {background-color:white} "));
}

// A category tile is shorter than an app tile: its name sits at its bottom,
// inside it.
void TestThumbnailItem::categoryNameInsideShortTile()
{
    VelCategory category(QStringLiteral("5"), QStringLiteral("Productivity"), QString());
    ThumbnailItem tile(&category, 0, QSize(96, 72), nullptr);
    // The name is 24 high and ends with the tile: 72 - 24 = 48.
    QCOMPARE(tile.titleLabel()->geometry(), QRect(0, 48, 96, 24));
    QVERIFY(tile.rect().contains(tile.titleLabel()->geometry()));
}

namespace {
// The tile's own painting, over white.
QColor paintedCorner(ThumbnailItem *tile)
{
    QImage image(tile->size(), QImage::Format_ARGB32);
    // A new image holds undefined pixels, and a translucent colour needs a known ground to give a
    // predictable result.
    image.fill(Qt::white);
    // The window background flag is left out, so where the tile paints nothing the white stays
    // visible.
    tile->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // On an 84 high tile this is row 82, below the name label, which ends at 80, so the label's
    // own look does not affect the result.
    return image.pixelColor(2, tile->height() - 2);
}
} // namespace

// The application's rule for a focused tile paints its translucent grey.
void TestThumbnailItem::focusedTilePaintsGrey()
{
    QWidget window;
    window.setStyleSheet(VelStyle::loadStyleSheet());
    auto app = localApp();
    auto *tile = new ThumbnailItem(app.get(), 0, QSize(96, 84), &window);
    auto *other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    other->move(150, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The other widget takes the focus first, to get a reading of the tile without focus before
    // the one with it.
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(paintedCorner(tile), QColor(Qt::white));
    tile->setFocus();
    QTRY_VERIFY(tile->hasFocus());
    const QColor focused = paintedCorner(tile);
    // A range is used because the result is a blend with white: below 250 means something was
    // painted, above 180 that it is still translucent and not a solid dark fill.
    QVERIFY2(focused.red() < 250 && focused.red() > 180, qPrintable(focused.name()));
    other->setFocus();
    QTRY_VERIFY(!tile->hasFocus());
    QCOMPARE(paintedCorner(tile), QColor(Qt::white));
}

void TestThumbnailItem::dragItem()
{
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto app = localApp();
    auto *image = new DragItem(app.get(), QSize(96, 84), &window);
    image->show();
    QCOMPARE(image->index(), -1);
    QCOMPARE(image->size(), QSize(96, 84));
    QCOMPARE(image->styleSheet(), QStringLiteral("QWidget {background-color:transparent;}"));
    // The test does not set the focus itself, so the item has to take it. The window was made
    // active beforehand because focus would not arrive otherwise.
    QTRY_VERIFY(image->hasFocus());
}

QTEST_MAIN(TestThumbnailItem)
#include "tst_thumbnailitem.moc"
