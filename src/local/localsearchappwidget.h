#pragma once

#include "local/localgridappwidget.h"

// One page of the results of a search among the installed apps.
class LocalSearchAppWidget : public LocalGridAppWidget
{
    Q_OBJECT

public:
    LocalSearchAppWidget(AppList *apps, VelApp *app, QString path, QWidget *parent,
                         VelAppWidget *previous, int page);

    VelAppWidget *createPage(int index) override;
};
