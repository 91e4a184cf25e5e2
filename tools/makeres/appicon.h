#pragma once

#include <QList>
#include <QSize>

class QPainter;

// The program's own icon: the menu entry's in every hicolor size and the
// window's. Drawn for each size, so that the small ones stay sharp.
class AppIcon
{
public:
    static QList<int> hicolorSizes();
    static void draw(QPainter &p, const QSize &s);
};
