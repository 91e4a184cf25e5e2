/*
 * Catches the first widget paint and defers the callback with a zero timer; m_seen blocks repeats,
 * and events still reach their receivers.
 */
#include "firstpaintwatcher.h"

#include <QEvent>
#include <QTimer>

FirstPaintWatcher::FirstPaintWatcher(std::function<void()> painted, QObject *parent)
    : QObject(parent), m_painted(std::move(painted))
{}

bool FirstPaintWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
        m_seen = true;
        QTimer::singleShot(0, this, [this] { m_painted(); });
    }
    return QObject::eventFilter(watched, event);
}
