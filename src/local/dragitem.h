#pragma once

#include "local/thumbnailitem.h"

// The copy of a tile that follows the mouse during a drag.
class DragItem : public ThumbnailItem
{
    Q_OBJECT
public:
    DragItem(VelApp *app, QSize size, QWidget *parent = nullptr);
};
