/*
 * Checks the message box in two ways: its fixed layout, read from its child widgets by object
 * name, and its answers, read from what exec() returns. exec() blocks in its own event loop, so
 * whatever is to answer the box must be set up before the call: a MessageBoxAnswerer in most
 * tests, a timer for the Enter key. Button sets are given as bit masks, and closing the box
 * without choosing a button gives Closed.
 */
#include "app/velmessagebox.h"
#include "messageboxanswerer.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TestVelMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void buttonRow_data();
    void buttonRow();
    void answers_data();
    void answers();
    void crossAndEscapeGiveClosed_data();
    void crossAndEscapeGiveClosed();
    void enterPressesTheFirstButton_data();
    void enterPressesTheFirstButton();
    void longTextWrapsInsideFixedBox();
    void fixedGeometry();
    void dragWithLeftButtonOnly();
    void nullParentIsTopLevel();
};

namespace {
// The cross is a push button too, so it is left out by name. The result is in child order, which
// the layout test compares with the order on screen.
QList<QPushButton *> answerButtons(const VelMessageBox &box)
{
    QList<QPushButton *> buttons;
    const auto all = box.findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (QPushButton *button : all)
        if (button->objectName() != QLatin1String("closeButton"))
            buttons.append(button);
    return buttons;
}
} // namespace

void TestVelMessageBox::buttonRow_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("texts");
    // Left edges of the buttons. Each is 54 wide with a gap of 10, and the row is centred in the
    // box of 300: two buttons take 118, which leaves 182, so the first starts at 91 and the second
    // 64 further on, at 155.
    QTest::addColumn<QList<int>>("xs");

    QTest::newRow("none") << 0 << QStringList() << QList<int>();
    QTest::newRow("ok") << 1 << QStringList{"OK"} << QList<int>{123};
    // The masks are OK 1, Cancel 2, Yes 4 and No 8, so 12 is Yes with No. On screen the order is
    // Yes, OK, No, Cancel, whatever the order of the bits.
    QTest::newRow("yes-no") << 12 << QStringList{"Yes", "No"} << QList<int>{91, 155};
    QTest::newRow("all") << 15 << QStringList{"Yes", "OK", "No", "Cancel"}
                         << QList<int>{27, 91, 155, 219};
    QTest::newRow("ok-cancel-no") << 11 << QStringList{"OK", "No", "Cancel"}
                                  << QList<int>{59, 123, 187};
}

void TestVelMessageBox::buttonRow()
{
    QFETCH(int, buttons);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, xs);

    VelMessageBox box(QStringLiteral("Question?"), buttons, nullptr);
    const QList<QPushButton *> row = answerButtons(box);
    // Compared first, because the loop below uses the same index in all three lists.
    QCOMPARE(row.size(), texts.size());
    for (int i = 0; i < row.size(); ++i) {
        QCOMPARE(row.at(i)->text(), texts.at(i));
        QCOMPARE(row.at(i)->geometry(), QRect(xs.at(i), 104, 54, 24));
        QVERIFY(row.at(i)->isFlat());
    }
    const auto *cross = box.findChild<QPushButton *>(QStringLiteral("closeButton"));
    QVERIFY(cross);
    QCOMPARE(cross->geometry(), QRect(280, 7, 14, 16));
    QVERIFY(cross->text().isEmpty());
}

void TestVelMessageBox::answers_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("choice");

    QTest::newRow("ok") << 1 << int(VelMessageBox::Ok);
    QTest::newRow("yes") << 12 << int(VelMessageBox::Yes);
    QTest::newRow("no") << 12 << int(VelMessageBox::No);
    QTest::newRow("cancel of all") << 15 << int(VelMessageBox::Cancel);
    QTest::newRow("ok of all") << 15 << int(VelMessageBox::Ok);
}

void TestVelMessageBox::answers()
{
    QFETCH(int, buttons);
    QFETCH(int, choice);

    QWidget parent;
    parent.show();
    // Must exist before exec() is entered, since nothing after that call runs until the box is
    // closed.
    MessageBoxAnswerer answerer(choice);
    VelMessageBox box(QStringLiteral("Do you want to stop them?"), buttons, &parent);
    QCOMPARE(box.exec(), choice);
    // Exactly one answer: the box was answered once, and no second one was opened.
    QCOMPARE(answerer.answered(), 1);
    QVERIFY(!answerer.buttonMissing());
    QCOMPARE(answerer.text(), QStringLiteral("Do you want to stop them?"));
}

void TestVelMessageBox::crossAndEscapeGiveClosed_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("escape");

    // The set without buttons is included because the cross and Escape are then the only ways out.
    for (int buttons : {0, 1, 12, 15}) {
        const QByteArray set = QByteArray::number(buttons);
        QTest::newRow("cross " + set) << buttons << false;
        QTest::newRow("escape " + set) << buttons << true;
    }
}

void TestVelMessageBox::crossAndEscapeGiveClosed()
{
    QFETCH(int, buttons);
    QFETCH(bool, escape);

    // Both functions hand over a new object, which the pointer keeps alive through exec() and then
    // deletes.
    std::unique_ptr<MessageBoxAnswerer> answerer(escape ? MessageBoxAnswerer::escape()
                                                        : MessageBoxAnswerer::cross());
    VelMessageBox box(QStringLiteral("Closing"), buttons, nullptr);
    QCOMPARE(box.exec(), int(VelMessageBox::Closed));
    QCOMPARE(answerer->answered(), 1);
}

void TestVelMessageBox::enterPressesTheFirstButton_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("result");

    QTest::newRow("yes-no") << 12 << int(VelMessageBox::Yes);
    QTest::newRow("ok") << 1 << int(VelMessageBox::Ok);
    // 10 is No with Cancel. No stands first in the row, so Enter must choose it when there is
    // neither Yes nor OK.
    QTest::newRow("no-cancel") << 10 << int(VelMessageBox::No);
}

void TestVelMessageBox::enterPressesTheFirstButton()
{
    QFETCH(int, buttons);
    QFETCH(int, result);

    VelMessageBox box(QStringLiteral("Enter"), buttons, nullptr);
    // Fires once exec() runs its event loop. The box must be active before the key is sent, as
    // there may be no focus widget until then. A failed check in here leaves the lambda alone and
    // does not close the box.
    QTimer::singleShot(0, &box, [&box] {
        QVERIFY(QTest::qWaitForWindowActive(&box));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QCOMPARE(box.exec(), result);
}

void TestVelMessageBox::longTextWrapsInsideFixedBox()
{
    QString text;
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    VelMessageBox box(text, VelMessageBox::Ok, nullptr);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    const auto *label = box.findChild<QLabel *>(QStringLiteral("messageLabel"));
    QVERIFY(label);
    QVERIFY(label->wordWrap());
    QCOMPARE(label->text(), text);
    QCOMPARE(label->geometry(), QRect(20, 20, 260, 74));
    // Proves that the text really needs more height than the label has. Without it, the fixed
    // sizes checked around it would hold for a short text as well and show nothing.
    QVERIFY(label->heightForWidth(260) > 74);
    QCOMPARE(box.size(), QSize(300, 145));
}

void TestVelMessageBox::fixedGeometry()
{
    VelMessageBox box(QStringLiteral("Text"), 12, nullptr);
    QCOMPARE(box.size(), QSize(300, 145));
    QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(box.testAttribute(Qt::WA_TranslucentBackground));
    const auto *background = box.findChild<QLabel *>(QStringLiteral("messageBackground"));
    QVERIFY(background);
    QCOMPARE(background->geometry(), QRect(0, 0, 300, 145));
    QVERIFY(!background->pixmap().isNull());
    // The picture is as large as the box, so it is drawn without scaling.
    QCOMPARE(background->pixmap().size(), QSize(300, 145));

    // A later resize does not rearrange the panel.
    box.resize(400, 200);
    QCOMPARE(background->geometry(), QRect(0, 0, 300, 145));
}

void TestVelMessageBox::dragWithLeftButtonOnly()
{
    VelMessageBox box(QStringLiteral("Drag me"), 1, nullptr);
    box.move(100, 100);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Read back after showing, because the window system may place the window somewhere other than
    // asked.
    const QPoint start = box.pos();
    // A point in the top strip: above the message label, which starts at 20, and left of the
    // cross, which starts at 280.
    const QPoint grip(150, 10);

    QTest::mousePress(&box, Qt::RightButton, {}, grip);
    // Built by hand so that the event itself says which button is held during the move.
    // sendEvent() delivers it before returning, so the position can be compared at once.
    QMouseEvent rightMove(QEvent::MouseMove, QPointF(grip + QPoint(30, 20)),
                          QPointF(box.mapToGlobal(grip + QPoint(30, 20))), Qt::NoButton,
                          Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &rightMove);
    QCOMPARE(box.pos(), start);

    QTest::mousePress(&box, Qt::LeftButton, {}, grip);
    // Worked out before the move, while the box is still at its start. The pointer goes 40 right
    // and 25 down, and the box must follow by the same amount, keeping the grip under the pointer.
    const QPoint globalTarget = box.mapToGlobal(grip) + QPoint(40, 25);
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(40, 25)), QPointF(globalTarget),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &move);
    // Retried, because a window system may carry out the move a little later.
    QTRY_COMPARE(box.pos(), start + QPoint(40, 25));
}

void TestVelMessageBox::nullParentIsTopLevel()
{
    MessageBoxAnswerer answerer(VelMessageBox::Ok);
    VelMessageBox box(QStringLiteral("No parent"), 1, nullptr);
    // Without a parent the box has to be a window of its own, and it must still take an answer
    // through exec().
    QVERIFY(box.isWindow());
    QCOMPARE(box.exec(), int(VelMessageBox::Ok));
    QCOMPARE(answerer.text(), QStringLiteral("No parent"));
}

QTEST_MAIN(TestVelMessageBox)
#include "tst_velmessagebox.moc"
