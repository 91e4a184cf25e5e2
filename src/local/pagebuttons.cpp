/*
 * Keeps a row of bars in which a click first moves the selection and then reports the page.
 * Changing the count discards the bars, builds new ones and selects the first again. The enabled
 * state is kept in the row, so it survives such a rebuild.
 */
#include "local/pagebuttons.h"

#include "local/pagebutton.h"

#include <QPointer>

PageButtons::PageButtons(int count, QWidget *parent) : QWidget(parent)
{
    m_count = count;
    buildButtons(count);
}

PageButton *PageButtons::button(int i) const
{
    return i >= 0 && i < m_buttons.size() ? m_buttons.at(i) : nullptr;
}

void PageButtons::buildButtons(int n)
{
    m_current = 0;
    for (int i = 0; i < n; ++i) {
        auto *b = new PageButton(i, i == m_current, this);
        b->move(Pitch * i, 0);
        b->setEnabled(m_enabled);
        connect(b, &PageButton::pageClicked, this, &PageButtons::pageButtonClicked);
        m_buttons.append(b);
    }
    // The last bar has no gap after it: three bars take 17 * 3 - 2 = 49 pixels. An empty row gets
    // width 0, not -2.
    resize(qMax(0, Pitch * n - 2), PageButton::Height);
}

void PageButtons::removeButtons()
{
    for (PageButton *b : std::as_const(m_buttons)) {
        disconnect(b, nullptr, this, nullptr);
        b->hide();
        // During a click the button's own signal is still on the call stack, so deleting it at
        // once would crash on return.
        if (m_emitting > 0)
            b->deleteLater();
        else
            delete b;
    }
    m_buttons.clear();
}

void PageButtons::select(int i)
{
    if (PageButton *old = button(m_current))
        old->setSelected(false);
    m_current = i;
    if (PageButton *b = button(i))
        b->setSelected(true);
}

void PageButtons::pageButtonClicked(int i)
{
    if (!button(i))
        return;
    select(i);
    // A listener may delete the whole row, after which the counter must not be touched.
    const QPointer<PageButtons> self(this);
    ++m_emitting;
    emit pageClicked(i);
    if (self)
        --m_emitting;
}

void PageButtons::setCurrentButton(int i)
{
    if (button(i))
        select(i);
}

void PageButtons::setButtonCount(int n)
{
    hide();
    removeButtons();
    m_count = qMax(0, n);
    buildButtons(m_count);
    show();
}

void PageButtons::setButtonsEnabled(bool on)
{
    m_enabled = on;
    for (PageButton *b : std::as_const(m_buttons))
        b->setEnabled(on);
}
