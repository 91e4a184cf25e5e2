/*
 * Builds a transparent tile with index -1 that requests focus immediately.
 */
#include "local/dragitem.h"

DragItem::DragItem(VelApp *app, QSize size, QWidget *parent) : ThumbnailItem(app, -1, size, parent)
{
    setStyleSheet(QStringLiteral("QWidget {background-color:transparent;}"));
    setFocus();
}
