#pragma once

#include <QMainWindow>
#include <QPoint>

#include <memory>

class MainView;
class MainWindowForm;
class TitleButton;

// The program's only top-level window: frameless, fixed at 675 by 500, with
// a transparent strip at the top where the title buttons sit. It is moved by
// dragging with the left button, asks before quitting while downloads or
// started apps are under way, and saves the registry and signs out when it
// is destroyed.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

public slots:
    void closeProgram();

signals:
    // Once, after the first frame has been painted and the event loop runs
    // again: what the first frame does not show waits for it.
    void firstFramePainted();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool askToStop(const QString &question);
    void hideBars();
    // What the first frame went without when the sheets waited for it.
    void finishAfterFirstFrame();

    bool m_pressed = false;
    bool m_dragging = false;
    bool m_painted = false;
    TitleButton *m_titleButtons = nullptr;
    MainView *m_mainView = nullptr;
    std::unique_ptr<MainWindowForm> m_form;
    QPoint m_dragOffset;
};
