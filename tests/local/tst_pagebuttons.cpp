/*
 * Drives a row of page buttons, and one button by itself, with simulated mouse clicks and checks
 * size, position, selection and emitted page numbers. Selection is judged from the icon's pixels
 * together with the button's flag, in one helper that the cases share. That helper depends on two
 * pictures that must differ, which is checked once before the cases run. The cases build their
 * widgets on the stack, so none relies on what another left behind.
 */
#include "local/pagebutton.h"
#include "local/pagebuttons.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {

QImage picture(const char *path)
{
    // Images of different pixel formats compare as unequal even when they look the same, so both
    // sides of a comparison are brought to ARGB32 first.
    return QPixmap(path).toImage().convertToFormat(QImage::Format_ARGB32);
}

bool looksSelected(PageButton *b)
{
    const QImage shown =
        b->icon().pixmap(b->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage orange = picture(":/res/nut-3.png");
    const QImage dark = picture(":/res/nut-4.png");
    if (shown == orange && b->isSelected())
        return true;
    if (shown == dark && !b->isSelected())
        return false;
    qWarning("button %d shows a picture that does not match its flag", b->page());
    return !b->isSelected(); // a mismatch fails either way
}

} // namespace

class TestPageButtons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void buttonLook();
    void rowSizesAndPositions_data();
    void rowSizesAndPositions();
    void clickSelectsAndEmits();
    void clickOnCurrentEmitsAgain();
    void setCurrentButtonDoesNotEmit();
    void rebuildKeepsEnabledSetting();
    void emptyRow();
    void rebuildFromInsideAClick();
};

void TestPageButtons::initTestCase()
{
    // If the resources were not built in, both pictures would be null images and compare equal,
    // and the look checks would mean nothing. A failure here makes Qt Test skip the remaining
    // cases.
    QVERIFY(picture(":/res/nut-3.png") != picture(":/res/nut-4.png"));
}

void TestPageButtons::buttonLook()
{
    PageButton b(4, false, nullptr);
    QCOMPARE(b.size(), QSize(15, 6));
    QVERIFY(b.isFlat());
    QVERIFY(b.text().isEmpty());
    QCOMPARE(b.focusPolicy(), Qt::NoFocus);
    QVERIFY(!looksSelected(&b));
    b.setSelected(true);
    QVERIFY(looksSelected(&b));
    QSignalSpy clicked(&b, &PageButton::pageClicked);
    QTest::mouseClick(&b, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().toInt(), 4);
}

void TestPageButtons::rowSizesAndPositions_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("width");
    QTest::newRow("1") << 1 << 15;
    QTest::newRow("3") << 3 << 49;
    // Buttons are 15 wide and start 17 apart, with no gap after the last one: 17 * 30 - 2 = 508,
    // and likewise 17 * 3 - 2 = 49.
    QTest::newRow("30") << 30 << 508;
}

void TestPageButtons::rowSizesAndPositions()
{
    QFETCH(int, count);
    QFETCH(int, width);
    PageButtons row(count, nullptr);
    QCOMPARE(row.size(), QSize(width, 6));
    QCOMPARE(row.buttonCount(), count);
    QCOMPARE(row.currentButton(), 0);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(row.button(i)->geometry(), QRect(17 * i, 0, 15, 6));
        QCOMPARE(row.button(i)->page(), i);
        QCOMPARE(looksSelected(row.button(i)), i == 0);
    }
    // Counting the children as well as asking the row shows that it holds no surplus button
    // outside its own list.
    QCOMPARE(row.findChildren<PageButton *>().size(), count);
}

void TestPageButtons::clickSelectsAndEmits()
{
    PageButtons row(3, nullptr);
    QSignalSpy clicked(&row, &PageButtons::pageClicked);
    QTest::mouseClick(row.button(1), Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().toInt(), 1);
    QCOMPARE(row.currentButton(), 1);
    QVERIFY(!looksSelected(row.button(0)));
    QVERIFY(looksSelected(row.button(1)));
    QVERIFY(!looksSelected(row.button(2)));
}

void TestPageButtons::clickOnCurrentEmitsAgain()
{
    PageButtons row(3, nullptr);
    QSignalSpy clicked(&row, &PageButtons::pageClicked);
    QTest::mouseClick(row.button(0), Qt::LeftButton);
    QTest::mouseClick(row.button(0), Qt::LeftButton);
    QCOMPARE(clicked.count(), 2);
    QVERIFY(looksSelected(row.button(0)));
}

void TestPageButtons::setCurrentButtonDoesNotEmit()
{
    PageButtons row(3, nullptr);
    QSignalSpy clicked(&row, &PageButtons::pageClicked);
    row.setCurrentButton(2);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(row.currentButton(), 2);
    QVERIFY(looksSelected(row.button(2)));
    QVERIFY(!looksSelected(row.button(0)));
    row.setCurrentButton(7); // no such page: nothing changes
    QCOMPARE(row.currentButton(), 2);
}

void TestPageButtons::rebuildKeepsEnabledSetting()
{
    PageButtons row(3, nullptr);
    row.setCurrentButton(2);
    row.setButtonsEnabled(false);
    QVERIFY(!row.button(0)->isEnabled());
    row.setButtonCount(5);
    QCOMPARE(row.buttonCount(), 5);
    // 17 * 5 - 2 = 83. The rebuild puts the selection back from 2 to 0, while the disabled state
    // carries over to the new buttons.
    QCOMPARE(row.size(), QSize(83, 6));
    QCOMPARE(row.currentButton(), 0);
    for (int i = 0; i < 5; ++i) {
        QVERIFY(!row.button(i)->isEnabled());
        QCOMPARE(looksSelected(row.button(i)), i == 0);
    }
    // Checked without returning to the event loop: the three old buttons must no longer be
    // children of the row when setButtonCount returns.
    QCOMPARE(row.findChildren<PageButton *>().size(), 5);
    row.setButtonsEnabled(true);
    QVERIFY(row.button(4)->isEnabled());
}

void TestPageButtons::emptyRow()
{
    PageButtons row(3, nullptr);
    row.setButtonCount(0);
    QCOMPARE(row.buttonCount(), 0);
    QVERIFY(row.findChildren<PageButton *>().isEmpty());
    QCOMPARE(row.width(), 0);
    row.setCurrentButton(0);
    // Called directly because no button is left to click. There is nothing to compare afterwards;
    // the case passes if both calls cope with an empty row.
    row.pageButtonClicked(0); // nothing to select, nothing to report
}

void TestPageButtons::rebuildFromInsideAClick()
{
    // A page switch fits the row to the new page while the click is still
    // being reported by the old button.
    PageButtons row(3, nullptr);
    // Sender and receiver live in the same thread, so the lambda runs inside the emit, before the
    // clicked button has finished handling its mouse release.
    connect(&row, &PageButtons::pageClicked, this, [&row](int) { row.setButtonCount(30); });
    QPointer<PageButton> old = row.button(1);
    QTest::mouseClick(row.button(1), Qt::LeftButton);
    QCOMPARE(row.buttonCount(), 30);
    // The rebuild's reset to page 0 must win over the click on page 1 that set it off.
    QCOMPARE(row.currentButton(), 0);
    // The old button may be destroyed later from the event loop, so this waits for the guarded
    // pointer to become null instead of testing it at once.
    QTRY_VERIFY(!old);
    QCOMPARE(row.findChildren<PageButton *>().size(), 30);
}

QTEST_MAIN(TestPageButtons)
#include "tst_pagebuttons.moc"
