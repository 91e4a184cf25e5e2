/*
 * Tests the pages that show search results as a grid of tiles, ten entries to a page. fill() makes
 * records that m_records owns, while m_list holds plain pointers to them. The widgets receive the
 * address of m_list, so a removal made through one page is seen by pages created later. Beyond
 * that the tests cover pages with nothing to show, the making of further pages and the signals
 * that mouse gestures on a tile set off.
 */
#include "local/localsearchappwidget.h"
#include "local/thumbnailitem.h"
#include "local/upgradeappswidget.h"
#include "local/velpanel.h"
#include "model/vellocalapp.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

class TestLocalSearchAppWidget : public QObject
{
    Q_OBJECT

private slots:
    // Both go together: the pointers in m_list would dangle if only the records were cleared.
    void init()
    {
        m_records.clear();
        m_list.clear();
    }

    void pageCountAndSlices_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("tiles");
        QTest::newRow("10 entries") << 10 << 0 << 1 << 10;
        QTest::newRow("11 entries, page 0") << 11 << 0 << 2 << 10;
        QTest::newRow("11 entries, page 1") << 11 << 1 << 2 << 1;
        // Page numbers start at 0, so page 2 begins at entry 20 and shows entries 20 to 24.
        QTest::newRow("25 entries, page 2") << 25 << 2 << 3 << 5;
    }

    void pageCountAndSlices()
    {
        QFETCH(int, entries);
        QFETCH(int, page);
        QFETCH(int, pages);
        QFETCH(int, tiles);
        fill(entries);
        LocalSearchAppWidget widget(&m_list, nullptr, QStringLiteral("p"), nullptr, nullptr, page);
        QCOMPARE(widget.pageCount(), pages);
        QCOMPARE(widget.currentPage(), page);
        QCOMPARE(widget.kind(), VelAppWidget::KindLocalSearch);
        QVERIFY(widget.panel());
        QCOMPARE(tileCount(widget), tiles);
        // The first tile of the page is the page's first entry.
        QCOMPARE(widget.panel()->appAt(0, 0), m_list.at(10 * page));
    }

    void nothingToShowGivesNoDataLabel_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("withList");
        QTest::addColumn<int>("page");
        QTest::newRow("empty list") << 0 << true << 0;
        QTest::newRow("no list") << 0 << false << 0;
        // Ten entries fill page 0 alone; page 1 would start at index 10, just past the last entry.
        QTest::newRow("beyond the list") << 10 << true << 1;
    }

    void nothingToShowGivesNoDataLabel()
    {
        QFETCH(int, entries);
        QFETCH(bool, withList);
        QFETCH(int, page);
        fill(entries);
        LocalSearchAppWidget widget(withList ? &m_list : nullptr, nullptr, QString(), nullptr,
                                    nullptr, page);
        QVERIFY(!widget.panel());
        auto *label = widget.findChild<QLabel *>(QStringLiteral("lbNullData"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("No data found!"));
        QCOMPARE(label->geometry(), QRect(0, 0, 516, 24));
        // The count stays at 1 even when the list is empty or absent.
        QCOMPARE(widget.pageCount(), 1);
    }

    void nullEntryLeavesHole()
    {
        fill(4);
        // A null entry keeps its place in the grid: entries 2 and 3 stay in columns 2 and 3
        // instead of moving up.
        m_list[1] = nullptr;
        LocalSearchAppWidget widget(&m_list, nullptr, QString(), nullptr, nullptr, 0);
        QVERIFY(!widget.panel()->tileAt(0, 1));
        QCOMPARE(widget.panel()->appAt(0, 2), m_list.at(2));
        QCOMPARE(widget.panel()->appAt(0, 3), m_list.at(3));
    }

    void removeAppBlanksEntryForLaterPages()
    {
        fill(12);
        LocalSearchAppWidget widget(&m_list, nullptr, QString(), nullptr, nullptr, 0);
        QVERIFY(widget.removeApp(QStringLiteral("app2")));
        // The entry is set to null and not taken out, so the entries behind it keep their index
        // and their page.
        QVERIFY(!m_list.at(2));
        // Runs the event loop while it waits, which allows for a tile that disappears only after
        // the call has returned.
        QTRY_VERIFY(!widget.panel()->tileAt(0, 2));
        LocalSearchAppWidget again(&m_list, nullptr, QString(), nullptr, nullptr, 0);
        QVERIFY(!again.panel()->tileAt(0, 2));
        QVERIFY(again.panel()->tileAt(0, 3));

        // On the second page the list index counts from its first entry.
        LocalSearchAppWidget second(&m_list, nullptr, QString(), nullptr, nullptr, 1);
        // app11 is the second tile of page 1, so its index is 10 + 1. Without the page's offset
        // entry 1 would be blanked instead.
        QVERIFY(second.removeApp(QStringLiteral("app11")));
        QVERIFY(!m_list.at(11));
        QVERIFY(m_list.at(10));
    }

    void removeUnknownAppChangesNothing()
    {
        fill(3);
        const QList<VelApp *> before = m_list;
        LocalSearchAppWidget widget(&m_list, nullptr, QString(), nullptr, nullptr, 0);
        QVERIFY(!widget.removeApp(QStringLiteral("app7")));
        QCOMPARE(m_list, before);
        QCOMPARE(tileCount(widget), 3);

        // Page 4 of a three-entry list has no tiles, so the removal is refused although app0 is in
        // the list.
        LocalSearchAppWidget empty(&m_list, nullptr, QString(), nullptr, nullptr, 4);
        QVERIFY(!empty.removeApp(QStringLiteral("app0")));
    }

    void createPageKeepsClassListAndPath()
    {
        fill(25);
        QWidget host;
        // The host owns this widget as its parent and deletes it.
        auto *first = new LocalSearchAppWidget(&m_list, nullptr, QStringLiteral("Search result"),
                                               &host, nullptr, 0);
        // The page is also a child of host. Being declared after it, the pointer deletes the page
        // first and the page leaves its parent; in the other order it would be deleted twice.
        std::unique_ptr<VelAppWidget> page(first->createPage(2));
        auto *next = qobject_cast<LocalSearchAppWidget *>(page.get());
        QVERIFY(next);
        QCOMPARE(next->appList(), &m_list);
        QCOMPARE(next->path(), QStringLiteral("Search result"));
        QCOMPARE(next->previous(), first);
        QCOMPARE(next->parentWidget(), &host);
        QCOMPARE(next->currentPage(), 2);

        auto *upgrade = new UpgradeAppsWidget(&m_list, nullptr, QString(), &host, nullptr, 0);
        QCOMPARE(upgrade->kind(), VelAppWidget::KindUpgrade);
        // Each class makes pages of its own kind, so paging through upgrades must not end in a
        // plain search page.
        std::unique_ptr<VelAppWidget> upgradeNext(upgrade->createPage(1));
        QVERIFY(qobject_cast<UpgradeAppsWidget *>(upgradeNext.get()));
    }

    void tileGesturesReachPageSignals()
    {
        fill(2);
        LocalSearchAppWidget widget(&m_list, nullptr, QString(), nullptr, nullptr, 0);
        widget.show();
        QSignalSpy executed(&widget, &LocalGridAppWidget::appExecuteEvent);
        QSignalSpy started(&widget, &LocalGridAppWidget::itemStartDragEvent);
        QSignalSpy finished(&widget, &LocalGridAppWidget::itemFinishDragEvent);
        ThumbnailItem *tile = widget.panel()->tileAt(0, 1);
        QTest::mouseDClick(tile, Qt::LeftButton);
        QCOMPARE(executed.count(), 1);
        QCOMPARE(executed.at(0).at(0).value<VelApp *>(), m_list.at(1));

        // The drag uses another tile, so the double click before it cannot influence the result.
        ThumbnailItem *other = widget.panel()->tileAt(0, 0);
        QTest::mousePress(other, Qt::LeftButton, {}, QPoint(10, 10));
        // A move changes no button, hence NoButton, but reports the left one as held. One pixel,
        // from 10 to 11, is enough to start the drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(11, 10), other->mapToGlobal(QPointF(11, 10)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(other, &move);
        QTest::mouseRelease(other, Qt::LeftButton, {}, QPoint(11, 10));
        QCOMPARE(started.count(), 1);
        QCOMPARE(finished.count(), 1);
        // The signal carries the point where the button was pressed, not the point the mouse had
        // moved to.
        QCOMPARE(started.at(0).at(1).toPoint(), QPoint(10, 10));
    }

private:
    void fill(int n)
    {
        for (int i = 0; i < n; ++i) {
            // Each record has its own allocation, so the pointers in m_list stay valid when the
            // vector grows.
            m_records.push_back(std::make_unique<VelLocalApp>(
                QStringLiteral("app%1").arg(i), QStringLiteral("App %1").arg(i), QString(),
                QString(), QString(), QString(), QString(), 0, false));
            m_list.append(m_records.back().get());
        }
    }

    // Counts the filled cells of the grid and leaves out holes. The widget must have a panel, so
    // this does not suit pages that show the "No data found!" label.
    static int tileCount(const LocalGridAppWidget &widget)
    {
        int count = 0;
        for (int row = 0; row < widget.panel()->rowCount(); ++row)
            for (int column = 0; column < widget.panel()->columnCount(); ++column)
                count += widget.panel()->tileAt(row, column) ? 1 : 0;
        return count;
    }

    std::vector<std::unique_ptr<VelLocalApp>> m_records;
    QList<VelApp *> m_list;
};

// Widgets need a full application object, so the variant without a GUI will not do here.
QTEST_MAIN(TestLocalSearchAppWidget)
#include "tst_localsearchappwidget.moc"
