/*
 * A combo box that emits expandState just before its list opens or closes.
 */
#include "view/velcombobox.h"

VelComboBox::VelComboBox(QWidget *parent) : QComboBox(parent) {}

void VelComboBox::showPopup()
{
    emit expandState(true);
    QComboBox::showPopup();
}

void VelComboBox::hidePopup()
{
    emit expandState(false);
    QComboBox::hidePopup();
}
