#include "iconpaintwatcher.h"

#include "benchutil.h"

#include "local/thumbnailitem.h"
#include "model/velglobalapp.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>

qint64 IconPaintWatcher::lastPaintNs() const
{
    qint64 last = 0;
    for (qint64 at : m_paintedAt)
        last = std::max(last, at);
    return last;
}

bool IconPaintWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint || !qobject_cast<QLabel *>(watched))
        return QObject::eventFilter(watched, event);
    auto *tile = qobject_cast<ThumbnailItem *>(static_cast<QWidget *>(watched)->parentWidget());
    auto *app = tile ? qobject_cast<VelGlobalApp *>(tile->app()) : nullptr;
    // rawIcon() starts no fetch here: the tile asked for the picture when it
    // was made, so this only tells whether it has arrived.
    if (app && !m_paintedAt.contains(app->id()) && app->rawIcon())
        m_paintedAt.insert(app->id(), BenchUtil::monotonicNs());
    return QObject::eventFilter(watched, event);
}
