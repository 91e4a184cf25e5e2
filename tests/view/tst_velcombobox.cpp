/*
 * Checks how VelComboBox reports its list opening and closing through expandState, and how the
 * open list is drawn under the application's style sheet. Each test shows a real window and waits
 * until it is exposed before opening the list. Opening and closing may take a few turns of the
 * event loop, so visibility is polled rather than read once.
 */
#include "view/velcombobox.h"

#include "app/velstyle.h"

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QtTest>

class TestVelComboBox : public QObject
{
    Q_OBJECT

private slots:
    void announcesPopupBeforeItOpens();
    void choosingAnItemAnnouncesClose();
    void openListTextIsDark();
};

// The application's rules draw the open list's entries in dark grey on its
// light background, not in the box's orange.
void TestVelComboBox::openListTextIsDark()
{
    QWidget window;
    // Set on the window, so the rules reach the box and its list by inheritance, as descendants.
    window.setStyleSheet(VelStyle::loadStyleSheet());
    auto *box = new VelComboBox(&window);
    box->setGeometry(10, 10, 98, 25);
    box->addItems({"All", "Purchased Apps", "Top rated"});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->setCurrentIndex(0);
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    // The entry that is not under the mouse nor current.
    const QRect row = box->view()->visualRect(box->model()->index(1, 0));
    const QImage picture = box->view()->viewport()->grab(row).toImage();
    box->hidePopup();
    // Looks for the lowest red value in the row. Orange text on a light background keeps red high
    // throughout, whereas dark grey text has pixels low in all three channels, so a minimum under
    // 100 shows that dark text was drawn.
    int darkest = 255;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            darkest = qMin(darkest, picture.pixelColor(x, y).red());
    }
    QVERIFY2(darkest < 100, qPrintable(QString::number(darkest)));
}

void TestVelComboBox::announcesPopupBeforeItOpens()
{
    // Declared first: closing the window may report once more.
    QList<bool> states;
    // Notes whether the list was already visible at the moment of each signal.
    QList<bool> openWhenAnnounced;
    QWidget window;
    auto *box = new VelComboBox(&window);
    box->addItems({"All", "Purchased Apps", "Top rated"});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    connect(box, &VelComboBox::expandState, this, [&](bool b) {
        states << b;
        openWhenAnnounced << box->view()->isVisible();
    });
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    QCOMPARE(states, QList<bool>{true});
    // Compared before hidePopup, while there is exactly one entry: the list must still be closed
    // when true is announced.
    QCOMPARE(openWhenAnnounced, QList<bool>{false});
    box->hidePopup();
    QTRY_VERIFY(!box->view()->isVisible());
    QCOMPARE(states, (QList<bool>{true, false}));
}

void TestVelComboBox::choosingAnItemAnnouncesClose()
{
    QWidget window;
    auto *box = new VelComboBox(&window);
    box->addItems({"All", "Purchased Apps", "Top rated"});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy states(box, &VelComboBox::expandState);
    // Unlike a change of the current index, activated is sent for a choice made by the user, so it
    // shows that the click reached the item.
    QSignalSpy activated(box, &QComboBox::activated);
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    QAbstractItemView *view = box->view();
    const QRect item = view->visualRect(view->model()->index(2, 0));
    // visualRect gives viewport coordinates, so the click has to go to the viewport and not to the
    // view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.first().first().toInt(), 2);
    // One signal for the opening and one for the closing; choosing an item must not announce the
    // close twice.
    QCOMPARE(states.count(), 2);
    QCOMPARE(states.last().first().toBool(), false);
}

QTEST_MAIN(TestVelComboBox)
#include "tst_velcombobox.moc"
