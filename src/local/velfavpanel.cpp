/*
 * Keeps a single row of app tiles, where the index in m_slots is also the grid column. placeApp()
 * makes a tile, connects its signals to the panel's slots and records it; the panel then re-emits
 * drags and launches under its own signals. discardAt() empties the slot at once, while the tile
 * itself is deleted later, after it reports finishDiscard. Lookups by slot go through tileAt(),
 * which gives null for a slot outside the strip.
 */
#include "local/velfavpanel.h"

#include "app/velstyle.h"
#include "local/thumbnailitem.h"
#include "model/velapp.h"

#include <QGridLayout>
#include <QKeyEvent>

VelFavPanel::VelFavPanel(int slotCount, QWidget *parent)
    : QWidget(parent), m_slotCount(qMax(0, slotCount))
{
    resize(m_slotCount * SlotWidth, SlotHeight);
    VelStyle::setSheet(this, QStringLiteral("QWidget {background-color:transparent}"));
    m_grid = new QGridLayout(this);
    m_grid->setSizeConstraint(QLayout::SetMinimumSize);
    m_grid->setSpacing(0);
    // Hit tests count slots from the strip's left edge.
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Empty columns keep their full width, so a tile's left edge stays at slot * SlotWidth, as
    // hitTest() expects.
    for (int s = 0; s < m_slotCount; ++s)
        m_grid->setColumnMinimumWidth(s, SlotWidth);
    m_grid->setRowMinimumHeight(0, SlotHeight);
    // Sizes the vector as well as clearing it; setDragEnabled() below already reads every middle
    // entry.
    m_slots.fill(nullptr, m_slotCount);
    setDragEnabled(true);
}

ThumbnailItem *VelFavPanel::tileAt(int slot) const
{
    return isSlot(slot) ? m_slots.at(slot) : nullptr;
}

VelApp *VelFavPanel::appAt(int slot) const
{
    ThumbnailItem *tile = tileAt(slot);
    return tile ? tile->app() : nullptr;
}

ThumbnailItem *VelFavPanel::placeApp(VelApp *app, int slot)
{
    if (!app || !isSlot(slot))
        return nullptr;
    // A tile already in the slot is replaced, even when it shows the same app.
    discardAt(slot);
    auto *tile = new ThumbnailItem(app, slot, QSize(SlotWidth, SlotHeight), this);
    // Middle tiles take over the panel's current drag setting, so one placed while dragging is off
    // cannot be dragged either.
    if (isMiddleSlot(slot))
        tile->setDragEnabled(m_dragEnabled);
    else
        tile->setSingleClickExecute(true);
    connect(tile, &ThumbnailItem::itemKeyPress, this, &VelFavPanel::keyOnItemPress);
    connect(tile, &ThumbnailItem::startDragEvent, this, &VelFavPanel::itemStartDragged);
    connect(tile, &ThumbnailItem::moveDragEvent, this, &VelFavPanel::itemMoveDragged);
    connect(tile, &ThumbnailItem::finishDragEvent, this, &VelFavPanel::itemFinishDragged);
    connect(tile, &ThumbnailItem::execute, this, &VelFavPanel::itemExecute);
    m_grid->addWidget(tile, 0, slot);
    m_slots[slot] = tile;
    tile->show();
    return tile;
}

ThumbnailItem *VelFavPanel::addApp(VelApp *app)
{
    const int slot = firstEmptySlot();
    return slot < 0 ? nullptr : placeApp(app, slot);
}

void VelFavPanel::discardAt(int slot)
{
    ThumbnailItem *tile = tileAt(slot);
    if (!tile)
        return;
    // Cleared before the tile is told to go, so lookups see an empty slot and a new tile can be
    // placed while the old one is still finishing.
    m_slots[slot] = nullptr;
    m_grid->removeWidget(tile);
    tile->hide();
    // Connected ahead of discard(), so the signal is caught even if it comes during that call.
    connect(tile, &ThumbnailItem::finishDiscard, this, &VelFavPanel::itemDiscarded);
    tile->discard();
}

void VelFavPanel::itemDiscarded(ThumbnailItem *item)
{
    // The tile may still be inside one of its own handlers.
    if (item)
        item->deleteLater();
}

int VelFavPanel::hitTest(QPoint point, int &slot, ThumbnailItem *&tile) const
{
    tile = nullptr;
    // Integer division picks the column: x = 200 gives 200 / 96 = slot 2. The slot is set even
    // when the point lies above the strip.
    slot = point.x() / SlotWidth;
    if (point.y() < 0)
        return HitOutside;
    tile = tileAt(slot);
    return tile ? HitTile : HitEmpty;
}

int VelFavPanel::firstEmptySlot() const
{
    // Skips both end slots: five slots are searched from 1 to 3, and a strip of two or fewer has
    // no free slot to offer.
    for (int s = 1; s < m_slotCount - 1; ++s)
        if (!m_slots.at(s))
            return s;
    return -1;
}

bool VelFavPanel::findApp(const QString &id, int &slot) const
{
    // Unlike firstEmptySlot(), this covers the end slots too. The caller's slot is left untouched
    // when nothing matches.
    for (int s = 0; s < m_slotCount; ++s) {
        ThumbnailItem *tile = m_slots.at(s);
        if (tile && tile->app() && tile->app()->id() == id) {
            slot = s;
            return true;
        }
    }
    return false;
}

void VelFavPanel::setTilesFocusable(bool on)
{
    for (ThumbnailItem *tile : std::as_const(m_slots))
        if (tile)
            tile->setFocusPolicy(on ? Qt::WheelFocus : Qt::NoFocus);
}

void VelFavPanel::setDragEnabled(bool on)
{
    // Remembered for tiles that placeApp() adds later; the loop updates the present ones and
    // leaves the end slots alone.
    m_dragEnabled = on;
    for (int s = 0; s < m_slotCount; ++s)
        if (isMiddleSlot(s) && m_slots.at(s))
            m_slots.at(s)->setDragEnabled(on);
}

void VelFavPanel::setExecutable(int slot, bool on)
{
    if (ThumbnailItem *tile = tileAt(slot))
        tile->setExecutable(on);
}

void VelFavPanel::keyOnItemPress(int index, QKeyEvent *ev)
{
    int step = 0;
    if (ev->key() == Qt::Key_Left)
        step = -1;
    else if (ev->key() == Qt::Key_Right)
        step = 1;
    else
        return;
    // Walks past empty slots and stops at the strip's ends without wrapping: Right from slot 1
    // with slot 2 empty lands on slot 3.
    for (int s = index + step; s >= 0 && s < m_slotCount; s += step) {
        ThumbnailItem *target = m_slots.at(s);
        if (!target)
            continue;
        target->setFocus();
        ThumbnailItem *old = tileAt(index);
        if (old && old != target && old->hasFocus())
            old->clearFocus();
        return;
    }
}

void VelFavPanel::itemStartDragged(ThumbnailItem *item, QPoint offset, QMouseEvent *ev)
{
    // Passed on unchanged, so a listener connects once to the strip instead of to every tile that
    // comes and goes.
    emit itemStartDragEvent(item, offset, ev);
}

void VelFavPanel::itemMoveDragged(ThumbnailItem *item, QPoint offset, QMouseEvent *ev)
{
    emit itemMoveDragEvent(item, offset, ev);
}

void VelFavPanel::itemFinishDragged(ThumbnailItem *item, QPoint offset, QMouseEvent *ev)
{
    emit itemFinishDragEvent(item, offset, ev);
}

void VelFavPanel::itemExecute(VelApp *app)
{
    emit execute(app);
}
