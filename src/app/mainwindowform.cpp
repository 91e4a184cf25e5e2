#include "mainwindowform.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace {
constexpr int WindowWidth = 675;
constexpr int WindowHeight = 500;
constexpr int MenuBarHeight = 21;
} // namespace

void MainWindowForm::setupUi(QMainWindow *window, Bars bars)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("MainWindow"));
    window->resize(WindowWidth, WindowHeight);
    window->setMinimumSize(WindowWidth, WindowHeight);
    window->setMaximumSize(WindowWidth, WindowHeight);
    if (bars == WithBars)
        window->setStyleSheet(QStringLiteral("background-color:white"));

    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    window->setCentralWidget(centralWidget);

    if (bars == WithBars)
        setupBars(window);
    window->setWindowTitle(QStringLiteral("VelStore"));
}

void MainWindowForm::setupBars(QMainWindow *window)
{
    menuBar = new QMenuBar(window);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    menuBar->setGeometry(0, 0, WindowWidth, MenuBarHeight);
    window->setMenuBar(menuBar);

    mainToolBar = new QToolBar(window);
    mainToolBar->setObjectName(QStringLiteral("mainToolBar"));
    window->addToolBar(Qt::TopToolBarArea, mainToolBar);

    statusBar = new QStatusBar(window);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    window->setStatusBar(statusBar);
}
