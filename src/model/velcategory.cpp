/*
 * Makes a store category behave as an app record whose icon is its picture, or the default one.
 */
#include "velcategory.h"

#include <QPixmap>

VelCategory::VelCategory(const QString &id, const QString &name, const QString &pictureAddress)
    : VelApp(id, name, pictureAddress, QString(), QString(), QString())
{
    m_kind = CategoryKind;
}

QPixmap *VelCategory::createIcon()
{
    QPixmap *loaded = rawIcon();
    return loaded ? loaded : newDefaultIcon();
}
