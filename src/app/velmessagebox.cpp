/*
 * Shows a small fixed-size modal dialog and turns the button clicked into an integer answer. ask()
 * builds the dialog and blocks in exec(); each button's slot calls done() with its own enum value,
 * which exec() then returns. The layout is placed by hand from the constants below, and the mouse
 * handlers let the frameless panel be dragged by its surface.
 */
#include "velmessagebox.h"

#include "app/velstyle.h"
#include "app/windowdrag.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

namespace {
constexpr int DialogWidth = 300;
constexpr int DialogHeight = 145;
constexpr int ButtonWidth = 54;
constexpr int ButtonHeight = 24;
constexpr int ButtonGap = 10;
constexpr int ButtonRowY = 104;
// Ends at y 94, ten pixels above the button row at 104; the row itself ends at 128, inside the
// height of 145.
const QRect MessageRect(20, 20, 260, 74);
const QRect CloseRect(280, 7, 14, 16);

const char *const MessageStyle =
    "background-color:transparent;font-family:Arial;font-size:12px;color:#F58664;";
const char *const ButtonStyle =
    "background-color:transparent; background-image:url(:/res/vien-01.png);font-family:Arial;"
    "font-weight:normal;font-size:14px;color:#F58664;";
} // namespace

int VelMessageBox::ask(const QString &text, int buttons, QWidget *parent)
{
    QPointer<VelMessageBox> box = new VelMessageBox(text, buttons, parent);
    const int answer = box->exec();
    // The guard is null if the parent already destroyed the dialog during exec(), so this delete
    // then does nothing instead of freeing it twice.
    delete box.data();
    return answer;
}

VelMessageBox::VelMessageBox(const QString &text, int buttons, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowSystemMenuHint)
{
    // A question before the main window's first frame (an unreadable
    // registry) is drawn with the sheets from its start.
    VelStyle::applyWaitingSheets();
    // The size must be set before the background label copies it below.
    resize(DialogWidth, DialogHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("background:transparent"));

    // Created first, so it lies beneath the message and the buttons, which are later siblings.
    m_background = new QLabel(this);
    m_background->setObjectName(QStringLiteral("messageBackground"));
    m_background->move(0, 0);
    m_background->resize(size());
    m_background->setPixmap(QPixmap(QStringLiteral(":/res/MessBox.png")));

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("messageLabel"));
    m_message->setGeometry(MessageRect);
    m_message->setWordWrap(true);
    m_message->setText(text);
    m_message->setStyleSheet(QLatin1String(MessageStyle));

    // Creation order, not bit order, decides the row order and the focus.
    if (buttons & Yes)
        addAnswerButton(QStringLiteral("Yes"), "yesButton", &VelMessageBox::yesClicked);
    if (buttons & Ok)
        addAnswerButton(QStringLiteral("OK"), "okButton", &VelMessageBox::okClicked);
    if (buttons & No)
        addAnswerButton(QStringLiteral("No"), "noButton", &VelMessageBox::noClicked);
    if (buttons & Cancel)
        addAnswerButton(QStringLiteral("Cancel"), "cancelButton", &VelMessageBox::cancelClicked);
    // Needs the complete list, since the row is centred from the number of buttons.
    layoutAnswerButtons();

    m_closeButton = new QPushButton(this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setGeometry(CloseRect);
    m_closeButton->setFlat(true);
    m_closeButton->setStyleSheet(QStringLiteral("background-color:transparent;"));
    connect(m_closeButton, &QPushButton::clicked, this, &VelMessageBox::closeClicked);
}

// The dialog owns the button as its parent; the list only keeps the order for the layout.
void VelMessageBox::addAnswerButton(const QString &text, const char *name,
                                    void (VelMessageBox::*slot)())
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(QLatin1String(name));
    connect(button, &QPushButton::clicked, this, slot);
    m_buttons.append(button);
}

void VelMessageBox::layoutAnswerButtons()
{
    const int count = int(m_buttons.size());
    // Centres the row: two buttons give (300 - 108 - 10) / 2 = 91, so they stand at x 91 and 155
    // and leave 91 pixels on the right. Four buttons start at x 27.
    const int first = (DialogWidth - ButtonWidth * count - ButtonGap * (count - 1)) / 2;
    for (int i = 0; i < count; ++i) {
        QPushButton *button = m_buttons.at(i);
        button->move(first + (ButtonWidth + ButtonGap) * i, ButtonRowY);
        button->setStyleSheet(QLatin1String(ButtonStyle));
        button->resize(ButtonWidth, ButtonHeight);
        button->setFlat(true);
    }
}

void VelMessageBox::okClicked()
{
    done(Ok);
}

void VelMessageBox::cancelClicked()
{
    done(Cancel);
}

void VelMessageBox::yesClicked()
{
    done(Yes);
}

void VelMessageBox::noClicked()
{
    done(No);
}

void VelMessageBox::closeClicked()
{
    // Closed is 0, the same value as QDialog::Rejected, so the Escape key gives callers the same
    // answer as the cross.
    done(Closed);
}

void VelMessageBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The distance from the window's corner to the cursor stays constant in a drag: a press at
    // (500, 300) on a window at (460, 280) keeps (40, 20), and a move to (510, 305) puts the
    // window at (470, 285).
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    m_movedBySystem = WindowDrag::startSystemMove(this);
    event->accept();
}

void VelMessageBox::mouseMoveEvent(QMouseEvent *event)
{
    // A move event reports the held buttons in buttons(); its button() is always NoButton.
    if (!(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    if (!m_movedBySystem)
        move(event->globalPosition().toPoint() - m_dragOffset);
    event->accept();
}

void VelMessageBox::resizeEvent(QResizeEvent *) {}
