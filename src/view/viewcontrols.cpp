/*
 * Creates the controls around the page area as children of the view and switches them between
 * three situations: the home grid, an open page and the sign-in. The three build methods come
 * first, because the other methods use the controls without checking that they exist. After that,
 * state lives mostly in the widgets themselves: visibility, enabled state, button count and path
 * text are set separately, and a method changes only those it names. The caller decides which
 * situation applies and passes in the page or the grid's page numbers.
 */
#include "view/viewcontrols.h"

#include "app/velstyle.h"
#include "local/pagebuttons.h"
#include "local/searchbar.h"
#include "view/velappwidget.h"
#include "view/velcombobox.h"
#include "view/velpathpane.h"

#include <QAbstractItemView>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

constexpr QRect SearchBarGeometry(41, 405, 145, 19);
// The size matches the 530 by 21 background label inside VelPathPane; changing one without the
// other cuts the picture or leaves a gap.
constexpr QRect PathPaneGeometry(73, 120, 530, 21);
constexpr QRect BackButtonGeometry(73, 375, 20, 16);
constexpr QRect TrashGeometry(585, 335, 48, 48);
constexpr QRect LogoutGeometry(585, 375, 48, 14);
constexpr QRect WelcomeGeometry(350, 375, 228, 18);
constexpr QRect SelectorGeometry(480, 118, 98, 25);
constexpr QSize SelectorIconSize(17, 17);
constexpr int SelectorPopupPadding = 16;
// An id of up to 30 characters is shown whole; one of 31 becomes its first 27 and three dots, 30
// again.
constexpr int WelcomeMaxLength = 30;
constexpr int WelcomeKeep = 27;

constexpr const char *TransparentStyle = "background-color:transparent";
constexpr const char *SelectorStyle =
    "QComboBox {background-color:transparent;}QComboBox::drop-down QAbstractItemView "
    "{background-color:#EFCABF;color:#222222;selection-color:rgb(196,54,15);position:relative; "
    "top:10px;}";
// The first six follow the order of StoreListPages::Entry, so a row number can be used as an
// entry. "Updates", at 6, is outside that enum and has no page from listPage().
constexpr const char *SelectorEntries[] = {
    "All", "Purchased Apps", "Top rated", "Top downloaded", "Latest apps", "Categories", "Updates"};

} // namespace

ViewControls::ViewControls(QWidget *view) : m_view(view) {}

void ViewControls::buildPageButtons(int count)
{
    m_pageButtons = new PageButtons(count, m_view);
    m_pageButtons->setObjectName(QStringLiteral("pageButtons"));
    centrePageButtons();
}

// Leaves the search bar and the trash visible and the rest hidden, which is the header the home
// grid uses.
void ViewControls::buildHeader()
{
    m_searchBar = new SearchBar(m_view);
    m_searchBar->setObjectName(QStringLiteral("searchBar"));
    m_searchBar->setGeometry(SearchBarGeometry);

    m_pathPane = new VelPathPane(m_view);
    m_pathPane->setObjectName(QStringLiteral("pathPane"));
    m_pathPane->setGeometry(PathPaneGeometry);
    m_pathPane->hide();

    m_backButton = new QPushButton(m_view);
    m_backButton->setObjectName(QStringLiteral("btBack"));
    m_backButton->setGeometry(BackButtonGeometry);
    // Icons through the pixmap cache, where start-up puts them decoded.
    m_backButton->setIcon(QIcon(QPixmap(QLatin1String(BackPicture))));
    m_backButton->setIconSize(BackButtonGeometry.size());
    VelStyle::setSheet(m_backButton, QLatin1String(TransparentStyle));
    m_backButton->hide();

    m_trashLabel = new QLabel(m_view);
    m_trashLabel->setObjectName(QStringLiteral("lbTrash"));
    m_trashLabel->setGeometry(TrashGeometry);
    m_trashLabel->setPixmap(QPixmap(QLatin1String(TrashPicture)));
    m_trashLabel->setToolTip(QStringLiteral("Trash"));

    m_logoutButton = new QPushButton(m_view);
    m_logoutButton->setObjectName(QStringLiteral("btLogout"));
    m_logoutButton->setGeometry(LogoutGeometry);
    m_logoutButton->setIcon(QIcon(QPixmap(QLatin1String(LogoutPicture))));
    m_logoutButton->setIconSize(LogoutGeometry.size());
    VelStyle::setSheet(m_logoutButton, QLatin1String(TransparentStyle));
    m_logoutButton->setFlat(true);
    m_logoutButton->hide();

    m_welcomeLabel = new QLabel(m_view);
    m_welcomeLabel->setObjectName(QStringLiteral("lbWelcome"));
    m_welcomeLabel->setGeometry(WelcomeGeometry);
    m_welcomeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    VelStyle::setSheet(m_welcomeLabel, QStringLiteral("color:gray"));
    // Set explicitly so the bold markup is rendered; for the same reason welcome() has to escape
    // the id.
    m_welcomeLabel->setTextFormat(Qt::RichText);
    m_welcomeLabel->hide();
}

void ViewControls::buildListSelector()
{
    m_listSelector = new VelComboBox(m_view);
    m_listSelector->setObjectName(QStringLiteral("listSelector"));
    m_listSelector->setGeometry(SelectorGeometry);
    m_listSelector->setFrame(false);
    VelStyle::setSheet(m_listSelector, QLatin1String(SelectorStyle));
    for (const char *entry : SelectorEntries)
        m_listSelector->addItem(QLatin1String(entry));
    VelStyle::afterSheets(m_listSelector, [this] { fitListSelectorPopup(); });
    m_listSelector->hide();
}

// The box is narrower than its longest entries; the open list is not. The
// width follows the style sheets' look of the entries. The icon size makes
// the box's list, which the hidden box does not need for the first frame.
void ViewControls::fitListSelectorPopup()
{
    m_listSelector->setIconSize(SelectorIconSize);
    // Column 0's hint is the width of the widest entry: a hint of 110 gives a list at least 126
    // wide.
    m_listSelector->view()->setMinimumWidth(m_listSelector->view()->sizeHintForColumn(0) +
                                            SelectorPopupPadding);
}

// Works from the bar's present width, so it is called after the button count has been set.
void ViewControls::centrePageButtons()
{
    m_pageButtons->move((ViewWidth - m_pageButtons->width()) / 2, PageButtonsY);
}

// Sets up and centres the buttons again only when their number changes. With 3 in place, n = 3
// just marks the current page and shows the bar, n = 2 rebuilds and recentres it first, and n = 1
// resets it to one button and hides it. Without a page everything stays as it was.
void ViewControls::updatePageButtons(const VelAppWidget *page)
{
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

// Changes no visibility, so hidden controls are switched too and appear later in the state set
// here.
void ViewControls::setEnabled(bool on)
{
    m_searchBar->setSearchEnabled(on);
    m_listSelector->setEnabled(on);
    m_backButton->setEnabled(on);
    m_pageButtons->setButtonsEnabled(on);
    m_logoutButton->setEnabled(on);
}

// The whole switch to the home grid in one call. The count is set before centring and before
// marking the shown page, since both depend on it. Search is turned on again because
// clearForSignIn() may have turned it off.
void ViewControls::showForHome(int gridPageCount, int shownGridPage)
{
    m_welcomeLabel->hide();
    m_logoutButton->hide();
    m_listSelector->hide();
    m_pageButtons->setButtonCount(gridPageCount);
    m_searchBar->setSearchEnabled(true);
    centrePageButtons();
    m_pageButtons->show();
    m_pageButtons->setCurrentButton(shownGridPage);
    m_pathPane->hide();
    m_pathPane->setPathText(QString());
    m_trashLabel->show();
    m_backButton->hide();
}

void ViewControls::enterPageArea(VelApp *app)
{
    m_pathPane->setApp(app);
    m_pathPane->show();
}

// The text is emptied along with hiding, so the next enterPageArea(), which sets only the record,
// does not bring back an earlier page's path.
void ViewControls::leavePageArea(bool hideListSelector)
{
    if (hideListSelector)
        m_listSelector->hide();
    m_pathPane->setPathText(QString());
    m_pathPane->hide();
}

// Covers the header only; the page buttons, list selector and path pane keep their state.
void ViewControls::showHomeHeader()
{
    m_searchBar->setSearchEnabled(true);
    m_trashLabel->show();
    m_backButton->hide();
    showSignedIn(false);
}

// Shows the bar even for a single grid page, unlike updatePageButtons().
void ViewControls::showGridPageButtons(int gridPageCount, int shownGridPage)
{
    m_pageButtons->setButtonCount(gridPageCount);
    m_pageButtons->setCurrentButton(shownGridPage);
    centrePageButtons();
    m_pageButtons->show();
    m_pageButtons->update();
}

// Only visibility changes; the greeting keeps the text of the last welcome().
void ViewControls::showSignedIn(bool on)
{
    m_welcomeLabel->setVisible(on);
    m_logoutButton->setVisible(on);
}

void ViewControls::showPath(VelApp *app, const QString &path)
{
    m_pathPane->setApp(app);
    m_pathPane->setPathText(path);
}

// Needs a page, as its kind, record and path are read directly.
void ViewControls::showForPage(const VelAppWidget *page)
{
    updatePageButtons(page);
    // Other kinds do not hide the selector here; leavePageArea() does that when asked to.
    if (page->isOnline())
        m_listSelector->show();
    // App info (3) and upgrade (4) lie below KindOnline (128), so isOnline() misses them and they
    // are named separately. Plain and local search pages hide the greeting and the logout button.
    showSignedIn(page->isOnline() || page->kind() == VelAppWidget::KindAppInfo ||
                 page->kind() == VelAppWidget::KindUpgrade);
    showPath(page->app(), page->path());
}

// Search stays off until showForHome(), showHomeHeader() or setEnabled(true) turns it on.
void ViewControls::clearForSignIn()
{
    m_listSelector->hide();
    m_pageButtons->hide();
    m_searchBar->setSearchEnabled(false);
    m_pathPane->setPathText(QString());
}

void ViewControls::welcome(const QString &userId)
{
    // Shortened before escaping, so the cut cannot fall inside an escape sequence and the limit
    // counts characters of the id itself.
    const QString name = userId.size() > WelcomeMaxLength
                             ? userId.left(WelcomeKeep) + QStringLiteral("...")
                             : userId;
    // The id is the user's own text, shown as text inside the markup.
    m_welcomeLabel->setText(QStringLiteral("Welcome <b>%1</b>").arg(name.toHtmlEscaped()));
    m_welcomeLabel->setToolTip(userId);
    m_welcomeLabel->show();
    m_logoutButton->show();
}
