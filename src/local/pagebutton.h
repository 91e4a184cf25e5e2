#pragma once

#include <QPushButton>

// One small bar of the page row: orange for the current page, dark otherwise.
class PageButton : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int Width = 15;
    static constexpr int Height = 6;
    static constexpr const char *SelectedPicture = ":/res/nut-3.png";
    static constexpr const char *UnselectedPicture = ":/res/nut-4.png";

    PageButton(int page, bool selected, QWidget *parent = nullptr);

    int page() const { return m_page; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

signals:
    void pageClicked(int index);

public slots:
    void onClick();

private:
    int m_page = 0;
    bool m_selected = false;
};
