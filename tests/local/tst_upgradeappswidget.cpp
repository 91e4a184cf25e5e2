/*
 * Checks an updates page from outside through its panel, tiles and button. A list of fake local
 * apps is built first, then a widget is made for one page of it, and the tiles are compared with
 * the matching slice of the list. The second test makes page 1 from page 0 and sends a real mouse
 * click to show that both pages are tied to the same action. The apps stay owned by the fixture,
 * and the widgets work on the shared list of pointers.
 */
#include "local/thumbnailitem.h"
#include "local/upgradeappswidget.h"
#include "local/velpanel.h"
#include "model/vellocalapp.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <vector>

// The updates list: pages of the local search page's form, every tile
// marked, one "Update all" action behind the button of every page.
class TestUpgradeAppsWidget : public QObject
{
    Q_OBJECT

private slots:
    // Ten tiles fill a page, so the eleventh entry opens page 1 and stands there alone.
    void pagesMarkEveryTile_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("tiles");
        QTest::newRow("one") << 1 << 0 << 1 << 1;
        QTest::newRow("ten") << 10 << 0 << 1 << 10;
        QTest::newRow("eleven, first page") << 11 << 0 << 2 << 10;
        QTest::newRow("eleven, second page") << 11 << 1 << 2 << 1;
    }
    void pagesMarkEveryTile()
    {
        QFETCH(int, entries);
        QFETCH(int, page);
        QFETCH(int, pages);
        QFETCH(int, tiles);
        fill(entries);
        // The host is declared before its child widget, so the child is destroyed first and the
        // host does not delete it again.
        QWidget host;
        UpgradeAppsWidget widget(&m_list, nullptr, QStringLiteral("Updates"), &host, nullptr, page);
        host.show();
        QCOMPARE(widget.pageCount(), pages);
        QVERIFY(widget.panel());
        int marked = 0;
        for (int i = 0; i < UpgradeAppsWidget::PageSize; ++i) {
            ThumbnailItem *tile = widget.panel()->tileAt(i / 5, i % 5);
            if (!tile)
                continue;
            // The list index continues across pages: tile 0 of page 1 must show entry 1 * 10 + 0 =
            // 10.
            QCOMPARE(tile->app(), m_list.at(page * UpgradeAppsWidget::PageSize + i));
            QVERIFY(tile->updateLabel());
            QCOMPARE(tile->updateLabel()->text(), QStringLiteral("UPDATE"));
            QVERIFY(tile->updateLabel()->isVisible());
            ++marked;
        }
        QCOMPARE(marked, tiles);
    }

    void nextPageSharesUpdateAll()
    {
        fill(11);
        QWidget host;
        QAction action(QStringLiteral("Update all"));
        QSignalSpy triggered(&action, &QAction::triggered);
        // The host owns this page, while the page made from it is held by a unique_ptr that goes
        // first.
        auto *first = new UpgradeAppsWidget(&m_list, nullptr, QString(), &host, nullptr, 0);
        first->setUpdateAllAction(&action);
        host.show();
        std::unique_ptr<VelAppWidget> next(first->createPage(1));
        auto *second = qobject_cast<UpgradeAppsWidget *>(next.get());
        QVERIFY(second);
        QCOMPARE(second->currentPage(), 1);
        QCOMPARE(second->previous(), first);
        second->show();
        QToolButton *button = second->findChild<QToolButton *>(QStringLiteral("btUpdateAll"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Update all"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(triggered.count(), 1);
        // One change to the action must reach the buttons of both pages.
        action.setEnabled(false);
        QVERIFY(!button->isEnabled());
        QVERIFY(!first->updateAllButton()->isEnabled());
    }

private:
    void fill(int n)
    {
        m_records.clear();
        m_list.clear();
        for (int i = 0; i < n; ++i) {
            m_records.push_back(std::make_unique<VelLocalApp>(
                QStringLiteral("app%1").arg(i), QStringLiteral("App %1").arg(i), QString(),
                QString(), QString(), QString(), QStringLiteral("1.0"), 0, false));
            m_list.append(m_records.back().get());
        }
    }

    // Owns the apps; m_list borrows the pointers, so both are refilled together.
    std::vector<std::unique_ptr<VelLocalApp>> m_records;
    QList<VelApp *> m_list;
};

QTEST_MAIN(TestUpgradeAppsWidget)
#include "tst_upgradeappswidget.moc"
