#pragma once

#include <QComboBox>

// A combo box that reports when its popup opens and closes, so the frameless
// window is not dragged while the list is open.
class VelComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit VelComboBox(QWidget *parent = nullptr);

    void showPopup() override;
    void hidePopup() override;

signals:
    void expandState(bool b);
};
