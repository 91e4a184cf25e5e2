/*
 * Checks the fixed layout of VelPathPane and what its labels show for an app record or a path
 * text. setApp fills the icon and name labels, setPathText the separate path label, and each test
 * reads the result straight from the labels. Records are declared before the pane, so they outlive
 * it.
 */
#include "model/vellocalapp.h"
#include "view/velpathpane.h"

#include <QLabel>
#include <QtTest>

class TestVelPathPane : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void showsRecordIconAndName();
    void webAddressShowsNoIcon();
    void recordWithoutIconClearsIcon();
    void pathText();
};

void TestVelPathPane::construction()
{
    VelPathPane pane;
    // The children come in the order they were added: the first label is the background strip and
    // the second the icon, so adding a label earlier would shift these indexes.
    const QList<QLabel *> labels = pane.findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    QCOMPARE(labels.size(), 4);
    QCOMPARE(labels.at(0)->geometry(), QRect(0, 0, 530, 21));
    QCOMPARE(labels.at(0)->pixmap().size(), QSize(528, 21));
    QCOMPARE(labels.at(1), pane.iconLabel());
    QCOMPARE(pane.iconLabel()->geometry(), QRect(5, 3, 16, 16));
    QCOMPARE(pane.nameLabel()->geometry(), QRect(26, 3, 44, 16));
    QCOMPARE(pane.nameLabel()->objectName(), QStringLiteral("pathLabel"));
    QCOMPARE(pane.pathLabel()->geometry(), QRect(92, 3, 320, 16));
    QCOMPARE(pane.pathLabel()->objectName(), QStringLiteral("pathLabel2"));
    QCOMPARE(pane.pathLabel()->sizePolicy(), QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
    QVERIFY(!pane.app());
    QVERIFY(pane.pathText().isEmpty());
}

void TestVelPathPane::showsRecordIconAndName()
{
    VelLocalApp store("VEL001", "Store", ":/res/01.png", "Store", "show.exe", "", "", -1, false);
    VelPathPane pane;
    pane.setApp(&store);
    // The pane hands back the same pointer it was given, so the record must stay alive while it is
    // set.
    QCOMPARE(pane.app(), &store);
    QCOMPARE(pane.iconLabel()->pixmap().size(), QSize(16, 16));
    // The images are compared pixel by pixel: the icon has to be scaled to 16 by 16 with Qt's
    // default fast transformation, since smooth scaling would give other pixels.
    QCOMPARE(pane.iconLabel()->pixmap().toImage(),
             QPixmap(":/res/01.png").scaled(16, 16, Qt::IgnoreAspectRatio).toImage());
    QCOMPARE(pane.nameLabel()->text(), QStringLiteral("Store"));
    QCOMPARE(pane.nameLabel()->toolTip(), QStringLiteral("Store"));
}

void TestVelPathPane::webAddressShowsNoIcon()
{
    VelLocalApp web("W", "Web", "http://127.0.0.1:1/icon.png", "", "", "", "", -1, false);
    VelPathPane pane;
    pane.setApp(&web);
    // The pixmap stays empty right after setApp, while the name is set as usual.
    QVERIFY(pane.iconLabel()->pixmap().isNull());
    QCOMPARE(pane.nameLabel()->text(), QStringLiteral("Web"));
}

void TestVelPathPane::recordWithoutIconClearsIcon()
{
    VelLocalApp cq("VEL004", "CQ", ":/res/04.png", "CQ", "show.exe", "", "", -1, false);
    VelLocalApp search("VEL002", "Search", QString(), "", "", "", "", -1, false);
    VelPathPane pane;
    pane.setApp(&cq);
    QVERIFY(!pane.iconLabel()->pixmap().isNull());
    // The pane held an icon before, so this shows that the old one is removed and not left beside
    // the new name.
    pane.setApp(&search);
    QVERIFY(pane.iconLabel()->pixmap().isNull());
    QCOMPARE(pane.nameLabel()->text(), QStringLiteral("Search"));
    // Null is a valid argument and empties the name.
    pane.setApp(nullptr);
    QVERIFY(pane.nameLabel()->text().isEmpty());
}

void TestVelPathPane::pathText()
{
    VelPathPane pane;
    // 19 characters plus 80 make 99, too wide for the 320 pixels of the label. The label must keep
    // its width, while the tooltip holds the full text.
    const QString longText = QString("Search results for ") + QString(80, 'x');
    pane.setPathText(longText);
    QCOMPARE(pane.pathText(), longText);
    QCOMPARE(pane.pathLabel()->text(), longText);
    QCOMPARE(pane.pathLabel()->toolTip(), longText);
    QCOMPARE(pane.pathLabel()->width(), 320); // cut off, not widened
    pane.setPathText(QString());
    QVERIFY(pane.pathLabel()->text().isEmpty());
}

QTEST_MAIN(TestVelPathPane)
#include "tst_velpathpane.moc"
