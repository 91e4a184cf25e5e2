#pragma once

#include "local/localgridappwidget.h"

// One page of a list of installed apps that have updates; it behaves as the
// local search page. Nothing opens its first page yet.
class UpgradeAppsWidget : public LocalGridAppWidget
{
    Q_OBJECT

public:
    UpgradeAppsWidget(AppList *apps, VelApp *app, QString path, QWidget *parent,
                      VelAppWidget *previous, int page);

    VelAppWidget *createPage(int index) override;
};
