/*
 * Gives the store pages their tile panel, their paged loading and the step from a tile to its
 * detail page. A derived page calls loadApps() with its own service calls, which settles the page
 * count, sets the title, fetches one page of records and turns them into tiles. Service calls,
 * message boxes and page building can all run an event loop, so the page is checked again after
 * each of them before its members are used. Records belong to the page once addRecords() has run;
 * until then the loading code must free them.
 */
#include "store/onlinestorewidget.h"

#include "app/velmessagebox.h"
#include "local/velpanel.h"
#include "model/velglobalapp.h"
#include "model/vellocalapp.h"
#include "store/appinfopage.h"
#include "store/storepagehost.h"
#include "ws/servicefailure.h"

#include <QLabel>

OnlineStoreWidget::OnlineStoreWidget(VelApp *app, QString userId, QString token, QWidget *parent,
                                     VelAppWidget *previous, int panelKind, int appCount,
                                     int pageIndex)
    : VelAppWidget(app, parent, previous), m_userId(std::move(userId)), m_token(std::move(token)),
      m_appCount(appCount), m_pageIndex(pageIndex)
{
    setKind(KindOnline);
    setCurrentPage(pageIndex);
    m_panel = new VelPanel(Rows, Columns, panelKind, this);
    m_panel->move(0, 0);
    m_panel->resize(PageWidth, PageHeight);
    m_panel->setDragEnabled(false);
    connect(m_panel, &VelPanel::execute, this, &OnlineStoreWidget::queueShowInfor);
}

// The tile that asked is still inside its own handler; the detail page is
// opened from the event loop, so that nothing can delete the tile under it.
void OnlineStoreWidget::queueShowInfor(VelApp *app)
{
    // The record may be freed before the queued call runs; the guarded pointer then reads null and
    // the request is dropped.
    QPointer<VelApp> record(app);
    // With this as the context object, Qt discards the queued call if the page is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, record] {
            if (record)
                showInfor(record);
        },
        Qt::QueuedConnection);
}

int OnlineStoreWidget::loadPage()
{
    return StatusShown;
}

bool OnlineStoreWidget::isAlive(const QPointer<OnlineStoreWidget> &page)
{
    return page && !page->isDisposed();
}

int OnlineStoreWidget::loadApps(const CountCall &count, const TitleStep &title,
                                const ListCall &list, int successStatus)
{
    QPointer<OnlineStoreWidget> self(this);
    // Only a page built with NoCount asks for the count; a page made from another one receives the
    // count already known.
    if (m_appCount < 0) {
        // A count reply without a count gives one page.
        int items = 0;
        const int code = count(items);
        if (!isAlive(self))
            return StatusAborted;
        if (code > 1)
            return failed(code);
        m_appCount = qMax(0, items);
    }
    // Rounds up and gives at least one page: 0 items give 1 page, 10 give 1 and 11 give 2, since
    // -1 / 10 is 0 in C++.
    setPageCount((m_appCount - 1) / PageSize + 1);
    // Setting the title may look up a category and wait for the store, hence the check that
    // follows.
    title();
    if (!isAlive(self))
        return StatusAborted;

    QList<VelGlobalApp *> apps;
    // The range is one-based and inclusive: page index 0 asks for 1 to 10, index 2 for 21 to 30.
    const int code = list(m_pageIndex * PageSize + 1, (m_pageIndex + 1) * PageSize, apps);
    if (!isAlive(self)) {
        // These records have no parent yet, so nobody else would free them.
        qDeleteAll(apps);
        return StatusAborted;
    }
    if (code > 1) {
        qDeleteAll(apps);
        return failed(code);
    }
    keepAskedFor(apps);
    if (apps.isEmpty())
        showNoData();
    addRecords(apps);
    return successStatus;
}

// The page asked for one page of items; a reply holding more is not
// trusted with tiles, pictures and memory for the rest.
void OnlineStoreWidget::keepAskedFor(QList<VelGlobalApp *> &apps)
{
    if (apps.size() <= PageSize)
        return;
    // With 13 records the last 3 are deleted, and the resize then drops their dangling pointers
    // from the list.
    qDeleteAll(apps.begin() + PageSize, apps.end());
    apps.resize(PageSize);
}

void OnlineStoreWidget::addRecords(const QList<VelGlobalApp *> &apps)
{
    for (VelGlobalApp *app : apps) {
        app->setUpdateAvailable(isUpgradable(app));
        // Freed with the page, or earlier by the panel's clear().
        app->setParent(this);
        m_panel->addApp(app);
    }
}

int OnlineStoreWidget::failed(int errorCode)
{
    // An expired session is passed on without a message, so that loadCreatedPage() can announce it
    // through sessionExpired().
    if (errorCode == StatusExpired)
        return StatusExpired;
    // The message box waits for the user, and the page can be deleted or disposed before it is
    // answered.
    QPointer<OnlineStoreWidget> self(this);
    VelMessageBox::ask(ServiceFailure::lastMessage(QLatin1String(RequestFailedText)),
                       VelMessageBox::Ok, this);
    if (!self)
        return StatusAborted;
    return self->isDisposed() ? StatusAborted : errorCode;
}

VelAppWidget *OnlineStoreWidget::loadCreatedPage(OnlineStoreWidget *page)
{
    QPointer<OnlineStoreWidget> self(this);
    QPointer<OnlineStoreWidget> created(page);
    const int status = page->loadPage();
    // Either page may have gone during the load. The new one is deleted through its guarded
    // pointer, which is null if it no longer exists.
    if (!isAlive(self) || !created || created->isDisposed()) {
        delete created.data();
        return nullptr;
    }
    if (status == StatusExpired) {
        // The new page goes before the signal is sent, and no member is used after it, because a
        // listener may delete this page.
        delete created.data();
        emit sessionExpired();
        return nullptr;
    }
    // Covers StatusAborted as well as failures, which failed() has already shown.
    if (status > StatusExpired) {
        delete created.data();
        return nullptr;
    }
    return created;
}

void OnlineStoreWidget::showInfor(VelApp *app)
{
    auto *record = qobject_cast<VelGlobalApp *>(app);
    if (!record || m_opening || isDisposed())
        return;
    m_opening = true;
    QPointer<OnlineStoreWidget> self(this);
    // The record can be freed while the detail page is being built; a page made for it must then
    // be deleted, not shown.
    QPointer<VelGlobalApp> shown(record);
    // Building the page may wait for the category list.
    QPointer<AppInfoPage> page =
        new AppInfoPage(this->app(), record, m_userId, m_token, parentWidget(), this);
    if (!isAlive(self) || !shown) {
        delete page.data();
        if (self)
            m_opening = false;
        return;
    }
    m_opening = false;
    if (!page)
        return;
    setNext(page);
    showNext();
}

void OnlineStoreWidget::clearTiles()
{
    m_panel->clear();
    if (m_noDataLabel)
        m_noDataLabel->hide();
}

void OnlineStoreWidget::showNoData()
{
    // The label is created on first need and reused after clearTiles() has hidden it.
    if (!m_noDataLabel) {
        m_noDataLabel = new QLabel(this);
        m_noDataLabel->setObjectName(QStringLiteral("lbNullData"));
        m_noDataLabel->setText(QLatin1String(NoDataText));
        m_noDataLabel->setStyleSheet(QStringLiteral("background-color:transparent"));
    }
    m_noDataLabel->move(0, 0);
    m_noDataLabel->resize(width(), NoDataHeight);
    m_noDataLabel->show();
}

bool OnlineStoreWidget::isUpgradable(VelGlobalApp *app)
{
    StorePageHost *host = StorePageHost::of(this);
    if (!app || !host)
        return false;
    const VelLocalApp *local = host->findLocalApp(app->id());
    // Any difference counts, not only a higher version: 1.2 installed and 1.1 in the store also
    // gives true.
    return local && local->version() != app->version();
}

void OnlineStoreWidget::resizeEvent(QResizeEvent *event)
{
    VelAppWidget::resizeEvent(event);
    m_panel->resize(size());
}
