/*
 * Exercises the chain that VelAppWidget pages form through next and previous: opening a page,
 * cutting one off, delaying a deletion and closing the whole chain. Pages are children of a host
 * widget on the stack, which deletes those still alive when the test function ends. Some pages go
 * away through the event loop and others directly in a signal handler, so QPointer is used to see
 * when a page is really gone.
 */
#include "view/velappwidget.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A list page that can open further pages of itself.
class PagedWidget : public VelAppWidget
{
public:
    PagedWidget(QWidget *parent, VelAppWidget *previous) : VelAppWidget(nullptr, parent, previous)
    {
        setPageCount(4);
    }
    // The page number is dropped here and the new page does not set it, so openPage itself has to
    // give the page its number. The new page shares this one's parent and gets this one as its
    // previous page.
    VelAppWidget *createPage(int) override { return new PagedWidget(parentWidget(), this); }
};

// Makes holding and releasing a deletion callable from the test.
class HoldingWidget : public VelAppWidget
{
public:
    explicit HoldingWidget(QWidget *parent) : VelAppWidget(nullptr, parent, nullptr) {}
    void hold() { holdDeletion(); }
    void release() { releaseDeletion(); }
};

} // namespace

class TestVelAppWidget : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        QWidget host;
        // Declared after the host, so it is destroyed first and has left the host's children by
        // the time the host deletes them.
        VelAppWidget page(nullptr, &host, nullptr);
        QCOMPARE(page.size(), QSize(516, 222));
        QCOMPARE(page.kind(), 0);
        QVERIFY(!page.isOnline());
        QCOMPARE(page.pageCount(), 1);
        QCOMPARE(page.currentPage(), 0);
        QVERIFY(page.path().isEmpty());
        QVERIFY(!page.previous());
    }

    void showNextWithoutNextKeepsPageVisible()
    {
        QWidget host;
        auto *page = new VelAppWidget(nullptr, &host, nullptr);
        // A child only counts as visible once its parent is shown; without this the visibility
        // check below would fail for the wrong reason.
        host.show();
        QSignalSpy switched(page, &VelAppWidget::switchWidget);
        QVERIFY(!page->showNext());
        QVERIFY(page->isVisible());
        QCOMPARE(switched.count(), 0);
    }

    void openPageWithoutCreatePageChangesNothing()
    {
        QWidget host;
        auto *page = new VelAppWidget(nullptr, &host, nullptr);
        host.show();
        QSignalSpy switched(page, &VelAppWidget::switchWidget);
        // A plain VelAppWidget has no page to offer, so the request must leave the current page
        // shown, the chain unlinked and the signal unsent.
        page->openPage(2);
        QVERIFY(page->isVisible());
        QVERIFY(!page->next());
        QCOMPARE(switched.count(), 0);
    }

    void openPageSwitchesToNewPage()
    {
        QWidget host;
        auto *page = new PagedWidget(&host, nullptr);
        host.show();
        QSignalSpy switched(page, &VelAppWidget::switchWidget);
        page->openPage(2);
        QCOMPARE(switched.count(), 1);
        // The signal's first argument is the page to switch to, and it must be the one now linked
        // as next.
        auto *opened = switched.at(0).at(0).value<VelAppWidget *>();
        QCOMPARE(opened, page->next());
        QCOMPARE(opened->currentPage(), 2);
        QCOMPARE(opened->previous(), page);
        QVERIFY(page->isHidden());
    }

    void setNextNoneDeletesNextPage()
    {
        QWidget host;
        auto *first = new VelAppWidget(nullptr, &host, nullptr);
        QPointer<VelAppWidget> second = new VelAppWidget(nullptr, &host, first);
        first->setNext(second);
        first->setNext(nullptr);
        // The page is hidden at once but deleted later, so it can still be used here; QTRY_VERIFY
        // then runs the event loop until it is gone.
        QVERIFY(second->isHidden());
        QTRY_VERIFY(second.isNull());
        QVERIFY(!first->next());
    }

    // A page waiting for a reply it must still receive outlives its disposal
    // until the wait is over.
    void disposalWaitsForHeldDeletion()
    {
        QWidget host;
        QPointer<HoldingWidget> page = new HoldingWidget(&host);
        page->hold();
        VelAppWidget::disposePage(page);
        // Delivers pending deletions now. Without this the page would survive merely because the
        // event loop had not run, and the hold would not be tested.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!page.isNull());
        QVERIFY(page->isDisposed());
        page->release();
        QTRY_VERIFY(page.isNull());
    }

    // The receiver deletes each page as soon as it is announced, as the main
    // view does: every page is still announced, oldest first.
    void closeChainAnnouncesOldestFirst()
    {
        QWidget host;
        auto *first = new VelAppWidget(nullptr, &host, nullptr);
        auto *second = new VelAppWidget(nullptr, &host, first);
        first->setNext(second);
        auto *third = new VelAppWidget(nullptr, &host, second);
        second->setNext(third);

        QList<VelAppWidget *> order;
        // The list order keeps raw pointers to deleted pages, which may be compared but not
        // followed; these guarded pointers tell whether the pages are gone.
        QList<QPointer<VelAppWidget>> pages{first, second, third};
        for (VelAppWidget *page : {first, second, third}) {
            connect(page, &VelAppWidget::appWidgetCloseEvent, &host, [&order](VelAppWidget *w) {
                order << w;
                delete w;
            });
        }
        // Called on the last page, yet the first is announced first. As the handler deletes its
        // argument, closeChain cannot read a page's links after announcing it.
        third->closeChain();
        QCOMPARE(order, (QList<VelAppWidget *>{first, second, third}));
        for (const auto &page : pages)
            QVERIFY(page.isNull());
    }
};

QTEST_MAIN(TestVelAppWidget)
#include "tst_velappwidget.moc"
