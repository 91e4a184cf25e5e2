/*
 * Keeps the home screen's apps in step between their records, which the view owns, the panels that
 * show them and the registry file. load() reads the file and deals its records out to the grid
 * pages and the favourites strip; save() walks the same panels and writes what it finds there, so
 * an app that sits on no panel is not recorded. Lookups by id, by record and by point also ask the
 * panels, as there is no index beside them.
 */
#include "view/hometiles.h"

#include "app/velmessagebox.h"
#include "install/leftoversweep.h"
#include "local/thumbnailitem.h"
#include "local/velfavpanel.h"
#include "local/velpanel.h"
#include "model/storexml.h"
#include "model/storexmlwriter.h"
#include "model/vellocalapp.h"
#include "view/appuninstalls.h"

#include <QTimer>
#include <QWidget>

namespace {

constexpr QSize GridPageSize(516, 270);
constexpr QPoint GridPagePosition(87, 130);
constexpr QPoint FavPanelPosition(87, 12);

VelLocalApp *asLocal(VelApp *app)
{
    return app && app->kind() == VelApp::LocalKind ? static_cast<VelLocalApp *>(app) : nullptr;
}

} // namespace

HomeTiles::HomeTiles(QWidget *view, int favouriteSlots) : m_view(view)
{
    // The pages lie on top of each other at one position, so only one may be visible. m_current is
    // still 0 here, which shows the first.
    for (int i = 0; i < PageCount; ++i) {
        auto *page = new VelPanel(Rows, Columns, 0, view);
        page->setObjectName(QStringLiteral("gridPage%1").arg(i));
        page->resize(GridPageSize);
        page->move(GridPagePosition);
        page->setVisible(i == m_current);
        m_pages[i] = page;
    }
    m_favourites = new VelFavPanel(favouriteSlots, view);
    m_favourites->setObjectName(QStringLiteral("favPanel"));
    m_favourites->move(FavPanelPosition);
    m_uninstalls = new AppUninstalls(view);
    m_writer = std::make_unique<StoreXmlWriter>();
}

// Defined here, where StoreXmlWriter is a complete type: the unique_ptr member needs that to
// delete it.
HomeTiles::~HomeTiles() = default;

// The index is not checked, so it must lie in 0 to PageCount - 1. Hiding before showing keeps the
// page visible when it is the one already shown.
void HomeTiles::switchTo(int page)
{
    m_pages[m_current]->hide();
    m_current = page;
    m_pages[page]->show();
}

void HomeTiles::buildPendingTiles() const
{
    for (VelPanel *page : m_pages)
        page->buildPendingTiles();
}

// With every page full the last one is returned: the result is a valid index, but no promise of a
// free cell.
int HomeTiles::firstPageWithRoom() const
{
    for (int i = 0; i < PageCount; ++i) {
        if (!m_pages[i]->isFull())
            return i;
    }
    return PageCount - 1;
}

// The records read go to the view, which owns them from now on; the panels
// only show them. Every tile delays the first frame, and a full home screen
// keeps two thirds of them on hidden pages.
void HomeTiles::load()
{
    StoreXml xml;
    if (!xml.load(QLatin1String(StoreXml::FileName)) && !xml.unreadableMessage().isEmpty())
        QTimer::singleShot(0, m_view, [view = m_view, text = xml.unreadableMessage()] {
            VelMessageBox::ask(text, VelMessageBox::Ok, view);
        });
    LeftoverSweep::start(xml.apps());
    for (int page = 0; page < PageCount; ++page) {
        for (VelLocalApp *app : xml.appsOnPanel(page)) {
            adopt(app);
            if (page == m_current)
                m_pages[page]->addApp(app);
            else
                m_pages[page]->addAppLater(app);
        }
    }
    for (VelLocalApp *app : xml.specialApps()) {
        adopt(app);
        m_favourites->addApp(app);
    }
}

QList<VelLocalApp *> HomeTiles::installedApps() const
{
    QList<VelLocalApp *> apps;
    const auto take = [&apps](VelApp *app) {
        if (VelLocalApp *local = asLocal(app))
            apps.append(local);
    };
    for (VelPanel *page : m_pages) {
        for (int row = 0; row < page->rowCount(); ++row) {
            for (int column = 0; column < page->columnCount(); ++column)
                take(page->appAt(row, column));
        }
    }
    // Runs over slots 1 to 3: FavFirstSlot is 0 and FavLastSlot is 4, and the apps at both ends do
    // not belong in the registry.
    for (int slot = FavFirstSlot + 1; slot < FavLastSlot; ++slot)
        take(m_favourites->appAt(slot));
    return apps;
}

// The records are the GUI thread's: the file's bytes are made here, and
// only writing them waits for the disk.
void HomeTiles::save() const
{
    QList<StoreXml::Record> records;
    for (const VelLocalApp *local : installedApps()) {
        StoreXml::Record record;
        if (local->downloadedPercentage() >= VelLocalApp::FullPercentage)
            records.append(StoreXml::recordOf(*local));
        else if (m_standIn && m_standIn(*local, record))
            records.append(record);
    }
    QByteArray bytes;
    if (StoreXml::fileFor(QLatin1String(StoreXml::FileName), std::move(records), &bytes))
        m_writer->write(QLatin1String(StoreXml::FileName), bytes);
}

VelLocalApp *HomeTiles::findLocalApp(const QString &id) const
{
    int slot = -1;
    if (m_favourites->findApp(id, slot))
        return asLocal(m_favourites->appAt(slot));
    for (VelPanel *page : m_pages) {
        int row = -1;
        int column = -1;
        if (page->findApp(id, row, column))
            return asLocal(page->appAt(row, column));
    }
    return nullptr;
}

// Having the view as parent is also what forgetRecord() looks for before it deletes a record.
void HomeTiles::adopt(VelLocalApp *record) const
{
    record->setParent(m_view);
}

// On the strip the record itself must match, not just its id. On the grid the record's own panel
// index picks the page, and an index outside 0 to PageCount - 1 removes nothing there.
void HomeTiles::removeTileOf(VelLocalApp *app) const
{
    int slot = -1;
    if (m_favourites->findApp(app->id(), slot) && m_favourites->appAt(slot) == app) {
        m_favourites->discardAt(slot);
        return;
    }
    const int page = app->panelIndex();
    int row = -1;
    int column = -1;
    if (page >= 0 && page < PageCount && m_pages[page]->findApp(app->id(), row, column))
        m_pages[page]->discardAt(row, column);
}

ThumbnailItem *HomeTiles::tileOf(const VelLocalApp *app) const
{
    int slot = -1;
    if (m_favourites->findApp(app->id(), slot) && m_favourites->appAt(slot) == app)
        return m_favourites->tileAt(slot);
    const int page = app->panelIndex();
    int row = -1;
    int column = -1;
    if (page >= 0 && page < PageCount && m_pages[page]->findApp(app->id(), row, column))
        return m_pages[page]->tileAt(row, column);
    return nullptr;
}

void HomeTiles::forgetRecord(VelApp *app)
{
    // Entries are set to null, not taken out, so the other results keep their positions. Whoever
    // reads the list must expect null entries.
    for (VelApp *&entry : m_searchResults) {
        if (entry == app)
            entry = nullptr;
    }
    // A record without the view as its parent is left to its own owner.
    if (app && app->parent() == m_view)
        app->deleteLater();
}

void HomeTiles::uninstall(VelLocalApp *app)
{
    if (!app)
        return;
    m_uninstalls->start(app->id(), app->dirPath());
    forgetRecord(app);
}

// The pattern must already be in lower case, since only the names and descriptions are lowered
// here. An empty pattern matches every app on the grid; the favourites are not searched.
void HomeTiles::search(const QString &pattern)
{
    m_searchResults.clear();
    for (VelPanel *page : m_pages) {
        for (int row = 0; row < page->rowCount(); ++row) {
            for (int column = 0; column < page->columnCount(); ++column) {
                VelApp *app = page->appAt(row, column);
                if (app && (app->name().toLower().contains(pattern) ||
                            app->description().toLower().contains(pattern)))
                    m_searchResults.append(app);
            }
        }
    }
}

int HomeTiles::favSlotAt(QPoint point, ThumbnailItem *&tile) const
{
    tile = nullptr;
    if (!m_favourites->geometry().contains(point))
        return OffStrip;
    int slot = -1;
    m_favourites->hitTest(m_favourites->mapFrom(m_view, point), slot, tile);
    // Slot 2 gives 2, while slots 0 and 4 give -1, the same as a point between positions.
    return slot > FavFirstSlot && slot < FavLastSlot ? slot : -1;
}

// Also false while the grid page is hidden behind another page. Row and column are then left as
// the caller set them.
bool HomeTiles::gridCellAt(QPoint point, int &row, int &column, ThumbnailItem *&tile) const
{
    tile = nullptr;
    VelPanel *page = shownPage();
    if (page->isHidden() || !page->geometry().contains(point))
        return false;
    return page->hitTest(page->mapFrom(m_view, point), row, column, tile) != VelPanel::HitOutside;
}

void HomeTiles::setTilesFocusable(bool on) const
{
    shownPage()->setTilesFocusable(on);
    m_favourites->setTilesFocusable(on);
}
