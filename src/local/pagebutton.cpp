#include "local/pagebutton.h"

#include <QIcon>
#include <QPixmap>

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
    // Through the pixmap cache, where start-up puts the pictures decoded.
    setIcon(QIcon(QPixmap(QLatin1String(selected ? SelectedPicture : UnselectedPicture))));
}

void PageButton::onClick()
{
    emit pageClicked(m_page);
}
