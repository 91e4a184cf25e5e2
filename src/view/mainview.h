#pragma once

#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include "store/storepagehost.h"
#include "view/appprocesses.h"
#include "view/appupdates.h"
#include "view/builtinapps.h"
#include "view/downloadcoordinator.h"
#include "view/hometiles.h"
#include "view/selfupdateoffer.h"
#include "view/storelistpages.h"
#include "view/storesession.h"
#include "view/tiledragdrop.h"
#include "view/velappwidget.h"
#include "view/viewcontrols.h"
#include "view/viewswitch.h"

#include <memory>

class DownloadCoordinator;
class DownloadStart;
class DownloadThread;
class DragItem;
class LocalGridAppWidget;
class LoginPage;
class QMouseEvent;
class ThumbnailItem;
class velProcess;
class PageButtons;
class QLabel;
class QPushButton;
class SearchBar;
class VelApp;
class VelComboBox;
class VelFavPanel;
class VelGlobalApp;
class VelLocalApp;
class VelPanel;
class VelPathPane;

// The central widget and controller: the favourites strip, the three home
// grid pages, the header controls and one page area that shows either the
// home grid or the current page of a chain. It holds the Session and does
// all navigation between pages; the built-in entries, the switch between
// the home grid and the page area, the installed apps' tiles and records,
// the started apps, the downloads, drag and drop and the self-update offer
// are handed to collaborators it owns.
//
// Every page load and service call waits in a nested event loop. While
// MainView waits it holds its navigation lock, so its own navigation slots
// return at once; pages it created may still be deleted meanwhile (program
// shutdown), so every wait is followed by a check through QPointer.
class MainView : public QWidget, public StorePageHost
{
    Q_OBJECT

public:
    static constexpr int ViewWidth = ViewControls::ViewWidth;
    static constexpr int ViewHeight = 480;
    static constexpr int GridPageCount = HomeTiles::PageCount;
    static constexpr int GridRows = HomeTiles::Rows;
    static constexpr int GridColumns = HomeTiles::Columns;
    static constexpr int FavSlots = 5;
    static constexpr int FavFirstSlot = HomeTiles::FavFirstSlot;
    static constexpr int FavLastSlot = HomeTiles::FavLastSlot;
    static constexpr int PageButtonsY = ViewControls::PageButtonsY;
    static constexpr int MaxPageButtons = ViewControls::MaxPageButtons;
    static constexpr QPoint PageAreaPosition{87, 150};

    static constexpr const char *CqId = BuiltInApps::CqId;
    static constexpr const char *StoreId = BuiltInApps::StoreId;
    static constexpr const char *SearchId = BuiltInApps::SearchId;
    static constexpr const char *HomeId = BuiltInApps::HomeId;
    static constexpr const char *ClientVersion = SelfUpdateOffer::ClientVersion;
    static constexpr const char *SelfUpdateAppId = SelfUpdateOffer::SelfUpdateAppId;

    static constexpr const char *SingleInstanceAppId = AppProcesses::SingleInstanceAppId;
    static constexpr int KillWaitMs = AppProcesses::KillWaitMs;
    static constexpr QRect TrashArea = TileDragDrop::TrashArea;
    static constexpr QSize DragImageSize = TileDragDrop::DragImageSize;
    static constexpr const char *UpdaterProgram = SelfUpdateOffer::UpdaterProgram;

    static constexpr const char *RequestFailedText = "Error! Problem occurs when requesting data!";
    static constexpr const char *SessionExpiredText = "Session expired!";

    // Entries of the list selector, in order.
    enum ListEntry
    {
        ListAll = StoreListPages::All,
        ListPurchased = StoreListPages::Purchased,
        ListTopRated = StoreListPages::TopRated,
        ListTopDownloaded = StoreListPages::TopDownloaded,
        ListLatest = StoreListPages::Latest,
        ListCategories = StoreListPages::Categories,
        ListUpdates = AppUpdates::SelectorEntry
    };
    // The store's six lists keep their places; the updates come after them.
    static_assert(ListUpdates == ListCategories + 1);

    explicit MainView(QWidget *parent = nullptr);
    ~MainView() override;

    // Writes every installed app held by the grid pages and favourites 1 to 3.
    void saveStoreXml() { m_home->save(); }
    // Signs out at exit; the Session itself is kept.
    void logoutIfSignedIn();
    // The store's version of this client (the self-update record). 0 when
    // obtained; otherwise the request's error code. A reply without a record
    // leaves `version` null: there is nothing to compare.
    int fetchStoreVersion(QString &version)
    {
        return m_selfUpdate->fetchStoreVersion(session(), version);
    }

    // StorePageHost
    VelLocalApp *findLocalApp(QString id) override { return m_home->findLocalApp(id); }
    void stopDownloadFor(VelApp *app) override { m_downloads->stopFor(app); }
    void downloadApp(VelAppWidget *page, VelGlobalApp *app, QString url) override;

    bool hasDownloads() const { return m_downloads->hasDownloads(); }
    void stopAllDownloads() { m_downloads->stopAll(); }
    bool hasRunningApps() const { return m_apps->hasRunningApps(); }
    void killAllApps() { m_apps->killAll(); }
    bool isRunning(const QString &id) const { return m_apps->isRunning(id); }
    void killApp(const QString &id) { m_apps->kill(id); }
    // Runs the app's uninstaller and deletes its folder (in the background),
    // then forgets the record.
    void uninstallApp(VelLocalApp *app) { m_home->uninstall(app); }
    // Offers a newer client when the store has one and the updater is there;
    // true when the client hands over to the updater and closes.
    bool offerUpdate(const QString &storeVersion)
    {
        return m_selfUpdate->offerUpdate(session(), storeVersion);
    }
    int startSelfUpdate(const QString &systemName, const QString &bits)
    {
        return m_selfUpdate->startSelfUpdate(session(), systemName, bits);
    }
    const QList<DownloadThread *> &downloads() const { return m_downloads->downloads(); }
    const QList<velProcess *> &processes() const { return m_apps->processes(); }
    DragItem *dragImage() const { return m_dragDrop->dragImage(); }

    // Read-only views for the main window and tests.
    VelAppWidget *currentPage() const { return m_currentPage; }
    int currentGridPage() const { return m_home->shownIndex(); }
    VelPanel *gridPage(int i) const { return m_home->page(i); }
    VelFavPanel *favPanel() const { return m_home->favourites(); }
    PageButtons *pageButtons() const { return m_controls->pageButtons(); }
    SearchBar *searchBar() const { return m_controls->searchBar(); }
    VelPathPane *pathPane() const { return m_controls->pathPane(); }
    QPushButton *backButton() const { return m_controls->backButton(); }
    QPushButton *logoutButton() const { return m_controls->logoutButton(); }
    QLabel *welcomeLabel() const { return m_controls->welcomeLabel(); }
    QLabel *trashLabel() const { return m_controls->trashLabel(); }
    QLabel *backgroundLabel() const { return m_background; }
    VelComboBox *listSelector() const { return m_controls->listSelector(); }
    QString userId() const { return m_session.userId(); }
    QString token() const { return m_session.token(); }
    VelLocalApp *storeApp() const { return m_builtIn.store(); }
    VelLocalApp *homeApp() const { return m_builtIn.home(); }
    VelLocalApp *searchApp() const { return m_builtIn.search(); }
    VelLocalApp *cqApp() const { return m_builtIn.cq(); }
    const QList<VelApp *> &localSearchResults() const { return m_home->searchResults(); }
    bool isNavigationLocked() const { return m_navigationLocked; }
    AppUpdates *updates() const { return m_updates; }

signals:
    void closeProgram();

public slots:
    void pageButtonCliked(int page);
    void itemOnPanelStartDragged(ThumbnailItem *item, QPoint offset, QMouseEvent *ev)
    {
        m_dragDrop->start(DropRules::Source::Grid, item, offset, ev);
    }
    void itemOnPanelMoveDragged(ThumbnailItem *, QPoint offset, QMouseEvent *ev)
    {
        m_dragDrop->move(offset, ev);
    }
    void itemOnPanelFinishDragged(ThumbnailItem *item, QPoint, QMouseEvent *)
    {
        m_dragDrop->finish(DropRules::Source::Grid, item, nullptr);
    }
    void itemOnFavPanelStartDragged(ThumbnailItem *item, QPoint offset, QMouseEvent *ev)
    {
        m_dragDrop->start(DropRules::Source::Favourites, item, offset, ev);
    }
    void itemOnFavPanelMoveDragged(ThumbnailItem *, QPoint offset, QMouseEvent *ev)
    {
        m_dragDrop->move(offset, ev);
    }
    void itemOnFavPanelFinishDragged(ThumbnailItem *item, QPoint, QMouseEvent *)
    {
        m_dragDrop->finish(DropRules::Source::Favourites, item, nullptr);
    }
    void itemOnGridPanelStartDragged(ThumbnailItem *item, QPoint offset, QMouseEvent *ev)
    {
        m_dragDrop->start(DropRules::Source::LocalList, item, offset, ev);
    }
    void itemOnGridPanelMoveDragged(ThumbnailItem *, QPoint offset, QMouseEvent *ev)
    {
        m_dragDrop->move(offset, ev);
    }
    void itemOnGridPanelFinishDragged(ThumbnailItem *item, QPoint offset, QMouseEvent *ev);
    void appExecute(VelApp *app);
    void successLogin(QString userId, QString token);
    void selectionChanged(int index);
    void backClicked();
    void logoutClicked();
    void appWidgetClosed(VelAppWidget *widget);
    void pathChanged(QString text);
    void switchWidget(VelAppWidget *page);
    void searchClicked(QString pattern);
    void appDownloadFinished(DownloadThread *download) { m_downloads->finished(download); }
    void appDownloadCanceled(DownloadThread *download) { m_downloads->failed(download); }
    void processFinish(velProcess *process, int, QString) { m_apps->finished(process); }
    void selectionBoxStateChanged(bool b);
    bool getSelectionBoxState() const { return m_popupOpen; }
    void sessionExpired();
    void hasUpdate();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildHomeScreen();
    void showBackgroundWithoutSheet();
    void buildHiddenGridPages();
    void buildHeader();
    void buildCollaborators();

    void attachPage();
    void showHome();
    void closeCurrentChain();
    void discardPage(VelAppWidget *page);
    void lockNavigation() { m_navigationLocked = true; }
    void releaseNavigation() { m_navigationLocked = false; }
    bool isLivePage(const QObject *page) const;
    SelfUpdateOffer::Session session() const { return {m_session.userId(), m_session.token()}; }

    void openStore();
    void openStoreFrontPage();
    void openSignInPage(LoginPage *page);
    void openCq();
    void openUpdates();
    void updatesListChanged();
    void searchLocal(const QString &pattern);
    void searchOnline(const QString &pattern);
    void reloadPreviousPage(VelAppWidget *page);

    void launchApp(VelLocalApp *app);
    void tell(const QString &text);

    QLabel *m_background = nullptr;
    StoreSession m_session;
    QPointer<VelAppWidget> m_currentPage;
    std::unique_ptr<ViewControls> m_controls;
    std::unique_ptr<HomeTiles> m_home;
    AppProcesses *m_apps = nullptr;
    DownloadCoordinator *m_downloads = nullptr;
    TileDragDrop *m_dragDrop = nullptr;
    SelfUpdateOffer *m_selfUpdate = nullptr;
    AppUpdates *m_updates = nullptr;
    std::unique_ptr<ViewSwitch> m_switch;
    DownloadStart *m_downloadStart = nullptr;
    BuiltInApps m_builtIn;
    bool m_popupOpen = false;
    bool m_navigationLocked = false;
    bool m_painted = false;
    bool m_reloadOnBack = false;
    // The selector entry of the list chain shown, restored when a newly
    // chosen list fails to load.
    int m_listEntry = ListAll;
};
