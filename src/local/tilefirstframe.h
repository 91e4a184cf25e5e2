#pragma once

#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;

// What a tile made for the first frame shows until its labels exist: its
// picture and name, painted where and as its icon and title labels paint
// them. A tile is several widgets, and on a full home screen they are most
// of what the first frame waits for; its labels come right after it.
class TileFirstFrame
{
public:
    TileFirstFrame(const QPixmap &icon, QRect iconRect, const QString &title, QRect titleRect,
                   const QFont &titleFont);

    // Names a label would show as markup go to the labels at once.
    static bool canPaint(const QString &title);
    void paint(QPainter &painter, const QWidget &tile) const;

private:
    QPixmap m_icon;
    QRect m_iconRect;
    QString m_title;
    QRect m_titleRect;
    QFont m_titleFont;
};
