#include "local/searchbox.h"

namespace {
const char *const PlaceholderStyle = "background:transparent; color:#aaaaaa";
const char *const EditingStyle = "background-color:rgba(200,200,200,150)";
const char *const LeftStyle = "background:transparent; color:#eeeeee";
} // namespace

SearchBox::SearchBox(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    setText(placeholderWord());
    m_showsPlaceholder = true;
    setStyleSheet(QString::fromLatin1(PlaceholderStyle));
    connect(this, &QLineEdit::textChanged, this, &SearchBox::checkChangedText);
}

void SearchBox::checkChangedText(const QString &text)
{
    m_showsPlaceholder = text.isEmpty();
}

void SearchBox::focusInEvent(QFocusEvent *)
{
    if (m_showsPlaceholder)
        clear();
    setStyleSheet(QString::fromLatin1(EditingStyle));
}

void SearchBox::focusOutEvent(QFocusEvent *)
{
    if (m_showsPlaceholder) {
        setText(placeholderWord());
        m_showsPlaceholder = true;
    }
    setStyleSheet(QString::fromLatin1(LeftStyle));
}
