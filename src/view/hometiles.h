#pragma once

#include <QList>
#include <QPoint>
#include <QString>

#include "model/storexml.h"

#include <functional>
#include <memory>

class AppUninstalls;
class QObject;
class QWidget;
class StoreXmlWriter;
class ThumbnailItem;
class VelApp;
class VelFavPanel;
class VelLocalApp;
class VelPanel;

// The installed apps of the home screen: records, tiles on grid and strip, and store.xml.
class HomeTiles
{
public:
    static constexpr int PageCount = 3;
    static constexpr int Rows = 3;
    static constexpr int Columns = 5;
    static constexpr int FavFirstSlot = 0; // Store, or Home while a store chain is open
    static constexpr int FavLastSlot = 4;  // CQ
    // favSlotAt: the point is not on the strip at all.
    static constexpr int OffStrip = -2;

    // Builds the grid pages (the first one shown) and the favourites strip
    // as the view's children; points are in the view's coordinates. The
    // records read and made are the view's children too.
    HomeTiles(QWidget *view, int favouriteSlots);
    // Waits until the last save is on disk.
    ~HomeTiles();

    // What the registry holds for an app that is downloading: true with the
    // record filled in when the app stays recorded meanwhile (an update).
    using InstalledStandIn = std::function<bool(const VelLocalApp &, StoreXml::Record &)>;

    VelFavPanel *favourites() const { return m_favourites; }
    VelPanel *page(int i) const { return m_pages[i]; }
    VelPanel *shownPage() const { return m_pages[m_current]; }
    int shownIndex() const { return m_current; }
    // Hides the page shown and shows the given one.
    void switchTo(int page);
    int firstPageWithRoom() const;
    void buildPendingTiles() const;

    // Reads store.xml onto the panels; the pages not shown get their tiles
    // later (VelPanel::addAppLater).
    void load();
    // Writes every installed app held by the grid pages and favourites 1 to 3.
    // The file is written and flushed to disk on a worker, in order; the
    // newest state wins over one not yet written.
    void save() const;
    void setInstalledStandIn(InstalledStandIn standIn) { m_standIn = std::move(standIn); }

    VelLocalApp *findLocalApp(const QString &id) const;
    // Every installed app on the grid pages and favourites 1 to 3, in the
    // order the registry keeps them.
    QList<VelLocalApp *> installedApps() const;
    void adopt(VelLocalApp *record) const;
    void removeTileOf(VelLocalApp *app) const;
    ThumbnailItem *tileOf(const VelLocalApp *app) const;
    // The record is gone from every panel: it leaves the local search results
    // and is deleted once its tiles have let go of it.
    void forgetRecord(VelApp *app);
    // Runs the app's uninstaller and deletes its folder (in the background),
    // then forgets the record.
    void uninstall(VelLocalApp *app);
    AppUninstalls &uninstalls() const { return *m_uninstalls; }

    void search(const QString &pattern);
    QList<VelApp *> *searchResultList() { return &m_searchResults; }
    const QList<VelApp *> &searchResults() const { return m_searchResults; }

    // The favourites position under the point, -1 when the point is not on
    // one of the middle positions of the strip, OffStrip when not on it.
    int favSlotAt(QPoint point, ThumbnailItem *&tile) const;
    bool gridCellAt(QPoint point, int &row, int &column, ThumbnailItem *&tile) const;
    void setTilesFocusable(bool on) const;

private:
    QWidget *m_view;
    VelPanel *m_pages[PageCount] = {};
    VelFavPanel *m_favourites = nullptr;
    AppUninstalls *m_uninstalls = nullptr;
    std::unique_ptr<StoreXmlWriter> m_writer;
    InstalledStandIn m_standIn;
    int m_current = 0;
    QList<VelApp *> m_searchResults;
};
