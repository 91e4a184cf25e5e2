#pragma once

#include <QLineEdit>

// Text box of the search bar; shows the word "Search" while it holds no text.
class SearchBox : public QLineEdit
{
    Q_OBJECT
public:
    static QString placeholderWord() { return QStringLiteral("Search"); }

    explicit SearchBox(QWidget *parent = nullptr);

    bool showsPlaceholder() const { return m_showsPlaceholder; }

public slots:
    void checkChangedText(const QString &text);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_showsPlaceholder = true;
};
