/*
 * Asks the top-level window's native handle to start the move; false when no handle exists yet.
 */
#include "windowdrag.h"

#include <QWidget>
#include <QWindow>

bool WindowDrag::startSystemMove(QWidget *window)
{
    QWindow *handle = window->window()->windowHandle();
    return handle && handle->startSystemMove();
}
