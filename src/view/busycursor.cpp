/*
 * Shows the wait cursor on a window for as long as at least one scope is alive. The constructor
 * counts up and the destructor down in a property of the window; the first scope saves the cursor
 * and the last restores it.
 */
#include "view/busycursor.h"

#include <QCursor>
#include <QVariant>
#include <QWidget>

namespace {

// Kept on the window itself, so that scopes of different callers count
// together and the window's cursor before the first is known to the last.
const char *const CountProperty = "velBusyCount";
// An invalid value means that the window had no cursor of its own.
const char *const SavedCursorProperty = "velBusySavedCursor";

int busyCount(const QWidget *window)
{
    return window ? window->property(CountProperty).toInt() : 0;
}

} // namespace

BusyCursor::BusyCursor(QWidget *widget) : m_window(widget ? widget->window() : nullptr)
{
    if (!m_window)
        return;
    const int count = busyCount(m_window);
    if (count == 0) {
        m_window->setProperty(SavedCursorProperty, m_window->testAttribute(Qt::WA_SetCursor)
                                                       ? QVariant::fromValue(m_window->cursor())
                                                       : QVariant());
        // Set after saving, or the wait cursor itself would be saved.
        m_window->setCursor(Qt::WaitCursor);
    }
    m_window->setProperty(CountProperty, count + 1);
}

BusyCursor::~BusyCursor()
{
    if (!m_window)
        return;
    const int count = busyCount(m_window) - 1;
    // An invalid QVariant removes the property. With two scopes, the first to end leaves 1 and
    // returns below.
    m_window->setProperty(CountProperty, count > 0 ? QVariant(count) : QVariant());
    if (count > 0)
        return;
    const QVariant saved = m_window->property(SavedCursorProperty);
    m_window->setProperty(SavedCursorProperty, QVariant());
    if (saved.isValid())
        m_window->setCursor(saved.value<QCursor>());
    else
        m_window->unsetCursor();
}

bool BusyCursor::isBusy(const QWidget *widget)
{
    return widget && busyCount(widget->window()) > 0;
}
