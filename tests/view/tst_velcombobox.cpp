#include "view/velcombobox.h"

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QtTest>

class TestVelComboBox : public QObject
{
    Q_OBJECT

private slots:
    void announcesPopupBeforeItOpens();
    void choosingAnItemAnnouncesClose();
};

void TestVelComboBox::announcesPopupBeforeItOpens()
{
    // Declared first: closing the window may report once more.
    QList<bool> states;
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
    QSignalSpy activated(box, &QComboBox::activated);
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    QAbstractItemView *view = box->view();
    const QRect item = view->visualRect(view->model()->index(2, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.first().first().toInt(), 2);
    QCOMPARE(states.count(), 2);
    QCOMPARE(states.last().first().toBool(), false);
}

QTEST_MAIN(TestVelComboBox)
#include "tst_velcombobox.moc"
