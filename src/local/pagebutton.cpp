/*
 * Draws a bar as a flat, textless button filled by its icon. A click only emits the page number;
 * the bar's look changes when its owner calls setSelected().
 */
#include "local/pagebutton.h"

PageButton::PageButton(int page, bool selected, QWidget *parent) : QPushButton(parent), m_page(page)
{
    resize(Width, Height);
    setFlat(true);
    setText(QString());
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(Width, Height));
    setSelected(selected);
    connect(this, &QPushButton::clicked, this, &PageButton::onClick);
}

void PageButton::setSelected(bool selected)
{
    m_selected = selected;
    setIcon(
        QIcon(selected ? QStringLiteral(":/res/nut-3.png") : QStringLiteral(":/res/nut-4.png")));
}

void PageButton::onClick()
{
    emit pageClicked(m_page);
}
