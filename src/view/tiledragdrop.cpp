/*
 * Carries a tile drag from its start to its landing. The drag image follows the cursor until
 * finish removes it and packs the source, tile, app and drop point into a Drop, which land handles
 * later from the event loop. land has DropRules turn the place under the point into an action, and
 * one handler per source then changes the home tiles. Tiles and apps are held by QPointer, since
 * either may be deleted before the landing or while a question is open.
 */
#include "view/tiledragdrop.h"

#include "app/velmessagebox.h"
#include "local/dragitem.h"
#include "local/localgridappwidget.h"
#include "local/thumbnailitem.h"
#include "local/velfavpanel.h"
#include "local/velpanel.h"
#include "model/vellocalapp.h"
#include "view/appprocesses.h"
#include "view/downloadcoordinator.h"
#include "view/hometiles.h"

#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

using Action = DropRules::Action;
using Source = DropRules::Source;

TileDragDrop::TileDragDrop(QWidget *view, QWidget *background, HomeTiles &home,
                           AppProcesses &processes, DownloadCoordinator &downloads)
    : QObject(view), m_view(view), m_background(background), m_home(home), m_processes(processes),
      m_downloads(downloads)
{}

void TileDragDrop::start(Source source, ThumbnailItem *item, QPoint offset, QMouseEvent *ev)
{
    if (source == Source::Favourites)
        m_home.setTilesFocusable(false);
    else
        m_background->setFocus();
    // An image left by a gesture that never reached finish is dropped here, so that one at most is
    // shown.
    if (m_dragImage)
        m_dragImage->deleteLater();
    m_dragImage = new DragItem(item->app(), DragImageSize, m_view);
    // Positioned before it is shown, so that it does not first appear elsewhere in the view.
    move(offset, ev);
    m_dragImage->show();
    m_dragImage->raise();
}

void TileDragDrop::move(QPoint offset, QMouseEvent *ev)
{
    // The offset keeps the grabbed spot under the cursor: with the cursor at (300, 200) in the
    // view and an offset of (20, 10), the image goes to (280, 190).
    if (m_dragImage)
        m_dragImage->move(m_view->mapFromGlobal(ev->globalPosition().toPoint()) - offset);
}

// Ends the gesture; the drop itself is handled once the tile has returned
// from its release handler, since it may ask questions (nested event loops)
// during which the tile could go.
void TileDragDrop::finish(Source source, ThumbnailItem *item, LocalGridAppWidget *list)
{
    // Without a drag image no drag was under way, and the release changes nothing.
    if (!m_dragImage)
        return;
    m_dragImage->hide();
    // The centre of the tile decides the target, not the cursor: a 96 by 84 tile dropped at (280,
    // 190) lands at (328, 232).
    const QPoint dropPoint = m_dragImage->pos() + QPoint(item->width() / 2, item->height() / 2);
    m_dragImage->deleteLater();
    m_dragImage = nullptr;
    VelApp *app = item->app();
    // The cast is valid only for a record of LocalKind. Any other leaves the app null, and land
    // then ignores the drop.
    const Drop drop{source,
                    item,
                    app && app->kind() == VelApp::LocalKind ? static_cast<VelLocalApp *>(app)
                                                            : nullptr,
                    list,
                    dropPoint,
                    m_home.shownIndex()};
    if (source != Source::LocalList)
        m_home.setTilesFocusable(true);
    // With this object as the timer's context, the landing is cancelled if the object is destroyed
    // first.
    QTimer::singleShot(0, this, [this, drop] { land(drop); });
}

void TileDragDrop::land(const Drop &drop)
{
    if (!isDropAlive(drop))
        return;
    int slot = -1;
    int row = -1;
    int column = -1;
    // underPoint also fills slot, row and column, which the handlers below need for the exact
    // place.
    const Action action = DropRules::decide(drop.source, underPoint(drop.point, slot, row, column));
    switch (drop.source) {
    case Source::Grid:
        dropFromGrid(drop, action, slot, row, column);
        break;
    case Source::Favourites:
        dropFromFavourites(drop, action, slot, row, column);
        break;
    case Source::LocalList:
        dropFromLocalList(drop, action, slot);
        break;
    }
}

DropRules::Under TileDragDrop::underPoint(QPoint point, int &slot, int &row, int &column) const
{
    DropRules::Under under;
    ThumbnailItem *tile = nullptr;
    // The strip is tested first and ends the search, so a point on it is never looked up on the
    // grid or in the trash.
    slot = m_home.favSlotAt(point, tile);
    if (slot != HomeTiles::OffStrip) {
        under.onStrip = true;
        under.middleSlot = slot > 0;
        under.occupied = tile;
        under.favouritesFull = m_home.favourites()->isFull();
        return under;
    }
    under.onGrid = m_home.gridCellAt(point, row, column, tile);
    under.occupied = under.onGrid && tile;
    // The area covers x from 540 to 689 and y from 315 to 409, in view coordinates.
    under.onTrash = TrashArea.contains(point);
    return under;
}

void TileDragDrop::dropFromGrid(const Drop &drop, Action action, int slot, int row, int column)
{
    VelLocalApp *app = drop.app;
    VelPanel *page = m_home.page(drop.gridPage);
    // A grid index counts row by row, so dividing by Columns gives the row and the remainder gives
    // the column.
    const int index = drop.item->index();
    const auto takeFromGrid = [&] {
        page->discardAt(index / HomeTiles::Columns, index % HomeTiles::Columns);
    };
    VelFavPanel *favourites = m_home.favourites();
    switch (action) {
    case Action::PlaceFavourite:
    case Action::AddFavourite:
        // The strip may refuse the app by returning null. The app's fields and its grid tile are
        // changed only after a placement has succeeded, so a refusal just brings the tile back.
        if (ThumbnailItem *placed = action == Action::AddFavourite
                                        ? favourites->addApp(app)
                                        : favourites->placeApp(app, slot)) {
            placeAsFavourite(app);
            takeFromGrid();
            focusTile(placed);
        } else {
            restore(drop);
        }
        break;
    case Action::PlaceOnGrid: {
        placeOnGrid(app);
        ThumbnailItem *placed = m_home.shownPage()->placeApp(app, row, column);
        // The old cell is cleared on the page recorded at the release, while the new tile goes to
        // the page shown now.
        takeFromGrid();
        focusTile(placed);
        break;
    }
    case Action::Trash:
        removeDroppedApp(drop);
        // Returns without the save below: removeDroppedApp saves by itself, and this object may
        // have been deleted while its questions were open.
        return;
    default:
        restore(drop);
        break;
    }
    m_home.save();
}

void TileDragDrop::dropFromFavourites(const Drop &drop, Action action, int slot, int row,
                                      int column)
{
    VelLocalApp *app = drop.app;
    // Read before anything is placed, as it names the slot to empty afterwards.
    const int oldSlot = drop.item->index();
    VelFavPanel *favourites = m_home.favourites();
    switch (action) {
    case Action::PlaceFavourite: {
        placeAsFavourite(app);
        ThumbnailItem *placed = favourites->placeApp(app, slot);
        favourites->discardAt(oldSlot);
        focusTile(placed);
        break;
    }
    case Action::PlaceOnGrid:
    case Action::AddToGrid: {
        placeOnGrid(app);
        VelPanel *page = m_home.shownPage();
        // Only PlaceOnGrid uses the row and column; addApp is given no cell.
        ThumbnailItem *placed =
            action == Action::AddToGrid ? page->addApp(app) : page->placeApp(app, row, column);
        favourites->discardAt(oldSlot);
        focusTile(placed);
        break;
    }
    case Action::Trash:
        removeDroppedApp(drop);
        return;
    default:
        restore(drop);
        break;
    }
    m_home.save();
}

void TileDragDrop::dropFromLocalList(const Drop &drop, Action action, int slot)
{
    VelLocalApp *app = drop.app;
    VelFavPanel *favourites = m_home.favourites();
    switch (action) {
    case Action::PlaceFavourite:
    case Action::AddFavourite: {
        // The app may already have a tile on the home pages or the strip. That one goes first, so
        // that the app does not end up with two.
        m_home.removeTileOf(app);
        placeAsFavourite(app);
        ThumbnailItem *placed = action == Action::AddFavourite ? favourites->addApp(app)
                                                               : favourites->placeApp(app, slot);
        // The list is null when the drag had none or its page has since been deleted.
        if (drop.list)
            drop.list->removeApp(app->id());
        focusTile(placed);
        break;
    }
    case Action::Trash:
        removeDroppedApp(drop);
        break;
    default:
        restore(drop);
        break;
    }
}

void TileDragDrop::removeDroppedApp(const Drop &drop)
{
    // Each question runs a nested event loop in which this object or the app may be deleted, so
    // both are checked again before further use.
    QPointer<TileDragDrop> self(this);
    QPointer<VelLocalApp> app = drop.app;
    if (app->isDownloading()) {
        if (!askYes("This app is being downloaded. Do you want to stop it?")) {
            if (self)
                restore(drop);
            return;
        }
        // The download's failure report removes the tile, unless a stopped
        // update gave the app back as it was installed: its tile returns.
        if (self && app)
            m_downloads.stopFor(app);
        if (self && app && !app->isDownloading())
            restore(drop);
    } else {
        if (!askYes("Do you want to remove this app?")) {
            if (self)
                restore(drop);
            return;
        }
        if (!self || !app)
            return;
        if (m_processes.isRunning(app->id())) {
            if (!askYes("Thia app is running. To uninstall, you have to stop it. Do you want to "
                        "continue?")) {
                if (self)
                    restore(drop);
                return;
            }
            if (!self || !app)
                return;
            // Reached only after a second Yes. The running program is ended before its app is
            // uninstalled.
            m_processes.kill(app->id());
        }
        // The tile is taken first, because finding it can need the app's record, which uninstall
        // is about to deal with.
        takeDroppedTile(drop, app);
        m_home.uninstall(app);
    }
    if (self && drop.source != Source::LocalList)
        m_home.save();
}

void TileDragDrop::takeDroppedTile(const Drop &drop, VelLocalApp *app)
{
    // Grid and strip tiles are found by their own index, so a tile that vanished during the
    // questions is skipped. A local list drop is found by app instead.
    switch (drop.source) {
    case Source::Grid:
        if (drop.item)
            m_home.page(drop.gridPage)
                ->discardAt(drop.item->index() / HomeTiles::Columns,
                            drop.item->index() % HomeTiles::Columns);
        break;
    case Source::Favourites:
        if (drop.item)
            m_home.favourites()->discardAt(drop.item->index());
        break;
    case Source::LocalList:
        m_home.removeTileOf(app);
        if (drop.list)
            drop.list->removeApp(app->id());
        break;
    }
}

bool TileDragDrop::askYes(const char *question)
{
    // Any answer other than Yes counts as a refusal.
    return VelMessageBox::ask(QLatin1String(question), VelMessageBox::Yes | VelMessageBox::No,
                              m_view) == VelMessageBox::Yes;
}

// The tile and its record are still there and the tile still in use.
bool TileDragDrop::isDropAlive(const Drop &drop)
{
    // A discarded tile can still exist as an object, so a live pointer alone is not enough.
    return drop.item && !drop.item->isDiscarded() && drop.app;
}

void TileDragDrop::restore(const Drop &drop)
{
    // Does nothing for a tile that is gone or discarded, so callers need not check first.
    if (drop.item && !drop.item->isDiscarded()) {
        drop.item->show();
        drop.item->setFocus();
    }
}

void TileDragDrop::placeAsFavourite(VelLocalApp *app)
{
    // Panel index and special flag change together: a favourite has NoPanel and true, a grid tile
    // has its page index and false.
    app->setPanelIndex(VelLocalApp::NoPanel);
    app->setSpecial(true);
}

void TileDragDrop::placeOnGrid(VelLocalApp *app) const
{
    app->setPanelIndex(m_home.shownIndex());
    app->setSpecial(false);
}

void TileDragDrop::focusTile(ThumbnailItem *tile)
{
    // A placement can yield no tile, and the focus then stays where it is.
    if (tile)
        tile->setFocus();
}
