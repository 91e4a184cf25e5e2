/*
 * Checks that a backing store made before a window is shown also serves its first frame. The
 * store's pixel address is noted ahead of show() and compared once the window is exposed.
 */
#include "app/backingstorewarmup.h"

#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <QtTest>

namespace {
const QColor Fill(200, 30, 60);

class FilledWidget : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Fill); }
};

const uchar *storeMemory(QWidget &window)
{
    // Gives null when the paint device is not a QImage; the test stops on that, so two nulls never
    // count as a match.
    const auto *image = dynamic_cast<const QImage *>(window.backingStore()->paintDevice());
    return image ? image->constBits() : nullptr;
}
} // namespace

class TestBackingStoreWarmUp : public QObject
{
    Q_OBJECT

private slots:
    void firstFramePaintsIntoTheStoreMadeAhead();
};

// The store made before show() is the one the first frame is painted into,
// at the window's size, with the window's pixels.
void TestBackingStoreWarmUp::firstFramePaintsIntoTheStoreMadeAhead()
{
    FilledWidget window;
    window.resize(120, 80);
    BackingStoreWarmUp warmUp;
    warmUp.start(&window);
    QVERIFY(window.backingStore());
    QCOMPARE(window.backingStore()->size(), window.size());
    // Must be read before show(), since an equal address afterwards is the evidence that the
    // memory was kept.
    const uchar *madeAhead = storeMemory(window);
    QVERIFY(madeAhead);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    warmUp.wait();
    QCOMPARE(storeMemory(window), madeAhead);
    // The centre of the 120 by 80 window.
    QCOMPARE(window.grab().toImage().pixelColor(60, 40), Fill);
}

QTEST_MAIN(TestBackingStoreWarmUp)
#include "tst_backingstorewarmup.moc"
