#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include "view/droprules.h"

class AppProcesses;
class DownloadCoordinator;
class DragItem;
class HomeTiles;
class LocalGridAppWidget;
class QMouseEvent;
class QWidget;
class ThumbnailItem;
class VelLocalApp;

// Dragging tiles between grid pages, favourites, local list pages and trash, and the drop.
class TileDragDrop : public QObject
{
    Q_OBJECT
public:
    static constexpr QRect TrashArea{540, 315, 150, 95};
    static constexpr QSize DragImageSize{96, 84};

    // The drag image is a child of the view; points are in its coordinates.
    // The background takes the focus while a grid tile is dragged.
    TileDragDrop(QWidget *view, QWidget *background, HomeTiles &home, AppProcesses &processes,
                 DownloadCoordinator &downloads);

    void start(DropRules::Source source, ThumbnailItem *item, QPoint offset, QMouseEvent *ev);
    void move(QPoint offset, QMouseEvent *ev);
    // list: the local list page the tile was dragged from, if any.
    void finish(DropRules::Source source, ThumbnailItem *item, LocalGridAppWidget *list);
    DragItem *dragImage() const { return m_dragImage; }

private:
    // The drop is handled from the event loop, after the dragged tile has
    // finished delivering its release.
    struct Drop
    {
        DropRules::Source source;
        QPointer<ThumbnailItem> item;
        QPointer<VelLocalApp> app;
        QPointer<LocalGridAppWidget> list;
        QPoint point;
        int gridPage;
    };

    void land(const Drop &drop);
    DropRules::Under underPoint(QPoint point, int &slot, int &row, int &column) const;
    void dropFromGrid(const Drop &drop, DropRules::Action action, int slot, int row, int column);
    void dropFromFavourites(const Drop &drop, DropRules::Action action, int slot, int row,
                            int column);
    void dropFromLocalList(const Drop &drop, DropRules::Action action, int slot);
    void removeDroppedApp(const Drop &drop);
    void takeDroppedTile(const Drop &drop, VelLocalApp *app);
    bool askYes(const char *question);
    static bool isDropAlive(const Drop &drop);
    static void restore(const Drop &drop);
    static void placeAsFavourite(VelLocalApp *app);
    void placeOnGrid(VelLocalApp *app) const;
    static void focusTile(ThumbnailItem *tile);

    QWidget *m_view;
    QWidget *m_background;
    HomeTiles &m_home;
    AppProcesses &m_processes;
    DownloadCoordinator &m_downloads;
    DragItem *m_dragImage = nullptr;
};
