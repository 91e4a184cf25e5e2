/*
 * Exercises a scrollable grid of app tiles, five columns wide in nearly every test. Cells are
 * numbered row by row, so index 7 is row 1, column 2. The tests cover how apps enter and leave
 * cells, how points and arrow keys map to cells, and how tile signals pass through the panel. The
 * last group covers apps added ahead of their tiles: the cell is taken at once, and the tile is
 * made when the panel is shown or a call needs it. Discarded tiles leave their cell immediately
 * but are deleted later by the event loop.
 */
#include "local/thumbnailitem.h"
#include "local/velpanel.h"
#include "model/vellocalapp.h"

#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Records live as long as a test; panels never own installed-app records.
class Records
{
public:
    // The returned pointer stays valid while further records are added, because the vector moves
    // its unique_ptrs and not the records.
    VelLocalApp *make(const QString &id)
    {
        m_apps.push_back(
            std::make_unique<VelLocalApp>(id, id, ":/res/04.png", "", "", "", "", 0, false));
        return m_apps.back().get();
    }

private:
    std::vector<std::unique_ptr<VelLocalApp>> m_apps;
};

} // namespace

class TestVelPanel : public QObject
{
    Q_OBJECT

private slots:
    void construction_data();
    void construction();
    void appendGrowsByARow();
    void placeInOccupiedCellDiscardsOldTile();
    void discardWaitsForPause();
    void outsideCellsAreRefused();
    void hitTest_data();
    void hitTest();
    void hitTestFollowsScrolling();
    void tilesLineUpWithCells();
    void arrowKeys_data();
    void arrowKeys();
    void findAndFirst();
    void focusAndDragFlags();
    void relaysTileSignals();
    void clearDeletesRecords();
    void laterAppsHaveCellsButNoTiles();
    void laterTilesAreMadeWhenNeeded_data();
    void laterTilesAreMadeWhenNeeded();
    void laterTilesAreMadeWhenShown();
    void laterRecordDeletedLeavesCellEmpty();
};

// The kind picks the row height. The inner area is five columns of 96 pixels wide and rows *
// height + 4 high: 3 * 84 + 4 = 256, 2 * 102 + 4 = 208, 2 * 72 + 4 = 148.
void TestVelPanel::construction_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<QSize>("inner");
    QTest::newRow("home page") << 3 << 0 << 84 << QSize(480, 256);
    QTest::newRow("local list") << 2 << 0 << 84 << QSize(480, 172);
    QTest::newRow("store apps") << 2 << 1 << 102 << QSize(480, 208);
    QTest::newRow("categories") << 2 << 2 << 72 << QSize(480, 148);
}

void TestVelPanel::construction()
{
    QFETCH(int, rows);
    QFETCH(int, kind);
    QFETCH(int, rowHeight);
    QFETCH(QSize, inner);
    VelPanel panel(rows, 5, kind, nullptr);
    QCOMPARE(panel.rowCount(), rows);
    QCOMPARE(panel.columnCount(), 5);
    QCOMPARE(panel.rowHeight(), rowHeight);
    QCOMPARE(panel.innerArea()->size(), inner);
    QCOMPARE(panel.frameShape(), QFrame::NoFrame);
    QVERIFY(panel.isDragEnabled());
    QCOMPARE(panel.firstEmptyIndex(), 0);
    QVERIFY(!panel.firstTile());

    Records records;
    // The tile takes the row height of its panel, so the same record would give a taller tile in a
    // panel of kind 1.
    ThumbnailItem *tile = panel.addApp(records.make("A"));
    QCOMPARE(tile->size(), QSize(96, rowHeight));
    QVERIFY(tile->isDragEnabled());
}

// Ten apps fill 2 rows of 5 and get indexes 0 to 9. A full panel does not refuse the next one: it
// adds a row, and the app lands in row 2, column 0 as index 10.
void TestVelPanel::appendGrowsByARow()
{
    Records records;
    VelPanel panel(2, 5, 0, nullptr);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(panel.addApp(records.make(QString::number(i)))->index(), i);
    QVERIFY(panel.isFull());
    QCOMPARE(panel.firstEmptyIndex(), -1);
    ThumbnailItem *eleventh = panel.addApp(records.make("10"));
    QVERIFY(eleventh);
    QCOMPARE(panel.rowCount(), 3);
    QCOMPARE(eleventh->index(), 10);
    QCOMPARE(panel.tileAt(2, 0), eleventh);
    QCOMPARE(panel.appAt(2, 0)->id(), QStringLiteral("10"));
    QCOMPARE(panel.innerArea()->height(), 3 * 84 + 4);
    // The new row still has four free cells, and the first of them is index 11.
    QCOMPARE(panel.firstEmptyIndex(), 11);
    QVERIFY(!panel.addApp(nullptr));
}

void TestVelPanel::placeInOccupiedCellDiscardsOldTile()
{
    Records records;
    VelPanel panel(3, 5, 0, nullptr);
    // The QPointer shows when the old tile is really deleted, which comes later than its
    // replacement.
    QPointer<ThumbnailItem> old = panel.placeApp(records.make("A"), 1, 2);
    QSignalSpy discarded(old.data(), &ThumbnailItem::finishDiscard);
    ThumbnailItem *now = panel.placeApp(records.make("B"), 1, 2);
    QCOMPARE(discarded.count(), 1);
    QCOMPARE(panel.tileAt(1, 2), now);
    // Row 1, column 2 gives 1 * 5 + 2 = 7.
    QCOMPARE(now->index(), 7);
    // Deleted after its finishDiscard, not inside it.
    QVERIFY(old);
    QVERIFY(old->isHidden());
    QTRY_VERIFY(!old);
}

// Running an app starts a short pause in its tile. A discard during the pause empties the cell and
// hides the tile at once, but finishDiscard and the deletion wait for the pause to end.
void TestVelPanel::discardWaitsForPause()
{
    Records records;
    VelPanel panel(3, 5, 0, nullptr);
    panel.show();
    QPointer<ThumbnailItem> tile = panel.placeApp(records.make("A"), 0, 0);
    QSignalSpy executed(&panel, &VelPanel::execute);
    // The spy is attached to the tile because the panel no longer lists it after the discard.
    QSignalSpy discarded(tile.data(), &ThumbnailItem::finishDiscard);
    QTest::mouseDClick(tile.data(), Qt::LeftButton);
    QCOMPARE(executed.count(), 1);
    panel.discardAt(0, 0);
    QVERIFY(!panel.tileAt(0, 0));
    QVERIFY(tile->isHidden());
    QCOMPARE(discarded.count(), 0); // still within its pause
    // The wait has to outlast the pause, so it gets a limit of 3000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(!tile, 3000);
}

void TestVelPanel::outsideCellsAreRefused()
{
    Records records;
    VelPanel panel(3, 5, 0, nullptr);
    // Placing at a given row never grows the panel, unlike adding at the end, so row 3 of rows 0
    // to 2 is refused.
    QVERIFY(!panel.placeApp(records.make("A"), 3, 0));
    QVERIFY(!panel.placeApp(records.make("A"), 0, 5));
    QVERIFY(!panel.placeApp(records.make("A"), -1, 0));
    QVERIFY(!panel.placeApp(nullptr, 0, 0));
    panel.discardAt(9, 9);
    QVERIFY(!panel.tileAt(-1, 0));
    QVERIFY(!panel.appAt(0, 7));
    QCOMPARE(panel.firstEmptyIndex(), 0);
}

// Result 0 is a tile, -1 an empty cell and -2 a point outside the grid; row and column are
// reported in all cases. They follow y / 84 and x / 96 with the fraction dropped towards zero: 383
// / 96 is 3 and 167 / 84 is 1. That is why -50 still gives row 0 and -95 column 0, while -96 gives
// column -1.
void TestVelPanel::hitTest_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // Tiles at (0,0) and (1,3) of a 3 x 5 page.
    QTest::newRow("tile") << QPoint(10, 10) << 0 << 0 << 0;
    QTest::newRow("tile far corner") << QPoint(383, 167) << 0 << 1 << 3;
    QTest::newRow("empty cell") << QPoint(100, 10) << -1 << 0 << 1;
    QTest::newRow("last cell") << QPoint(479, 251) << -1 << 2 << 4;
    // The inner area is 256 high but the cells end at 3 * 84 = 252, so the 4 pixels left over
    // belong to no row.
    QTest::newRow("below last row") << QPoint(10, 252) << -2 << 3 << 0;
    QTest::newRow("right of last column") << QPoint(480, 10) << -2 << 0 << 5;
    QTest::newRow("just above counts as row 0") << QPoint(10, -50) << 0 << 0 << 0;
    QTest::newRow("just left counts as column 0") << QPoint(-95, 10) << 0 << 0 << 0;
    QTest::newRow("a cell to the left") << QPoint(-96, 10) << -2 << 0 << -1;
}

void TestVelPanel::hitTest()
{
    QFETCH(QPoint, point);
    QFETCH(int, result);
    QFETCH(int, row);
    QFETCH(int, column);
    Records records;
    VelPanel panel(3, 5, 0, nullptr);
    panel.resize(516, 270);
    ThumbnailItem *a = panel.placeApp(records.make("A"), 0, 0);
    ThumbnailItem *b = panel.placeApp(records.make("B"), 1, 3);
    // Starting values that no row expects show that both outputs are written on a miss as well.
    // The tile pointer starts at a real tile to show that it is reset to null.
    int r = 99;
    int c = 99;
    ThumbnailItem *tile = a;
    QCOMPARE(panel.hitTest(point, r, c, tile), result);
    QCOMPARE(r, row);
    QCOMPARE(c, column);
    QCOMPARE(tile, result == 0 ? (row == 0 ? a : b) : nullptr);
}

// Points are given in panel coordinates, so the scroll offset has to be added before a row is
// worked out. After scrolling by one row, y = 10 means 94 inside, which is row 1, and y = 180
// means 264, which is row 3.
void TestVelPanel::hitTestFollowsScrolling()
{
    Records records;
    VelPanel panel(3, 5, 0, nullptr);
    panel.resize(516, 270);
    // Twenty-five apps need 5 rows, 5 * 84 + 4 = 424 pixels, which is more than the panel's 270
    // and leaves room to scroll.
    for (int i = 0; i < 25; ++i)
        panel.addApp(records.make(QString::number(i)));
    QCOMPARE(panel.rowCount(), 5);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.verticalScrollBar()->setValue(84);
    QCOMPARE(panel.innerArea()->y(), -84);
    int r = 0;
    int c = 0;
    ThumbnailItem *tile = nullptr;
    QCOMPARE(panel.hitTest(QPoint(10, 10), r, c, tile), 0);
    QCOMPARE(r, 1);
    QCOMPARE(tile, panel.tileAt(1, 0));
    QCOMPARE(panel.hitTest(QPoint(10, 180), r, c, tile), 0);
    QCOMPARE(r, 3);
}

void TestVelPanel::tilesLineUpWithCells()
{
    Records records;
    VelPanel panel(3, 5, 0, nullptr);
    panel.resize(516, 270);
    for (int i = 0; i < 15; ++i)
        panel.addApp(records.make(QString::number(i)));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    for (int i = 0; i < 15; ++i) {
        ThumbnailItem *tile = panel.tileAt(i / 5, i % 5);
        // Retried, since the tiles may get their final size only after some event loop turns.
        QTRY_COMPARE(tile->size(), QSize(96, 84));
        // Both corners of every tile hit its own cell.
        for (QPoint corner : {tile->geometry().topLeft(), tile->geometry().bottomRight()}) {
            // QRect::bottomRight is the last pixel inside, so the first tile is tested at (0, 0)
            // and (95, 83). Any gap or shift between tiles and cells would make one of the corners
            // miss.
            int r = -1;
            int c = -1;
            ThumbnailItem *hit = nullptr;
            QCOMPARE(panel.hitTest(panel.innerArea()->mapTo(&panel, corner), r, c, hit), 0);
            QCOMPARE(hit, tile);
        }
    }
}

// Left and right step through the indexes one at a time, up and down five at a time, until an
// occupied cell is found. If the steps leave the grid first, focus stays where it was.
void TestVelPanel::arrowKeys_data()
{
    QTest::addColumn<QList<int>>("occupied");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    const QList<int> corners{0, 12};
    // Cells 1 to 11 are empty, so the search runs on through the following rows to 12.
    QTest::newRow("right skips empty cells") << corners << 0 << int(Qt::Key_Right) << 12;
    // Going down from 0 tries 5 and 10 alone; the tile at 12 is in another column.
    QTest::newRow("down finds nothing") << corners << 0 << int(Qt::Key_Down) << 0;
    QTest::newRow("left skips back") << corners << 12 << int(Qt::Key_Left) << 0;
    QTest::newRow("up finds nothing") << corners << 12 << int(Qt::Key_Up) << 12;
    const QList<int> column{1, 11};
    // From 1 the search passes the empty cell 6 and reaches 11.
    QTest::newRow("down over an empty row") << column << 1 << int(Qt::Key_Down) << 11;
    QTest::newRow("up over an empty row") << column << 11 << int(Qt::Key_Up) << 1;
    const QList<int> full{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    // Right from the end of a row carries on at the start of the next one, from 4 to 5.
    QTest::newRow("no wrap at the right") << full << 4 << int(Qt::Key_Right) << 5;
    QTest::newRow("last cell stays") << full << 14 << int(Qt::Key_Right) << 14;
    QTest::newRow("first cell stays") << full << 0 << int(Qt::Key_Left) << 0;
    QTest::newRow("up") << full << 7 << int(Qt::Key_Up) << 2;
    QTest::newRow("down") << full << 7 << int(Qt::Key_Down) << 12;
    QTest::newRow("bottom row stays") << full << 12 << int(Qt::Key_Down) << 12;
    QTest::newRow("other key") << full << 7 << int(Qt::Key_A) << 7;
}

void TestVelPanel::arrowKeys()
{
    QFETCH(QList<int>, occupied);
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    Records records;
    VelPanel panel(3, 5, 0, nullptr);
    panel.resize(516, 270);
    for (int i : occupied)
        panel.placeApp(records.make(QString::number(i)), i / 5, i % 5);
    panel.show();
    // A widget gets keyboard focus only in an active window, so an earlier setFocus might not take
    // effect.
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    ThumbnailItem *start = panel.tileAt(from / 5, from % 5);
    start->setFocus();
    QTRY_VERIFY(start->hasFocus());
    QTest::keyClick(start, Qt::Key(key));
    ThumbnailItem *expected = panel.tileAt(to / 5, to % 5);
    QTRY_COMPARE(QApplication::focusWidget(), expected);
}

void TestVelPanel::findAndFirst()
{
    Records records;
    VelPanel panel(3, 5, 0, nullptr);
    panel.placeApp(records.make("A"), 2, 1);
    panel.placeApp(records.make("B"), 0, 3);
    // The same id sits in cells 11 and 4. The search goes by cell order and not by order of
    // placing, so it must report cell 4, which is row 0, column 4.
    panel.placeApp(records.make("A"), 0, 4);
    int r = -1;
    int c = -1;
    QVERIFY(panel.findApp("A", r, c));
    // Packing column and row into a QPoint compares both at once.
    QCOMPARE(QPoint(c, r), QPoint(4, 0));
    QVERIFY(!panel.findApp("Z", r, c));
    QCOMPARE(panel.firstTile(), panel.tileAt(0, 3));
    QCOMPARE(panel.firstEmptyIndex(), 0);
}

void TestVelPanel::focusAndDragFlags()
{
    Records records;
    VelPanel panel(3, 5, 0, nullptr);
    ThumbnailItem *a = panel.addApp(records.make("A"));
    ThumbnailItem *b = panel.addApp(records.make("B"));
    panel.setTilesFocusable(false);
    QCOMPARE(a->focusPolicy(), Qt::NoFocus);
    QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    panel.setTilesFocusable(true);
    QCOMPARE(a->focusPolicy(), Qt::WheelFocus);
    panel.setDragEnabled(false);
    QVERIFY(!a->isDragEnabled());
    QVERIFY(!b->isDragEnabled());
    // The drag flag is kept by the panel and given to tiles added afterwards.
    QVERIFY(!panel.addApp(records.make("C"))->isDragEnabled());
}

void TestVelPanel::relaysTileSignals()
{
    Records records;
    VelPanel panel(3, 5, 0, nullptr);
    VelLocalApp *app = records.make("A");
    panel.show();
    ThumbnailItem *tile = panel.placeApp(app, 0, 1);
    QSignalSpy executed(&panel, &VelPanel::execute);
    QSignalSpy started(&panel, &VelPanel::itemStartDragEvent);
    QSignalSpy moved(&panel, &VelPanel::itemMoveDragEvent);
    QSignalSpy finished(&panel, &VelPanel::itemFinishDragEvent);
    // The Return key runs the app just as a double click does, and the signal carries the record
    // itself.
    QTest::keyClick(tile, Qt::Key_Return);
    QCOMPARE(executed.count(), 1);
    QCOMPARE(executed.first().first().value<VelApp *>(), app);

    QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(5, 6));
    // The first move starts the drag and is not reported as a move; the second one is, so there is
    // one signal of each kind.
    QTest::mouseMove(tile, QPoint(6, 6));
    QTest::mouseMove(tile, QPoint(20, 6));
    QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(20, 6));
    QCOMPARE(started.count(), 1);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).value<ThumbnailItem *>(), tile);
    // The finish signal carries the point inside the tile where the button went down, (5, 6), and
    // not the release point (20, 6).
    QCOMPARE(finished.first().at(1).toPoint(), QPoint(5, 6));
}

// Here clear() deletes the records along with the tiles. They are made with plain new for that
// reason: a Records object would delete them a second time.
void TestVelPanel::clearDeletesRecords()
{
    VelPanel panel(2, 5, 1, nullptr);
    QPointer<VelApp> a = new VelLocalApp("A", "A", "", "", "", "", "", 0, false);
    QPointer<VelApp> b = new VelLocalApp("B", "B", "", "", "", "", "", 0, false);
    QPointer<ThumbnailItem> ta = panel.addApp(a);
    panel.addApp(b);
    panel.addApp(a); // the same record twice is deleted once
    panel.clear();
    // The records are gone as soon as clear() returns, while the tile checked below may take until
    // the event loop runs.
    QVERIFY(!a);
    QVERIFY(!b);
    QVERIFY(!panel.firstTile());
    QCOMPARE(panel.firstEmptyIndex(), 0);
    QTRY_VERIFY(!ta);
}

// Tiles of a page not yet shown are made later; the cells count them at once.
void TestVelPanel::laterAppsHaveCellsButNoTiles()
{
    Records records;
    // Two cells for three apps: the third adds a row even though no tile exists, and goes to row
    // 1, column 0. The next free index is then 3.
    VelPanel panel(1, 2, 0, nullptr);
    VelApp *a = records.make("A");
    VelApp *b = records.make("B");
    VelApp *c = records.make("C");
    panel.addAppLater(a);
    panel.addAppLater(b);
    panel.addAppLater(c);
    QVERIFY(panel.hasPendingTiles());
    QVERIFY(panel.findChildren<ThumbnailItem *>().isEmpty());
    QCOMPARE(panel.rowCount(), 2);
    QCOMPARE(panel.appAt(0, 1), b);
    QCOMPARE(panel.appAt(1, 0), c);
    QCOMPARE(panel.firstEmptyIndex(), 3);
    int row = -1;
    int column = -1;
    QVERIFY(panel.findApp("C", row, column));
    QCOMPARE(QPoint(column, row), QPoint(0, 1));
    // Checked again because asking for apps, the free index or an id must not create tiles.
    QVERIFY(panel.findChildren<ThumbnailItem *>().isEmpty());
}

// Each row names one call that has to turn the waiting apps into tiles.
void TestVelPanel::laterTilesAreMadeWhenNeeded_data()
{
    QTest::addColumn<QString>("use");
    QTest::newRow("tileAt") << "tileAt";
    QTest::newRow("firstTile") << "firstTile";
    QTest::newRow("hitTest") << "hitTest";
    QTest::newRow("placeApp") << "placeApp";
    QTest::newRow("discardAt") << "discardAt";
    QTest::newRow("addApp") << "addApp";
}

void TestVelPanel::laterTilesAreMadeWhenNeeded()
{
    QFETCH(QString, use);
    Records records;
    VelPanel panel(1, 5, 0, nullptr);
    VelApp *a = records.make("A");
    VelApp *b = records.make("B");
    // Set before any tile exists, so the late tiles have to pick the flag up when they are made.
    panel.setDragEnabled(false);
    panel.addAppLater(a);
    panel.addAppLater(b);
    if (use == "tileAt") {
        QVERIFY(panel.tileAt(0, 1));
    } else if (use == "firstTile") {
        QVERIFY(panel.firstTile());
    } else if (use == "hitTest") {
        int r = -1;
        int c = -1;
        ThumbnailItem *hit = nullptr;
        // x = 100 lies in column 1, so the hit depends on the tile of the second app having been
        // made in time.
        QCOMPARE(panel.hitTest(QPoint(100, 10), r, c, hit), int(VelPanel::HitTile));
    } else if (use == "placeApp") {
        // The target is a free third cell, yet the call must also make the tiles waiting in cells
        // 0 and 1.
        QVERIFY(panel.placeApp(records.make("C"), 0, 2));
    } else if (use == "discardAt") {
        panel.discardAt(0, 0);
    } else {
        QCOMPARE(panel.addApp(records.make("C"))->index(), 2);
    }
    // This has to come before tileAt below, which would make the tiles itself and hide a failure.
    QVERIFY(!panel.hasPendingTiles());
    ThumbnailItem *second = panel.tileAt(0, 1);
    QVERIFY(second);
    QCOMPARE(second->app(), b);
    QCOMPARE(second->index(), 1);
    QVERIFY(!second->isDragEnabled());
    // After a discard of cell 0 its app is gone, but the second app keeps index 1: cells do not
    // move up.
    QCOMPARE(panel.appAt(0, 0), use == "discardAt" ? nullptr : a);
}

void TestVelPanel::laterTilesAreMadeWhenShown()
{
    Records records;
    QWidget window;
    window.resize(516, 270);
    VelPanel *panel = new VelPanel(3, 5, 0, &window);
    panel->resize(516, 270);
    // An explicit hide keeps the panel hidden when its parent is shown, so the apps can be added
    // while it is out of sight.
    panel->hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (int i = 0; i < 7; ++i)
        panel->addAppLater(records.make(QString::number(i)));
    QVERIFY(panel->findChildren<ThumbnailItem *>().isEmpty());
    // The parent is already visible, so this call shows the panel directly, and the tiles are
    // looked up with no event processing in between.
    panel->show();
    const QList<ThumbnailItem *> tiles = panel->findChildren<ThumbnailItem *>();
    QCOMPARE(tiles.size(), 7);
    // In place at once, before the next turn of the event loop.
    for (ThumbnailItem *tile : tiles) {
        QVERIFY(tile->isVisible());
        // Tile 6 belongs at column 1, row 1, which is (96, 84).
        QCOMPARE(tile->pos(), QPoint((tile->index() % 5) * 96, (tile->index() / 5) * 84));
    }
}

// A record may be deleted while its tile is still waiting. The cell must then count as free again,
// and asking for its tile gives null instead of making one from a dead pointer.
void TestVelPanel::laterRecordDeletedLeavesCellEmpty()
{
    VelPanel panel(1, 5, 0, nullptr);
    auto *gone = new VelLocalApp("A", "A", "", "", "", "", "", 0, false);
    panel.addAppLater(gone);
    delete gone;
    QVERIFY(!panel.appAt(0, 0));
    QCOMPARE(panel.firstEmptyIndex(), 0);
    QVERIFY(!panel.tileAt(0, 0));
}

QTEST_MAIN(TestVelPanel)
#include "tst_velpanel.moc"
