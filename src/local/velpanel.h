#pragma once

#include <QPoint>
#include <QPointer>
#include <QScrollArea>
#include <QVector>

class QGridLayout;
class QKeyEvent;
class QMouseEvent;
class ThumbnailItem;
class VelApp;

// A scrollable grid of app tiles in fixed cells of 96 by one row height.
// Owns its tiles; relays their run and drag signals under its own names.
class VelPanel : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int CellWidth = 96;
    static constexpr int RowHeight = 84;
    static constexpr int StoreRowHeight = 102;
    // Category tiles have no rating: three rows (and the inner area's spare
    // height) fit the store page's 222 pixels, so every category shows at
    // once, without a scroll bar.
    static constexpr int CategoryRowHeight = 72;
    static constexpr int StoreAppsKind = 1;
    static constexpr int CategoriesKind = 2;
    // Hit test results.
    static constexpr int HitTile = 0;
    static constexpr int HitEmpty = -1;
    static constexpr int HitOutside = -2;

    VelPanel(int rows, int columns, int kind, QWidget *parent = nullptr);
    static int rowHeightOf(int kind);

    // Puts the app in the cell, discarding a tile already there. Null for a
    // cell outside the grid or a null app.
    ThumbnailItem *placeApp(VelApp *app, int row, int column);
    // Puts the app in the first empty cell; a full grid grows by a row.
    ThumbnailItem *addApp(VelApp *app);
    // As addApp, but the tile is made only when the panel is shown or a tile
    // is asked for. Start-up uses it for the grid pages it does not show.
    void addAppLater(VelApp *app);
    bool hasPendingTiles() const { return m_tilesPending; }
    void buildPendingTiles();
    void discardAt(int row, int column);
    VelApp *appAt(int row, int column) const;
    ThumbnailItem *tileAt(int row, int column) const;
    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }
    int kind() const { return m_kind; }
    int rowHeight() const { return m_rowHeight; }

    // point is in this panel's own coordinates; scrolling is accounted for.
    int hitTest(QPoint point, int &row, int &column, ThumbnailItem *&tile) const;
    int firstEmptyIndex() const;
    bool isFull() const { return firstEmptyIndex() < 0; }
    ThumbnailItem *firstTile() const;
    bool findApp(const QString &id, int &row, int &column) const;
    void setTilesFocusable(bool on);
    void setDragEnabled(bool on);
    bool isDragEnabled() const { return m_dragEnabled; }
    // Discards every tile and deletes the records they showed.
    void clear();

    QWidget *innerArea() const { return m_inner; }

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

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool isCell(int row, int column) const;
    bool isCellEmpty(int index) const;
    // Lazily made tiles count as always there, also for const callers.
    void ensureTiles() const;
    int cellIndex(int row, int column) const { return column + row * m_columns; }
    void addRow();
    // The first empty cell; a full grid grows by a row for it.
    int takeEmptyCell();
    void resizeInner();
    int findTileFrom(int index, int step) const;

    QWidget *m_inner = nullptr;
    QGridLayout *m_grid = nullptr;
    int m_rows = 0;
    int m_columns = 0;
    bool m_dragEnabled = true;
    int m_kind = 0;
    int m_rowHeight = RowHeight;
    // One entry per cell in row-major order; null where empty.
    QVector<ThumbnailItem *> m_cells;
    // Apps whose tiles are still to be made, by cell.
    QVector<QPointer<VelApp>> m_pending;
    bool m_tilesPending = false;
};
