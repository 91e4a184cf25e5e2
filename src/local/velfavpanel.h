#pragma once

#include <QPoint>
#include <QVector>
#include <QWidget>

class QGridLayout;
class QKeyEvent;
class QMouseEvent;
class ThumbnailItem;
class VelApp;

// The one-row favourites strip. The end slots hold fixed entries that run on
// a single click and never drag; the middle slots hold the user's favourites.
class VelFavPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int SlotWidth = 96;
    static constexpr int SlotHeight = 76;
    static constexpr int HitTile = 0;
    static constexpr int HitEmpty = -1;
    static constexpr int HitOutside = -2;

    explicit VelFavPanel(int slotCount, QWidget *parent = nullptr);

    // Null for a slot outside the strip or a null app.
    ThumbnailItem *placeApp(VelApp *app, int slot);
    // Puts the app in the first free middle slot; null when there is none.
    ThumbnailItem *addApp(VelApp *app);
    void discardAt(int slot);
    VelApp *appAt(int slot) const;
    ThumbnailItem *tileAt(int slot) const;
    int slotCount() const { return m_slotCount; }

    // point is in the strip's own coordinates.
    int hitTest(QPoint point, int &slot, ThumbnailItem *&tile) const;
    int firstEmptySlot() const;
    bool isFull() const { return firstEmptySlot() < 0; }
    bool findApp(const QString &id, int &slot) const;
    void setTilesFocusable(bool on);
    void setDragEnabled(bool on);
    bool isDragEnabled() const { return m_dragEnabled; }
    void setExecutable(int slot, bool on);

public slots:
    void keyOnItemPress(int index, QKeyEvent *ev);
    void itemStartDragged(ThumbnailItem *item, QPoint offset, QMouseEvent *ev);
    void itemMoveDragged(ThumbnailItem *item, QPoint offset, QMouseEvent *ev);
    void itemFinishDragged(ThumbnailItem *item, QPoint offset, QMouseEvent *ev);
    void itemExecute(VelApp *app);
    void itemDiscarded(ThumbnailItem *item);

signals:
    void itemStartDragEvent(ThumbnailItem *item, QPoint offset, QMouseEvent *ev);
    void itemMoveDragEvent(ThumbnailItem *item, QPoint offset, QMouseEvent *ev);
    void itemFinishDragEvent(ThumbnailItem *item, QPoint offset, QMouseEvent *ev);
    void execute(VelApp *app);

private:
    bool isSlot(int slot) const { return slot >= 0 && slot < m_slotCount; }
    bool isMiddleSlot(int slot) const { return slot > 0 && slot < m_slotCount - 1; }

    QGridLayout *m_grid = nullptr;
    int m_slotCount = 0;
    bool m_dragEnabled = true;
    QVector<ThumbnailItem *> m_slots;
};
