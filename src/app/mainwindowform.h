#pragma once

class QMainWindow;
class QMenuBar;
class QStatusBar;
class QToolBar;
class QWidget;

// The main window's form: central widget, menu bar, tool bar and status bar,
// built the way a designer form would build them. The bars stay hidden.
class MainWindowForm
{
public:
    enum Bars
    {
        WithBars,
        // For a first frame without style sheets: setupBars() makes them
        // later, and the form's white background, which the window's own
        // sheet replaces, is left out.
        BarsLater
    };

    void setupUi(QMainWindow *window, Bars bars = WithBars);
    void setupBars(QMainWindow *window);

    QWidget *centralWidget = nullptr;
    QMenuBar *menuBar = nullptr;
    QToolBar *mainToolBar = nullptr;
    QStatusBar *statusBar = nullptr;
};
