#include "local/upgradeappswidget.h"

UpgradeAppsWidget::UpgradeAppsWidget(AppList *apps, VelApp *app, QString path, QWidget *parent,
                                     VelAppWidget *previous, int page)
    : LocalGridAppWidget(apps, app, std::move(path), parent, previous, page)
{
    setKind(KindUpgrade);
}

VelAppWidget *UpgradeAppsWidget::createPage(int index)
{
    return new UpgradeAppsWidget(appList(), app(), path(), parentWidget(), this, index);
}
