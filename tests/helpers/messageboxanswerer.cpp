/*
 * Finds open VelMessageBox dialogs from a timer and answers them with simulated clicks or keys.
 * Each poll() takes at most one box from findOpenBox(), and answer() logs its text before acting
 * on it. The number of logged texts drives the rest: it selects the next button, decides when
 * polling ends and tells waitFor() when to return.
 */
#include "messageboxanswerer.h"

#include "app/velmessagebox.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {
constexpr int PollIntervalMs = 10;

QString buttonName(int button)
{
    switch (button) {
    case VelMessageBox::Ok:
        return QStringLiteral("okButton");
    case VelMessageBox::Cancel:
        return QStringLiteral("cancelButton");
    case VelMessageBox::Yes:
        return QStringLiteral("yesButton");
    case VelMessageBox::No:
        return QStringLiteral("noButton");
    default:
        return QStringLiteral("closeButton");
    }
}
} // namespace

MessageBoxAnswerer::MessageBoxAnswerer(int button, QObject *parent)
    : MessageBoxAnswerer(button == VelMessageBox::Closed ? ClickCross : ClickButton, button, parent)
{}

MessageBoxAnswerer::MessageBoxAnswerer(const QList<int> &buttons, QObject *parent)
    : MessageBoxAnswerer(ClickButton, buttons.value(0), parent)
{
    // Replaces the single entry set by the delegated constructor. An empty list stops the timer,
    // so no dialog is answered.
    m_buttons = buttons;
    if (m_buttons.isEmpty())
        m_timer.stop();
}

MessageBoxAnswerer::MessageBoxAnswerer(Way way, int button, QObject *parent)
    : QObject(parent), m_way(way), m_buttons{button}
{
    m_timer.setInterval(PollIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &MessageBoxAnswerer::poll);
    m_timer.start();
}

MessageBoxAnswerer *MessageBoxAnswerer::cross(QObject *parent)
{
    return new MessageBoxAnswerer(ClickCross, VelMessageBox::Closed, parent);
}

MessageBoxAnswerer *MessageBoxAnswerer::escape(QObject *parent)
{
    return new MessageBoxAnswerer(PressEscape, VelMessageBox::Closed, parent);
}

void MessageBoxAnswerer::setRepeat(bool repeat)
{
    m_repeat = repeat;
    // The timer has stopped if the planned answers are used up, so repeating needs it started
    // again.
    if (m_repeat && !m_timer.isActive())
        m_timer.start();
}

bool MessageBoxAnswerer::wait(int ms)
{
    return waitFor(1, ms);
}

bool MessageBoxAnswerer::waitFor(int count, int ms)
{
    const QDeadlineTimer deadline(ms);
    // qWait() runs the event loop, which lets the poll timer fire. The count covers dialogs
    // answered before this call too.
    while (m_texts.size() < count && !deadline.hasExpired())
        QTest::qWait(PollIntervalMs);
    return m_texts.size() >= count;
}

// With buttons Yes and No, the first dialog gets index 0, the second index 1, and a third min(2,
// 1) = 1, so No again.
int MessageBoxAnswerer::nextButton() const
{
    // Past the end of the list, the last answer repeats (setRepeat).
    return m_buttons.value(qMin(m_texts.size(), m_buttons.size() - 1));
}

VelMessageBox *MessageBoxAnswerer::findOpenBox() const
{
    auto fresh = [this](VelMessageBox *box) {
        if (!box || !box->isVisible())
            return false;
        // An answered box can stay visible for a while; skipping it prevents a second answer.
        // Entries of deleted boxes turn null, so a new box at the same address still counts as
        // fresh.
        for (const QPointer<VelMessageBox> &done : m_done)
            if (done == box)
                return false;
        return true;
    };
    auto *modal = qobject_cast<VelMessageBox *>(QApplication::activeModalWidget());
    if (fresh(modal))
        return modal;
    // A box that is not the active modal widget is still found among the top-level windows.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        auto *box = qobject_cast<VelMessageBox *>(window);
        if (fresh(box))
            return box;
    }
    return nullptr;
}

void MessageBoxAnswerer::poll()
{
    VelMessageBox *box = findOpenBox();
    if (!box)
        return;
    // The current box is not logged yet, hence the + 1: with two buttons, 0 + 1 keeps polling and
    // 1 + 1 stops it. Stopping before the answer keeps a dialog opened by the click from being
    // answered as well.
    if (!m_repeat && m_texts.size() + 1 >= m_buttons.size())
        m_timer.stop();
    answer(box);
}

void MessageBoxAnswerer::answer(VelMessageBox *box)
{
    // Must be read before the text is appended, because the number of texts is the index into the
    // buttons.
    const int choice = nextButton();
    m_done.append(box);
    const auto *label = box->findChild<QLabel *>(QStringLiteral("messageLabel"));
    // A box without the label adds an empty text, so it still counts as answered.
    m_texts.append(label ? label->text() : QString());

    if (m_way == PressEscape) {
        QTest::keyClick(box, Qt::Key_Escape);
        return;
    }
    auto *button = box->findChild<QPushButton *>(buttonName(m_way == ClickCross ? 0 : choice));
    if (!button) {
        m_buttonMissing = true;
        button = box->findChild<QPushButton *>(buttonName(VelMessageBox::Closed));
    }
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
}
