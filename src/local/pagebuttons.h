#pragma once

#include <QList>
#include <QWidget>

class PageButton;

// The row of page bars above a grid; clicking a bar emits its page number.
class PageButtons : public QWidget
{
    Q_OBJECT
public:
    // Each bar is 15 wide with 2 pixels to the next.
    static constexpr int Pitch = 17;

    explicit PageButtons(int count, QWidget *parent = nullptr);

    void setButtonCount(int n);
    int buttonCount() const { return m_count; }
    int currentButton() const { return m_current; }
    void setCurrentButton(int i);
    void setButtonsEnabled(bool on);
    bool buttonsEnabled() const { return m_enabled; }
    PageButton *button(int i) const;

signals:
    void pageClicked(int);

public slots:
    void pageButtonClicked(int i);

private:
    void buildButtons(int n);
    void removeButtons();
    void select(int i);

    QList<PageButton *> m_buttons;
    int m_count = 0;
    int m_current = 0;
    bool m_enabled = true;
    // Above zero while a click is being reported: a listener may rebuild the
    // row from inside the clicked button's own signal.
    int m_emitting = 0;
};
