/*
 * Shows app tiles in a scrolling grid that grows by rows, and can hold records whose tiles are not
 * made yet. m_cells and m_pending run side by side, one entry per cell in row order, and a cell is
 * free when both are null. addAppLater fills m_pending; buildPendingTiles turns those records into
 * tiles when the panel is shown or when a method needs real tiles. Tile signals are passed on as
 * the panel's own. discardAt gives up a tile but leaves its record alone, whereas clear also
 * deletes the records.
 */
#include "local/velpanel.h"

#include "local/thumbnailitem.h"
#include "model/velapp.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QSet>

namespace {
// The inner area is a little taller than its rows.
constexpr int InnerExtraHeight = 4;
} // namespace

// At least one column is kept, because cell indexes are divided by the column count; zero rows
// will do, as takeEmptyCell adds a row when needed.
VelPanel::VelPanel(int rows, int columns, int kind, QWidget *parent)
    : QScrollArea(parent), m_rows(qMax(0, rows)), m_columns(qMax(1, columns)), m_kind(kind)
{
    setFrameShape(QFrame::NoFrame);
    m_rowHeight = rowHeightOf(kind);

    m_inner = new QWidget(this);
    setWidget(m_inner);
    m_inner->move(0, 0);
    // The home grid lies over the main view's background picture.
    viewport()->setAutoFillBackground(false);
    m_inner->setAutoFillBackground(false);
    resizeInner();

    m_grid = new QGridLayout(m_inner);
    m_grid->setSizeConstraint(QLayout::SetMinimumSize);
    m_grid->setHorizontalSpacing(0);
    m_grid->setVerticalSpacing(0);
    // Hit tests count whole cells from the inner area's corner: no margins,
    // and the spare height stays below the last row.
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    for (int c = 0; c < m_columns; ++c)
        m_grid->setColumnMinimumWidth(c, CellWidth);
    for (int r = 0; r < m_rows; ++r)
        m_grid->setRowMinimumHeight(r, m_rowHeight);
    m_cells.fill(nullptr, m_rows * m_columns);
    m_pending.resize(m_cells.size());
}

int VelPanel::rowHeightOf(int kind)
{
    switch (kind) {
    case StoreAppsKind:
        return StoreRowHeight;
    case CategoriesKind:
        return CategoryRowHeight;
    default:
        return RowHeight;
    }
}

void VelPanel::resizeInner()
{
    m_inner->resize(m_columns * CellWidth, m_rows * m_rowHeight + InnerExtraHeight);
}

bool VelPanel::isCell(int row, int column) const
{
    return row >= 0 && row < m_rows && column >= 0 && column < m_columns;
}

// A waiting record holds its cell, so addApp after addAppLater takes another one. If the record is
// deleted, its QPointer turns null and the cell is free again.
bool VelPanel::isCellEmpty(int index) const
{
    return !m_cells.at(index) && !m_pending.at(index);
}

ThumbnailItem *VelPanel::tileAt(int row, int column) const
{
    ensureTiles();
    return isCell(row, column) ? m_cells.at(cellIndex(row, column)) : nullptr;
}

VelApp *VelPanel::appAt(int row, int column) const
{
    // No ensureTiles here, so looking up records, as findApp does, makes no tiles.
    if (!isCell(row, column))
        return nullptr;
    const int index = cellIndex(row, column);
    if (ThumbnailItem *tile = m_cells.at(index))
        return tile->app();
    return m_pending.at(index).data();
}

void VelPanel::ensureTiles() const
{
    if (m_tilesPending)
        const_cast<VelPanel *>(this)->buildPendingTiles();
}

void VelPanel::buildPendingTiles()
{
    if (!m_tilesPending)
        return;
    // The list is copied and the flag cleared before the loop, because placeApp calls ensureTiles
    // and would otherwise come back in here. An index is row * columns + column: with 4 columns, 6
    // goes to row 1, column 2.
    const QVector<QPointer<VelApp>> pending = m_pending;
    m_pending.fill(nullptr);
    m_tilesPending = false;
    for (int i = 0; i < pending.size(); ++i) {
        if (VelApp *app = pending.at(i).data())
            placeApp(app, i / m_columns, i % m_columns);
    }
}

void VelPanel::showEvent(QShowEvent *event)
{
    buildPendingTiles();
    QScrollArea::showEvent(event);
}

ThumbnailItem *VelPanel::placeApp(VelApp *app, int row, int column)
{
    if (!app || !isCell(row, column))
        return nullptr;
    // A record waiting for this very cell gets its tile now and loses it in discardAt; left
    // pending, it would later push out the new tile.
    ensureTiles();
    discardAt(row, column);
    auto *tile =
        new ThumbnailItem(app, cellIndex(row, column), QSize(CellWidth, m_rowHeight), m_inner);
    tile->setDragEnabled(m_dragEnabled);
    connect(tile, &ThumbnailItem::itemKeyPress, this, &VelPanel::keyOnItemPress);
    connect(tile, &ThumbnailItem::startDragEvent, this, &VelPanel::itemStartDragged);
    connect(tile, &ThumbnailItem::moveDragEvent, this, &VelPanel::itemMoveDragged);
    connect(tile, &ThumbnailItem::finishDragEvent, this, &VelPanel::itemFinishDragged);
    connect(tile, &ThumbnailItem::execute, this, &VelPanel::itemExecute);
    m_grid->addWidget(tile, row, column);
    m_cells[cellIndex(row, column)] = tile;
    tile->show();
    return tile;
}

void VelPanel::addRow()
{
    // m_rows is still the old count here, which is the index of the new row. Growing at the end
    // leaves the existing cell indexes valid.
    m_grid->setRowMinimumHeight(m_rows, m_rowHeight);
    ++m_rows;
    m_cells.resize(m_rows * m_columns, nullptr);
    m_pending.resize(m_cells.size());
    resizeInner();
}

int VelPanel::takeEmptyCell()
{
    const int index = firstEmptyIndex();
    if (index >= 0)
        return index;
    addRow();
    // First cell of the new row: two full rows of 4 become three, and the index is 2 * 4 = 8.
    return (m_rows - 1) * m_columns;
}

ThumbnailItem *VelPanel::addApp(VelApp *app)
{
    if (!app)
        return nullptr;
    const int index = takeEmptyCell();
    return placeApp(app, index / m_columns, index % m_columns);
}

void VelPanel::addAppLater(VelApp *app)
{
    if (!app)
        return;
    m_pending[takeEmptyCell()] = app;
    m_tilesPending = true;
}

void VelPanel::discardAt(int row, int column)
{
    ThumbnailItem *tile = tileAt(row, column);
    if (!tile)
        return;
    m_cells[cellIndex(row, column)] = nullptr;
    m_grid->removeWidget(tile);
    tile->hide();
    connect(tile, &ThumbnailItem::finishDiscard, this, &VelPanel::itemDiscarded);
    tile->discard();
}

void VelPanel::itemDiscarded(ThumbnailItem *item)
{
    // The tile may still be inside one of its own handlers.
    if (item)
        item->deleteLater();
}

void VelPanel::clear()
{
    // Waiting records get tiles first so that they are found and deleted too.
    ensureTiles();
    QSet<VelApp *> records;
    QList<VelApp *> order;
    for (int i = 0; i < m_cells.size(); ++i) {
        ThumbnailItem *tile = m_cells.at(i);
        if (!tile)
            continue;
        VelApp *app = tile->app();
        discardAt(i / m_columns, i % m_columns);
        // One record may sit in several cells; the set keeps it from being deleted twice. The
        // records go last, after their tiles have been discarded, and callers must not use plain
        // pointers to them afterwards.
        if (app && !records.contains(app)) {
            records.insert(app);
            order.append(app);
        }
    }
    qDeleteAll(order);
}

int VelPanel::hitTest(QPoint point, int &row, int &column, ThumbnailItem *&tile) const
{
    tile = nullptr;
    // The viewport starts at the contents corner (no frame, no margins); its
    // own geometry is only settled once the panel has been shown.
    const QPoint p = point - contentsRect().topLeft() - m_inner->pos();
    // Scrolling down gives the inner area a negative position: scrolled by 100, a point at y 30
    // becomes 130 before the division. row and column are set even for HitOutside.
    row = p.y() / m_rowHeight;
    column = p.x() / CellWidth;
    if (!isCell(row, column))
        return HitOutside;
    tile = tileAt(row, column);
    return tile ? HitTile : HitEmpty;
}

int VelPanel::firstEmptyIndex() const
{
    for (int i = 0; i < m_cells.size(); ++i) {
        if (isCellEmpty(i))
            return i;
    }
    return -1;
}

ThumbnailItem *VelPanel::firstTile() const
{
    ensureTiles();
    for (ThumbnailItem *tile : m_cells)
        if (tile)
            return tile;
    return nullptr;
}

bool VelPanel::findApp(const QString &id, int &row, int &column) const
{
    for (int i = 0; i < m_cells.size(); ++i) {
        const VelApp *app = appAt(i / m_columns, i % m_columns);
        if (app && app->id() == id) {
            row = i / m_columns;
            column = i % m_columns;
            return true;
        }
    }
    return false;
}

void VelPanel::setTilesFocusable(bool on)
{
    // The policy is not stored, so waiting records need their tiles now; setDragEnabled stores its
    // flag and placeApp applies it later.
    ensureTiles();
    for (ThumbnailItem *tile : std::as_const(m_cells))
        if (tile)
            tile->setFocusPolicy(on ? Qt::WheelFocus : Qt::NoFocus);
}

void VelPanel::setDragEnabled(bool on)
{
    m_dragEnabled = on;
    for (ThumbnailItem *tile : std::as_const(m_cells))
        if (tile)
            tile->setDragEnabled(on);
}

int VelPanel::findTileFrom(int index, int step) const
{
    // A step of one runs on over row ends, while a step of a whole row stays in the column: with 4
    // columns, Right from 3 tries 4 and Down tries 7. A step of 0 could loop forever.
    for (int i = index + step; i >= 0 && i < m_cells.size(); i += step)
        if (m_cells.at(i))
            return i;
    return -1;
}

void VelPanel::keyOnItemPress(int index, QKeyEvent *ev)
{
    ensureTiles();
    int step = 0;
    switch (ev->key()) {
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Up:
        step = -m_columns;
        break;
    case Qt::Key_Down:
        step = m_columns;
        break;
    default:
        return;
    }
    const int found = findTileFrom(index, step);
    if (found < 0)
        return;
    ThumbnailItem *target = m_cells.at(found);
    target->setFocus();
    // The point is the top of the target's row; the vertical margin of a row and a bit brings the
    // whole row into view, not just its edge.
    ensureVisible(0, (found / m_columns) * m_rowHeight, CellWidth, m_rowHeight + InnerExtraHeight);
    if (index >= 0 && index < m_cells.size() && m_cells.at(index) && m_cells.at(index) != target &&
        m_cells.at(index)->hasFocus())
        m_cells.at(index)->clearFocus();
}

void VelPanel::itemStartDragged(ThumbnailItem *item, QPoint offset, QMouseEvent *ev)
{
    emit itemStartDragEvent(item, offset, ev);
}

void VelPanel::itemMoveDragged(ThumbnailItem *item, QPoint offset, QMouseEvent *ev)
{
    emit itemMoveDragEvent(item, offset, ev);
}

void VelPanel::itemFinishDragged(ThumbnailItem *item, QPoint offset, QMouseEvent *ev)
{
    emit itemFinishDragEvent(item, offset, ev);
}

void VelPanel::itemExecute(VelApp *app)
{
    emit execute(app);
}
