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
        // setupBars() makes them later.
        BarsLater
    };

    void setupUi(QMainWindow *window, Bars bars = WithBars);
    void setupBars(QMainWindow *window);

    QWidget *centralWidget = nullptr;
    QMenuBar *menuBar = nullptr;
    QToolBar *mainToolBar = nullptr;
    QStatusBar *statusBar = nullptr;
};
