#include "view/mainview.h"

#include "app/picturewarmup.h"
#include "app/velmessagebox.h"
#include "app/velstyle.h"
#include "headset/cqwidget.h"
#include "install/downloadthread.h"
#include "local/localsearchappwidget.h"
#include "local/pagebuttons.h"
#include "local/searchbar.h"
#include "local/thumbnailitem.h"
#include "local/upgradeappswidget.h"
#include "local/velfavpanel.h"
#include "local/velpanel.h"
#include "model/velglobalapp.h"
#include "model/vellocalapp.h"
#include "store/onlinestorewidget.h"
#include "store/toppagestorewidget.h"
#include "view/busycursor.h"
#include "view/downloadcoordinator.h"
#include "view/downloadstart.h"
#include "view/loginpage.h"
#include "view/storelistpages.h"
#include "view/velappwidget.h"
#include "view/velcombobox.h"
#include "view/velpathpane.h"
#include "view/velprocess.h"
#include "view/viewcontrols.h"
#include "ws/servicefailure.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace {

// A page load status: shown (0, 1), session expired (2), failed and reported.
constexpr int ExpiredStatus = 2;
// Also stands for a list entry that yields no page at all.
constexpr int FailedStatus = 3;

} // namespace

MainView::MainView(QWidget *parent) : QWidget(parent)
{
    VelStyle::setSheet(this, VelStyle::loadStyleSheet());
    buildHomeScreen();
    m_home->favourites()->placeApp(cqApp(), FavLastSlot);
    m_home->favourites()->placeApp(storeApp(), FavFirstSlot);
    m_home->load();
    buildHeader();
    buildCollaborators();
}

// Pages and tiles go before the records they show.
MainView::~MainView()
{
    // Started apps still running stop with their process objects, which
    // report nothing then.
    // Downloads end before the records they work on, without reports.
    m_downloads->abandonAll();
    // Cleared before the pages are deleted, so that nothing run by their deletion finds a current
    // page.
    m_currentPage = nullptr;
    // The children are deleted here because QWidget's destructor would do it only after this
    // class's members are gone, among them the built-in records that tiles show. Deleting one
    // child may take another of the list with it; its QPointer is then null, and deleting null
    // does nothing.
    QList<QPointer<QWidget>> children;
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        children.append(child);
    for (const QPointer<QWidget> &child : std::as_const(children))
        delete child.data();
}

// ---- construction ----------------------------------------------------------

void MainView::buildHomeScreen()
{
    m_background = new QLabel(this);
    m_background->setObjectName(QStringLiteral("lbBG"));
    m_background->setGeometry(0, 0, ViewWidth, ViewHeight);
    m_background->setFocusPolicy(Qt::WheelFocus);

    m_controls = std::make_unique<ViewControls>(this);
    m_controls->buildPageButtons(GridPageCount);
    connect(m_controls->pageButtons(), &PageButtons::pageClicked, this,
            &MainView::pageButtonCliked);

    m_home = std::make_unique<HomeTiles>(this, FavSlots);
    for (int i = 0; i < GridPageCount; ++i) {
        VelPanel *page = m_home->page(i);
        page->setDragEnabled(ViewSwitch::HomeDragSupported);
        connect(page, &VelPanel::itemStartDragEvent, this, &MainView::itemOnPanelStartDragged);
        connect(page, &VelPanel::itemMoveDragEvent, this, &MainView::itemOnPanelMoveDragged);
        connect(page, &VelPanel::itemFinishDragEvent, this, &MainView::itemOnPanelFinishDragged);
        connect(page, &VelPanel::execute, this, &MainView::appExecute);
    }
    VelFavPanel *favourites = m_home->favourites();
    favourites->setDragEnabled(ViewSwitch::HomeDragSupported);
    connect(favourites, &VelFavPanel::itemStartDragEvent, this,
            &MainView::itemOnFavPanelStartDragged);
    connect(favourites, &VelFavPanel::itemMoveDragEvent, this,
            &MainView::itemOnFavPanelMoveDragged);
    connect(favourites, &VelFavPanel::itemFinishDragEvent, this,
            &MainView::itemOnFavPanelFinishDragged);
    connect(favourites, &VelFavPanel::execute, this, &MainView::appExecute);
}

// What the sheet's "#lbBG" rule draws: the picture from the label's corner,
// repeated. Start-up decodes it into the pixmap cache before the window
// is shown.
void MainView::showBackgroundWithoutSheet()
{
    QPalette palette = m_background->palette();
    palette.setBrush(QPalette::Window,
                     QBrush(QPixmap(QLatin1String(PictureWarmUp::BackgroundPicture))));
    VelStyle::setFirstFramePalette(m_background, palette, VelStyle::FillBackground);
}

void MainView::buildHeader()
{
    m_controls->buildHeader();
    connect(m_controls->searchBar(), &SearchBar::searchEvent, this, &MainView::searchClicked);
    connect(m_controls->backButton(), &QPushButton::clicked, this, &MainView::backClicked);
    connect(m_controls->logoutButton(), &QPushButton::clicked, this, &MainView::logoutClicked);
    m_controls->buildListSelector();
    VelComboBox *selector = m_controls->listSelector();
    connect(selector, &VelComboBox::expandState, this, &MainView::selectionBoxStateChanged);
    // activated is sent only when the user picks an entry. The setCurrentIndex() calls in this
    // class therefore start no navigation.
    connect(selector, qOverload<int>(&QComboBox::activated), this, &MainView::selectionChanged);
}

void MainView::buildCollaborators()
{
    m_apps = new AppProcesses(this);
    connect(m_apps, &AppProcesses::processFinished, this, &MainView::processFinish);
    m_downloads = new DownloadCoordinator(*m_home, this);
    connect(m_downloads, &DownloadCoordinator::downloadFinished, this,
            &MainView::appDownloadFinished);
    connect(m_downloads, &DownloadCoordinator::downloadFailed, this,
            &MainView::appDownloadCanceled);
    m_dragDrop = new TileDragDrop(this, m_background, *m_home, *m_apps, *m_downloads);
    m_selfUpdate = new SelfUpdateOffer(this, *m_downloads, *m_apps);
    connect(m_selfUpdate, &SelfUpdateOffer::closeProgram, this, &MainView::closeProgram);
    m_updates = new AppUpdates(this, *m_home, *m_downloads, *m_apps, m_controls->listSelector());
    connect(m_updates, &AppUpdates::listChanged, this, &MainView::updatesListChanged);
    m_switch =
        std::make_unique<ViewSwitch>(*m_controls, *m_home, m_builtIn, *m_updates, m_background);
    m_downloadStart = new DownloadStart(this, *m_home, *m_switch, *m_apps, *m_downloads);
}

void MainView::showEvent(QShowEvent *event)
{
    if (VelStyle::sheetsHeld() && !m_background->autoFillBackground())
        showBackgroundWithoutSheet();
    QWidget::showEvent(event);
}

void MainView::paintEvent(QPaintEvent *event)
{
    // Done once, after the first paint: the zero timer lets this paint event end before the tiles
    // of the hidden pages are built.
    if (!m_painted) {
        m_painted = true;
        QTimer::singleShot(0, this, &MainView::buildHiddenGridPages);
    }
    QWidget::paintEvent(event);
}

void MainView::buildHiddenGridPages()
{
    m_home->buildPendingTiles();
}

// ---- the two views -----------------------------------------------------------

void MainView::attachPage()
{
    VelAppWidget *page = m_currentPage;
    if (!page) {
        releaseNavigation();
        return;
    }
    page->move(PageAreaPosition);
    connect(page, &VelAppWidget::appWidgetCloseEvent, this, &MainView::appWidgetClosed,
            Qt::UniqueConnection);
    connect(page, &VelAppWidget::changePath, this, &MainView::pathChanged, Qt::UniqueConnection);
    connect(page, &VelAppWidget::switchWidget, this, &MainView::switchWidget, Qt::UniqueConnection);
    auto *online = page->isOnline() ? qobject_cast<OnlineStoreWidget *>(page) : nullptr;
    if (online)
        connect(online, &OnlineStoreWidget::sessionExpired, this, &MainView::sessionExpired,
                Qt::UniqueConnection);
    if (page->kind() == VelAppWidget::KindAppInfo)
        connect(page, &VelAppWidget::hasUpdate, this, &MainView::hasUpdate, Qt::UniqueConnection);
    if (auto *local = qobject_cast<LocalGridAppWidget *>(page)) {
        connect(local, &LocalGridAppWidget::appExecuteEvent, this, &MainView::appExecute,
                Qt::UniqueConnection);
        connect(local, &LocalGridAppWidget::itemStartDragEvent, this,
                &MainView::itemOnGridPanelStartDragged, Qt::UniqueConnection);
        connect(local, &LocalGridAppWidget::itemMoveDragEvent, this,
                &MainView::itemOnGridPanelMoveDragged, Qt::UniqueConnection);
        connect(local, &LocalGridAppWidget::itemFinishDragEvent, this,
                &MainView::itemOnGridPanelFinishDragged, Qt::UniqueConnection);
    }
    m_controls->showForPage(page);
    page->show();
    m_switch->setControlsEnabled(true);
    m_controls->searchBar()->setSearchEnabled(page->isOnline());
    releaseNavigation();
    update();
}

void MainView::showHome()
{
    m_switch->showHomeControls();
    closeCurrentChain();
    m_home->shownPage()->show();
}

void MainView::closeCurrentChain()
{
    // The member is cleared before the chain closes, so signals sent by closing pages meet no
    // current page. The local QPointer keeps hold of the page for the call.
    QPointer<VelAppWidget> page = m_currentPage.data();
    m_currentPage = nullptr;
    if (page)
        page->closeChain();
}

// A page may still be inside one of its own handlers (it may be the sender
// of the signal being handled): it is only hidden and cut off from this view
// now, and deleted from the event loop.
void MainView::discardPage(VelAppWidget *page)
{
    // Null is accepted, so callers can pass a QPointer whose page has already gone.
    if (!page)
        return;
    if (page == m_currentPage)
        m_currentPage = nullptr;
    disconnect(page, nullptr, this, nullptr);
    VelAppWidget::disposePage(page);
}

// Signals of pages that are no longer part of what is shown are ignored.
bool MainView::isLivePage(const QObject *object) const
{
    // A sender that is no page, such as the list selector, counts as live, and so does null. That
    // lets slots like sessionExpired() also be called directly from other methods.
    const auto *page = qobject_cast<const VelAppWidget *>(object);
    return !page || !page->isDisposed();
}

// ---- navigation slots --------------------------------------------------------

void MainView::appWidgetClosed(VelAppWidget *widget)
{
    discardPage(widget);
}

void MainView::pathChanged(QString text)
{
    if (!isLivePage(sender()))
        return;
    m_controls->pathPane()->setPathText(text);
    update();
}

void MainView::switchWidget(VelAppWidget *page)
{
    QObject *from = sender();
    if (!page || page->isDisposed() || !isLivePage(from))
        return;
    // Only the page shown may put another in its place; a signal from a page further back in the
    // chain is dropped. A call without a sender passes.
    if (from && from != m_currentPage)
        return;
    m_currentPage = page;
    attachPage();
}

void MainView::selectionBoxStateChanged(bool b)
{
    m_popupOpen = b;
}

void MainView::hasUpdate()
{
    // Kept until Back is next pressed with a page to return to: backClicked() then loads that page
    // again instead of just showing it.
    if (isLivePage(sender()))
        m_reloadOnBack = true;
}

void MainView::appExecute(VelApp *app)
{
    if (m_navigationLocked || !app || app->kind() != VelApp::LocalKind)
        return;
    if (static_cast<VelLocalApp *>(app)->isDownloading())
        return;
    lockNavigation();
    if (BuiltInApps::is(app, StoreId)) {
        openStore();
    } else if (BuiltInApps::is(app, HomeId)) {
        showHome();
        releaseNavigation();
    } else if (BuiltInApps::is(app, CqId)) {
        openCq();
    } else {
        launchApp(static_cast<VelLocalApp *>(app));
    }
}

void MainView::openStore()
{
    closeCurrentChain();
    m_switch->enterStore();
    if (m_session.isSignedIn()) {
        openStoreFrontPage();
        return;
    }
    openSignInPage(new LoginPage(storeApp(), this));
}

void MainView::openSignInPage(LoginPage *page)
{
    m_currentPage = page;
    // A plain connection is enough, because each caller passes a page it has just created.
    connect(page, &LoginPage::success, this, &MainView::successLogin);
    attachPage();
}

void MainView::openStoreFrontPage()
{
    QPointer<MainView> self(this);
    QPointer<TopPageStoreWidget> page = new TopPageStoreWidget(
        storeApp(), m_session.userId(), m_session.token(), this, nullptr, -1, 0);
    const int status = page->loadPage();
    if (!self)
        return;
    if (!page || status > ExpiredStatus) {
        discardPage(page);
        releaseNavigation();
        return;
    }
    if (status == ExpiredStatus) {
        discardPage(page);
        sessionExpired();
        return;
    }
    m_currentPage = page.data();
    m_listEntry = ListAll;
    m_controls->listSelector()->setCurrentIndex(ListAll);
    m_controls->listSelector()->show();
    attachPage();
}

void MainView::openCq()
{
    m_switch->enterCq();
    VelAppWidget *current = m_currentPage;
    if (!current) {
        m_switch->setFavDragEnabled(false);
        m_currentPage = new CQWidget(cqApp(), this, nullptr);
        attachPage();
        return;
    }
    if (BuiltInApps::is(current->app(), CqId)) {
        releaseNavigation();
        return;
    }
    auto *status = new CQWidget(cqApp(), this, current);
    current->setNext(status);
    current->hide();
    current->showNext();
}

// The updates list opens at once with what is known; the page opens again
// when a check finds other apps.
void MainView::openUpdates()
{
    QPointer<VelAppWidget> shown = m_currentPage.data();
    VelAppWidget *page = m_updates->createPage(shown ? shown->app() : storeApp(), this);
    m_listEntry = ListUpdates;
    m_currentPage = page;
    if (shown)
        shown->closeChain();
    attachPage();
}

void MainView::updatesListChanged()
{
    // A change reported while another page is shown, or during a navigation, is not remembered
    // here: openUpdates() has m_updates create a new page each time it runs.
    if (m_navigationLocked || !m_currentPage || m_currentPage->kind() != VelAppWidget::KindUpgrade)
        return;
    lockNavigation();
    openUpdates();
}

void MainView::backClicked()
{
    if (m_navigationLocked)
        return;
    if (!m_currentPage) {
        // The store's first page failed to load: the page area is empty, and
        // back leads home.
        if (!m_controls->backButton()->isHidden())
            showHome();
        return;
    }
    lockNavigation();
    VelAppWidget *page = m_currentPage;
    VelAppWidget *previous = page->previous();
    if (previous && !previous->isDisposed()) {
        m_switch->setControlsEnabled(false);
        m_currentPage = previous;
        m_controls->pathPane()->setPathText(previous->path());
        previous->setNext(nullptr);
        if (m_reloadOnBack) {
            m_reloadOnBack = false;
            reloadPreviousPage(previous);
            return;
        }
        attachPage();
        return;
    }

    m_switch->returnHome(BuiltInApps::is(page->app(), StoreId));
    discardPage(page);
    releaseNavigation();
}

// The list the user returns to shows data a detail page has changed.
void MainView::reloadPreviousPage(VelAppWidget *page)
{
    // Only online lists can be loaded again; any other page is simply attached as it is.
    auto *online = qobject_cast<OnlineStoreWidget *>(page);
    if (!online) {
        attachPage();
        return;
    }
    QPointer<MainView> self(this);
    QPointer<OnlineStoreWidget> guard(online);
    online->clearTiles();
    const int status = online->loadPage();
    if (!self)
        return;
    // The list was deleted while it loaded, so there is nothing left to return to but the home
    // grid.
    if (!guard) {
        showHome();
        releaseNavigation();
        return;
    }
    // Only an ended session is treated apart. After any other status the list is attached all the
    // same, because it is the page the user went back to.
    if (status == ExpiredStatus) {
        sessionExpired();
        return;
    }
    attachPage();
}

void MainView::pageButtonCliked(int page)
{
    if (m_navigationLocked)
        return;
    if (VelAppWidget *current = m_currentPage) {
        QPointer<MainView> self(this);
        lockNavigation();
        m_controls->pageButtons()->setButtonsEnabled(false);
        current->openPage(page);
        if (!self)
            return;
        m_controls->pageButtons()->setButtonsEnabled(true);
        if (m_navigationLocked) {
            // Nothing was opened: the buttons show the page still shown.
            if (m_currentPage && m_controls->pageButtons()->buttonCount() > 1)
                m_controls->pageButtons()->setCurrentButton(m_currentPage->currentPage());
            releaseNavigation();
        }
        return;
    }
    m_switch->switchGridPage(page);
}

void MainView::selectionChanged(int index)
{
    if (m_navigationLocked || !m_currentPage)
        return;
    lockNavigation();
    QPointer<MainView> self(this);
    QPointer<VelAppWidget> shown = m_currentPage.data();
    shown->hide();
    m_switch->setControlsEnabled(false);
    if (index == ListUpdates) {
        openUpdates();
        m_updates->check(m_session.userId(), m_session.token());
        return;
    }

    QPointer<OnlineStoreWidget> page =
        StoreListPages::listPage(index, shown->app(), m_session.userId(), m_session.token(), this);
    const int status = page ? page->loadPage() : FailedStatus;
    if (!self)
        return;
    if (page && status <= 1) {
        m_listEntry = index;
        m_currentPage = page.data();
        // The chain of the list left is of no further use.
        if (shown)
            shown->closeChain();
        attachPage();
        return;
    }
    discardPage(page);
    m_controls->listSelector()->setCurrentIndex(m_listEntry);
    m_currentPage = shown.data();
    if (status == ExpiredStatus) {
        sessionExpired();
        return;
    }
    if (!shown) {
        showHome();
        releaseNavigation();
        return;
    }
    shown->show();
    attachPage();
}

void MainView::searchClicked(QString pattern)
{
    if (m_navigationLocked)
        return;
    lockNavigation();
    pattern = pattern.toLower();
    VelAppWidget *current = m_currentPage;
    if (!current || BuiltInApps::is(current->app(), SearchId))
        searchLocal(pattern);
    else if (current->isOnline() && !m_controls->listSelector()->isHidden())
        searchOnline(pattern);
    else
        releaseNavigation();
}

void MainView::searchLocal(const QString &pattern)
{
    closeCurrentChain();
    m_switch->enterSearch();
    m_home->search(pattern);
    const QString path = QStringLiteral("Search result for \"%1\"").arg(pattern);
    m_currentPage =
        new LocalSearchAppWidget(m_home->searchResultList(), searchApp(), path, this, nullptr, 0);
    attachPage();
}

void MainView::searchOnline(const QString &pattern)
{
    auto *current = qobject_cast<OnlineStoreWidget *>(m_currentPage.data());
    if (!current) {
        releaseNavigation();
        return;
    }
    m_switch->setControlsEnabled(false);
    QPointer<OnlineStoreWidget> page = StoreListPages::searchPage(
        m_controls->listSelector()->currentIndex(), current, pattern, this);
    if (!page) {
        m_switch->setControlsEnabled(true);
        releaseNavigation();
        return;
    }
    QPointer<MainView> self(this);
    QPointer<OnlineStoreWidget> opener(current);
    const int status = page->loadPage();
    if (!self)
        return;
    if (!page || !opener || status > 1) {
        discardPage(page);
        if (status == ExpiredStatus) {
            sessionExpired();
        } else if (opener) {
            attachPage();
        } else {
            showHome();
            releaseNavigation();
        }
        return;
    }
    opener->setNext(page);
    opener->showNext();
}

// ---- Session -----------------------------------------------------------------

void MainView::successLogin(QString userId, QString token)
{
    if (m_session.isSignedIn())
        return;
    m_session.begin(userId, token);
    // No navigation while the sign-in is completed: the sign-in page must
    // still be there when the front page replaces it.
    lockNavigation();
    QPointer<MainView> self(this);
    QPointer<VelAppWidget> signIn = m_currentPage.data();

    const SelfUpdateOffer::Outcome outcome = m_selfUpdate->afterSignIn(session());
    // Handing over to the updater ends the sign-in here.
    if (!self || outcome == SelfUpdateOffer::Outcome::HandedOver)
        return;
    if (outcome == SelfUpdateOffer::Outcome::RequestFailed) {
        tell(ServiceFailure::lastMessage(QLatin1String(RequestFailedText)));
        if (self)
            releaseNavigation();
        return;
    }
    if (outcome == SelfUpdateOffer::Outcome::SessionExpired) {
        sessionExpired();
        return;
    }

    m_switch->setControlsEnabled(false);
    VelApp *app = signIn ? signIn->app() : storeApp();
    QPointer<TopPageStoreWidget> front =
        new TopPageStoreWidget(app, m_session.userId(), m_session.token(), this, nullptr, -1, 0);
    int status = 0;
    {
        const BusyCursor busy(this);
        status = front->loadPage();
    }
    if (!self)
        return;
    if (!front || status > 1) {
        discardPage(front);
        m_currentPage = signIn.data();
        if (status == ExpiredStatus)
            sessionExpired();
        else
            attachPage();
        return;
    }
    discardPage(signIn);
    m_currentPage = front.data();
    m_listEntry = ListAll;
    // Only now: never beside the sign-in form.
    m_controls->welcome(userId);
    attachPage();
    m_controls->listSelector()->setCurrentIndex(ListAll);
    m_controls->listSelector()->show();
    // After the offer of a newer client, never before it.
    m_updates->check(m_session.userId(), m_session.token());
}

void MainView::logoutClicked()
{
    if (m_navigationLocked)
        return;
    lockNavigation();
    m_controls->clearForSignIn();
    closeCurrentChain();

    QPointer<MainView> self(this);
    m_session.sendLogout();
    if (!self)
        return;
    m_session.clear();
    openSignInPage(new LoginPage(storeApp(), this));
}

void MainView::sessionExpired()
{
    if (!isLivePage(sender()))
        return;
    m_controls->clearForSignIn();
    closeCurrentChain();
    m_session.clearToken();
    auto *login =
        new LoginPage(storeApp(), QLatin1String(SessionExpiredText), m_session.userId(), this);
    m_session.clear();
    openSignInPage(login);
}

void MainView::logoutIfSignedIn()
{
    if (m_session.isSignedIn())
        m_session.sendLogout();
}

void MainView::tell(const QString &text)
{
    VelMessageBox::ask(text, VelMessageBox::Ok, this);
}

// ---- started apps --------------------------------------------------------------

void MainView::launchApp(VelLocalApp *app)
{
    // The lock taken in appExecute() is released whether or not the app could be started; only
    // missing files are reported to the user.
    if (m_apps->launch(app) == AppProcesses::Launch::FilesMissing) {
        QPointer<MainView> self(this);
        tell(QStringLiteral("Error! Can't find files to execute this program!"));
        if (!self)
            return;
    }
    releaseNavigation();
}

// ---- downloads -------------------------------------------------------------------

// The download starts from the home grid, on the tile it fills.
void MainView::downloadApp(VelAppWidget *page, VelGlobalApp *app, QString url)
{
    if (m_navigationLocked)
        return;
    lockNavigation();
    QPointer<MainView> self(this);
    QPointer<VelAppWidget> detail(page);
    m_switch->showHomeControls();
    VelLocalApp *record = m_downloadStart->prepare(app);
    if (!self)
        return;
    if (detail && !detail->isDisposed()) {
        if (detail == m_currentPage)
            m_currentPage = nullptr;
        detail->closeChain();
    }
    closeCurrentChain();
    if (record)
        m_downloads->start(record, url);
    releaseNavigation();
}

// ---- drag and drop ---------------------------------------------------------------

void MainView::itemOnGridPanelFinishDragged(ThumbnailItem *item, QPoint, QMouseEvent *)
{
    // With LocalList as the source, DropRules accepts only the favourites strip and the trash;
    // anywhere else the tile goes back. The sender is the list page the tile was dragged from, and
    // null is passed on if it is no such page.
    m_dragDrop->finish(DropRules::Source::LocalList, item,
                       qobject_cast<LocalGridAppWidget *>(sender()));
}
