/*
 * Lays a text box and a button over a stretched frame picture and turns a click or the Return key
 * into searchEvent. Both ways go through searchClicked, which holds back an empty search.
 * Positions that depend on the size are set in resizeEvent.
 */
#include "local/searchbar.h"

#include "app/velstyle.h"
#include "local/searchbox.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {
constexpr int ButtonSize = 15;
// Room left of the text box and right of it for the button.
constexpr int BoxLeft = 13;
// BoxLeft 13 plus ButtonRightOffset 28, so the box ends where the button begins: at width 200 it
// spans 13 to 172. Change the three together.
constexpr int BoxWidthReserve = 41;
constexpr int BoxHeightReserve = 4;
constexpr int ButtonRightOffset = 28;
} // namespace

SearchBar::SearchBar(QWidget *parent) : QWidget(parent)
{
    // Made first, the frame lies beneath the box and the button.
    m_frame = new QLabel(this);
    m_frame->move(0, 0);
    m_box = new SearchBox(this);
    m_box->move(BoxLeft, 1);
    m_button = new QPushButton(this);
    m_button->resize(ButtonSize, ButtonSize);
    m_button->setIcon(QIcon(QPixmap(QLatin1String(ButtonPicture))));
    m_button->setDefault(true);
    VelStyle::setSheet(this, QStringLiteral("background:transparent"));
    QPalette transparent = m_button->palette();
    transparent.setColor(QPalette::Button, Qt::transparent);
    transparent.setColor(QPalette::Window, Qt::transparent);
    VelStyle::setFirstFramePalette(m_button, transparent);
    connect(m_button, &QPushButton::clicked, this, &SearchBar::searchClicked);
}

void SearchBar::setSearchEnabled(bool on)
{
    m_box->setEnabled(on);
    m_button->setEnabled(on);
}

void SearchBar::searchClicked()
{
    // The placeholder is real text in the line edit, so text() alone would search for that word.
    if (m_box->showsPlaceholder() || m_box->text().isEmpty())
        return;
    emit searchEvent(m_box->text());
}

void SearchBar::keyPressEvent(QKeyEvent *ev)
{
    if (ev->key() == Qt::Key_Return) {
        searchClicked();
        return;
    }
    ev->ignore();
}

void SearchBar::resizeEvent(QResizeEvent *ev)
{
    QWidget::resizeEvent(ev);
    const int w = width();
    const int h = height();
    m_frame->resize(w, h);
    // Scaled from the resource each time, so repeated resizing does not blur the picture.
    m_frame->setPixmap(QPixmap(QLatin1String(FramePicture)).scaled(w, h, Qt::IgnoreAspectRatio));
    m_box->resize(w - BoxWidthReserve, h - BoxHeightReserve);
    m_button->move(w - ButtonRightOffset, (h - ButtonSize) / 2 - 1);
}
