#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class VelMessageBox;

// Answers the next modal VelMessageBox that opens (or every one, with
// setRepeat(true)) the way a user would: by clicking one of its real answer
// buttons, its close cross, or by pressing Escape. Create it before the code
// that opens the dialog; it polls the top-level widgets every 10 ms, which
// also runs inside the dialog's own exec() loop.
//
//     MessageBoxAnswerer answer(VelMessageBox::Yes);
//     window.closeProgram();            // opens a question and returns
//     QCOMPARE(answer.answered(), 1);
//     QCOMPARE(answer.text(), "...");
//
// For a dialog opened later from the event loop, call wait() before checking.
// Dialogs with a null parent are found as well.
class MessageBoxAnswerer : public QObject
{
    Q_OBJECT

public:
    enum Way
    {
        ClickButton,
        ClickCross,
        PressEscape
    };

    // button: VelMessageBox::Ok, Cancel, Yes or No (clicked), or
    // VelMessageBox::Closed (the cross is clicked).
    explicit MessageBoxAnswerer(int button, QObject *parent = nullptr);
    // Answers the next buttons.size() dialogs, in order, each with its button
    // (VelMessageBox::Closed clicks the cross).
    explicit MessageBoxAnswerer(const QList<int> &buttons, QObject *parent = nullptr);
    MessageBoxAnswerer(Way way, int button, QObject *parent = nullptr);

    static MessageBoxAnswerer *cross(QObject *parent = nullptr);
    static MessageBoxAnswerer *escape(QObject *parent = nullptr);

    // Keep answering every dialog instead of only the next one.
    void setRepeat(bool repeat);

    // Runs the event loop until a dialog has been answered (or ms elapsed).
    // True when at least one dialog has been answered since construction.
    bool wait(int ms = 5000);
    // Same, until count dialogs have been answered.
    bool waitFor(int count, int ms = 5000);

    // Number of dialogs answered so far.
    int answered() const { return m_texts.size(); }
    // Text of the last answered dialog, empty when none was answered.
    QString text() const { return m_texts.isEmpty() ? QString() : m_texts.constLast(); }
    // Texts of all answered dialogs, in order.
    QStringList texts() const { return m_texts; }
    // True when the requested button was missing in the last dialog (it is
    // then closed with the cross so that the test does not hang).
    bool buttonMissing() const { return m_buttonMissing; }

private:
    void poll();
    VelMessageBox *findOpenBox() const;
    void answer(VelMessageBox *box);

    int nextButton() const;

    Way m_way;
    QList<int> m_buttons;
    bool m_repeat = false;
    bool m_buttonMissing = false;
    QTimer m_timer;
    QStringList m_texts;
    QList<QPointer<VelMessageBox>> m_done;
};
