#include "local/tilefirstframe.h"

#include "local/tiletitlepictures.h"

#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QStyle>
#include <QTextDocument>
#include <QWidget>

TileFirstFrame::TileFirstFrame(const QPixmap &icon, QRect iconRect, const QString &title,
                               QRect titleRect, const QFont &titleFont)
    : m_icon(icon), m_iconRect(iconRect), m_title(title), m_titleRect(titleRect),
      m_titleFont(titleFont)
{}

bool TileFirstFrame::canPaint(const QString &title)
{
    return !Qt::mightBeRichText(title);
}

// As a label does: the picture centred in its strip, the plain text centred
// and clipped to its box, in the sheets' black; for an enabled tile, the
// text drawn ahead when there is a picture of it.
void TileFirstFrame::paint(QPainter &painter, const QWidget &tile) const
{
    const QStyle *style = tile.style();
    if (!m_icon.isNull()) {
        painter.save();
        painter.setClipRect(m_iconRect, Qt::IntersectClip);
        style->drawItemPixmap(&painter, m_iconRect, Qt::AlignCenter, m_icon);
        painter.restore();
    }
    if (m_title.isEmpty())
        return;
    QPixmap drawn;
    if (tile.isEnabled() &&
        QPixmapCache::find(TileTitlePictures::cacheKey(m_title, m_titleRect.size()), &drawn)) {
        painter.drawPixmap(m_titleRect.topLeft(), drawn);
        return;
    }
    QPalette palette = tile.palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    painter.save();
    painter.setFont(m_titleFont.resolve(tile.font()));
    style->drawItemText(&painter, m_titleRect, Qt::AlignCenter, palette, tile.isEnabled(), m_title,
                        QPalette::WindowText);
    painter.restore();
}
