#pragma once

#include <QWidget>

class QPushButton;

// The help, minimise and close row that stands in for the system title bar.
class TitleButton : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char *HelpPicture = ":/res/nut-help.png";
    static constexpr const char *MinimizePicture = ":/res/nut-mini.png";
    static constexpr const char *ClosePicture = ":/res/nut-thoat.png";

    explicit TitleButton(QWidget *parent);

signals:
    void closeProgram();

public slots:
    void closeClicked();
    // Opens the user guide in the working directory; a missing guide is ignored.
    void helpClicked();
    void minimizeClicked();

private:
    QPushButton *m_helpButton = nullptr;
    QPushButton *m_minimizeButton = nullptr;
    QPushButton *m_closeButton = nullptr;
};
