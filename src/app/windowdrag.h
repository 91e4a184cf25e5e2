#pragma once

class QWidget;

// Dragging a window that has no title bar. Where the platform offers its own
// move (the window manager moves the window; on Wayland no program may place
// its own window), a left press hands the drag over to it; elsewhere the
// window follows the mouse as its own handlers move it.
class WindowDrag
{
public:
    // Call on the left press. True when the platform moves the window until
    // the button is released: the caller moves nothing meanwhile.
    static bool startSystemMove(QWidget *window);
};
