/*
 * Draws tile titles as images on a worker thread and turns them into cached pixmaps on the
 * caller's thread. start() launches the worker, which fills m_titles and m_images as parallel
 * lists; install() joins it and caches each picture under the key that TileFirstFrame::paint()
 * looks up. No lock guards the two lists, so the other methods touch them only after wait().
 */
#include "local/tiletitlepictures.h"

#include "local/thumbnailitem.h"
#include "local/tilefirstframe.h"
#include "local/velfavpanel.h"
#include "local/velpanel.h"
#include "model/pixmapready.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

static_assert(VelPanel::CellWidth == VelFavPanel::SlotWidth,
              "the grid's and the strip's tiles share their title pictures");

TileTitlePictures::~TileTitlePictures()
{
    // The worker writes members through this, and destroying a joinable std::thread terminates the
    // program.
    wait();
}

void TileTitlePictures::start(std::shared_future<QStringList> appNames,
                              const QStringList &otherNames)
{
    // An earlier worker must end before its lists are cleared and m_thread is assigned again.
    wait();
    m_images.clear();
    m_titles.clear();
    // The label's font, as a widget resolves it against the application's.
    const QFont font = ThumbnailItem::titleFont().resolve(QGuiApplication::font());
    m_thread = std::thread([this, appNames, otherNames, font] {
        QStringList titles;
        for (const QString &name : otherNames + appNames.get()) {
            const QString title = ThumbnailItem::shortenedName(name);
            // Checked after shortening, since different names can shorten to the same title and so
            // to the same cache key.
            if (TileFirstFrame::canPaint(title) && !titles.contains(title))
                titles.append(title);
        }
        QList<QImage> images;
        for (const QString &title : std::as_const(titles))
            images.append(draw(title, font, box()));
        m_titles = std::move(titles);
        m_images = std::move(images);
    });
}

void TileTitlePictures::install()
{
    wait();
    for (qsizetype i = 0; i < m_images.size(); ++i) {
        const QString key = cacheKey(m_titles.at(i), box());
        // A picture the cache does not accept leaves no key behind; its title is then painted as
        // text.
        if (QPixmapCache::insert(key, PixmapReady::toPixmap(std::move(m_images[i]))))
            m_installed.append(key);
    }
    m_images.clear();
}

void TileTitlePictures::uninstall()
{
    for (const QString &key : std::as_const(m_installed))
        QPixmapCache::remove(key);
    m_installed.clear();
}

void TileTitlePictures::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

QSize TileTitlePictures::box()
{
    return QSize(VelPanel::CellWidth, ThumbnailItem::TitleHeight);
}

// What the styles' item text comes to for an enabled label: the plain text
// centred and clipped to the box, in the sheets' black.
QImage TileTitlePictures::draw(const QString &title, const QFont &font, QSize box)
{
    QImage image(box, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it is cleared before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(0, 0), box), Qt::AlignCenter, title);
    return image;
}

QString TileTitlePictures::cacheKey(const QString &title, QSize box)
{
    // The title is appended after the arg() calls, so a "%1" inside a name stays as it is.
    return QStringLiteral("velstore:tile-title:%1x%2:").arg(box.width()).arg(box.height()) + title;
}
