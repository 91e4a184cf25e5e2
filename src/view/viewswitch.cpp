/*
 * Moves the view between the home grid and the page area by driving the controls, the favourites
 * panel and the grid pages together. The enter methods hide the shown grid page without changing
 * the shown index, so returnHome can bring the same page back. The first favourites slot holds the
 * store app at home and the home app inside the store.
 */
#include "view/viewswitch.h"

#include "local/pagebuttons.h"
#include "local/thumbnailitem.h"
#include "local/velfavpanel.h"
#include "local/velpanel.h"
#include "view/appupdates.h"
#include "view/builtinapps.h"
#include "view/hometiles.h"
#include "view/velcombobox.h"
#include "view/viewcontrols.h"

#include <QLabel>
#include <QPushButton>

ViewSwitch::ViewSwitch(ViewControls &controls, HomeTiles &home, const BuiltInApps &builtIn,
                       AppUpdates &updates, QWidget *background)
    : m_controls(controls), m_home(home), m_builtIn(builtIn), m_updates(updates),
      m_background(background)
{}

void ViewSwitch::setFavFirst(VelApp *app)
{
    // An app already in the slot is not placed again, but the store tile state below is passed on
    // either way.
    if (m_home.favourites()->appAt(HomeTiles::FavFirstSlot) != app)
        m_home.favourites()->placeApp(app, HomeTiles::FavFirstSlot);
    m_updates.setStoreTileShown(app == m_builtIn.store());
}

void ViewSwitch::setFavDragEnabled(bool on)
{
    m_home.favourites()->setDragEnabled(on && HomeDragSupported);
}

void ViewSwitch::setControlsEnabled(bool on)
{
    m_controls.setEnabled(on);
    // The first and last favourites slots follow the controls, so enterSearch, which passes false,
    // blocks them too.
    m_home.favourites()->setExecutable(HomeTiles::FavFirstSlot, on);
    m_home.favourites()->setExecutable(HomeTiles::FavLastSlot, on);
}

void ViewSwitch::showHomeControls()
{
    setFavFirst(m_builtIn.store());
    m_controls.showForHome(HomeTiles::PageCount, m_home.shownIndex());
    setFavDragEnabled(true);
}

void ViewSwitch::returnHome(bool fromStore)
{
    setFavFirst(m_builtIn.store());
    m_controls.leavePageArea(fromStore);
    m_home.shownPage()->show();
    m_controls.showHomeHeader();
    setFavDragEnabled(true);
    m_controls.showGridPageButtons(HomeTiles::PageCount, m_home.shownIndex());
}

void ViewSwitch::hideGrid()
{
    m_home.shownPage()->hide();
}

void ViewSwitch::enterStore()
{
    setFavFirst(m_builtIn.home());
    m_controls.enterPageArea(m_builtIn.store());
    hideGrid();
    m_controls.trashLabel()->hide();
    m_controls.backButton()->show();
    setFavDragEnabled(false);
}

void ViewSwitch::enterCq()
{
    m_controls.enterPageArea(m_builtIn.cq());
    m_controls.showSignedIn(false);
    hideGrid();
    m_controls.trashLabel()->hide();
    m_controls.backButton()->show();
    m_controls.listSelector()->hide();
}

void ViewSwitch::enterSearch()
{
    m_controls.enterPageArea(m_builtIn.search());
    hideGrid();
    m_controls.backButton()->show();
    setFavDragEnabled(false);
    setControlsEnabled(false);
}

void ViewSwitch::switchGridPage(int page)
{
    // With page 0 shown, a request for 0, -1 or PageCount changes neither the grid nor the focus.
    if (page == m_home.shownIndex() || page < 0 || page >= HomeTiles::PageCount)
        return;
    m_controls.pageButtons()->setButtonsEnabled(false);
    m_home.switchTo(page);
    if (ThumbnailItem *first = m_home.shownPage()->firstTile())
        first->setFocus();
    else
        m_background->setFocus();
    m_controls.pageButtons()->setButtonsEnabled(true);
}

void ViewSwitch::showGridPage(int page)
{
    // Only the page already shown is filtered out, so the caller must pass an index from 0 to
    // PageCount - 1.
    if (page == m_home.shownIndex())
        return;
    m_home.switchTo(page);
    // The change did not come from the page buttons, so they have to be told which one is current.
    m_controls.pageButtons()->setCurrentButton(page);
}
