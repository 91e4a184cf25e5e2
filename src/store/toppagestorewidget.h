#pragma once

#include "store/onlinestorewidget.h"

// The store's front page: the whole catalogue in the server's order.
class TopPageStoreWidget : public OnlineStoreWidget
{
    Q_OBJECT

public:
    TopPageStoreWidget(VelApp *app, QString userId, QString token, QWidget *parent,
                       VelAppWidget *previous, int appCount, int pageIndex);

    int loadPage() override;
    VelAppWidget *createPage(int index) override;
};
