#include "view/mainview.h"

#include "app/velmessagebox.h"
#include "app/velsettings.h"
#include "app/velstyle.h"
#include "headset/cqwidget.h"
#include "install/appfolder.h"
#include "install/appuninstaller.h"
#include "install/downloadthread.h"
#include "install/leftoversweep.h"
#include "install/safename.h"
#include "install/velupdate.h"
#include "local/dragitem.h"
#include "local/localsearchappwidget.h"
#include "local/pagebuttons.h"
#include "local/searchbar.h"
#include "local/thumbnailitem.h"
#include "local/velfavpanel.h"
#include "local/velpanel.h"
#include "model/storexml.h"
#include "model/velglobalapp.h"
#include "model/vellocalapp.h"
#include "store/boughtappsstorewidget.h"
#include "store/categoryliststorewidget.h"
#include "store/onlinestorewidget.h"
#include "store/rankedliststorewidget.h"
#include "store/searchresultstorewidget.h"
#include "store/toppagestorewidget.h"
#include "view/loginpage.h"
#include "view/velappwidget.h"
#include "view/velcombobox.h"
#include "view/velpathpane.h"
#include "view/velprocess.h"
#include "ws/systeminfo.h"
#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace {

constexpr QSize GridPageSize(516, 270);
constexpr QPoint GridPagePosition(87, 130);
constexpr QPoint FavPanelPosition(87, 12);
constexpr QRect SearchBarGeometry(41, 405, 145, 19);
constexpr QRect PathPaneGeometry(73, 120, 530, 21);
constexpr QRect BackButtonGeometry(73, 375, 20, 16);
constexpr QRect TrashGeometry(585, 335, 48, 48);
constexpr QRect LogoutGeometry(585, 375, 48, 14);
constexpr QRect WelcomeGeometry(350, 375, 228, 18);
constexpr QRect SelectorGeometry(480, 118, 98, 25);
constexpr QSize SelectorIconSize(17, 17);
constexpr int SelectorPopupPadding = 16;
constexpr int WelcomeMaxLength = 30;
constexpr int WelcomeKeep = 27;

constexpr const char *TransparentStyle = "background-color:transparent";
constexpr const char *SelectorStyle =
    "QComboBox {background-color:transparent;}QComboBox::drop-down QAbstractItemView "
    "{background-color:#EFCABF;color:#222222;selection-color:rgb(196,54,15);position:relative; "
    "top:10px;}";
constexpr const char *SelectorEntries[] = {
    "All", "Purchased Apps", "Top rated", "Top downloaded", "Latest apps", "Categories"};

constexpr bool HomeDragSupported = true;

// A page load status: shown (0, 1), session expired (2), failed and reported.
constexpr int ExpiredStatus = 2;
constexpr int FailedStatus = 3;

bool isBuiltIn(const VelApp *app, const char *id)
{
    return app && app->id() == QLatin1String(id);
}

} // namespace

MainView::MainView(QWidget *parent) : QWidget(parent), m_clientVersion(ClientVersion)
{
    setStyleSheet(VelStyle::loadStyleSheet());
    SystemInfo info;
    m_systemName = info.osVersion();
    m_bits = info.bits();
    buildHomeScreen();
    buildBuiltInApps();
    loadStoreXml();
    buildHeader();
    buildListSelector();
}

// Pages and tiles go before the records they show.
MainView::~MainView()
{
    // Started apps still running stop with their process objects, which
    // report nothing then.
    // Downloads end before the records they work on, without reports.
    const QList<DownloadThread *> downloads = findChildren<DownloadThread *>();
    m_downloads.clear();
    for (DownloadThread *download : downloads) {
        download->disconnect(this);
        delete download;
    }
    m_currentPage = nullptr;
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

    m_pageButtons = new PageButtons(GridPageCount, this);
    m_pageButtons->setObjectName(QStringLiteral("pageButtons"));
    centrePageButtons();
    connect(m_pageButtons, &PageButtons::pageClicked, this, &MainView::pageButtonCliked);

    for (int i = 0; i < GridPageCount; ++i) {
        VelPanel *page = new VelPanel(GridRows, GridColumns, 0, this);
        page->setObjectName(QStringLiteral("gridPage%1").arg(i));
        page->resize(GridPageSize);
        page->move(GridPagePosition);
        page->setDragEnabled(HomeDragSupported);
        connect(page, &VelPanel::itemStartDragEvent, this, &MainView::itemOnPanelStartDragged);
        connect(page, &VelPanel::itemMoveDragEvent, this, &MainView::itemOnPanelMoveDragged);
        connect(page, &VelPanel::itemFinishDragEvent, this, &MainView::itemOnPanelFinishDragged);
        connect(page, &VelPanel::execute, this, &MainView::appExecute);
        page->setVisible(i == m_currentGridPage);
        m_gridPages[i] = page;
    }

    m_favPanel = new VelFavPanel(FavSlots, this);
    m_favPanel->setObjectName(QStringLiteral("favPanel"));
    m_favPanel->move(FavPanelPosition);
    setFavDragEnabled(true);
    connect(m_favPanel, &VelFavPanel::itemStartDragEvent, this,
            &MainView::itemOnFavPanelStartDragged);
    connect(m_favPanel, &VelFavPanel::itemMoveDragEvent, this,
            &MainView::itemOnFavPanelMoveDragged);
    connect(m_favPanel, &VelFavPanel::itemFinishDragEvent, this,
            &MainView::itemOnFavPanelFinishDragged);
    connect(m_favPanel, &VelFavPanel::execute, this, &MainView::appExecute);
}

void MainView::buildBuiltInApps()
{
    const auto builtIn = [](const char *id, const char *title, const QString &icon,
                            const QString &folder, const QString &exe) {
        return std::make_unique<VelLocalApp>(QLatin1String(id), QLatin1String(title), icon, folder,
                                             exe, QString(), QString(), VelLocalApp::NoPanel,
                                             false);
    };
    const QString show = QStringLiteral("show.exe");
    m_cqApp = builtIn(CqId, "CQ", QStringLiteral(":/res/04.png"), QStringLiteral("CQ"), show);
    m_storeApp =
        builtIn(StoreId, "Store", QStringLiteral(":/res/01.png"), QStringLiteral("Store"), show);
    m_homeApp =
        builtIn(HomeId, "Home", QStringLiteral(":/res/home-1.png"), QStringLiteral("Home"), show);
    m_searchApp = builtIn(SearchId, "Search", QString(), QString(), QString());
    m_favPanel->placeApp(m_cqApp.get(), FavLastSlot);
    m_favPanel->placeApp(m_storeApp.get(), FavFirstSlot);
}

// The records read go to this view, which owns them from now on; the
// panels only show them. The pages not shown get their tiles after the first
// frame, or as soon as they are needed: every tile delays the first frame,
// and a full home screen keeps two thirds of them on hidden pages.
void MainView::loadStoreXml()
{
    StoreXml xml;
    xml.load(QLatin1String(StoreXml::FileName));
    LeftoverSweep::start(xml.apps());
    for (int page = 0; page < GridPageCount; ++page) {
        for (VelLocalApp *app : xml.appsOnPanel(page)) {
            app->setParent(this);
            if (page == m_currentGridPage)
                m_gridPages[page]->addApp(app);
            else
                m_gridPages[page]->addAppLater(app);
        }
    }
    for (VelLocalApp *app : xml.specialApps()) {
        app->setParent(this);
        m_favPanel->addApp(app);
    }
}

void MainView::paintEvent(QPaintEvent *event)
{
    if (!m_painted) {
        m_painted = true;
        QTimer::singleShot(0, this, &MainView::buildHiddenGridPages);
    }
    QWidget::paintEvent(event);
}

void MainView::buildHiddenGridPages()
{
    for (VelPanel *page : m_gridPages)
        page->buildPendingTiles();
}

void MainView::buildHeader()
{
    m_searchBar = new SearchBar(this);
    m_searchBar->setObjectName(QStringLiteral("searchBar"));
    m_searchBar->setGeometry(SearchBarGeometry);
    connect(m_searchBar, &SearchBar::searchEvent, this, &MainView::searchClicked);

    m_pathPane = new VelPathPane(this);
    m_pathPane->setObjectName(QStringLiteral("pathPane"));
    m_pathPane->setGeometry(PathPaneGeometry);
    m_pathPane->hide();

    m_backButton = new QPushButton(this);
    m_backButton->setObjectName(QStringLiteral("btBack"));
    m_backButton->setGeometry(BackButtonGeometry);
    m_backButton->setIcon(QIcon(QStringLiteral(":/res/back.png")));
    m_backButton->setIconSize(BackButtonGeometry.size());
    m_backButton->setStyleSheet(QLatin1String(TransparentStyle));
    m_backButton->hide();
    connect(m_backButton, &QPushButton::clicked, this, &MainView::backClicked);

    m_trashLabel = new QLabel(this);
    m_trashLabel->setObjectName(QStringLiteral("lbTrash"));
    m_trashLabel->setGeometry(TrashGeometry);
    m_trashLabel->setPixmap(QPixmap(QStringLiteral(":/res/trash-01.png")));
    m_trashLabel->setToolTip(QStringLiteral("Trash"));

    m_logoutButton = new QPushButton(this);
    m_logoutButton->setObjectName(QStringLiteral("btLogout"));
    m_logoutButton->setGeometry(LogoutGeometry);
    m_logoutButton->setIcon(QIcon(QStringLiteral(":/res/logout-1.png")));
    m_logoutButton->setIconSize(LogoutGeometry.size());
    m_logoutButton->setStyleSheet(QLatin1String(TransparentStyle));
    m_logoutButton->setFlat(true);
    m_logoutButton->hide();
    connect(m_logoutButton, &QPushButton::clicked, this, &MainView::logoutClicked);

    m_welcomeLabel = new QLabel(this);
    m_welcomeLabel->setObjectName(QStringLiteral("lbWelcome"));
    m_welcomeLabel->setGeometry(WelcomeGeometry);
    m_welcomeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_welcomeLabel->setStyleSheet(QStringLiteral("color:gray"));
    m_welcomeLabel->setTextFormat(Qt::RichText);
    m_welcomeLabel->hide();
}

void MainView::buildListSelector()
{
    m_listSelector = new VelComboBox(this);
    m_listSelector->setObjectName(QStringLiteral("listSelector"));
    m_listSelector->setGeometry(SelectorGeometry);
    m_listSelector->setFrame(false);
    m_listSelector->setStyleSheet(QLatin1String(SelectorStyle));
    m_listSelector->setIconSize(SelectorIconSize);
    for (const char *entry : SelectorEntries)
        m_listSelector->addItem(QLatin1String(entry));
    // The box is narrower than its longest entries; the open list is not.
    m_listSelector->view()->setMinimumWidth(m_listSelector->view()->sizeHintForColumn(0) +
                                            SelectorPopupPadding);
    m_listSelector->hide();
    connect(m_listSelector, &VelComboBox::expandState, this, &MainView::selectionBoxStateChanged);
    connect(m_listSelector, qOverload<int>(&QComboBox::activated), this,
            &MainView::selectionChanged);
}

// ---- the two views -----------------------------------------------------------

void MainView::centrePageButtons()
{
    m_pageButtons->move((ViewWidth - m_pageButtons->width()) / 2, PageButtonsY);
}

void MainView::setFavFirst(VelApp *app)
{
    if (m_favPanel->appAt(FavFirstSlot) != app)
        m_favPanel->placeApp(app, FavFirstSlot);
}

void MainView::setFavDragEnabled(bool on)
{
    m_favPanel->setDragEnabled(on && HomeDragSupported);
}

void MainView::setControlsEnabled(bool on)
{
    m_searchBar->setSearchEnabled(on);
    m_listSelector->setEnabled(on);
    m_backButton->setEnabled(on);
    m_favPanel->setExecutable(FavFirstSlot, on);
    m_favPanel->setExecutable(FavLastSlot, on);
    m_pageButtons->setButtonsEnabled(on);
    m_logoutButton->setEnabled(on);
}

void MainView::updatePageButtons()
{
    VelAppWidget *page = m_currentPage;
    if (!page)
        return;
    const int n = std::min(page->pageCount(), MaxPageButtons);
    if (m_pageButtons->buttonCount() == n) {
        if (n > 1) {
            m_pageButtons->setCurrentButton(page->currentPage());
            m_pageButtons->show();
        }
    } else if (n > 1) {
        m_pageButtons->setButtonCount(n);
        centrePageButtons();
        m_pageButtons->setCurrentButton(page->currentPage());
        m_pageButtons->show();
    } else {
        m_pageButtons->setButtonCount(1);
        m_pageButtons->hide();
    }
    m_pageButtons->update();
}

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
    updatePageButtons();

    if (page->isOnline()) {
        m_listSelector->show();
        if (auto *online = qobject_cast<OnlineStoreWidget *>(page))
            connect(online, &OnlineStoreWidget::sessionExpired, this, &MainView::sessionExpired,
                    Qt::UniqueConnection);
    }
    const bool signedInPage = page->isOnline() || page->kind() == VelAppWidget::KindAppInfo;
    m_welcomeLabel->setVisible(signedInPage);
    m_logoutButton->setVisible(signedInPage);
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

    m_pathPane->setApp(page->app());
    m_pathPane->setPathText(page->path());
    page->show();
    setControlsEnabled(true);
    m_searchBar->setSearchEnabled(page->isOnline());
    releaseNavigation();
    update();
}

void MainView::showHomeControls()
{
    setFavFirst(m_storeApp.get());
    m_welcomeLabel->hide();
    m_logoutButton->hide();
    m_listSelector->hide();
    m_pageButtons->setButtonCount(GridPageCount);
    m_searchBar->setSearchEnabled(true);
    centrePageButtons();
    m_pageButtons->show();
    m_pageButtons->setCurrentButton(m_currentGridPage);
    m_pathPane->hide();
    m_pathPane->setPathText(QString());
    m_trashLabel->show();
    m_backButton->hide();
    setFavDragEnabled(true);
}

void MainView::showHome()
{
    showHomeControls();
    closeCurrentChain();
    m_gridPages[m_currentGridPage]->show();
}

void MainView::closeCurrentChain()
{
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
    m_pathPane->setPathText(text);
    update();
}

void MainView::switchWidget(VelAppWidget *page)
{
    QObject *from = sender();
    if (!page || page->isDisposed() || !isLivePage(from))
        return;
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
    if (isBuiltIn(app, StoreId)) {
        openStore();
    } else if (isBuiltIn(app, HomeId)) {
        showHome();
        releaseNavigation();
    } else if (isBuiltIn(app, CqId)) {
        openCq();
    } else {
        launchApp(static_cast<VelLocalApp *>(app));
    }
}

void MainView::openStore()
{
    closeCurrentChain();
    setFavFirst(m_homeApp.get());
    m_pathPane->setApp(m_storeApp.get());
    m_pathPane->show();
    m_gridPages[m_currentGridPage]->hide();
    m_trashLabel->hide();
    m_backButton->show();
    setFavDragEnabled(false);
    if (!m_userId.isEmpty()) {
        openStoreFrontPage();
        return;
    }
    auto *login = new LoginPage(m_storeApp.get(), this);
    openSignInPage(login);
}

void MainView::openSignInPage(LoginPage *page)
{
    m_currentPage = page;
    connect(page, &LoginPage::success, this, &MainView::successLogin);
    attachPage();
}

void MainView::openStoreFrontPage()
{
    QPointer<MainView> self(this);
    QPointer<TopPageStoreWidget> page =
        new TopPageStoreWidget(m_storeApp.get(), m_userId, m_token, this, nullptr, -1, 0);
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
    m_listSelector->setCurrentIndex(ListAll);
    m_listSelector->show();
    attachPage();
}

void MainView::openCq()
{
    m_pathPane->setApp(m_cqApp.get());
    m_pathPane->show();
    m_welcomeLabel->hide();
    m_logoutButton->hide();
    m_gridPages[m_currentGridPage]->hide();
    m_trashLabel->hide();
    m_backButton->show();
    m_listSelector->hide();
    VelAppWidget *current = m_currentPage;
    if (!current) {
        setFavDragEnabled(false);
        m_currentPage = new CQWidget(m_cqApp.get(), this, nullptr);
        attachPage();
        return;
    }
    if (isBuiltIn(current->app(), CqId)) {
        releaseNavigation();
        return;
    }
    auto *status = new CQWidget(m_cqApp.get(), this, current);
    current->setNext(status);
    current->hide();
    current->showNext();
}

void MainView::backClicked()
{
    if (!m_currentPage || m_navigationLocked)
        return;
    lockNavigation();
    VelAppWidget *page = m_currentPage;
    VelAppWidget *previous = page->previous();
    if (previous && !previous->isDisposed()) {
        setControlsEnabled(false);
        m_currentPage = previous;
        m_pathPane->setPathText(previous->path());
        previous->setNext(nullptr);
        if (m_reloadOnBack) {
            m_reloadOnBack = false;
            reloadPreviousPage(previous);
            return;
        }
        attachPage();
        return;
    }

    setFavFirst(m_storeApp.get());
    if (isBuiltIn(page->app(), StoreId))
        m_listSelector->hide();
    m_pathPane->setPathText(QString());
    m_pathPane->hide();
    m_gridPages[m_currentGridPage]->show();
    m_searchBar->setSearchEnabled(true);
    m_trashLabel->show();
    m_backButton->hide();
    m_welcomeLabel->hide();
    m_logoutButton->hide();
    discardPage(page);
    setFavDragEnabled(true);
    m_pageButtons->setButtonCount(GridPageCount);
    m_pageButtons->setCurrentButton(m_currentGridPage);
    centrePageButtons();
    m_pageButtons->show();
    m_pageButtons->update();
    releaseNavigation();
}

// The list the user returns to shows data a detail page has changed.
void MainView::reloadPreviousPage(VelAppWidget *page)
{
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
    if (!guard) {
        showHome();
        releaseNavigation();
        return;
    }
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
        m_pageButtons->setButtonsEnabled(false);
        current->openPage(page);
        if (!self)
            return;
        m_pageButtons->setButtonsEnabled(true);
        if (m_navigationLocked) {
            // Nothing was opened: the buttons show the page still shown.
            if (m_currentPage && m_pageButtons->buttonCount() > 1)
                m_pageButtons->setCurrentButton(m_currentPage->currentPage());
            releaseNavigation();
        }
        return;
    }
    if (page == m_currentGridPage || page < 0 || page >= GridPageCount)
        return;
    m_pageButtons->setButtonsEnabled(false);
    m_gridPages[m_currentGridPage]->hide();
    m_gridPages[page]->show();
    m_currentGridPage = page;
    if (ThumbnailItem *first = m_gridPages[page]->firstTile())
        first->setFocus();
    else
        m_background->setFocus();
    m_pageButtons->setButtonsEnabled(true);
}

void MainView::selectionChanged(int index)
{
    if (m_navigationLocked || !m_currentPage)
        return;
    lockNavigation();
    QPointer<MainView> self(this);
    QPointer<VelAppWidget> shown = m_currentPage.data();
    shown->hide();
    setControlsEnabled(false);

    VelApp *app = shown->app();
    QPointer<OnlineStoreWidget> page;
    switch (index) {
    case ListAll:
        page = new TopPageStoreWidget(app, m_userId, m_token, this, nullptr, -1, 0);
        break;
    case ListPurchased:
        page = new BoughtAppsStoreWidget(app, m_userId, m_token, QString(), this, nullptr, -1, 0);
        break;
    case ListTopRated:
    case ListTopDownloaded:
    case ListLatest:
        page = new SpecialOnlineAppsStoreWidget(app, m_userId, m_token, index - ListTopRated,
                                                QString(), this, nullptr, -1, 0);
        break;
    case ListCategories:
        page = new CategoryListStoreWidget(app, m_userId, m_token, this, nullptr);
        break;
    default:
        break;
    }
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
    m_listSelector->setCurrentIndex(m_listEntry);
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
    if (!current || isBuiltIn(current->app(), SearchId))
        searchLocal(pattern);
    else if (current->isOnline() && !m_listSelector->isHidden())
        searchOnline(pattern);
    else
        releaseNavigation();
}

void MainView::searchLocal(const QString &pattern)
{
    closeCurrentChain();
    m_pathPane->setApp(m_searchApp.get());
    m_pathPane->show();
    m_gridPages[m_currentGridPage]->hide();
    m_backButton->show();
    setFavDragEnabled(false);
    setControlsEnabled(false);
    searchLocalApps(pattern);
    const QString path = QStringLiteral("Search result for \"%1\"").arg(pattern);
    m_currentPage =
        new LocalSearchAppWidget(&m_localSearchResults, m_searchApp.get(), path, this, nullptr, 0);
    attachPage();
}

void MainView::searchLocalApps(const QString &pattern)
{
    m_localSearchResults.clear();
    for (VelPanel *page : m_gridPages) {
        for (int row = 0; row < page->rowCount(); ++row) {
            for (int column = 0; column < page->columnCount(); ++column) {
                VelApp *app = page->appAt(row, column);
                if (app && (app->name().toLower().contains(pattern) ||
                            app->description().toLower().contains(pattern)))
                    m_localSearchResults.append(app);
            }
        }
    }
}

void MainView::searchOnline(const QString &pattern)
{
    auto *current = qobject_cast<OnlineStoreWidget *>(m_currentPage.data());
    if (!current) {
        releaseNavigation();
        return;
    }
    setControlsEnabled(false);
    VelApp *app = current->app();
    const QString userId = current->userId();
    const QString token = current->token();
    QPointer<OnlineStoreWidget> page;
    const int entry = m_listSelector->currentIndex();
    if (entry == ListPurchased) {
        page = new BoughtAppsStoreWidget(app, userId, token, pattern, this, current, -1, 0);
    } else if (entry == ListCategories) {
        if (current->categoryId().isEmpty()) {
            setControlsEnabled(true);
            releaseNavigation();
            return;
        }
        page = new SearchResultStoreWidget(app, userId, token, pattern, current->categoryId(), this,
                                           current, -1, 0);
    } else {
        page = new SearchResultStoreWidget(app, userId, token, pattern, QString(), this, current,
                                           -1, 0);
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
    if (!m_userId.isEmpty())
        return;
    m_userId = userId;
    m_token = token;
    // No navigation while the sign-in is completed: the sign-in page must
    // still be there when the front page replaces it.
    lockNavigation();
    QPointer<MainView> self(this);
    QPointer<VelAppWidget> signIn = m_currentPage.data();

    QString version;
    const int code = fetchStoreVersion(version);
    if (!self)
        return;
    if (code > 2) {
        tell(QLatin1String(RequestFailedText));
        if (self)
            releaseNavigation();
        return;
    }
    if (code == ExpiredStatus) {
        sessionExpired();
        return;
    }
    // Handing over to the updater ends the sign-in here.
    if (offerUpdate(version) || !self)
        return;

    welcome(userId);
    setControlsEnabled(false);
    VelApp *app = signIn ? signIn->app() : m_storeApp.get();
    QPointer<TopPageStoreWidget> front =
        new TopPageStoreWidget(app, m_userId, m_token, this, nullptr, -1, 0);
    const int status = front->loadPage();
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
    attachPage();
    m_listSelector->setCurrentIndex(ListAll);
    m_listSelector->show();
}

void MainView::welcome(const QString &userId)
{
    const QString name = userId.size() > WelcomeMaxLength
                             ? userId.left(WelcomeKeep) + QStringLiteral("...")
                             : userId;
    // The id is the user's own text, shown as text inside the markup.
    m_welcomeLabel->setText(QStringLiteral("Welcome <b>%1</b>").arg(name.toHtmlEscaped()));
    m_welcomeLabel->setToolTip(userId);
    m_welcomeLabel->show();
    m_logoutButton->show();
}

int MainView::fetchStoreVersion(QString &version)
{
    int code = 0;
    VelGlobalApp *record = nullptr;
    wsResponseParser::WS_GetAppInfor(
        wsRequestBuilder::WS_GetAppInfor(m_userId, QLatin1String(SelfUpdateAppId), m_token), code,
        record);
    const std::unique_ptr<VelGlobalApp> owned(record);
    if (code > 1)
        return code;
    version = record ? record->version() : QString();
    return 0;
}

void MainView::logoutClicked()
{
    if (m_navigationLocked)
        return;
    lockNavigation();
    m_listSelector->hide();
    m_pageButtons->hide();
    m_searchBar->setSearchEnabled(false);
    m_pathPane->setPathText(QString());
    closeCurrentChain();

    QPointer<MainView> self(this);
    sendLogout();
    if (!self)
        return;
    m_token.clear();
    m_userId.clear();
    openSignInPage(new LoginPage(m_storeApp.get(), this));
}

void MainView::sessionExpired()
{
    if (!isLivePage(sender()))
        return;
    m_listSelector->hide();
    m_pageButtons->hide();
    m_searchBar->setSearchEnabled(false);
    m_pathPane->setPathText(QString());
    closeCurrentChain();
    m_token.clear();
    auto *login =
        new LoginPage(m_storeApp.get(), QLatin1String(SessionExpiredText), m_userId, this);
    m_userId.clear();
    openSignInPage(login);
}

void MainView::logoutIfSignedIn()
{
    if (!m_userId.isEmpty())
        sendLogout();
}

void MainView::sendLogout()
{
    int code = 0;
    wsResponseParser::WS_Logout(wsRequestBuilder::WS_Logout(m_userId, m_token), code);
}

// ---- registry ----------------------------------------------------------------

void MainView::saveStoreXml()
{
    StoreXml xml;
    const auto take = [&xml](VelApp *app) {
        if (!app || app->kind() != VelApp::LocalKind)
            return;
        auto *local = static_cast<VelLocalApp *>(app);
        if (local->downloadedPercentage() >= VelLocalApp::FullPercentage)
            xml.addApp(local);
    };
    for (VelPanel *page : m_gridPages) {
        for (int row = 0; row < page->rowCount(); ++row) {
            for (int column = 0; column < page->columnCount(); ++column)
                take(page->appAt(row, column));
        }
    }
    for (int slot = FavFirstSlot + 1; slot < FavLastSlot; ++slot)
        take(m_favPanel->appAt(slot));
    xml.save(QLatin1String(StoreXml::FileName));
}

// ---- self-update ---------------------------------------------------------------

bool MainView::offerUpdate(const QString &storeVersion)
{
    if (storeVersion.isNull() || storeVersion == m_clientVersion ||
        !QFile::exists(QLatin1String(UpdaterProgram)))
        return false;
    QPointer<MainView> self(this);
    if (!askYes(QStringLiteral("There is a new version of VelStore. Do you want to update?")))
        return false;
    if (hasDownloads()) {
        if (!askYes(QStringLiteral("Some apps are being downloaded. To update, you have to stop "
                                   "them. Do you want to continue?")))
            return false;
        stopAllDownloads();
    }
    if (hasRunningApps()) {
        if (!askYes(QStringLiteral("Some apps are running. To update, you have to stop them. Do "
                                   "you want to continue?")))
            return false;
        killAllApps();
    }
    return startSelfUpdate(m_systemName, m_bits) == 0 || !self;
}

int MainView::startSelfUpdate(const QString &systemName, const QString &bits)
{
    QPointer<MainView> self(this);
    int code = 0;
    QString link;
    wsResponseParser::WS_GenDownloadLink(
        wsRequestBuilder::WS_GenDownloadLink(m_userId, QLatin1String(SelfUpdateAppId), m_token,
                                             systemName, bits),
        code, link);
    if (!self)
        return code > 1 ? code : -1;
    if (code > 1)
        return code;
    // On the heap, as every dialog of this view: the view may go meanwhile
    // and takes the dialog with it.
    QPointer<VelUpdate> dialog =
        new VelUpdate(QStringLiteral("Updating your version..."), link, this);
    const int result = dialog->exec();
    if (!self)
        return -1;
    delete dialog.data();
    switch (result) {
    case VelUpdate::Downloaded:
        QProcess::startDetached(QDir::current().absoluteFilePath(QLatin1String(UpdaterProgram)), {},
                                QDir::currentPath());
        emit closeProgram();
        return 0;
    case VelUpdate::NoFileAddress:
        tell(QStringLiteral("Can't find link to download this application!"));
        return -2;
    case VelUpdate::CannotCreateFile:
    case VelUpdate::DownloadFailed:
        tell(QStringLiteral("Error when downloading update version!"));
        return -2;
    default:
        return -1;
    }
}

void MainView::tell(const QString &text)
{
    VelMessageBox::ask(text, VelMessageBox::Ok, this);
}

bool MainView::askYes(const QString &question)
{
    return VelMessageBox::ask(question, VelMessageBox::Yes | VelMessageBox::No, this) ==
           VelMessageBox::Yes;
}

// ---- started apps --------------------------------------------------------------

void MainView::launchApp(VelLocalApp *app)
{
    const QString id = app->id();
    if (id == QLatin1String(SingleInstanceAppId) && isRunning(id)) {
        releaseNavigation();
        return;
    }
    const QString folder = app->dirPath();
    // The executable's name came from the store: it must name a file inside
    // the app's own folder.
    const bool found = !folder.isEmpty() && QDir(folder).exists() &&
                       !SafeName::resolveInside(folder, app->exeName()).isEmpty();
    if (!found) {
        QPointer<MainView> self(this);
        tell(QStringLiteral("Error! Can't find files to execute this program!"));
        if (self)
            releaseNavigation();
        return;
    }
    auto *process = new velProcess(id, this);
    process->setWorkingDirectory(folder);
    process->setProgram(velProcess::commandFor(folder + QLatin1Char('/') + app->exeName()));
    connect(process, &velProcess::finishResult, this, &MainView::processFinish);
    m_processes.append(process);
    process->start();
    releaseNavigation();
}

void MainView::processFinish(velProcess *process, int, QString)
{
    m_processes.removeOne(process);
    // One instance only: when one ends, every other one goes too.
    if (process->appId() == QLatin1String(SingleInstanceAppId))
        killApp(process->appId());
    process->deleteLater();
}

bool MainView::isRunning(const QString &id) const
{
    for (const velProcess *process : m_processes) {
        if (process->appId() == id)
            return true;
    }
    return false;
}

void MainView::waitAfterKill()
{
    QThread::msleep(KillWaitMs);
}

// Killed processes are forgotten at once; their end reports arrive later and
// only free them.
void MainView::killApp(const QString &id)
{
    const QList<velProcess *> processes = m_processes;
    for (velProcess *process : processes) {
        if (process->appId() != id)
            continue;
        m_processes.removeOne(process);
        process->kill();
    }
    waitAfterKill();
}

bool MainView::hasRunningApps() const
{
    return !m_processes.isEmpty();
}

void MainView::killAllApps()
{
    const QList<velProcess *> processes = m_processes;
    m_processes.clear();
    for (velProcess *process : processes)
        process->kill();
    waitAfterKill();
}

void MainView::uninstallApp(VelLocalApp *app)
{
    if (!app)
        return;
    auto *uninstaller = new AppUninstaller(this);
    connect(uninstaller, &AppUninstaller::finished, uninstaller, &QObject::deleteLater);
    uninstaller->uninstall(app->id(), app->dirPath());
    forgetRecord(app);
}

// The record is gone from every panel: it leaves the local search results
// and is deleted once its tiles have let go of it.
void MainView::forgetRecord(VelApp *app)
{
    for (VelApp *&entry : m_localSearchResults) {
        if (entry == app)
            entry = nullptr;
    }
    if (app && app->parent() == this)
        app->deleteLater();
}

// ---- downloads -------------------------------------------------------------------

VelLocalApp *MainView::findLocalApp(QString id)
{
    const auto local = [](VelApp *app) {
        return app && app->kind() == VelApp::LocalKind ? static_cast<VelLocalApp *>(app) : nullptr;
    };
    int slot = -1;
    if (m_favPanel->findApp(id, slot))
        return local(m_favPanel->appAt(slot));
    for (VelPanel *page : m_gridPages) {
        int row = -1;
        int column = -1;
        if (page->findApp(id, row, column))
            return local(page->appAt(row, column));
    }
    return nullptr;
}

DownloadThread *MainView::downloadOf(const QString &id) const
{
    for (DownloadThread *download : m_downloads) {
        if (download->app() && download->app()->id() == id)
            return download;
    }
    return nullptr;
}

void MainView::stopDownloadFor(VelApp *app)
{
    if (!app)
        return;
    if (DownloadThread *download = downloadOf(app->id()))
        download->cancel();
}

bool MainView::hasDownloads() const
{
    return !m_downloads.isEmpty();
}

// Each cancellation reports its failure, which takes the tile away.
void MainView::stopAllDownloads()
{
    const QList<DownloadThread *> downloads = m_downloads;
    m_downloads.clear();
    for (DownloadThread *download : downloads)
        download->cancel();
}

void MainView::showGridPage(int page)
{
    if (page == m_currentGridPage)
        return;
    m_gridPages[m_currentGridPage]->hide();
    m_currentGridPage = page;
    m_gridPages[page]->show();
    m_pageButtons->setCurrentButton(page);
}

void MainView::downloadApp(VelAppWidget *page, VelGlobalApp *app, QString url)
{
    if (m_navigationLocked)
        return;
    lockNavigation();
    QPointer<MainView> self(this);
    QPointer<VelAppWidget> detail(page);
    QPointer<VelGlobalApp> store(app);
    showHomeControls();

    bool proceed = store;
    if (proceed && isRunning(store->id())) {
        proceed = askYes(QStringLiteral(
            "This app is running. To update, you have to stop it. Do you want to update?"));
        if (!self)
            return;
        if (proceed && store)
            killApp(store->id());
        proceed = proceed && store;
    }

    int target = m_currentGridPage;
    ThumbnailItem *tile = nullptr;
    VelLocalApp *record = nullptr;
    if (proceed) {
        record = findLocalApp(store->id());
        if (record) {
            if (DownloadThread *old = downloadOf(record->id())) {
                m_downloads.removeOne(old);
                old->disconnect(this);
                delete old;
            }
            // Remembered at the start of an update, not of a restart of one.
            if (!record->isDownloading())
                m_updating.insert(record->id(), {record->version(), record->iconPath()});
            record->setVersion(store->version());
            int slot = -1;
            int row = -1;
            int column = -1;
            if (m_favPanel->findApp(record->id(), slot)) {
                target = 0;
                tile = m_favPanel->tileAt(slot);
            } else if (record->panelIndex() >= 0 && record->panelIndex() < GridPageCount &&
                       m_gridPages[record->panelIndex()]->findApp(record->id(), row, column)) {
                target = record->panelIndex();
                tile = m_gridPages[target]->tileAt(row, column);
            }
            // The old icon file goes once the update has succeeded.
            record->setIcon(store->iconPath());
            if (QPixmap *picture = store->rawIcon())
                record->setRawIcon(new QPixmap(*picture));
            record->setDownloading(true);
            record->setDownloadedPercentage(0);
        } else {
            target = GridPageCount - 1;
            for (int i = 0; i < GridPageCount; ++i) {
                if (!m_gridPages[i]->isFull()) {
                    target = i;
                    break;
                }
            }
            m_updating.remove(store->id());
            record = new VelLocalApp(store->id(), store->name(), store->iconPath(),
                                     VelSettings::appsRoot() + store->id(), store->exeName(),
                                     store->description(), store->version(), target, true);
            record->setParent(this);
            if (QPixmap *picture = store->rawIcon())
                record->setRawIcon(new QPixmap(*picture));
            tile = m_gridPages[target]->addApp(record);
        }
    }

    showGridPage(target);
    m_gridPages[m_currentGridPage]->show();
    focusTile(tile);
    if (detail && !detail->isDisposed()) {
        if (detail == m_currentPage)
            m_currentPage = nullptr;
        detail->closeChain();
    }
    closeCurrentChain();

    if (proceed && record) {
        auto *download = new DownloadThread(record, url, this);
        connect(download, &DownloadThread::downloadFailed, this, &MainView::appDownloadCanceled);
        connect(download, &DownloadThread::downloadFinished, this, &MainView::appDownloadFinished);
        m_downloads.append(download);
    }
    releaseNavigation();
}

namespace {
// Only an icon the client saved in an app's folder is removed.
void removeSavedIcon(const QString &path)
{
    if (!path.isEmpty() && AppFolder::isInsideRoot(path))
        QFile::remove(path);
}
} // namespace

void MainView::appDownloadFinished(DownloadThread *download)
{
    m_downloads.removeOne(download);
    download->deleteLater();
    if (VelLocalApp *app = download->app()) {
        const Installed before = m_updating.take(app->id());
        if (before.iconPath != app->iconPath())
            removeSavedIcon(before.iconPath);
    }
    saveStoreXml();
}

// An update that failed before it touched the app's folder leaves the app
// installed as it was: its version, its icon and its tile.
bool MainView::restoreInstalled(VelLocalApp *app)
{
    const auto found = m_updating.constFind(app->id());
    if (found == m_updating.constEnd())
        return false;
    const Installed before = found.value();
    m_updating.erase(found);
    if (!QFileInfo(app->dirPath()).isDir())
        return false;
    if (app->iconPath() != before.iconPath)
        removeSavedIcon(app->iconPath());
    app->setVersion(before.version);
    app->setIcon(before.iconPath);
    app->finishDownload(app->dirPath());
    return true;
}

void MainView::removeTileOf(VelLocalApp *app)
{
    int slot = -1;
    if (m_favPanel->findApp(app->id(), slot) && m_favPanel->appAt(slot) == app) {
        m_favPanel->discardAt(slot);
        return;
    }
    const int page = app->panelIndex();
    int row = -1;
    int column = -1;
    if (page >= 0 && page < GridPageCount && m_gridPages[page]->findApp(app->id(), row, column))
        m_gridPages[page]->discardAt(row, column);
}

void MainView::appDownloadCanceled(DownloadThread *download)
{
    VelLocalApp *app = download->app();
    if (app && !restoreInstalled(app)) {
        removeTileOf(app);
        forgetRecord(app);
    }
    m_downloads.removeOne(download);
    download->deleteLater();
}

// ---- drag and drop ---------------------------------------------------------------

void MainView::focusTile(ThumbnailItem *tile)
{
    if (tile)
        tile->setFocus();
}

void MainView::setHomeTilesFocusable(bool on)
{
    m_gridPages[m_currentGridPage]->setTilesFocusable(on);
    m_favPanel->setTilesFocusable(on);
}

void MainView::startDrag(ThumbnailItem *item, QPoint offset, QMouseEvent *ev)
{
    if (m_dragImage)
        m_dragImage->deleteLater();
    m_dragImage = new DragItem(item->app(), DragImageSize, this);
    moveDrag(offset, ev);
    m_dragImage->show();
    m_dragImage->raise();
}

void MainView::moveDrag(QPoint offset, QMouseEvent *ev)
{
    if (m_dragImage)
        m_dragImage->move(mapFromGlobal(ev->globalPosition().toPoint()) - offset);
}

void MainView::itemOnPanelStartDragged(ThumbnailItem *item, QPoint offset, QMouseEvent *ev)
{
    m_background->setFocus();
    startDrag(item, offset, ev);
}

void MainView::itemOnGridPanelStartDragged(ThumbnailItem *item, QPoint offset, QMouseEvent *ev)
{
    m_background->setFocus();
    startDrag(item, offset, ev);
}

void MainView::itemOnFavPanelStartDragged(ThumbnailItem *item, QPoint offset, QMouseEvent *ev)
{
    setHomeTilesFocusable(false);
    startDrag(item, offset, ev);
}

void MainView::itemOnPanelMoveDragged(ThumbnailItem *, QPoint offset, QMouseEvent *ev)
{
    moveDrag(offset, ev);
}

void MainView::itemOnFavPanelMoveDragged(ThumbnailItem *, QPoint offset, QMouseEvent *ev)
{
    moveDrag(offset, ev);
}

void MainView::itemOnGridPanelMoveDragged(ThumbnailItem *, QPoint offset, QMouseEvent *ev)
{
    moveDrag(offset, ev);
}

// Ends the gesture; the drop itself is handled once the tile has returned
// from its release handler, since it may ask questions (nested event loops)
// during which the tile could go.
bool MainView::finishDrag(ThumbnailItem *item, DragSource source, Drop &drop)
{
    if (!m_dragImage)
        return false;
    m_dragImage->hide();
    const QPoint dropPoint = m_dragImage->pos() + QPoint(item->width() / 2, item->height() / 2);
    m_dragImage->deleteLater();
    m_dragImage = nullptr;
    VelApp *app = item->app();
    drop = Drop{source,
                item,
                app && app->kind() == VelApp::LocalKind ? static_cast<VelLocalApp *>(app) : nullptr,
                nullptr,
                dropPoint,
                m_currentGridPage};
    return true;
}

void MainView::itemOnPanelFinishDragged(ThumbnailItem *item, QPoint, QMouseEvent *)
{
    Drop drop;
    if (!finishDrag(item, DragSource::Grid, drop))
        return;
    setHomeTilesFocusable(true);
    QTimer::singleShot(0, this, [this, drop] { dropFromGrid(drop); });
}

void MainView::itemOnFavPanelFinishDragged(ThumbnailItem *item, QPoint, QMouseEvent *)
{
    Drop drop;
    if (!finishDrag(item, DragSource::Favourites, drop))
        return;
    setHomeTilesFocusable(true);
    QTimer::singleShot(0, this, [this, drop] { dropFromFavourites(drop); });
}

void MainView::itemOnGridPanelFinishDragged(ThumbnailItem *item, QPoint, QMouseEvent *)
{
    Drop drop;
    if (!finishDrag(item, DragSource::LocalList, drop))
        return;
    drop.list = qobject_cast<LocalGridAppWidget *>(sender());
    QTimer::singleShot(0, this, [this, drop] { dropFromLocalList(drop); });
}

// The tile and its record are still there and the tile still in use.
bool MainView::isDropAlive(const Drop &drop)
{
    return drop.item && !drop.item->isDiscarded() && drop.app;
}

void MainView::restore(const Drop &drop)
{
    if (drop.item && !drop.item->isDiscarded()) {
        drop.item->show();
        drop.item->setFocus();
    }
}

// The favourites position under the point, or -1 when the point is not on
// one of the middle positions of the strip (or not on the strip at all).
int MainView::favSlotAt(QPoint point, ThumbnailItem *&tile) const
{
    tile = nullptr;
    if (!m_favPanel->geometry().contains(point))
        return -2;
    int slot = -1;
    m_favPanel->hitTest(m_favPanel->mapFrom(this, point), slot, tile);
    return slot > FavFirstSlot && slot < FavLastSlot ? slot : -1;
}

bool MainView::gridCellAt(QPoint point, int &row, int &column, ThumbnailItem *&tile) const
{
    tile = nullptr;
    VelPanel *page = m_gridPages[m_currentGridPage];
    if (page->isHidden() || !page->geometry().contains(point))
        return false;
    return page->hitTest(page->mapFrom(this, point), row, column, tile) != VelPanel::HitOutside;
}

void MainView::placeAsFavourite(VelLocalApp *app)
{
    app->setPanelIndex(VelLocalApp::NoPanel);
    app->setSpecial(true);
}

void MainView::placeOnGrid(VelLocalApp *app)
{
    app->setPanelIndex(m_currentGridPage);
    app->setSpecial(false);
}

void MainView::dropFromGrid(const Drop &drop)
{
    if (!isDropAlive(drop))
        return;
    VelLocalApp *app = drop.app;
    VelPanel *page = m_gridPages[drop.gridPage];
    const int index = drop.item->index();
    const auto takeFromGrid = [&] { page->discardAt(index / GridColumns, index % GridColumns); };
    ThumbnailItem *target = nullptr;
    int row = -1;
    int column = -1;
    const int slot = favSlotAt(drop.point, target);
    if (slot != -2) {
        ThumbnailItem *placed = nullptr;
        if (slot > 0)
            placed = target ? m_favPanel->addApp(app) : m_favPanel->placeApp(app, slot);
        if (placed) {
            placeAsFavourite(app);
            takeFromGrid();
            focusTile(placed);
        } else {
            restore(drop);
        }
    } else if (gridCellAt(drop.point, row, column, target)) {
        if (!target) {
            placeOnGrid(app);
            ThumbnailItem *placed = m_gridPages[m_currentGridPage]->placeApp(app, row, column);
            takeFromGrid();
            focusTile(placed);
        } else {
            restore(drop);
        }
    } else if (TrashArea.contains(drop.point)) {
        removeDroppedApp(drop);
        return;
    } else {
        restore(drop);
    }
    saveStoreXml();
}

void MainView::dropFromFavourites(const Drop &drop)
{
    if (!isDropAlive(drop))
        return;
    VelLocalApp *app = drop.app;
    const int oldSlot = drop.item->index();
    ThumbnailItem *target = nullptr;
    int row = -1;
    int column = -1;
    const int slot = favSlotAt(drop.point, target);
    if (slot != -2) {
        if (slot > 0 && !target) {
            placeAsFavourite(app);
            ThumbnailItem *placed = m_favPanel->placeApp(app, slot);
            m_favPanel->discardAt(oldSlot);
            focusTile(placed);
        } else {
            restore(drop);
        }
    } else if (gridCellAt(drop.point, row, column, target)) {
        placeOnGrid(app);
        VelPanel *page = m_gridPages[m_currentGridPage];
        ThumbnailItem *placed = target ? page->addApp(app) : page->placeApp(app, row, column);
        m_favPanel->discardAt(oldSlot);
        focusTile(placed);
    } else if (TrashArea.contains(drop.point)) {
        removeDroppedApp(drop);
        return;
    } else {
        restore(drop);
    }
    saveStoreXml();
}

void MainView::dropFromLocalList(const Drop &drop)
{
    if (!isDropAlive(drop))
        return;
    VelLocalApp *app = drop.app;
    ThumbnailItem *target = nullptr;
    const int slot = favSlotAt(drop.point, target);
    if (slot != -2) {
        if (slot <= 0) {
            restore(drop);
            return;
        }
        if (target && m_favPanel->isFull()) {
            restore(drop);
            return;
        }
        removeTileOf(app);
        placeAsFavourite(app);
        ThumbnailItem *placed = target ? m_favPanel->addApp(app) : m_favPanel->placeApp(app, slot);
        if (drop.list)
            drop.list->removeApp(app->id());
        focusTile(placed);
    } else if (TrashArea.contains(drop.point)) {
        removeDroppedApp(drop);
    } else {
        restore(drop);
    }
}

void MainView::removeDroppedApp(const Drop &drop)
{
    QPointer<MainView> self(this);
    QPointer<VelLocalApp> app = drop.app;
    if (app->isDownloading()) {
        if (!askYes(QStringLiteral("This app is being downloaded. Do you want to stop it?"))) {
            if (self)
                restore(drop);
            return;
        }
        // The download's failure report removes the tile.
        if (self && app)
            stopDownloadFor(app);
    } else {
        if (!askYes(QStringLiteral("Do you want to remove this app?"))) {
            if (self)
                restore(drop);
            return;
        }
        if (!self || !app)
            return;
        if (isRunning(app->id())) {
            if (!askYes(QStringLiteral("Thia app is running. To uninstall, you have to stop it. "
                                       "Do you want to continue?"))) {
                if (self)
                    restore(drop);
                return;
            }
            if (!self || !app)
                return;
            killApp(app->id());
        }
        switch (drop.source) {
        case DragSource::Grid:
            if (drop.item)
                m_gridPages[drop.gridPage]->discardAt(drop.item->index() / GridColumns,
                                                      drop.item->index() % GridColumns);
            break;
        case DragSource::Favourites:
            if (drop.item)
                m_favPanel->discardAt(drop.item->index());
            break;
        case DragSource::LocalList:
            removeTileOf(app);
            if (drop.list)
                drop.list->removeApp(app->id());
            break;
        }
        uninstallApp(app);
    }
    if (self && drop.source != DragSource::LocalList)
        saveStoreXml();
}
