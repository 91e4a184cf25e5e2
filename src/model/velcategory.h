#pragma once

#include "model/velapp.h"

// A store category; its icon path is the category picture's address.
class VelCategory : public VelApp
{
    Q_OBJECT
public:
    VelCategory(const QString &id, const QString &name, const QString &pictureAddress);

    QPixmap *createIcon() override;
};
