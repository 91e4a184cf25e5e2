/*
 * Exercises RatingBar on its own, with no page around it: how a rate turns into filled stars,
 * where the stars stand for a given size, and how a click turns into a rate. The pictures on the
 * star labels are compared pixel for pixel with pictures built here from the star resources.
 * Clicks are sent at fixed pixel positions, and a QSignalSpy or a counting lambda follows
 * rateChanged. A bar lives no longer than one test function, so no state passes from test to test.
 */
#include "store/ratingbar.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The comparison with the bar is exact, so size, scaling mode and format all matter here. Smooth
// scaling would give other edge pixels, and QImage does not treat images of different formats as
// equal.
QImage starImage(bool filled)
{
    return QPixmap(filled ? ":/res/star-1.png" : ":/res/star-2.png")
        .scaled(13, 13, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

bool showsStar(const RatingBar &bar, int i, bool filled)
{
    return bar.starLabel(i)->pixmap().toImage().convertToFormat(QImage::Format_ARGB32) ==
           starImage(filled);
}

} // namespace

class TestRatingBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void starsForRate_data();
    void starsForRate();
    void layout_data();
    void layout();
    void clickToRate_data();
    void clickToRate();
    void sameValueStillReported();
    void readOnlyIgnoresClicks();
    void clickDuringListenersIsIgnored();
    void starsAreDrawnWhereTheyStand();
};

void TestRatingBar::initTestCase()
{
    // The stars differ, or these tests would prove nothing.
    QVERIFY(!starImage(true).isNull());
    QVERIFY(starImage(true) != starImage(false));
}

// There are four stars for a scale up to 5, so a rate n fills n - 1 of them: 3 fills two, and both
// 0 and 1 fill none. Rates outside the scale are limited to no stars (-3) or four (9).
void TestRatingBar::starsForRate_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("filled");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 0;
    QTest::newRow("2") << 2 << 1;
    QTest::newRow("3") << 3 << 2;
    QTest::newRow("4") << 4 << 3;
    QTest::newRow("5") << 5 << 4;
    QTest::newRow("more") << 9 << 4;
    QTest::newRow("negative") << -3 << 0;
}

void TestRatingBar::starsForRate()
{
    QFETCH(int, rate);
    QFETCH(int, filled);
    RatingBar bar(rate);
    // The rate comes back as it was given, even 9 or -3; the limit applies to the filled stars.
    QCOMPARE(bar.rate(), rate);
    for (int i = 0; i < RatingBar::StarCount; ++i)
        QVERIFY2(showsStar(bar, i, i < filled), qPrintable(QString("star %1").arg(i)));
}

// The expected origin centres an area of 75 by 13 with integer division: width 96 gives (96 - 75)
// / 2 = 10. Division rounds toward zero, so width 70 gives -5 / 2 = -2 and height 10 gives -3 / 2
// = -1.
void TestRatingBar::layout_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("x0");
    QTest::addColumn<int>("y0");
    QTest::newRow("default") << 75 << 13 << 0 << 0;
    QTest::newRow("wider") << 95 << 13 << 10 << 0;
    QTest::newRow("tile") << 96 << 16 << 10 << 1;
    QTest::newRow("narrower") << 70 << 10 << -2 << -1;
}

void TestRatingBar::layout()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, x0);
    QFETCH(int, y0);
    RatingBar bar(3, width, height, nullptr, false);
    QCOMPARE(bar.size(), QSize(width, height));
    // The steps between stars are 18, 19 and 19 pixels, so one fixed step would not reproduce
    // these positions.
    const int offsets[] = {0, 18, 37, 56};
    for (int i = 0; i < RatingBar::StarCount; ++i)
        QCOMPARE(bar.starLabel(i)->geometry(), QRect(x0 + offsets[i], y0, 13, 13));
    // The stars keep the place they got from the constructor's size. Centring them anew would move
    // them 15 pixels to the right here.
    bar.resize(width + 30, height + 5);
    QCOMPARE(bar.starLabel(0)->pos(), QPoint(x0, y0));
}

// The rows stand in pairs on both sides of a boundary. In the default width a click gives 1 up to
// x 3, 2 from 4, 3 from 21, 4 from 39 and 5 from 57, so a small strip at the left edge is the way
// to rate 1.
void TestRatingBar::clickToRate_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("rate");
    const QList<QPair<int, int>> defaults{{0, 1},  {2, 1},  {3, 1},  {4, 2},  {20, 2}, {21, 3},
                                          {38, 3}, {39, 4}, {56, 4}, {57, 5}, {74, 5}};
    for (const auto &[x, rate] : defaults)
        QTest::addRow("default x %d", x) << 75 << x << rate;
    // Twenty pixels wider: everything ten to the right.
    const QList<QPair<int, int>> wider{{0, 1},  {13, 1}, {14, 2}, {30, 2}, {31, 3},
                                       {48, 3}, {49, 4}, {66, 4}, {67, 5}, {84, 5}};
    for (const auto &[x, rate] : wider)
        QTest::addRow("wider x %d", x) << 95 << x << rate;
    // Past the last star the rate stays on the scale.
    QTest::newRow("wider right edge") << 95 << 94 << 5;
    QTest::newRow("tile right edge") << 120 << 119 << 5;
}

void TestRatingBar::clickToRate()
{
    QFETCH(int, width);
    QFETCH(int, x);
    QFETCH(int, rate);
    RatingBar bar(0, width, 13, nullptr, true);
    QSignalSpy changed(&bar, &RatingBar::rateChanged);
    // The click lands at mid height, 6 of 13, so that x alone decides the rate.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(x, 6));
    QCOMPARE(bar.rate(), rate);
    QCOMPARE(changed.count(), 1);
    for (int i = 0; i < RatingBar::StarCount; ++i)
        QVERIFY(showsStar(bar, i, i < rate - 1));
}

void TestRatingBar::sameValueStillReported()
{
    RatingBar bar(5, nullptr, true);
    QSignalSpy changed(&bar, &RatingBar::rateChanged);
    // Both positions lie beyond 57 and give 5, the rate the bar already has. A signal sent just on
    // change would leave the count at 0.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(74, 6));
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(70, 6));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(bar.rate(), 5);
}

void TestRatingBar::readOnlyIgnoresClicks()
{
    // Without the last constructor argument the bar takes no clicks.
    RatingBar bar(3);
    QSignalSpy changed(&bar, &RatingBar::rateChanged);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(2, 6));
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(74, 6));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(bar.rate(), 3);
    // Rate 3 fills two stars, so stars 1 and 2 are the pair on either side of the boundary.
    QVERIFY(showsStar(bar, 1, true));
    QVERIFY(showsStar(bar, 2, false));
}

void TestRatingBar::clickDuringListenersIsIgnored()
{
    // The detail page waits for the service inside rateChanged; a click that
    // arrives meanwhile must not start a second rating.
    RatingBar bar(0, nullptr, true);
    int calls = 0;
    connect(&bar, &RatingBar::rateChanged, this, [&] {
        ++calls;
        // Just the first call clicks again, so the click at the end of the test is a plain one and
        // adds one call.
        if (calls == 1)
            QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(74, 6));
    });
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(21, 6));
    QCOMPARE(calls, 1);
    QCOMPARE(bar.rate(), 3);
    // Once the listeners have returned, the bar takes clicks again.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(74, 6));
    QCOMPARE(calls, 2);
    QCOMPARE(bar.rate(), 5);
}

void TestRatingBar::starsAreDrawnWhereTheyStand()
{
    RatingBar bar(3, 95, 13, nullptr, false);
    const QImage shot = bar.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage filled = starImage(true);
    const QImage empty = starImage(false);
    // These are the layout offsets 0, 18, 37 and 56 moved by the origin 10 of a bar 95 wide.
    const int xs[] = {10, 28, 47, 66};
    for (int i = 0; i < 4; ++i) {
        const QImage &star = i < 2 ? filled : empty;
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 13; ++x)
                if (qAlpha(star.pixel(x, y)) == 255)
                    QCOMPARE(shot.pixel(xs[i] + x, y), star.pixel(x, y));
    }
}

QTEST_MAIN(TestRatingBar)
#include "tst_ratingbar.moc"
