#pragma once

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QString>

class QLabel;
class QPushButton;

// The program's one dialog for questions and error reports: a frameless panel
// drawn from one image, orange text, up to four flat answer buttons and an
// invisible button over the drawn cross. exec() returns a MessageButton value;
// callers proceed only on Yes.
class VelMessageBox : public QDialog
{
    Q_OBJECT

public:
    enum MessageButton
    {
        Closed = 0,
        Ok = 1,
        Cancel = 2,
        Yes = 4,
        No = 8
    };

    VelMessageBox(const QString &text, int buttons, QWidget *parent);

    // Shows a dialog and returns its answer. The dialog lives on the heap:
    // the parent may be deleted while it waits and takes the dialog with it;
    // the answer is then Closed, and the caller must check its own objects.
    static int ask(const QString &text, int buttons, QWidget *parent);

public slots:
    void okClicked();
    void cancelClicked();
    void yesClicked();
    void noClicked();
    void closeClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    // The dialog keeps its fixed layout whatever size it is given.
    void resizeEvent(QResizeEvent *event) override;

private:
    void addAnswerButton(const QString &text, const char *name, void (VelMessageBox::*slot)());
    void layoutAnswerButtons();

    QLabel *m_background = nullptr;
    QLabel *m_message = nullptr;
    QList<QPushButton *> m_buttons;
    QPushButton *m_closeButton = nullptr;
    QPoint m_dragOffset;
    bool m_movedBySystem = false;
};
