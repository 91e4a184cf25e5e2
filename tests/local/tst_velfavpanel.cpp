/*
 * Exercises a horizontal strip of five app slots, in which the two end slots behave differently
 * from the three between them. Tests place tiles from throwaway records, then send mouse or key
 * events to the tiles and watch the strip's signals, flags and slot queries. End tiles run on a
 * single click and stay fixed, middle tiles can be dragged, and automatic adding fills the middle
 * slots alone. Removing a tile empties its slot at once, but the tile object goes later, when the
 * event loop runs.
 */
#include "local/thumbnailitem.h"
#include "local/velfavpanel.h"
#include "model/vellocalapp.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Owns the records for a test. The vector may move its unique_ptrs as it grows, but the records
// stay put, so pointers from make() remain valid until the Records object ends.
class Records
{
public:
    VelLocalApp *make(const QString &id)
    {
        m_apps.push_back(
            std::make_unique<VelLocalApp>(id, id, ":/res/01.png", "", "", "", "", -1, false));
        return m_apps.back().get();
    }

private:
    std::vector<std::unique_ptr<VelLocalApp>> m_apps;
};

} // namespace

class TestVelFavPanel : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void endSlotsRunOnOneClickAndNeverDrag();
    void middleSlotsDrag();
    void addAppUsesMiddleSlotsOnly();
    void placeOutsideIsRefused();
    void hitTest_data();
    void hitTest();
    void flags();
    void arrowKeys_data();
    void arrowKeys();
    void findApp();
};

void TestVelFavPanel::construction()
{
    VelFavPanel strip(5, nullptr);
    // Five slots of 96 pixels give the width of 480.
    QCOMPARE(strip.size(), QSize(480, 76));
    QCOMPARE(strip.slotCount(), 5);
    QCOMPARE(strip.styleSheet(), QStringLiteral("QWidget {background-color:transparent}"));
    QVERIFY(strip.isDragEnabled());
    // Slot 0 is empty here too, but the end slots are left out of the search, so the answer is 1.
    QCOMPARE(strip.firstEmptySlot(), 1);
    Records records;
    ThumbnailItem *tile = strip.placeApp(records.make("Store"), 0);
    QCOMPARE(tile->size(), QSize(96, 76));
    QCOMPARE(tile->index(), 0);
    QCOMPARE(tile->parentWidget(), &strip);
}

// Each end tile gets one plain click and then a press, move and release. The click alone may run
// the app, so two tiles give two execute signals and no drag starts.
void TestVelFavPanel::endSlotsRunOnOneClickAndNeverDrag()
{
    Records records;
    VelFavPanel strip(5, nullptr);
    strip.show();
    ThumbnailItem *store = strip.placeApp(records.make("Store"), 0);
    ThumbnailItem *cq = strip.placeApp(records.make("CQ"), 4);
    QSignalSpy executed(&strip, &VelFavPanel::execute);
    QSignalSpy started(&strip, &VelFavPanel::itemStartDragEvent);
    for (ThumbnailItem *tile : {store, cq}) {
        QVERIFY(tile->isSingleClickExecute());
        QVERIFY(!tile->isDragEnabled());
        QTest::mouseClick(tile, Qt::LeftButton);
        QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(tile, QPoint(30, 30));
        QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(30, 30));
        // The attempted drag must leave the tile showing in its slot.
        QVERIFY(!tile->isHidden());
    }
    QCOMPARE(executed.count(), 2);
    QCOMPARE(started.count(), 0);
    // Turning dragging on for the strip must not reach an end slot.
    strip.setDragEnabled(true);
    QVERIFY(!store->isDragEnabled());
}

void TestVelFavPanel::middleSlotsDrag()
{
    Records records;
    VelFavPanel strip(5, nullptr);
    strip.show();
    ThumbnailItem *fav = strip.placeApp(records.make("F"), 2);
    QVERIFY(fav->isDragEnabled());
    QVERIFY(!fav->isSingleClickExecute());
    QSignalSpy started(&strip, &VelFavPanel::itemStartDragEvent);
    QSignalSpy finished(&strip, &VelFavPanel::itemFinishDragEvent);
    QTest::mousePress(fav, Qt::LeftButton, {}, QPoint(5, 5));
    // A move of one pixel with the button down is enough to start a drag on a middle tile.
    QTest::mouseMove(fav, QPoint(6, 5));
    QTest::mouseRelease(fav, Qt::LeftButton, {}, QPoint(6, 5));
    QCOMPARE(started.count(), 1);
    QCOMPARE(finished.count(), 1);
}

// With slot 0 taken, three adds land in slots 1, 2 and 3. The strip then counts as full, and a
// fourth add returns null and changes nothing.
void TestVelFavPanel::addAppUsesMiddleSlotsOnly()
{
    Records records;
    VelFavPanel strip(5, nullptr);
    strip.placeApp(records.make("Store"), 0);
    QCOMPARE(strip.addApp(records.make("A"))->index(), 1);
    QCOMPARE(strip.addApp(records.make("B"))->index(), 2);
    QCOMPARE(strip.addApp(records.make("C"))->index(), 3);
    QVERIFY(strip.isFull());
    QCOMPARE(strip.firstEmptySlot(), -1);
    // Slot 4 is empty but belongs to CQ.
    QVERIFY(!strip.tileAt(4));
    QVERIFY(!strip.addApp(records.make("D")));
    QVERIFY(!strip.tileAt(4));

    // A QPointer turns null when its object is deleted, so it can tell an emptied slot from a
    // deleted tile. The slot must be free right after the discard; the tile may need event loop
    // turns.
    QPointer<ThumbnailItem> b = strip.tileAt(2);
    strip.discardAt(2);
    QVERIFY(!strip.tileAt(2));
    QCOMPARE(strip.firstEmptySlot(), 2);
    QTRY_VERIFY(!b);
}

void TestVelFavPanel::placeOutsideIsRefused()
{
    Records records;
    VelFavPanel strip(5, nullptr);
    QVERIFY(!strip.placeApp(records.make("A"), 5));
    QVERIFY(!strip.placeApp(records.make("A"), -1));
    QVERIFY(!strip.placeApp(nullptr, 1));
    // An index outside the strip is ignored when discarding and gives null when asking for the
    // app.
    strip.discardAt(7);
    QVERIFY(!strip.appAt(9));
}

// The slot is x / 96 and is reported even on a miss: 287 / 96 is 2 and 480 / 96 is 5. A result of
// 0 means a tile, -1 no tile there, and -2 a point above the strip. There is no lower limit on the
// point, so y = 500 still finds slot 3.
void TestVelFavPanel::hitTest_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("slot");
    // Store in 0, a favourite in 2, CQ in 4.
    QTest::newRow("store") << QPoint(10, 10) << 0 << 0;
    QTest::newRow("favourite") << QPoint(2 * 96 + 95, 70) << 0 << 2;
    QTest::newRow("empty slot") << QPoint(96, 10) << -1 << 1;
    QTest::newRow("below the strip still counts") << QPoint(300, 500) << -1 << 3;
    QTest::newRow("above") << QPoint(10, -1) << -2 << 0;
    QTest::newRow("right of the strip") << QPoint(480, 10) << -1 << 5;
    QTest::newRow("cq") << QPoint(479, 0) << 0 << 4;
}

void TestVelFavPanel::hitTest()
{
    QFETCH(QPoint, point);
    QFETCH(int, result);
    QFETCH(int, slot);
    Records records;
    VelFavPanel strip(5, nullptr);
    ThumbnailItem *tiles[5] = {};
    tiles[0] = strip.placeApp(records.make("Store"), 0);
    tiles[2] = strip.placeApp(records.make("F"), 2);
    tiles[4] = strip.placeApp(records.make("CQ"), 4);
    // Both outputs start with wrong values, so the test notices if a miss leaves the slot unset or
    // the old tile pointer in place.
    int s = -9;
    ThumbnailItem *tile = tiles[0];
    QCOMPARE(strip.hitTest(point, s, tile), result);
    QCOMPARE(s, slot);
    // The array is read on a hit only, which keeps slot 5 from indexing past its end.
    QCOMPARE(tile, result == 0 ? tiles[slot] : nullptr);
}

void TestVelFavPanel::flags()
{
    Records records;
    VelFavPanel strip(5, nullptr);
    ThumbnailItem *store = strip.placeApp(records.make("Store"), 0);
    ThumbnailItem *fav = strip.placeApp(records.make("F"), 1);
    strip.setDragEnabled(false);
    QVERIFY(!fav->isDragEnabled());
    // The strip remembers the flag, so a tile placed after the call is also fixed.
    QVERIFY(!strip.placeApp(records.make("G"), 2)->isDragEnabled());
    strip.setDragEnabled(true);
    QVERIFY(fav->isDragEnabled());
    // This setting belongs to a single slot, so the neighbour must stay executable.
    strip.setExecutable(0, false);
    QVERIFY(!store->isExecutable());
    QVERIFY(fav->isExecutable());
    strip.setExecutable(3, false); // empty slot: nothing happens
    strip.setTilesFocusable(false);
    QCOMPARE(store->focusPolicy(), Qt::NoFocus);
    QCOMPARE(fav->focusPolicy(), Qt::NoFocus);
    strip.setTilesFocusable(true);
    QCOMPARE(fav->focusPolicy(), Qt::WheelFocus);
}

// Left and right go to the nearest occupied slot in that direction, passing over gaps: from 0
// right, slot 1 is empty and 2 takes the focus. With nothing further on, focus stays and does not
// wrap round.
void TestVelFavPanel::arrowKeys_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    // Tiles in slots 0, 2 and 4.
    QTest::newRow("right skips the empty slot") << 0 << int(Qt::Key_Right) << 2;
    QTest::newRow("right to cq") << 2 << int(Qt::Key_Right) << 4;
    QTest::newRow("right at the end") << 4 << int(Qt::Key_Right) << 4;
    QTest::newRow("left") << 4 << int(Qt::Key_Left) << 2;
    QTest::newRow("left at the start") << 0 << int(Qt::Key_Left) << 0;
    QTest::newRow("down does nothing") << 2 << int(Qt::Key_Down) << 2;
}

void TestVelFavPanel::arrowKeys()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    Records records;
    VelFavPanel strip(5, nullptr);
    strip.placeApp(records.make("Store"), 0);
    strip.placeApp(records.make("F"), 2);
    strip.placeApp(records.make("CQ"), 4);
    strip.show();
    // Keyboard focus needs an active window, so the test waits before setting it.
    QVERIFY(QTest::qWaitForWindowActive(&strip));
    strip.tileAt(from)->setFocus();
    QTRY_VERIFY(strip.tileAt(from)->hasFocus());
    QTest::keyClick(strip.tileAt(from), Qt::Key(key));
    QTRY_COMPARE(QApplication::focusWidget(), strip.tileAt(to));
}

void TestVelFavPanel::findApp()
{
    Records records;
    VelFavPanel strip(5, nullptr);
    strip.placeApp(records.make("Store"), 0);
    strip.placeApp(records.make("F"), 3);
    // The slot is returned through the second argument, the success through the return value.
    int slot = -1;
    QVERIFY(strip.findApp("F", slot));
    QCOMPARE(slot, 3);
    QVERIFY(!strip.findApp("X", slot));
    QCOMPARE(strip.appAt(3)->id(), QStringLiteral("F"));
}

QTEST_MAIN(TestVelFavPanel)
#include "tst_velfavpanel.moc"
