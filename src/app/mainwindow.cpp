#include "mainwindow.h"

#include "app/mainwindowform.h"
#include "app/titlebutton.h"
#include "app/velmessagebox.h"
#include "app/velstyle.h"
#include "app/windowdrag.h"
#include "headset/velengine.h"
#include "view/mainview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {
constexpr int TitleStripHeight = 20;
constexpr int TitleButtonsWidth = 78;
constexpr int TitleButtonsHeight = 24;
constexpr int TitleButtonsRightInset = 54;
const char *const SystemsDevice = "Velmor Systems-5";
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent, Qt::FramelessWindowHint | Qt::WindowSystemMenuHint),
      m_form(std::make_unique<MainWindowForm>())
{
    // The form's menu bar is hidden and holds no menus. A native one would
    // make start-up ask the session bus for a global menu, which costs
    // milliseconds before the first frame and starts a bus where none runs.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    const bool sheetsLater = VelStyle::sheetsHeld();
    // The hidden bars cost the first frame more than a millisecond when the
    // rest is drawn without sheets; they come with the sheets.
    m_form->setupUi(this, sheetsLater ? MainWindowForm::BarsLater : MainWindowForm::WithBars);
    if (!sheetsLater) {
        // A style sheet replaced before the window has been polished stays
        // in effect for the widgets polished later: the form's white
        // background would be painted behind every label and panel without
        // one of its own.
        ensurePolished();
    }

    setAttribute(Qt::WA_TranslucentBackground);
    VelStyle::setSheet(this, QStringLiteral("background:transparent"));
    QPalette transparent = palette();
    transparent.setBrush(QPalette::Base, QBrush(Qt::transparent, Qt::SolidPattern));
    setPalette(transparent);

    if (!sheetsLater)
        hideBars();

    m_mainView = new MainView(this);
    m_mainView->setObjectName(QStringLiteral("mainView"));
    if (sheetsLater)
        connect(this, &MainWindow::firstFramePainted, this, &MainWindow::finishAfterFirstFrame);

    m_titleButtons = new TitleButton(this);
    m_titleButtons->setObjectName(QStringLiteral("titleButtons"));
    m_titleButtons->resize(TitleButtonsWidth, TitleButtonsHeight);

    m_dragging = false;
    connect(m_titleButtons, &TitleButton::closeProgram, this, &MainWindow::closeProgram);
    connect(m_mainView, &MainView::closeProgram, this, &MainWindow::closeProgram);

    // A second connection while the start-up one is open; its result does
    // not matter.
    VelEngine::instance().engineConnect(QLatin1String(SystemsDevice));
}

MainWindow::~MainWindow()
{
    // The sign-out waits for the store's answer; a window left on screen
    // meanwhile would look frozen.
    hide();
    m_mainView->saveStoreXml();
    m_mainView->logoutIfSignedIn();
    m_form.reset();
    delete m_mainView;
    delete m_titleButtons;
}

void MainWindow::hideBars()
{
    m_form->menuBar->hide();
    m_form->mainToolBar->hide();
    m_form->statusBar->hide();
}

void MainWindow::finishAfterFirstFrame()
{
    VelStyle::applyWaitingSheets();
    m_form->setupBars(this);
    hideBars();
}

bool MainWindow::askToStop(const QString &question)
{
    return VelMessageBox::ask(question, VelMessageBox::Yes | VelMessageBox::No, this) ==
           VelMessageBox::Yes;
}

void MainWindow::closeProgram()
{
    // The questions run their own event loops; the window may go meanwhile.
    const QPointer<MainWindow> self(this);
    bool quit = true;
    if (m_mainView->hasDownloads()) {
        const bool stop =
            askToStop(QStringLiteral("Some apps are being downloaded. Do you want to stop them?"));
        if (!self)
            return;
        if (stop)
            m_mainView->stopAllDownloads();
        else
            quit = false;
    }
    if (quit && m_mainView->hasRunningApps()) {
        const bool stop =
            askToStop(QStringLiteral("Some apps are running. Do you want to stop them?"));
        if (!self)
            return;
        if (stop)
            m_mainView->killAllApps();
        else
            quit = false;
    }
    if (quit)
        QCoreApplication::quit();
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QMainWindow::mousePressEvent(event);
        return;
    }
    if (m_mainView->getSelectionBoxState()) {
        m_pressed = false;
        return;
    }
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
    m_pressed = true;
    m_dragging = !WindowDrag::startSystemMove(this);
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QMainWindow::mouseReleaseEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && m_pressed && m_dragging &&
        !m_mainView->getSelectionBoxState()) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    QMainWindow::mouseMoveEvent(event);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        m_titleButtons->helpClicked();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    m_titleButtons->move(width() - TitleButtonsRightInset, 0);
    m_mainView->resize(width(), height() - TitleStripHeight);
    m_mainView->move(0, TitleStripHeight);
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    if (!m_painted) {
        m_painted = true;
        QTimer::singleShot(0, this, &MainWindow::firstFramePainted);
    }
    QMainWindow::paintEvent(event);
}
