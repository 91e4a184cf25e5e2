#include "local/searchbox.h"

#include "app/velstyle.h"

namespace {
const char *const PlaceholderStyle = "background:transparent; color:#aaaaaa";
const QColor PlaceholderColour(0xaa, 0xaa, 0xaa);
const char *const EditingStyle = "background-color:rgba(200,200,200,150)";
const char *const LeftStyle = "background:transparent; color:#eeeeee";
// Typed text keeps the colour it had while typing (the application's rule):
// the near-white of the left placeholder would hide it on the light frame.
const char *const LeftWithTextStyle = "background:transparent";
} // namespace

SearchBox::SearchBox(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    setText(placeholderWord());
    m_showsPlaceholder = true;
    VelStyle::setSheet(this, QString::fromLatin1(PlaceholderStyle));
    QPalette placeholder = palette();
    placeholder.setColor(QPalette::Text, PlaceholderColour);
    placeholder.setColor(QPalette::Base, Qt::transparent);
    VelStyle::setFirstFramePalette(this, placeholder);
    connect(this, &QLineEdit::textChanged, this, &SearchBox::checkChangedText);
}

void SearchBox::checkChangedText(const QString &text)
{
    m_showsPlaceholder = text.isEmpty();
}

void SearchBox::focusInEvent(QFocusEvent *event)
{
    if (m_showsPlaceholder)
        clear();
    setStyleSheet(QString::fromLatin1(EditingStyle));
    QLineEdit::focusInEvent(event);
}

// The line edit's own handling stops the text cursor, which would otherwise
// stay drawn in a box without focus.
void SearchBox::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    const bool typed = !m_showsPlaceholder;
    if (!typed) {
        setText(placeholderWord());
        m_showsPlaceholder = true;
    }
    setStyleSheet(QString::fromLatin1(typed ? LeftWithTextStyle : LeftStyle));
}
